// The variation computation (previous heights carried down each route, pair groups and
// the "-3" group rebuilt, the variation of every benchmark) and the entry of previous
// values and relocation amounts.

#include "fieldbook/core/Variation.h"
#include "fieldbook/core/LevellingText.h"

#include "shared/PreviousWalk.h"
#include "shared/RouteWalk.h"

#include "fieldbook/core/SectionEdit.h"
#include "fieldbook/core/Text.h"
#include "fieldbook/core/VariationText.h"
#include "fieldbook/core/VariationText.h"

#include "schema/Rows.h"
#include "vb/CalendarDate.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Format.h"
#include "vb/StoredDay.h"
#include "vb/Strings.h"

#include <cmath>

namespace fieldbook {

using namespace lv;

namespace {

// A cell's leading number; 0 for an empty or non-numeric cell.
double lead(const std::string& cell) { return lv::val(cell); }

std::string routeKey(const std::string& route, const std::string& kind) {
    return kind == "1" ? vb::Mid(route, 3, 4) : route;
}

// The variation of point row i in mm: height − previous height − relocation. A row
// without a previous height has none (its height alone is no variation).
void writeVariation(VarGrid& g, const var::CellFormat& mm, int i) {
    // A row without a benchmark number is no benchmark and has no variation either.
    if (var::blankCell(g.cell(i, vcPrevHeight)) || var::blankCell(g.cell(i, vcBench)) ||
        var::blankCell(g.cell(i, vcHeight))) {
        g.cell(i, vcVariation).clear();
        return;
    }
    const double h = lead(g.cell(i, vcHeight));
    const double p = lead(g.cell(i, vcPrevHeight));
    const double r = lead(g.cell(i, vcRelocation));
    // Through the 15-digit text, so that 0.0034999999999998 reads as 0.0035.
    g.cell(i, vcVariation) = mm.millimetres(h - p - r);
}

bool pointRow(const VarGrid& g, int row) { return row >= 1 && row < g.Rows() && row % 2 == 1; }
bool intervalRow(const VarGrid& g, int row) { return row >= 2 && row < g.Rows() && row % 2 == 0; }

}  // namespace

Outcome numberCheck(const std::string& text) {
    switch (FcNumCheck(text)) {
    case 1: return Outcome::failed("0～9 . - 以外は入力できません", "", Icon::None);
    case 2: return Outcome::failed("-は先頭に入力してください", "", Icon::None);
    default: return true;
    }
}

Outcome Fnc_Calculate(VarGrid& g, const VarContext& ctx) {
    try {
        // Nothing loaded: nothing to compute, and the form keeps its data tab in front.
        if (!g.hasData()) vb::raise(5);
        const int R = g.Rows();
        const bool byRouteNumber = ctx.kind == "1";
        // The previous heights down the routes, by the one walk of the routes: a route
        // starts from its own previous height or, at a junction, from the previous route's
        // end; a benchmark after an interval without a previous mean, or after a break,
        // keeps the previous height given for it, and a blank stays blank.
        std::vector<routewalk::Row> pts;
        std::vector<int> rows;
        pts.reserve(static_cast<std::size_t>(R / 2 + 1));
        rows.reserve(static_cast<std::size_t>(R / 2 + 1));
        int segment = 0;
        // The route key of the row before and the walk's key of its route and segment, made
        // again only where either changes.
        std::string key, walkKey;
        for (int i = 1; i < R - 1; i += 2) {
            const VarRow& row = g.rows[static_cast<std::size_t>(i)];
            const bool routeChanged = rows.empty() ||
                                      (byRouteNumber ? routeKey(row[vcRosen], ctx.kind) != key
                                                     : row[vcRosen] != g.cell(rows.back(), vcRosen));
            const bool segmentChanged = !routeChanged && std::string_view(row[vcStart]) == "True";
            if (segmentChanged) ++segment;
            if (routeChanged) key = routeKey(row[vcRosen], ctx.kind);
            if (routeChanged || segmentChanged) walkKey = key + '\x1f' + std::to_string(segment);
            routewalk::Row p;
            p.route = walkKey;
            p.bench = text::trim(row[vcBench]);
            p.dated = !row[vcDate].empty();
            if (p.dated) {
                const std::string& d = g.intervalDifference(i + 1, vcPrevHeight);
                if (!var::blankCell(d)) p.diff = lead(d);
            }
            if (!var::blankCell(row[vcPrevHeight])) p.own = lead(row[vcPrevHeight]);
            p.flag = row[vcMark];
            pts.push_back(std::move(p));
            rows.push_back(i);
        }
        // The previous survey's walk, less the benchmarks it did not have: the previous mean of
        // the interval before a new point reaches the benchmark after it, and the new point has
        // no previous height.
        std::vector<char> previousDated(rows.size(), 0);
        for (std::size_t j = 0; j < rows.size(); ++j) previousDated[j] = !var::blankCell(g.cell(rows[j], vcPrevDate));
        const routewalk::PreviousWalk w = routewalk::previousWalk(std::move(pts), previousDated, ctx.tokyu);
        // Each point row gets its previous height and then its variation in one pass over the
        // grid (the rows are every point row in order; a group mean shown on an interval row
        // is read by no variation).
        const var::CellFormat height(ctx.formats.height);
        const var::CellFormat mm(ctx.formats.correction);
        for (std::size_t j = 0; j < rows.size(); ++j) {
            std::string& cell = g.cell(rows[j], vcPrevHeight);
            if (!w.at[j]) {
                cell.clear();
                writeVariation(g, mm, rows[j]);
                continue;
            }
            const routewalk::Point& p = w.walk[*w.at[j]];
            if (p.shown) cell = height(*w.shown(j));
            else if (p.junction) cell.clear();  // the previous route ends blank
            if (var::meanShownBelow(p)) g.showGroupMean(rows[j] + 1, vcPrevHeight, height(*p.mean));
            writeVariation(g, mm, rows[j]);
        }
        return true;
    } catch (const std::exception& e) {
        return fail(e, "Fnc_Calculate");
    }
}

std::optional<std::string> previousDateToKeep(const std::string& typed) {
    const std::string text = vb::Trim(typed);
    if (text.empty()) return text;
    const std::optional<vb::CalendarDate> day = vb::typedDay(text);
    if (!day) return std::nullopt;
    // Kept as the column keeps every previous date, and read back by its own rule.
    const std::string kept = vb::slashedDate(*day);
    if (!vb::readDateAt(vb::DatePlace::VariationPrevious, kept)) return std::nullopt;
    return kept;
}

bool Fnc_ChkZenkaiKansokubi(const std::string& d) { return previousDateToKeep(d).has_value(); }

Outcome setPreviousHeight(VarGrid& g, const VarContext& ctx, int row, const std::string& text, std::string& formatted) {
    if (Outcome o = numberCheck(text); !o) return o;
    if (!pointRow(g, row)) return false;
    formatted = text.empty() ? text : fmt(vb::Val(text), ctx.formats.height);
    g.cell(row, vcPrevHeight) = formatted;
    return Fnc_Calculate(g, ctx);
}

Outcome setPreviousMean(VarGrid& g, const VarContext& ctx, int row, const std::string& date, const std::string& mean) {
    if (Outcome o = numberCheck(mean); !o) return o;
    if (!intervalRow(g, row)) return false;
    const std::optional<std::string> kept = previousDateToKeep(date);
    if (!kept) return Outcome::failed(Message{"前回観測日を正しく入力してください", "", Icon::None});
    g.setIntervalDifference(row, vcPrevHeight, mean.empty() ? mean : fmt(vb::Val(mean), ctx.formats.height));
    if (ctx.kind == "0" || ctx.kind == "3" || ctx.kind == "4") g.cell(row - 1, vcPrevDate) = *kept;
    return Fnc_Calculate(g, ctx);
}

Outcome setRelocation(VarGrid& g, const VarContext& ctx, int row, const std::string& text) {
    if (Outcome o = numberCheck(text); !o) return o;
    if (!pointRow(g, row)) return false;
    g.cell(row, vcRelocation) = text;
    writeVariation(g, var::CellFormat(ctx.formats.correction), row);
    return true;
}

VarDetail Fnc_HendoShowDetail(const VarGrid& g, const std::string& kind, int row, int tab) {
    VarDetail d;
    if (row < 1 || row >= g.Rows() - 1) return d;
    switch (tab) {
    case 0:
        if (pointRow(g, row) && !g.cell(row, vcBench).empty()) {
            d.height = g.cell(row, vcPrevHeight);
            d.enabled = true;
        }
        break;
    case 1:
        if (intervalRow(g, row) && !g.cell(row + 1, vcBench).empty()) {
            if (kind == "0" || kind == "3" || kind == "4") {
                d.date = g.cell(row - 1, vcPrevDate);
                d.mean = g.intervalDifference(row, vcPrevHeight);
                d.enabled = true;
            } else if (kind == "1" || kind == "2") {
                d.mean = g.intervalDifference(row, vcPrevHeight);
                d.enabled = true;
            }
        }
        break;
    case 2:
        if (pointRow(g, row) && !blank(g.cell(row, vcBench))) {
            d.relocation = g.cell(row, vcRelocation);
            d.enabled = true;
        }
        break;
    default: break;
    }
    return d;
}

int variationKeyLimit(const VarGrid& g, int row, int col) {
    if (row < 1 || row >= g.Rows()) return 0;
    // Point and interval rows are told apart by their row number: a point row without a
    // benchmark number is still a point row.
    if (col == vcPrevHeight) {
        if (intervalRow(g, row)) return 10;
        return !g.cell(row, vcStart).empty() ? 10 : 0;
    }
    if (col == vcRelocation) return pointRow(g, row) ? 8 : 0;
    return 0;
}

Outcome enterVariationCell(VarGrid& g, const VarContext& ctx, int row, int col, const std::string& text) {
    if (variationKeyLimit(g, row, col) == 0) return false;
    if (Outcome o = numberCheck(text); !o) return o;
    const std::string value = col == vcPrevHeight && !text.empty() ? fmt(vb::Val(text), ctx.formats.height) : text;
    if (col == vcPrevHeight && intervalRow(g, row)) g.setIntervalDifference(row, col, value);
    else g.cell(row, col) = value;
    return Fnc_Calculate(g, ctx);
}

Outcome Fnc_SetCmbZenkaiData(dao::Database& db, const Job& job, std::vector<std::string>& items) {
    items.clear();
    try {
        using ZD = schema::ZenkaiDataRow;
        dao::Recordset rs = db.OpenRecordset(schema::Columns<ZD>{ZD::等級標石番号, ZD::前回観測日, ZD::前回中数}.selectFrom() +
                                                 " WHERE JobId = ? ORDER BY SaveOrder",
                                             dao::dbOpenSnapshot, job.jobId);
        auto pad = [](const std::string& s, long n) { return vb::Left(s + std::string(static_cast<std::size_t>(n), ' '), n); };
        while (!rs.IsEOF()) {
            items.push_back(pad(trimOrEmpty(rs.Fields(0).Value()), 13) + ":" + pad(trimOrEmpty(rs.Fields(1).Value()), 10) +
                            ":" + pad(trimOrEmpty(rs.Fields(2).Value()), 10));
            rs.MoveNext();
        }
        rs.Close();
        return true;
    } catch (const std::exception& e) {
        return fail(e, "Form_Load");
    }
}

void zenkaiItemValues(const std::string& item, std::string& date, std::string& mean) {
    date = text::trim(vb::Mid(item, 15, 10));
    mean = text::trim(vb::Mid(item, 26, 10));
}

}  // namespace fieldbook
