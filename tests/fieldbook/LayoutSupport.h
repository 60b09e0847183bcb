#pragma once
// Levelling layouts as a survey office enters them, and the road each is carried: the
// round-trip (or one-way, or two-round-trip) section totals as the section editor saves
// them, the height-difference records built from them, the levelling grid and its
// computation, and the levelling save into KansokuSeikaData. The stored rows are read back
// in route and SaveOrder order, and the variation editor opens on them.

#include "support/Notices.h"
#include "CoreSupport.h"

#include "fieldbook/core/HeightDiff.h"
#include "fieldbook/core/Levelling.h"
#include "fieldbook/core/Variation.h"

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace fblayouts {

using fbtest::Units;
using fbtest::unitsOf;

// One levelled interval: run I from → to and run II back (one-way data: run I only).
struct Leg {
    std::string from, to, run1, run2;
};

struct RouteIn {
    std::string route;
    std::vector<Leg> legs;
};

// A known height typed on the levelling page for a benchmark of a route.
struct Typed {
    std::string route, bench, height;
};

struct LayoutCase {
    std::string name;
    std::string kind;   // data kind "0", "1" or "3"
    std::string grade;  // the project's grade name
    bool temperatures;  // the sections carry temperatures
    std::vector<RouteIn> routes;
    std::vector<Typed> typed;
    std::vector<std::pair<std::string, Units>> heights;  // benchmarks at a height worked out by hand
};

inline void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

inline Units unitsOfRun(const std::string& run) { return std::llabs(unitsOf(run)); }

// The corrected mean of a leg at 20 degrees with rods of no expansion, in units of 0.0001 m.
inline Units legMean(const LayoutCase& c, const Leg& l) {
    const Units u1 = unitsOfRun(l.run1);
    const int sign = unitsOf(l.run1) < 0 ? -1 : 1;
    if (c.kind == "3") return sign * u1;
    const Units sum = u1 + unitsOfRun(l.run2);
    if (c.kind == "1" || c.grade == "1級") return sign * ((sum + 1) / 2);  // half up at the fourth decimal
    const Units half2 = sum;                                              // twice the mean
    return sign * ((half2 + 10) / 20 * 10);                               // half up at the third decimal
}

inline constexpr const char* kProject = "P1";

// A benchmark observed twice (7F, 7B from 6), the route going on from the backward one, and
// a second route joining at the route's end (8). 7 stands at the mean of its two estimates,
// 51.5002; 8 at 51.7002 in both routes.
inline LayoutCase pairThenJunction() {
    return LayoutCase{"pair_then_a_junction_after_it", "0", "1級", true,
                      {{"00010001",
                        {{"5", "6", "1.0000", "-1.0000"},
                         {"6", "7F", "0.5000", "-0.5000"},
                         {"6", "7B", "0.5004", "-0.5004"},
                         {"7B", "8", "0.2000", "-0.2000"}}},
                       {"00010002", {{"8", "9", "0.3000", "-0.3000"}, {"9", "10", "-0.1500", "0.1500"}}}},
                      {{"00010001", "5", "50.0000"}},
                      {{"6", 510000}, {"8", 517002}, {"9", 520002}, {"10", 518502}}};
}

// A benchmark observed twice along the route (7F→8, 7B→8, a "-2" set on 8), the route going on
// from the set's mean to 9, and a second route joining at 9: 8 at 51.3002, 9 at 51.4002.
inline LayoutCase longPairThenJunction() {
    return LayoutCase{"long_pair_then_a_junction_after_it", "0", "1級", true,
                      {{"00010001",
                        {{"5", "7F", "1.0000", "-1.0000"},
                         {"7F", "8", "0.3000", "-0.3000"},
                         {"7B", "8", "0.3004", "-0.3004"},
                         {"8", "9", "0.1000", "-0.1000"}}},
                       {"00010002", {{"9", "10", "0.1000", "-0.1000"}}}},
                      {{"00010001", "5", "50.0000"}},
                      {{"9", 514002}, {"10", 515002}}};
}


// A stored row of the results table, in route and SaveOrder order.
struct Stored {
    std::string route, bench, date, mean, height, end;
    long order = 0;
};

// Job A with the project of a layout's grade; level() carries the layout to the levelling save.
class LayoutJob : public fbtest::JobDbTest {
protected:
    // The project of the layout's grade (call once, after SetUp).
    void addProject(const LayoutCase& c) {
        grade_ = c.grade;
        ravo::test::ProgramFolder::insertRows(job.dbPath, "ComJigyoBangoMst", {"JobId", "事業番号", "等級名"},
                                              {{"A", kProject, c.grade}});
    }

    int tokyu() const { return grade_ == "1級" ? 1 : grade_ == "2級" ? 2 : 3; }

    // The sections of every route as the section editor saves them.
    void storeSections(const LayoutCase& c) {
        std::vector<std::vector<vb::Variant>> rows;
        int g = 0;
        const std::string t = c.temperatures ? "20" : "";
        auto add = [&](const std::string& label, int group, const std::string& route, const std::string& from,
                       const std::string& to, const std::string& run, const std::string& height) {
            rows.push_back({"A", label, kProject, route, c.kind, from, to, "2026/10/01", "0.5", "4", height, t, t, run,
                            group});
        };
        char label[16];
        for (const RouteIn& r : c.routes) {
            if (c.kind == "1") {
                // Four runs: forward, backward (its sections in reverse), forward, backward.
                for (int run = 1; run <= 4; ++run) {
                    ++g;
                    const bool forward = run % 2 == 1;
                    const std::size_t n = r.legs.size();
                    for (std::size_t k = 0; k < n; ++k) {
                        const Leg& l = forward ? r.legs[k] : r.legs[n - 1 - k];
                        std::snprintf(label, sizeof label, "%04d-%03d", g, static_cast<int>(k + 1));
                        if (forward) add(label, g, r.route, l.from, l.to, "", l.run1);
                        else add(label, g, r.route, l.to, l.from, "", l.run2);
                    }
                }
                continue;
            }
            for (const Leg& l : r.legs) {
                std::snprintf(label, sizeof label, "%04d-999", ++g);
                add(label, g, r.route, l.from, l.to, "I", l.run1);
                if (c.kind == "3") continue;
                std::snprintf(label, sizeof label, "%04d-999", ++g);
                add(label, g, r.route, l.to, l.from, "II", l.run2);
            }
        }
        ravo::test::ProgramFolder::insertRows(job.dbPath, "EditData",
                                              {"JobId", "鎖部No", "事業番号", "路線番号", "DataKubun", "自水準点",
                                               "至水準点", "観測日", "距離", "測点数", "比高", "平均温度", "前温度",
                                               "往路復路", "GroupCount"},
                                              rows);
    }

    // Sections → records → levelling grid → computation → levelling save.
    void level(const LayoutCase& c) {
        storeSections(c);
        levelStored(c);
    }

    // The road from the stored sections on.
    void levelStored(const LayoutCase& c) {
        using namespace fieldbook;
        using ravo::test::took;
        TextGrid records;
        const BuildResult built = buildTextGrid(job, records);
        ASSERT_TRUE(built.outcome);
        Messages notices;
        ASSERT_TRUE(took(FcTextSave(job, records, pf->path("A/Ravotext.txt")), notices));

        LevelContext lc;
        lc.kind = c.kind;
        lc.tokyu = tokyu();
        lc.formats = levelFormatsFor(lc.tokyu);
        LevelGrid grid;
        {
            dao::Database db = open();
            if (c.kind == "1") ASSERT_TRUE(took(FcSuijyun4AvrgFix(db, job, kProject, lc, grid), notices));
            else ASSERT_TRUE(took(FcSuijyuntenOpen(db, job, kProject, lc, grid), notices));
            db.Close();
        }
        for (const Typed& t : c.typed) {
            int row = 0;
            for (int r = 1; r < grid.Rows() && row == 0; r += 2)
                if (grid.cell(r, lcRosen) == t.route && grid.cell(r, lcBench) == t.bench) row = r;
            ASSERT_NE(row, 0) << t.route << " " << t.bench;
            std::string shown;
            ASSERT_TRUE(took(FcSeiSetHeight(grid, row, t.height, lc.tokyu, shown), notices));
        }
        if (c.kind == "1") ASSERT_TRUE(took(FcCalculateDataKbn1(grid, lc), notices));
        else ASSERT_TRUE(took(FcCalculate(grid, lc), notices));
        ASSERT_TRUE(took(FcSuijyunSaveAll(job, kProject, c.kind + ":", grid, lc), notices));
    }

    // The stored rows of KansokuSeikaData.
    std::vector<Stored> stored() {
        dao::Database db = open();
        dao::Recordset rs = db.OpenRecordset(
            "SELECT 路線番号,標石番号,観測年月日,中数,標高,RosenEndDataFlg,SaveOrder FROM KansokuSeikaData "
            "ORDER BY 路線番号,SaveOrder",
            dao::dbOpenSnapshot);
        std::vector<Stored> out;
        auto text = [&](int f) {
            const vb::Variant v = rs.Fields(f).Value();
            return v.isNull() ? std::string() : vb::CStr(v);
        };
        while (!rs.IsEOF()) {
            out.push_back({text(0), text(1), text(2), text(3), text(4), text(5), std::stol(text(6))});
            rs.MoveNext();
        }
        rs.Close();
        db.Close();
        return out;
    }

    std::vector<std::string> storedColumn(const std::string& col) {
        return column("SELECT " + col + " AS V FROM KansokuSeikaData ORDER BY 路線番号,SaveOrder", "V");
    }

    fieldbook::VarGrid openEditor(const LayoutCase& c, fieldbook::VarContext& ctx) {
        ctx = fieldbook::variationContext(tokyu(), c.kind);
        fieldbook::VarGrid grid;
        Common::Messages notices;
        EXPECT_TRUE(ravo::test::took(fieldbook::openVariation(job, kProject, ctx, grid), notices));
        return grid;
    }

private:
    std::string grade_ = "1級";
};

// The height the editor shows for the benchmark of point row r: a "-3" group's mean stands
// in the (unobserved) interval row below its backward benchmark.
inline Units editorHeight(const fieldbook::VarGrid& g, int r) {
    using namespace fieldbook;
    if (r + 1 < g.Rows() && g.cell(r, vcDate).empty() && !g.cell(r + 1, vcHeight).empty())
        return unitsOf(g.cell(r + 1, vcHeight));
    return unitsOf(g.cell(r, vcHeight));
}

}  // namespace fblayouts
