// The variation computation (previous heights carried down each route, pair groups and
// the "-3" group rebuilt, the variation of every benchmark) and the entry of previous
// values and relocation amounts.

#include "fieldbook/core/Variation.h"
#include "fieldbook/core/LevellingText.h"

#include "fieldbook/core/SectionEdit.h"
#include "fieldbook/core/Text.h"
#include "fieldbook/core/VariationText.h"

#include "schema/Rows.h"
#include "vb/CalendarDate.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Format.h"
#include "vb/Strings.h"

#include <cmath>

namespace fieldbook {

using namespace lv;

namespace {

// A cell's leading number; 0 for an empty or non-numeric cell.
double lead(const std::string& cell) { return lv::val(cell); }

bool endsWithF(const std::string& s) { return !s.empty() && s.back() == 'F'; }

std::string routeKey(const std::string& route, const std::string& kind) {
    return kind == "1" ? vb::Mid(route, 3, 4) : route;
}

// The pair step over previous heights at the "F" row i of a listed pair group: the two
// legs' estimates of X and their mean. Returns the mean.
double pairStepPrevious(VarGrid& g, const VarContext& ctx, int i) {
    const std::string& f = ctx.formats.height;
    const double a = lead(g.cell(i, vcPrevHeight));
    const double x1 = a + lead(g.intervalDifference(i + 1, vcPrevHeight));
    g.cell(i + 2, vcPrevHeight) = lv::fmt(x1, f);
    g.cell(i + 4, vcPrevHeight) = lv::fmt(a, f);
    const double x2 = a + lead(g.intervalDifference(i + 5, vcPrevHeight));
    g.cell(i + 6, vcPrevHeight) = lv::fmt(x2, f);
    const double mean = std::floor((x2 + x1) / 2 * 10000 + 0.5) / 10000;
    g.cell(i + 8, vcPrevHeight) = lv::fmt(mean, f);
    return mean;
}

// The variation of point row i in mm: height − previous height − relocation. A row
// without a previous height has none (its height alone is no variation).
void writeVariation(VarGrid& g, const var::CellFormat& mm, int i) {
    // A row without a benchmark number is no benchmark and has no variation either.
    if (var::blankCell(g.cell(i, vcPrevHeight)) || var::blankCell(g.cell(i, vcBench))) {
        g.cell(i, vcVariation).clear();
        return;
    }
    const double h = lead(g.cell(i, vcHeight));
    const double p = lead(g.cell(i, vcPrevHeight));
    const double r = lead(g.cell(i, vcRelocation));
    // Through the 15-digit text, so that 0.0034999999999998 reads as 0.0035.
    const double v = lv::decimal15(h - p - r) * 1000;
    g.cell(i, vcVariation) = mm(v);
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
        // The previous row's route and benchmark (none before the first row).
        const std::string none;
        const std::string* prevRoute = &none;
        const std::string* prevBench = &none;
        // The previous height of the last row inside a route (rows behind are not changed again).
        const std::string* lastText = &none;
        const var::CellFormat height(ctx.formats.height);
        double P = 0;
        bool broken = false;
        std::size_t k = 0;
        int minus3 = 0;
        int i = 0;
        while (i < R - 1) {
            i += 1;
            VarRow& row = g.rows[static_cast<std::size_t>(i)];
            if (minus3 == 0 && std::string_view(row[vcMark]) == "-3") minus3 = i;
            const std::string& route = row[vcRosen];
            const std::string& bench = row[vcBench];
            const bool routeChanged =
                byRouteNumber ? routeKey(route, ctx.kind) != routeKey(*prevRoute, ctx.kind) : route != *prevRoute;
            if (std::string_view(row[vcStart]) == "True" || routeChanged || i == 1) {
                if (bench != *prevBench || i == 1) {
                    P = lead(row[vcPrevHeight]);
                } else {
                    row[vcPrevHeight] = *lastText;
                    P = lead(*lastText);
                }
            } else {
                if (broken) {
                    if (!var::blankCell(row[vcPrevHeight])) P = lead(row[vcPrevHeight]);
                } else {
                    row[vcPrevHeight] = height(P);
                }
                lastText = &row[vcPrevHeight];
            }
            // A row without a benchmark number is no pair row; a pair group that does not
            // lie wholly inside the grid is not rebuilt.
            if (endsWithF(bench) && k < ctx.pairBases.size() &&
                std::string_view(bench).substr(0, bench.size() - 1) == ctx.pairBases[k] && i + 8 <= R - 1) {
                P = pairStepPrevious(g, ctx, i);
                i += 8;
                k += 1;
            }
            prevRoute = &route;
            prevBench = &bench;
            if (!g.rows[static_cast<std::size_t>(i)][vcDate].empty() && i + 1 < R) {
                const std::string& p1 = g.rows[static_cast<std::size_t>(i)][vcPrevHeight];
                const std::string& d = g.intervalDifference(i + 1, vcPrevHeight);
                broken = var::blankCell(d) || var::blankCell(p1);
                P += lead(d);
                i += 1;
            } else {
                i += 1;
            }
        }
        if (minus3) minus3Pass(g, ctx, minus3, vcPrevHeight);
        const var::CellFormat mm(ctx.formats.correction);
        for (int r = 1; r < R - 1; r += 2) writeVariation(g, mm, r);
        return true;
    } catch (const std::exception& e) {
        return fail(e, "Fnc_Calculate");
    }
}

bool Fnc_ChkZenkaiKansokubi(const std::string& d) {
    if (d.empty()) return true;
    const std::optional<vb::CalendarDate> day = vb::readDateAt(vb::DatePlace::VariationPrevious, d);
    return day && day->year >= 100;
}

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
    if (!Fnc_ChkZenkaiKansokubi(date)) {
        return Outcome::failed(Message{"前回観測日を正しく入力してください", "", Icon::None});
    }
    g.setIntervalDifference(row, vcPrevHeight, mean.empty() ? mean : fmt(vb::Val(mean), ctx.formats.height));
    if (ctx.kind == "0" || ctx.kind == "3" || ctx.kind == "4") g.cell(row - 1, vcPrevDate) = date;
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
