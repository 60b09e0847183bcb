// The variation correction of a levelling with a benchmark observed twice, the whole road: the
// levelling save, the previous survey as the job stores it, the previous values picked in the
// variation editor and saved, then the correction program's load, computation to a reference
// date and save. A leg or the mean of the pair is no new point; every interval's change is its
// new minus its previous difference, and each correction is worked out by hand below.

#include "fieldbook/LayoutSupport.h"

#include "corr/core/Corr.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace corr_hend_pairs {

namespace cc = corr::core;
namespace h = corr::core::hend;
using fblayouts::kProject;
using fblayouts::LayoutCase;
using ravo::test::took;

// One interval row of the variation grid as the computation must show it, by its benchmark.
struct Interval {
    std::string bench;                               // the benchmark row above it
    std::string newDiff, oldDiff, change, corr, ref;  // "" where nothing is shown
};

struct HendPairCase {
    std::string name;
    LayoutCase layout;
    // The previous survey's mean of each observed interval, in stored order over the routes.
    std::vector<std::string> previous;
    std::vector<Interval> intervals;  // of route 00010001, in order
};

void PrintTo(const HendPairCase& c, std::ostream* os) { *os << c.name; }

// Every section was observed on 2026/10/01 and in the previous survey on 2016/10/01: 3652
// days. To the reference date 2027/10/01, 365 days on, a change Δ gives Δ × 365 / 3652:
// 0.0010 gives 0.0000999 → 0.0001, 0.0004 gives 0.0000400 → 0.0000.
constexpr const char* kReference = "2027/10/01";

class HendPairs : public fblayouts::LayoutJob, public ::testing::WithParamInterface<HendPairCase> {
protected:
    void SetUp() override {
        LayoutJob::SetUp();
        const HendPairCase& c = GetParam();
        addProject(c.layout);
        level(c.layout);
        if (HasFatalFailure()) return;
        std::vector<std::vector<vb::Variant>> rows;
        int order = 0;
        for (const std::string& mean : c.previous)
            rows.push_back({"A", "prev.dat", "bm", "2016/10/01", mean, ++order});
        ravo::test::ProgramFolder::insertRows(job.dbPath, "ZenkaiData",
                                              {"JobId", "FilName", "等級標石番号", "前回観測日", "前回中数", "SaveOrder"},
                                              rows);
        // The previous values as the operator picks them: each observed interval's mean
        // from the list, in order.
        fieldbook::VarContext ctx;
        fieldbook::VarGrid grid = openEditor(c.layout, ctx);
        std::vector<std::string> items;
        {
            dao::Database db = open();
            ASSERT_TRUE(fieldbook::Fnc_SetCmbZenkaiData(db, job, items));
            db.Close();
        }
        Common::Messages notices;
        std::size_t item = 0;
        for (int r = 2; r < grid.Rows(); r += 2) {
            if (grid.cell(r - 1, fieldbook::vcDate).empty() || r + 1 >= grid.Rows()) continue;
            std::string date, mean;
            fieldbook::zenkaiItemValues(items.at(item++), date, mean);
            ASSERT_TRUE(took(fieldbook::setPreviousMean(grid, ctx, r, date, mean), notices));
        }
        ASSERT_EQ(item, items.size()) << "every previous mean is picked";
        ASSERT_TRUE(took(fieldbook::Fnc_HendoSave(job, kProject, c.layout.kind, grid, ctx), notices));
    }

    const cc::SetKey key{"A", kProject, "00010001", "0"};
};

TEST_P(HendPairs, PairsAreNoNewPointsAndEachIntervalChangesByItsOwnDifferences) {
    if (HasFatalFailure()) return;
    const HendPairCase& c = GetParam();
    const h::HendFormats f(1);
    dao::Database db = open();
    vb::TextGrid g;
    h::initGrid(g);
    h::load(db, key, f, g);
    h::compute(g, kReference, f);

    // The interval rows, by the benchmark above each (the route end has none).
    std::vector<Interval> shown;
    for (int r = 1; r + 1 < g.Rows(); r += 2) {
        if (g.at(r, h::MARK) == "-1") break;
        const int i = r + 1;
        shown.push_back({g.at(r, h::BM), g.at(i, h::NEW_DIFF), g.at(i, h::OLD_DIFF), g.at(i, h::CHANGE),
                         g.at(i, h::CORR), g.at(i, h::REF_DIFF)});
        // No benchmark row carries a combined section.
        EXPECT_EQ(g.at(r, h::NEW_DIFF), "") << "benchmark row " << r << " " << g.at(r, h::BM);
        EXPECT_EQ(g.at(r, h::CORR), "") << "benchmark row " << r << " " << g.at(r, h::BM);
    }
    ASSERT_EQ(shown.size(), c.intervals.size());
    for (std::size_t k = 0; k < shown.size(); ++k) {
        SCOPED_TRACE("interval " + std::to_string(k) + " below " + shown[k].bench);
        const Interval& want = c.intervals[k];
        EXPECT_EQ(shown[k].bench, want.bench);
        EXPECT_EQ(shown[k].newDiff, want.newDiff);
        EXPECT_EQ(shown[k].oldDiff, want.oldDiff);
        EXPECT_EQ(shown[k].change, want.change);
        EXPECT_EQ(shown[k].corr, want.corr);
        EXPECT_EQ(shown[k].ref, want.ref);
        // The change is the new minus the previous difference, in whole tenths of a millimetre.
        if (!shown[k].oldDiff.empty() && !shown[k].change.empty()) {
            EXPECT_EQ(fbtest::unitsOf(shown[k].change),
                      fbtest::unitsOf(shown[k].newDiff) - fbtest::unitsOf(shown[k].oldDiff));
        }
    }

    // The save marks no new point and no benchmark before one.
    h::save(db, key, kReference, g);
    db.Close();
    EXPECT_EQ(column("SELECT COUNT(*) AS V FROM KansokuSeikaDataHend WHERE 新設点Flg IS NOT NULL OR "
                     "新設点BrankFlg IS NOT NULL OR 新設点用新観測比高 IS NOT NULL",
                     "V"),
              std::vector<std::string>{"0"});
    EXPECT_EQ(column("SELECT 比高差 AS V FROM KansokuSeikaDataHend WHERE 路線番号 = '00010001' ORDER BY SaveOrder",
                     "V"),
              [&] {
                  std::vector<std::string> out;
                  for (const Interval& i : c.intervals) out.push_back(i.change.empty() ? "" : i.change);
                  out.push_back("");  // the route end
                  return out;
              }());
}

// A short pair whose backward benchmark ends its section, the route going on from 6 (the
// levelling stores the pair's mean 0.5002 below 7B, on a record without a date).
LayoutCase shortPairSpur() {
    return LayoutCase{"short_pair_spur", "0", "1級", true,
                      {{"00010001",
                        {{"5", "6", "1.0000", "-1.0000"},
                         {"6", "7F", "0.5000", "-0.5000"},
                         {"6", "7B", "0.5004", "-0.5004"},
                         {"6", "8", "0.2000", "-0.2000"}}}},
                      {{"00010001", "5", "50.0000"}},
                      {}};
}

// Sections that were observed: new, previous, change, correction, result; a section end
// shows nothing.
Interval section(const std::string& bench, const std::string& n, const std::string& o, const std::string& change,
                 const std::string& corr, const std::string& ref) {
    return {bench, n, o, change, corr, ref};
}
Interval sectionEnd(const std::string& bench) { return {bench, "", "", "", "", ""}; }

INSTANTIATE_TEST_SUITE_P(
    Layouts, HendPairs,
    ::testing::Values(
        // Stored: 5, 6 (its section ends), 6 → 7F, 6 → 7B, 7B → 8; then 8 → 9 → 10. The
        // previous survey saw 6 → 7F 0.4 mm lower and 6 → 7B as now.
        HendPairCase{"short_pair",
                     fblayouts::pairThenJunction(),
                     {"0.9990", "0.4996", "0.5004", "0.1990", "0.3000", "-0.1500"},
                     {section("5", "1.0000", "0.9990", "0.0010", "0.0001", "1.0001"), sectionEnd("6"),
                      section("6", "0.5000", "0.4996", "0.0004", "0.0000", "0.5000"), sectionEnd("7F"),
                      section("6", "0.5004", "0.5004", "0.0000", "0.0000", "0.5004"),
                      section("7B", "0.2000", "0.1990", "0.0010", "0.0001", "0.2001")}},
        // Stored: 5, 6 (its section ends), 6 → 7F, 6 → 7B with the mean 0.5002 below 7B and no
        // date, then 6 → 8 (6 again at its height). The mean row is no new point: the backward leg's change stays 0, not
        // 1.0006 − 0.5004.
        HendPairCase{"short_pair_ending_its_section",
                     shortPairSpur(),
                     {"0.9990", "0.4996", "0.5004", "0.2000"},
                     {section("5", "1.0000", "0.9990", "0.0010", "0.0001", "1.0001"), sectionEnd("6"),
                      section("6", "0.5000", "0.4996", "0.0004", "0.0000", "0.5000"), sectionEnd("7F"),
                      section("6", "0.5004", "0.5004", "0.0000", "0.0000", "0.5004"),
                      {"7B", "0.5002", "", "", "", ""},
                      section("6", "0.2000", "0.2000", "0.0000", "0.0000", "0.2000")}},
        // Stored: 5 → 7F, 7F → 8 (8 marked "-2"), 7B → 8 (marked "-2", the set's mean below
        // it), 8 → 9; then 9 → 10. The mean of the legs: new 0.3002, previous 0.3000, change
        // 0.0002, correction the mean of the legs' 0.0000.
        HendPairCase{"long_pair",
                     fblayouts::longPairThenJunction(),
                     {"0.9990", "0.2996", "0.3004", "0.0990", "0.1000"},
                     {section("5", "1.0000", "0.9990", "0.0010", "0.0001", "1.0001"),
                      section("7F", "0.3000", "0.2996", "0.0004", "0.0000", ""), sectionEnd("8"),
                      section("7B", "0.3004", "0.3004", "0.0000", "0.0000", ""),
                      section("8", "0.3002", "0.3000", "0.0002", "0.0000", "0.3002"),
                      section("8", "0.1000", "0.0990", "0.0010", "0.0001", "0.1001")}}),
    [](const ::testing::TestParamInfo<HendPairCase>& i) { return i.param.name; });

}  // namespace corr_hend_pairs
