/*
 * Holds the model of a line chart and fills it from worksheet cells. ChartWizard turns an address
 * into lists of rows and columns, separates headings from data, and rebuilds the categories and
 * series; SetSourceData runs the same path with fixed label counts. Series and axes are then
 * reached through lookups that throw vb::Error when the item does not exist. The secondary value
 * axis can be reached only while some series is assigned to it.
 */
#include "sheet/Chart.h"

#include "sheet/NumberFormat.h"
#include "vb/Error.h"

#include <algorithm>

namespace sheet {

namespace {

[[noreturn]] void chartFail(const std::string& text) { throw vb::Error(kAppError, text, "sheet"); }

Font chartFont(double size) {
    Font f;
    f.size = size;
    return f;
}

}  // namespace

// ---------------------------------------------------------------- the chart of a shape

ChartHandle::ChartHandle() = default;
ChartHandle::~ChartHandle() = default;
// Copies the chart itself, so two handles never share one; an empty handle copies as empty.
ChartHandle::ChartHandle(const ChartHandle& o) : p_(o.p_ ? std::make_unique<Chart>(*o.p_) : nullptr) {}
ChartHandle& ChartHandle::operator=(const ChartHandle& o) {
    if (this != &o) p_ = o.p_ ? std::make_unique<Chart>(*o.p_) : nullptr;
    return *this;
}
ChartHandle::ChartHandle(ChartHandle&&) noexcept = default;
ChartHandle& ChartHandle::operator=(ChartHandle&&) noexcept = default;
ChartHandle ChartHandle::make() {
    ChartHandle h;
    h.p_ = std::make_unique<Chart>();
    return h;
}

// ---------------------------------------------------------------- parts

void Axis::setMajorUnit(double v) {
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!(v > 0)) chartFail("Axis クラスの MajorUnit プロパティを設定できません。");
    majorUnit = v;
}

void Series::setMarkerSize(int size) {
    if (size < 2 || size > 72) chartFail("Series クラスの MarkerSize プロパティを設定できません。");
    markerSize = size;
}

void Series::ApplyDataLabels(int type, bool) {
    if (type != xlDataLabelsShowValue && type != xlDataLabelsShowNone)
        chartFail("Series クラスの ApplyDataLabels メソッドが失敗しました。");
    hasDataLabels = type == xlDataLabelsShowValue;
}

// "A1:A5,C1:C5" gives two areas in the order written. At least one piece is always parsed, even
// from an empty text, so a returned list is never empty and ChartWizard may read areas[0].
std::vector<Area> parseAreas(const std::string& address) {
    std::vector<Area> out;
    size_t start = 0;
    while (true) {
        size_t comma = address.find(',', start);
        out.push_back(parseAddress(address.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

// ---------------------------------------------------------------- Chart

Chart::Chart() {
    // A line chart as the application makes it: a white chart area with a thin black border,
    // a grey plot area, gridlines on the value axis, the legend at the right.
    font = chartFont(10);
    ChartArea.border = Border{xlContinuous, xlThin, xlColorIndexAutomatic};
    ChartArea.interior.colorIndex = 2;
    PlotArea.border = Border{xlContinuous, xlThin, 16};
    PlotArea.interior.colorIndex = 15;
    legend.font = font;
    titleFont = chartFont(12);
    titleFont.bold = true;
    category_.type = xlCategory;
    value_.type = xlValue;
    value_.hasMajorGridlines = true;
    secondaryValue_.type = xlValue;
    secondaryValue_.group = xlSecondary;
    for (Axis* a : {&category_, &value_, &secondaryValue_}) a->tickLabels.font = font;
}

// Works in steps: check the arguments, flatten the areas into rows and cols, find where the data
// begins, then build categories and series. The argument, shape and size checks come before the
// first change to a member, so a call they refuse leaves the chart as it was.
void Chart::ChartWizard(const Worksheet& sheet, const std::string& source, int gallery, int plotBy, int categoryLabels,
                        int seriesLabels, bool hasLegend, const std::string& title) {
    if (gallery != xlLine) chartFail("Chart クラスの ChartWizard メソッドが失敗しました: 折れ線グラフのみ描けます。");
    if (plotBy != xlColumns && plotBy != xlRows) chartFail("Chart クラスの ChartWizard メソッドが失敗しました: PlotBy が正しくありません。");
    if (categoryLabels < 0 || seriesLabels < 0) chartFail("Chart クラスの ChartWizard メソッドが失敗しました。");
    std::vector<Area> areas = parseAreas(source);
    // The block's sheet rows and columns: areas of the same columns stack their rows, areas of
    // the same rows put their columns side by side.
    std::vector<int> rows, cols;
    bool sameCols = std::all_of(areas.begin(), areas.end(), [&](const Area& a) {
        return a.col1 == areas[0].col1 && a.col2 == areas[0].col2;
    });
    bool sameRows = std::all_of(areas.begin(), areas.end(), [&](const Area& a) {
        return a.row1 == areas[0].row1 && a.row2 == areas[0].row2;
    });
    // "A1:C1,A4:C6" shares its columns and gives rows 1, 4, 5, 6 with columns 1 to 3.
    // "A1:A5,C1:C5" shares its rows and gives rows 1 to 5 with columns 1 and 3. A single area
    // meets both tests and takes this branch.
    if (sameCols) {
        for (const Area& a : areas)
            for (int r = a.row1; r <= a.row2; ++r) rows.push_back(r);
        for (int c = areas[0].col1; c <= areas[0].col2; ++c) cols.push_back(c);
    } else if (sameRows) {
        for (int r = areas[0].row1; r <= areas[0].row2; ++r) rows.push_back(r);
        for (const Area& a : areas)
            for (int c = a.col1; c <= a.col2; ++c) cols.push_back(c);
    } else {
        chartFail("Chart クラスの ChartWizard メソッドが失敗しました: 参照 '" + source + "' の範囲の形がそろっていません。");
    }
    // These limits also keep the sizes within int for the casts below.
    if (rows.size() > 100000 || cols.size() > 1000) chartFail("Chart クラスの ChartWizard メソッドが失敗しました: 範囲が大きすぎます。");
    // Seen with series by columns: i runs along a series, j across the series.
    const bool byCols = plotBy == xlColumns;
    const int along = static_cast<int>(byCols ? rows.size() : cols.size());
    const int across = static_cast<int>(byCols ? cols.size() : rows.size());
    auto cellAt = [&](int i, int j) -> std::optional<CellView> {
        return byCols ? sheet.cell(rows[static_cast<size_t>(i)], cols[static_cast<size_t>(j)])
                      : sheet.cell(rows[static_cast<size_t>(j)], cols[static_cast<size_t>(i)]);
    };
    // Formats the value with the cell's own number format, so that a date used as a category label
    // appears as a date and not as its serial number. A missing or empty cell gives an empty text.
    auto textAt = [&](int i, int j) -> std::string {
        const std::optional<CellView> c = cellAt(i, j);
        if (!c || c->value.isEmpty()) return {};
        int r = byCols ? rows[static_cast<size_t>(i)] : rows[static_cast<size_t>(j)];
        int col = byCols ? cols[static_cast<size_t>(j)] : cols[static_cast<size_t>(i)];
        return formatValue(c->value, sheet.styleAt(r, col).numberFormat);
    };
    auto formatAt = [&](int i, int j) {
        int r = byCols ? rows[static_cast<size_t>(i)] : rows[static_cast<size_t>(j)];
        int col = byCols ? cols[static_cast<size_t>(j)] : cols[static_cast<size_t>(i)];
        return sheet.styleAt(r, col).numberFormat;
    };
    // Clamped to the width of the block: with more label columns than columns there are no series,
    // but no index runs past the end.
    const int firstSeries = std::min(categoryLabels, across);
    // Heading rows: the series-name rows, then any row that has neither a category nor a number.
    int first = std::min(seriesLabels, along);
    // With one label column and one name row, a second row that holds only the text "kg" above the
    // numbers has neither category nor number, so it joins the headings and the series is named
    // "Weight kg". Blank rows are passed over too. If no row qualifies, first ends equal to along
    // and the series get no values.
    while (first < along) {
        bool category = false, number = false;
        for (int j = 0; j < firstSeries; ++j) category = category || !textAt(first, j).empty();
        for (int j = firstSeries; j < across; ++j) {
            const std::optional<CellView> c = cellAt(first, j);
            number = number || (c && (c->value.isNumber() || c->value.isDate()));
        }
        if (category || number) break;
        ++first;
    }
    categories_.clear();
    for (int i = first; i < along; ++i) {
        std::string label;
        for (int j = 0; j < firstSeries; ++j) {
            std::string t = textAt(i, j);
            if (t.empty()) continue;
            if (!label.empty()) label += ' ';
            label += t;
        }
        // Numbers 1, 2, 3 stand in only when there are no label columns at all; a blank label in
        // an existing label column stays blank, so each data row still has exactly one category.
        categories_.push_back(label.empty() && firstSeries == 0 ? std::to_string(i - first + 1) : label);
    }
    // The series are made anew, so axis groups, marker sizes and data labels set earlier are lost,
    // and references obtained from SeriesCollection are no longer valid.
    series_.clear();
    for (int j = firstSeries; j < across; ++j) {
        Series s;
        for (int i = 0; i < first; ++i) {
            std::string t = textAt(i, j);
            if (t.empty()) continue;
            if (!s.name.empty()) s.name += ' ';
            s.name += t;
        }
        // The number counts series, not columns: with one label column, j = 2 gives 2 - 1 + 1, the
        // second series.
        if (s.name.empty()) s.name = "系列" + std::to_string(j - firstSeries + 1);
        for (int i = first; i < along; ++i) {
            const std::optional<CellView> c = cellAt(i, j);
            if (!c || c->value.isEmpty() || c->value.isNull()) s.values.emplace_back();  // a gap, never a zero
            else if (c->value.isNumber() || c->value.isDate()) s.values.emplace_back(c->value.toDouble());
            else s.values.emplace_back(0.0);  // a text plots as zero, as the application plots it
        }
        // The first data row decides the format for the whole series. Without a data row, first
        // would index past the end of the block.
        if (first < along) s.numberFormat = formatAt(first, j);
        s.dataLabels.font = font;
        series_.push_back(std::move(s));
    }
    HasLegend = hasLegend;
    HasTitle = !title.empty();
    ChartTitle = title;
}

// Takes one label line and one name line, and hands the present legend and title back to
// ChartWizard, which would otherwise overwrite them. While HasTitle is false an empty title is
// passed, which also clears ChartTitle.
void Chart::SetSourceData(const Worksheet& sheet, const std::string& source, int plotBy) {
    ChartWizard(sheet, source, xlLine, plotBy, 1, 1, HasLegend, HasTitle ? ChartTitle : std::string());
}

// Counts from 1, so index 1 is the first element of series_.
Series& Chart::SeriesCollection(int index) {
    if (index < 1 || index > static_cast<int>(series_.size()))
        chartFail("Chart クラスの SeriesCollection メソッドが失敗しました: 系列 " + std::to_string(index) + " がありません。");
    return series_[static_cast<size_t>(index - 1)];
}

// The match is exact, and among series of the same name the first one wins.
Series& Chart::SeriesCollection(const std::string& name) {
    for (Series& s : series_)
        if (s.name == name) return s;
    chartFail("Chart クラスの SeriesCollection メソッドが失敗しました: 系列 '" + name + "' がありません。");
}

// Moving the last secondary series back to the primary group makes the secondary axis unreachable,
// but its settings are kept for the next series assigned there.
void Chart::setAxisGroup(Series& s, int group) {
    if (group != xlPrimary && group != xlSecondary) chartFail("Series クラスの AxisGroup プロパティを設定できません。");
    s.axisGroup = group;
}

bool Chart::hasSecondaryAxis() const {
    return std::any_of(series_.begin(), series_.end(), [](const Series& s) { return s.axisGroup == xlSecondary; });
}

bool Chart::HasAxis(int type, int group) const {
    // Answered before calling axis, which would throw for a secondary axis without series. Other
    // pairs that do not exist, such as a secondary category axis, still throw.
    if (type == xlValue && group == xlSecondary && !hasSecondaryAxis()) return false;
    return axis(type, group).visible;
}

Axis& Chart::Axes(int type, int group) {
    // The const lookup serves both forms; casting is allowed because this object is not const
    // here.
    return const_cast<Axis&>(axis(type, group));
}

const Axis& Chart::axis(int type, int group) const {
    if (type == xlCategory && group == xlPrimary) return category_;
    if (type == xlValue && group == xlPrimary) return value_;
    if (type == xlValue && group == xlSecondary && hasSecondaryAxis()) return secondaryValue_;
    chartFail("Chart クラスの Axes メソッドが失敗しました: 軸 (" + std::to_string(type) + ", " + std::to_string(group) + ") がありません。");
}

}  // namespace sheet
