// The variation editor's "-3" group as the suite itself stores it. A benchmark observed
// twice from the same benchmark (6 → 7F, then 6 → 7B) goes through the whole road: the
// round-trip totals of the sections, the height-difference records built from them, the
// levelling grid and its computation (the short layout that marks 7F and 7B "-3"), the
// levelling save, the previous survey as stored for the job, the previous values picked in
// the variation editor, its computation, its save, the reopen and the variation book of the
// trend program, which reads the stored rows.
//
// The interval row below the group shows the group's mean height where the interval's
// mean differences stand. No computation or save may take that height for a difference:
// every previous height is the one before it plus the previous mean difference of the
// interval between them (after a group, the group's mean plus that difference), worked out
// here from the stored means and the entered previous means, in whole tenths of a
// millimetre; a second computation changes nothing.

#include "support/Notices.h"
#include "CoreSupport.h"

#include "fieldbook/core/HeightDiff.h"
#include "fieldbook/core/Levelling.h"
#include "fieldbook/core/Variation.h"
#include "support/CaseNames.h"
#include "trend/core/Hksnb.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <vector>

using namespace fieldbook;
using ravo::test::took;

namespace {

using fbtest::fixed4;
using fbtest::mm;
using fbtest::Units;
using fbtest::unitsOf;

// One levelled interval of the route: both runs' totals and the previous survey's mean.
struct Leg {
    std::string from, to, run1, run2;
    Units prevMean;
};

struct Minus3Case {
    std::string name;
    std::vector<Leg> legs;
    bool backwardObserved;  // whether the "B" benchmark's interval is an observed one
};

void PrintTo(const Minus3Case& c, std::ostream* os) { *os << c.name; }

// A stored row of the levelling save, as the editor reads it.
struct StoredRow {
    std::string bench, mark;
    bool dated = false;
    Units mean = 0;
};

constexpr Units kM3StartHeight = 500000;  // 50.0000, the known height of the route's first benchmark
constexpr Units kM3StartPrev = 499950;    // 49.9950, its previous height
const char* const kM3Route = "00010001";

class VariationMinus3 : public fbtest::JobDbTest {
protected:
    void SetUp() override {
        JobDbTest::SetUp();
        ravo::test::ProgramFolder::insertRows(job.dbPath, "ComJigyoBangoMst", {"JobId", "事業番号", "等級名"},
                                              {{"A", "P1", "1級"}});
    }

    // Totals → records → levelling grid → computation → levelling save.
    void levelAndSave(const std::string& kind, const std::vector<Leg>& legs) {
        {
            dao::Database db = open();
            for (const char* t : {"EditData", "EditTextData", "KansokuSeikaData", "ZenkaiData"})
                db.Execute(std::string("DELETE FROM ") + t);
            db.Close();
        }
        std::vector<std::vector<vb::Variant>> totals;
        int g = 0;
        for (const Leg& l : legs) {
            char label[16];
            std::snprintf(label, sizeof label, "%04d-999", ++g);
            totals.push_back({"A", label, "P1", kM3Route, kind, l.from, l.to, "2026/10/01", "0.5", "4", l.run1, "20", "I", g});
            std::snprintf(label, sizeof label, "%04d-999", ++g);
            totals.push_back({"A", label, "P1", kM3Route, kind, l.to, l.from, "2026/10/01", "0.5", "4", l.run2, "20", "II", g});
        }
        ravo::test::ProgramFolder::insertRows(job.dbPath, "EditData",
                                              {"JobId", "鎖部No", "事業番号", "路線番号", "DataKubun", "自水準点",
                                               "至水準点", "観測日", "距離", "測点数", "比高", "平均温度", "往路復路",
                                               "GroupCount"},
                                              totals);
        TextGrid records;
        const BuildResult built = buildTextGrid(job, records);
        ASSERT_TRUE(built.outcome);
        Messages notices;
        ASSERT_TRUE(took(FcTextSave(job, records, pf->path("A/Ravotext.txt")), notices));

        LevelContext lc;
        lc.kind = kind;
        LevelGrid level;
        {
            dao::Database db = open();
            ASSERT_TRUE(took(FcSuijyuntenOpen(db, job, "P1", lc, level), notices));
            db.Close();
        }
        std::string shown;
        ASSERT_TRUE(took(FcSeiSetHeight(level, 1, fixed4(kM3StartHeight), 1, shown), notices));
        ASSERT_TRUE(took(FcCalculate(level, lc), notices));
        ASSERT_TRUE(took(FcSuijyunSaveAll(job, "P1", kind + ":", level, lc), notices));
    }

    std::vector<StoredRow> storedRows() {
        std::vector<StoredRow> rows;
        const std::vector<std::string> bench = stored("標石番号"), mark = stored("RosenEndDataFlg"),
                                       date = stored("観測年月日"), mean = stored("中数");
        for (std::size_t i = 0; i < bench.size(); ++i)
            rows.push_back({bench[i], mark[i], !date[i].empty(), date[i].empty() ? 0 : unitsOf(mean[i])});
        return rows;
    }

    std::vector<std::string> stored(const std::string& col) {
        return column("SELECT " + col + " AS V FROM KansokuSeikaData ORDER BY SaveOrder", "V");
    }

    // The previous survey of the job as it is stored for the editor's list: one row per
    // levelled interval, in route order.
    void storePreviousSurvey(const std::vector<Leg>& legs) {
        std::vector<std::vector<vb::Variant>> rows;
        int order = 0;
        for (const Leg& l : legs)
            rows.push_back({"A", "prev.dat", l.from, "2016/10/01", fixed4(l.prevMean), ++order});
        ravo::test::ProgramFolder::insertRows(job.dbPath, "ZenkaiData",
                                              {"JobId", "FilName", "等級標石番号", "前回観測日", "前回中数", "SaveOrder"},
                                              rows);
    }
};

class Minus3Road : public VariationMinus3, public ::testing::WithParamInterface<Minus3Case> {};

// 6 → 7F and 6 → 7B are the two observations of benchmark 7 from benchmark 6; the route
// goes on from 7B: its interval to 8 is observed.
const std::vector<Leg>& goingOnFromB() {
    static const std::vector<Leg> legs = {{"5", "6", "1.0000", "-1.0000", 10010},
                                          {"6", "7F", "0.5000", "-0.5000", 5010},
                                          {"6", "7B", "0.5004", "-0.5004", 5012},
                                          {"7B", "8", "0.2000", "-0.2000", 2010},
                                          {"8", "9", "0.3000", "-0.3000", 3010}};
    return legs;
}

// What the editor must show for the stored rows and the entered previous means.
struct Shown {
    std::vector<Units> height, prev;  // per point, after the "-3" pass
    Units meanHeight = 0, meanPrev = 0;
    int group = -1;                   // the point carrying the first "-3"
    std::vector<Units> prevMean;      // per point: the previous mean entered for its interval
};

Shown worked(const std::vector<StoredRow>& rows, const std::vector<Leg>& legs) {
    Shown s;
    const std::size_t n = rows.size();
    s.prevMean.assign(n, 0);
    std::size_t leg = 0;
    for (std::size_t i = 0; i + 1 < n; ++i)
        if (rows[i].dated) s.prevMean[i] = legs.at(leg++).prevMean;
    s.height.assign(n, 0);
    s.prev.assign(n, 0);
    // Both chains: the benchmark before plus the difference of an observed interval; after an
    // interval that was not observed, the same benchmark seen before in the route. A pair
    // (P, xF, P, xB, both legs observed from P) is found where it ends, without taking rows
    // from the next one: xF and xB each P plus its leg; the mean of those two stands below xB,
    // and the chain goes on from that mean (also where that xB is the next pair's P).
    for (bool heights : {true, false}) {
        std::vector<Units>& x = heights ? s.height : s.prev;
        auto diff = [&](std::size_t i) { return heights ? rows[i].mean : s.prevMean[i]; };
        std::map<std::string, Units> seen;
        Units carry = heights ? kM3StartHeight : kM3StartPrev;
        for (std::size_t i = 0; i < n; ++i) {
            auto it = seen.find(rows[i].bench);
            x[i] = i > 0 && !rows[i - 1].dated && it != seen.end() ? it->second : carry;
            seen[rows[i].bench] = x[i];
            Units from = x[i];
            const std::string& b = rows[i].bench;
            if (i >= 3 && b.back() == 'B' && rows[i - 2].bench == b.substr(0, b.size() - 1) + "F" &&
                rows[i - 3].bench == rows[i - 1].bench && rows[i - 3].dated && rows[i - 1].dated) {
                x[i - 1] = x[i - 3];
                const Units a = x[i - 3] + diff(i - 3);
                const Units bb = x[i - 3] + diff(i - 1);
                x[i - 2] = a;
                x[i] = bb;
                from = (a + bb + 1) / 2;
                if (s.group < 0) s.group = static_cast<int>(i - 2);
                if (s.group == static_cast<int>(i - 2)) (heights ? s.meanHeight : s.meanPrev) = from;
                seen[rows[i - 2].bench] = seen[b] = from;
            }
            carry = rows[i].dated ? from + diff(i) : from;
        }
    }
    return s;
}

// The grid against what the stored rows and the entered means give.
void expectGrid(const VarGrid& grid, const std::vector<StoredRow>& rows, const Shown& s, const char* when) {
    SCOPED_TRACE(when);
    const int n = static_cast<int>(rows.size());
    ASSERT_EQ(grid.Rows(), 1 + 2 * n);
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const int r = 1 + 2 * i;
        SCOPED_TRACE("benchmark " + rows[k].bench + " in row " + std::to_string(r));
        EXPECT_EQ(unitsOf(grid.cell(r, vcHeight)), s.height[k]) << grid.cell(r, vcHeight);
        EXPECT_EQ(grid.cell(r, vcPrevHeight), fixed4(s.prev[k]));
        EXPECT_EQ(grid.cell(r, vcVariation), mm(s.height[k] - s.prev[k]));
    }
    const int meanRow = 1 + 2 * (s.group + 2) + 1;
    EXPECT_EQ(grid.cell(meanRow, vcHeight), fixed4(s.meanHeight)) << "the row below the group";
    EXPECT_EQ(grid.cell(meanRow, vcPrevHeight), fixed4(s.meanPrev)) << "the row below the group";
}

TEST_P(Minus3Road, MeanHeightBelowTheGroupIsNeverTakenForADifference) {
    const Minus3Case& c = GetParam();
    for (const std::string kind : {"0", "2", "4"}) {
        SCOPED_TRACE("data kind " + kind);
        levelAndSave(kind, c.legs);
        if (HasFatalFailure()) return;
        const std::vector<StoredRow> rows = storedRows();
        // The levelling save marks the forward and the backward benchmark, each reached
        // from benchmark 6; the forward one closes its section (no observation date).
        ASSERT_GE(rows.size(), 7u);
        EXPECT_EQ(rows[3].bench + rows[3].mark, "7F-3");
        EXPECT_FALSE(rows[3].dated);
        EXPECT_EQ(rows[5].bench + rows[5].mark, "7B-3");
        EXPECT_EQ(rows[5].dated, c.backwardObserved);
        storePreviousSurvey(c.legs);

        // The previous values as the operator gives them: the route's first previous
        // height, then the previous mean of every observed interval picked from the list.
        VarContext ctx = variationContext(1, kind);
        VarGrid grid;
        Messages notices;
        ASSERT_TRUE(took(openVariation(job, "P1", ctx, grid), notices));
        std::vector<std::string> items;
        {
            dao::Database db = open();
            ASSERT_TRUE(Fnc_SetCmbZenkaiData(db, job, items));
            db.Close();
        }
        std::string formatted;
        ASSERT_TRUE(took(setPreviousHeight(grid, ctx, 1, fixed4(kM3StartPrev), formatted), notices));
        std::size_t item = 0;
        for (int r = 2; r < grid.Rows(); r += 2) {
            if (grid.cell(r - 1, vcDate).empty() || r + 1 >= grid.Rows()) continue;
            std::string date, mean;
            zenkaiItemValues(items.at(item++), date, mean);
            ASSERT_TRUE(took(setPreviousMean(grid, ctx, r, date, mean), notices));
        }
        const Shown s = worked(rows, c.legs);
        ASSERT_EQ(s.group, 3);
        expectGrid(grid, rows, s, "entered");
        ASSERT_TRUE(took(Fnc_Calculate(grid, ctx), notices));
        ASSERT_TRUE(took(Fnc_Calculate(grid, ctx), notices));
        expectGrid(grid, rows, s, "computed twice more");

        // The previous-mean page shows the interval's difference below the group, not the
        // mean height the grid shows there.
        const int meanRow = 1 + 2 * (s.group + 2) + 1;
        EXPECT_EQ(Fnc_HendoShowDetail(grid, kind, meanRow, 1).mean,
                  c.backwardObserved ? fixed4(s.prevMean[static_cast<std::size_t>(s.group + 2)]) : "");

        // The save stores differences as differences, heights as heights.
        std::vector<std::string> wantPrev, wantMean, wantVariation;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            wantPrev.push_back(fixed4(s.prev[i]));
            const bool interval = rows[i].dated && i + 1 < rows.size();
            wantMean.push_back(interval ? fixed4(s.prevMean[i]) : "");
            wantVariation.push_back(mm(s.height[i] - s.prev[i]));
        }
        ASSERT_TRUE(took(Fnc_HendoSave(job, "P1", kind, grid, ctx), notices));
        EXPECT_EQ(stored("前回標高"), wantPrev);
        EXPECT_EQ(stored("前回中数"), wantMean);
        EXPECT_EQ(stored("変動量"), wantVariation);

        // Reopened, computed and saved again: the same.
        VarContext again = variationContext(1, kind);
        VarGrid reopened;
        ASSERT_TRUE(took(openVariation(job, "P1", again, reopened), notices));
        expectGrid(reopened, rows, s, "reopened");
        ASSERT_TRUE(took(Fnc_HendoSave(job, "P1", kind, reopened, again), notices));
        EXPECT_EQ(stored("前回標高"), wantPrev);
        EXPECT_EQ(stored("前回中数"), wantMean);
        EXPECT_EQ(stored("変動量"), wantVariation);

        // The trend program's variation book reads the stored rows (kind 0): the previous
        // heights and the previous mean differences of each interval.
        if (kind == "0") {
            dao::Database db = open();
            vb::TextGrid book = trend::HKsnbSetFcInitToGrid1();
            trend::HksnbPeriods periods;
            Message m;
            ASSERT_TRUE(took(trend::HKsnbGetDbGrid1FromKansokuData(db, job, {trend::routeItem("P1", kM3Route)}, book,
                                                                    periods),
                             m))
                << m.text;
            db.Close();
            // A benchmark row and a section row per stored row; the last benchmark has no section.
            ASSERT_GE(book.Rows(), static_cast<int>(2 * rows.size()));
            std::vector<std::string> bookPrev, bookMean;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const int r = 1 + 2 * static_cast<int>(i);
                bookPrev.push_back(book.at(r, trend::kcOld));
                if (i + 1 < rows.size()) bookMean.push_back(book.at(r + 1, trend::kcOld));
            }
            wantMean.pop_back();
            EXPECT_EQ(bookPrev, wantPrev);
            EXPECT_EQ(bookMean, wantMean);
        }
    }
}

// A new previous mean given for the interval below the group, by the page or by Enter in
// the grid, is that interval's difference from then on; the grid shows the mean height
// again after the computation.
TEST_F(VariationMinus3, PreviousMeanEnteredBelowTheGroupIsTheIntervalsDifference) {
    levelAndSave("0", goingOnFromB());
    if (HasFatalFailure()) return;
    VarContext ctx = variationContext(1, "0");
    VarGrid grid;
    Messages notices;
    ASSERT_TRUE(took(openVariation(job, "P1", ctx, grid), notices));
    std::string formatted;
    ASSERT_TRUE(took(setPreviousHeight(grid, ctx, 1, fixed4(kM3StartPrev), formatted), notices));
    const int meanRow = 12, after = 13;  // below 7B; benchmark 8
    for (int r = 2; r < grid.Rows() - 1; r += 2) {
        if (!grid.cell(r - 1, vcDate).empty()) {
            ASSERT_TRUE(took(setPreviousMean(grid, ctx, r, "", "0.1000"), notices));
        }
    }
    const Units base = unitsOf(grid.cell(after, vcPrevHeight));
    const std::string meanShown = grid.cell(meanRow, vcPrevHeight);

    ASSERT_TRUE(took(setPreviousMean(grid, ctx, meanRow, "", "0.1500"), notices));
    EXPECT_EQ(unitsOf(grid.cell(after, vcPrevHeight)), base + 500);
    EXPECT_EQ(grid.cell(meanRow, vcPrevHeight), meanShown);
    EXPECT_EQ(Fnc_HendoShowDetail(grid, "0", meanRow, 1).mean, "0.1500");

    ASSERT_TRUE(took(enterVariationCell(grid, ctx, meanRow, vcPrevHeight, "0.12"), notices));
    EXPECT_EQ(unitsOf(grid.cell(after, vcPrevHeight)), base + 200);
    EXPECT_EQ(grid.cell(meanRow, vcPrevHeight), meanShown);

    // Typed into the cell and saved without Enter: stored as typed, computed from it.
    grid.cell(meanRow, vcPrevHeight) = "0.1300";
    ASSERT_TRUE(took(Fnc_HendoSave(job, "P1", "0", grid, ctx), notices));
    EXPECT_EQ(stored("前回中数")[5], "0.1300");
    EXPECT_EQ(unitsOf(stored("前回標高")[6]), base + 300);
    EXPECT_EQ(grid.cell(meanRow, vcPrevHeight), meanShown);
}

INSTANTIATE_TEST_SUITE_P(
    Variation, Minus3Road,
    ::testing::Values(
        Minus3Case{"route_going_on_from_the_backward_benchmark", goingOnFromB(), true},
        // Two benchmarks observed twice from 6, each closing its section; the route goes
        // on from the second one's backward benchmark.
        Minus3Case{"two_spurs_from_one_benchmark",
                   {{"5", "6", "1.0000", "-1.0000", 10010},
                    {"6", "7F", "0.5000", "-0.5000", 5010},
                    {"6", "7B", "0.5004", "-0.5004", 5012},
                    {"6", "12F", "0.1000", "-0.1000", 1010},
                    {"6", "12B", "0.1002", "-0.1002", 1012},
                    {"12B", "8", "0.2000", "-0.2000", 2010}},
                   false}),
    testsupport::ByNameMember());

}  // namespace
