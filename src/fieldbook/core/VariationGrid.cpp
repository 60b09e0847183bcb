// The variation grid: its layout, the two loaders from the observed results and the
// passes that rebuild heights around forward/backward pairs and the "-3" group.

#include "fieldbook/core/Variation.h"
#include "fieldbook/core/LevellingText.h"

#include "shared/RouteWalk.h"
#include "fieldbook/core/HeightDiff.h"
#include "fieldbook/core/Text.h"
#include "fieldbook/core/VariationText.h"

#include "vb/Blanks.h"
#include "vb/FixedFormat.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Format.h"
#include "vb/Strings.h"

#include <cmath>

namespace fieldbook {

using namespace lv;

const VarRow& variationHeadings() {
    static const VarRow h = {"",       "路線番号",   "水準点",   "観測日",    "比高I",  "比高II",    "温度",
                             "標高",   "前回観測日", "前回標高", "(1)-(2)mm", "移転量", "SaveOrder", ""};
    return h;
}

const std::array<int, VarCols>& variationColumnWidths() {
    static const std::array<int, VarCols> w = {0, 980, 1540, 1120, 1120, 1120, 700, 1050, 1120, 1050, 1120, 980, 0, 0};
    return w;
}

VarGrid::VarGrid() { clear(); }

void VarGrid::clear() {
    rows.assign(2, VarRow{});
    rows[0] = variationHeadings();
    forgetGroupMean();
}

namespace {

// The place of positions 7 and 9 among the kept differences; -1 for any other column.
int meanSlot(int c) { return c == vcHeight ? 0 : c == vcPrevHeight ? 1 : -1; }

}  // namespace

const std::string& VarGrid::intervalDifference(int r, int c) const {
    const std::string& shownText = cell(r, c);
    const int k = meanSlot(c);
    if (k < 0) return shownText;
    const auto it = groupMeans_.find(r);
    if (it == groupMeans_.end() || !it->second.held[static_cast<std::size_t>(k)]) return shownText;
    // A cell typed over since the mean was shown holds the operator's difference.
    if (shownText != it->second.shown[static_cast<std::size_t>(k)]) return shownText;
    return it->second.difference[static_cast<std::size_t>(k)];
}

void VarGrid::setIntervalDifference(int r, int c, const std::string& text) {
    cell(r, c) = text;
    const int k = meanSlot(c);
    // The next showing of the mean keeps this text as the interval's difference.
    if (k < 0) return;
    if (auto it = groupMeans_.find(r); it != groupMeans_.end()) it->second.held[static_cast<std::size_t>(k)] = false;
}

void VarGrid::showGroupMean(int r, int c, const std::string& text) {
    std::string& target = cell(r, c);
    const int k = meanSlot(c);
    if (k < 0) {
        target = text;
        return;
    }
    const auto s = static_cast<std::size_t>(k);
    const std::string difference = intervalDifference(r, c);
    GroupMeanRow& g = groupMeans_[r];
    g.difference[s] = difference;
    g.held[s] = true;
    g.shown[s] = text;
    target = text;
}

void VarGrid::moveRow(int r) {
    if (r >= Rows()) rows.resize(static_cast<std::size_t>(r) + 1);
}

bool VarGrid::hasData() const {
    for (int r = 1; r < Rows(); r += 2)
        if (!cell(r, vcRosen).empty() || !cell(r, vcBench).empty() || !cell(r, vcSaveOrder).empty()) return true;
    return false;
}

VarContext variationContext(int tokyu, const std::string& kind) {
    VarContext c;
    c.tokyu = tokyu;
    c.kind = kind;
    c.formats = levelFormatsFor(tokyu);
    return c;
}

namespace {

// The columns of KansokuSeikaData the loaders read, in this order.
enum Field : int {
    fRosen, fBench, fHeight, fDate, fTempSign, fTemp, fPrevDate, fPrevHeight, fRelocation, fOrder,
    fRun1, fRun1Sign, fRun2, fRun2Sign, fCorrection, fMean, fPrevMean, fEnd
};

// The project's results, with room made in the grid for the point row and the interval
// row of each of them, so that the grid does not move its rows as it grows.
dao::Recordset openResults(dao::Database& db, const Job& job, const std::string& jigyo, const std::string& kind,
                           VarGrid& grid) {
    dao::Recordset rs = db.OpenRecordset(
        "SELECT 路線番号,標石番号,標高,観測年月日,温度符号,温度,前回観測日,前回標高,移転量,SaveOrder,"
        "往観側比高,往観側符号,復観側比高,復観側符号,補正値,中数,前回中数,RosenEndDataFlg FROM " +
            TblKansokuSeikaData + " WHERE JobId = ? AND DataKubun = ? AND 事業番号 = ? ORDER BY 路線番号,SaveOrder",
        dao::dbOpenSnapshot, job.jobId, kind, jigyo);
    if (!rs.IsEOF()) {
        rs.MoveLast();
        grid.reserve(2 * static_cast<int>(rs.RecordCount()) + 2);
        rs.MoveFirst();
    }
    return rs;
}

// The loaders' reads of the current record: the texts looked at where the recordset keeps
// them, copied only into the cells that hold them.
class ResultRecord {
public:
    explicit ResultRecord(const dao::Recordset& rs) : rs_(rs) {}
    // The column's text without its surrounding blanks, valid until the next read.
    std::string_view trimmedView(Field f) { return var::trimmedView(rs_.TextView(f, scratch_)); }
    // A Null column reads as an empty text.
    std::string text(Field f) { return std::string(rs_.TextView(f, scratch_)); }
    std::string trimmed(Field f) { return std::string(trimmedView(f)); }
    double number(Field f) { return lv::cellNumber(trimmedView(f)); }
    // A value with the sign of its sign column ("-" below zero).
    double signedValue(Field value, Field sign) {
        const double v = number(value);
        return trimmedView(sign) == "-" ? -v : v;
    }

private:
    const dao::Recordset& rs_;
    std::string scratch_;
};

// A cell in a display format; an empty text stays empty.
std::string formatted(const std::string& t, const std::string& pattern) {
    return t.empty() ? t : lv::fmt(lv::cellNumber(t), pattern);
}
std::string formatted(std::string_view t, const var::CellFormat& format) {
    return t.empty() ? std::string() : format(lv::cellNumber(t));
}

// "yyyy/mm/dd" from a stored eight-character date.
std::string slashDate(const std::string& d) {
    bool ascii = true;
    for (char c : d) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (!ascii) return vb::Left(d, 4) + "/" + vb::Mid(d, 5, 2) + "/" + vb::Mid(d, 7, 2);
    std::string out;
    out.reserve(10);
    out.append(d, 0, 4).append(1, '/').append(d, 4, 2).append(1, '/').append(d, 6, 2);
    return out;
}

// The record's temperature with its sign, "##0".
std::string temperature(ResultRecord& rec, const VarContext& ctx) {
    return lv::fmt(rec.signedValue(fTemp, fTempSign), ctx.formats.temperature);
}

}  // namespace

Outcome Fnc_HendoOpen(dao::Database& db, const Job& job, const std::string& jigyo, VarContext& ctx, VarGrid& grid) {
    ctx.pairBases.clear();
    grid.forgetGroupMean();
    // The rows of the routes' walk, one per stored row.
    std::vector<routewalk::Row> pts;
    try {
        dao::Recordset rs = openResults(db, job, text::trim(jigyo), ctx.kind, grid);
        ResultRecord rec(rs);
        int n = 0;
        std::string prevMark;
        int lastMarked = -100;
        int segment = 0;  // routes are also ended by a row marked "-1"
        const bool oneWay = ctx.kind == "3";
        const var::CellFormat run(ctx.formats.run), correction(ctx.formats.correction), height(ctx.formats.height);
        while (!rs.IsEOF()) {
            n += 1;
            grid.moveRow(n);
            VarRow& pt = grid.rows[static_cast<std::size_t>(n)];
            // A Null route or benchmark number reads as an empty text. The previous record's
            // route and benchmark are those of the point row two rows up.
            pt[vcRosen] = rec.text(fRosen);
            pt[vcBench] = rec.text(fBench);
            const std::string& route = pt[vcRosen];
            const std::string date = rec.trimmed(fDate);
            const bool start = n == 1 || prevMark == "-1" || route != grid.rows[static_cast<std::size_t>(n) - 2][vcRosen];

            if (prevMark == "-1") ++segment;
            routewalk::Row p = routewalk::Row::stored(route + '\x1f' + std::to_string(segment), pt[vcBench], date,
                                                      "", "", rec.trimmedView(fHeight));

            pt[vcStart] = start ? "True" : "";
            pt[vcDate] = date.size() == 8 ? slashDate(date) : date;
            pt[vcTemp] = ctx.useTemperature ? temperature(rec, ctx) : std::string();
            pt[vcPrevDate] = rec.trimmed(fPrevDate);
            pt[vcPrevHeight] = formatted(rec.trimmedView(fPrevHeight), height);
            pt[vcRelocation] = rec.trimmed(fRelocation);
            pt[vcSaveOrder] = rec.trimmed(fOrder);

            n += 1;
            grid.moveRow(n);
            std::string mark = rec.trimmed(fEnd);
            if (!date.empty()) {
                VarRow& iv = grid.rows[static_cast<std::size_t>(n)];
                const double run1 = rec.signedValue(fRun1, fRun1Sign);
                const double run2 = rec.signedValue(fRun2, fRun2Sign);
                iv[vcRun1] = oneWay && run1 == 0 ? std::string() : run(run1);
                iv[vcRun2] = oneWay && run2 == 0 ? std::string() : run(run2);
                iv[vcTemp] = ctx.useTemperature ? correction(rec.number(fCorrection)) : std::string();
                const std::string_view mean = rec.trimmedView(fMean);
                const double meanValue = lv::cellNumber(mean);
                iv[vcHeight] = mean.empty() ? std::string() : height(meanValue);
                iv[vcPrevHeight] = formatted(rec.trimmedView(fPrevMean), height);
                if (!mean.empty()) p.diff = meanValue;
            }
            p.flag = mark;
            // The first point marked "-3" of each group (its backward benchmark carries the
            // mark too, four rows further on).
            if (mark == "-3" && n - 1 - lastMarked > 4) {
                lastMarked = n - 1;
                grid.cell(n - 1, vcMark) = "-3";
            }
            pts.push_back(std::move(p));
            prevMark = std::move(mark);
            rs.MoveNext();
        }
        rs.Close();
    } catch (const std::exception& e) {
        return fail(e, "Fnc_HendoOpen");
    }
    try {
        // The heights down the routes by the one walk: benchmarks observed twice by their
        // means, the routes going on from those means.
        routewalk::Options opt;
        opt.grade = ctx.tokyu;
        opt.family = routewalk::Family::Variation;
        const routewalk::Walk w(pts, opt);
        const var::CellFormat height(ctx.formats.height);
        for (std::size_t j = 0; j < pts.size(); ++j) {
            const int r = 1 + 2 * static_cast<int>(j);
            const routewalk::Point& p = w[j];
            std::string& cell = grid.cell(r, vcHeight);
            if (!p.shown) cell.clear();
            else if (p.role == routewalk::Role::LongMean) cell = vb::numberToText(*var::gridHeight(p));  // the mean line's X
            else cell = height(*var::gridHeight(p));
            if (p.role == routewalk::Role::LongF) ctx.pairBases.push_back(pts[j].bench.substr(0, pts[j].bench.size() - 1));
            if (var::meanShownBelow(p)) grid.showGroupMean(r + 1, vcHeight, height(*p.mean));
        }
    } catch (const std::exception& e) {
        // The rows are read: the form goes on to the computation with the grid as it is.
        Outcome read;
        read.notices = fail(e, "Fnc_HendoOpen").notices;
        return read;
    }
    return true;
}

Outcome Fnc_Hendo4AvrgFix(dao::Database& db, const Job& job, const std::string& jigyo, VarContext& ctx,
                          VarGrid& grid) {
    ctx.pairBases.clear();
    grid.forgetGroupMean();
    try {
        dao::Recordset rs = openResults(db, job, text::trim(jigyo), ctx.kind, grid);
        ResultRecord rec(rs);
        int n = 0;
        std::string prevRoute;
        // The rows of the routes' walk (a route: the characters 3 to 6 of its number), and
        // the point rows that show a height.
        std::vector<routewalk::Row> pts;
        std::vector<int> named;
        while (!rs.IsEOF()) {
            const std::string route = rec.text(fRosen);
            const std::string bench = rec.text(fBench);
            const std::string date = rec.trimmed(fDate);
            n += 1;
            grid.moveRow(n);
            const bool start = n == 1 || vb::Mid(route, 3, 4) != vb::Mid(prevRoute, 3, 4);
            pts.push_back(routewalk::Row::stored(vb::Mid(route, 3, 4), bench, date, rec.trimmedView(fMean), "",
                                                 rec.trimmedView(fHeight)));
            // (A later route number of the group opens here: a height saved on it is a start's.)
            pts.back().joint = !start && route != prevRoute;
            prevRoute = route;

            VarRow& pt = grid.rows[static_cast<std::size_t>(n)];
            pt[vcStart] = start ? "True" : "";
            pt[vcRosen] = route;
            if (!text::trim(bench).empty()) {
                pt[vcBench] = bench;
                pt[vcPrevHeight] = formatted(rec.trimmed(fPrevHeight), ctx.formats.height);
                pt[vcRelocation] = rec.trimmed(fRelocation);
                named.push_back(n);
            } else {
                named.push_back(0);
            }
            if (date.size() == 8) pt[vcDate] = slashDate(date);
            pt[vcTemp] = temperature(rec, ctx);
            pt[vcSaveOrder] = rec.trimmed(fOrder);

            n += 1;
            grid.moveRow(n);
            if (!date.empty()) {
                VarRow& iv = grid.rows[static_cast<std::size_t>(n)];
                iv[vcRun1] = lv::fmt(rec.signedValue(fRun1, fRun1Sign), ctx.formats.run);
                iv[vcRun2] = lv::fmt(rec.signedValue(fRun2, fRun2Sign), ctx.formats.run);
                iv[vcTemp] = lv::fmt(rec.number(fCorrection), ctx.formats.correction);
                iv[vcHeight] = formatted(rec.trimmed(fMean), ctx.formats.height);
                iv[vcPrevHeight] = formatted(rec.trimmed(fPrevMean), ctx.formats.height);
            }
            rs.MoveNext();
        }
        rs.Close();
        // The heights by the one walk: only observed intervals add their mean (a route
        // end's stored height is no difference), benchmarks observed twice by their means.
        routewalk::Options opt;
        opt.grade = ctx.tokyu;
        opt.family = routewalk::Family::Variation;
        const routewalk::Walk w(pts, opt);
        for (std::size_t j = 0; j < pts.size(); ++j) {
            if (!named[j]) continue;
            const std::optional<double>& h = var::gridHeight(w[j]);
            grid.cell(named[j], vcHeight) = h ? lv::fmt(*h, ctx.formats.height) : std::string();
            if (var::meanShownBelow(w[j]))
                grid.showGroupMean(named[j] + 1, vcHeight, lv::fmt(*w[j].mean, ctx.formats.height));
        }
        return true;
    } catch (const std::exception& e) {
        return fail(e, "Fnc_Hendo4AvrgFix");
    }
}

Outcome openVariation(const Job& job, const std::string& jigyo, VarContext& ctx, VarGrid& grid) {
    grid.clear();
    const char* title = ctx.kind == "1" ? "Fnc_Hendo4AvrgFix" : "Fnc_HendoOpen";
    Outcome loaded;
    try {
        dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(job.dbPath);
        int tokyu = job.tokyu;
        projectGrade(db, job, text::trim(jigyo), tokyu, ctx.useTemperature);
        loaded = ctx.kind == "1" ? Fnc_Hendo4AvrgFix(db, job, jigyo, ctx, grid) : Fnc_HendoOpen(db, job, jigyo, ctx, grid);
        db.Close();
        if (!loaded) return loaded;
    } catch (const std::exception& e) {
        return fail(e, title);
    }
    // A pass that failed after the rows were read keeps its notice when the computation goes through.
    Outcome calculated = Fnc_Calculate(grid, ctx);
    if (calculated) calculated.notices.insert(calculated.notices.begin(), loaded.notices.begin(), loaded.notices.end());
    return calculated;
}

}  // namespace fieldbook
