#pragma once
// Readers of the corrected stage that the pipeline's office day does not reach: the orthometric
// sets reopened as the office reopens them, the results table rows of the orthometric kind, and
// the results file of the ellipse kind.

#include "Pipeline.h"

#include <set>
#include <string>
#include <vector>

namespace heights {

inline std::string textOf(const vb::Variant& v) { return v.isNull() ? std::string() : vb::CStr(v); }

// The orthometric sets reopened as the office reopens them: each benchmark line's result.
inline void reopenedSets(Pipeline& p, const Layout& L, Gathered& g) {
    namespace cc = corr::core;
    const cc::Formats f(static_cast<std::int16_t>(L.grade));
    dao::Database db = p.open();
    std::set<std::string> loaded;
    for (const Route& r : L.routes) {
        if (!loaded.insert(L.kind == "1" ? r.route.substr(2, 4) : r.route).second) continue;
        try {
            vb::TextGrid grid;
            cc::ortho::initGrid(grid);
            cc::ortho::reopen(db, {"A", kProject, r.route, L.kind}, f, grid);
            std::string route = r.route;
            for (int i = 1; i < grid.Rows(); ++i) {
                if (grid.at(i, cc::ortho::BM).empty()) continue;
                const std::string name = vb::Trim(grid.at(i, cc::ortho::ROUTE));
                if (!name.empty()) route = name;
                if (g.readings.empty() || g.readings.back().reader != "orthometric set reopened" ||
                    g.readings.back().route != route)
                    g.readings.push_back(Reading{"orthometric set reopened", route, {}, {}, true, true});
                g.readings.back().lines.push_back({route, grid.at(i, cc::ortho::BM), grid.at(i, cc::ortho::RESULT), false});
            }
        } catch (const std::exception& e) {
            g.problems.push_back("orthometric reopen of " + r.route + ": " + e.what());
        }
    }
    db.Close();
}

// The results table rows of the orthometric kind: each benchmark row's height.
inline void orthometricTable(Pipeline& p, const Layout& L, Gathered& g) {
    namespace rc = reports::core;
    const std::optional<rc::SeikahyouRows> built =
        p.seikahyouRows(rc::SeikahyouKind::Seihyou, L, g, "orthometric results table rows");
    if (!built) return;
    const rc::SeikahyouRows& rows = *built;
    const bool oneWay = L.kind == "3";
    std::string lastRoute;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string route = vb::Trim(textOf(rows.cell(i, rc::w路線番号)));
        const std::string bench = textOf(rows.cell(i, rc::wCol100));
        const std::string height = textOf(rows.cell(i, rc::wCol108));
        if (vb::Trim(bench).empty()) continue;
        // One-way data prints each section on two rows: the data row with the benchmark's own
        // stored height (blank where none is stored: nothing shown), and the carried-height row
        // of the benchmark it reaches, the running height.
        if (oneWay && vb::Trim(height).empty()) continue;
        const bool carriedRow = oneWay && vb::Trim(textOf(rows.cell(i, rc::wCol208))).empty();
        const bool routeStart = oneWay && !carriedRow && route != lastRoute;
        lastRoute = route;
        const std::string reader = carriedRow   ? "results table rows (orthometric, one-way carried height)"
                                   : routeStart ? "results table rows (orthometric, one-way route start)"
                                                : "results table rows (orthometric)";
        if (g.readings.empty() || g.readings.back().reader != reader || g.readings.back().route != route)
            g.readings.push_back(Reading{reader, route, {}, {}, true, true});
        g.readings.back().lines.push_back({route, bench, height, false});
    }
}

// The results file of the ellipse kind (from the saved ellipse sets): each benchmark record's
// height.
inline void ellipseResultsFile(Pipeline& p, const Layout& L, Gathered& g) { p.resultsFile(L, g, "2"); }

}  // namespace heights
