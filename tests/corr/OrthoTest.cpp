// The orthometric height correction without a window: running heights of a load, the
// recomputation after a typed correction, saving and reopening sets, the start height
// carried from the previous route, and whole-or-nothing saves.

#include "Fixture.h"
#include "support/CaseNames.h"
#include "support/ErrorOf.h"

using namespace corr::core;
using corr_test::Rec;
namespace o = corr::core::ortho;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Columns 0, 1, 2, 3, 5 of the grid's rows 1 … (benchmark, height, correction, result, flag).
Rows shown(const TextGrid& g) {
    Rows out;
    for (int r = 1; r < g.Rows(); ++r)
        out.push_back({g.at(r, o::BM), g.at(r, o::HEIGHT), g.at(r, o::CORR), g.at(r, o::RESULT), g.at(r, o::FLAG)});
    return out;
}

class Ortho : public corr_test::JobDb {
protected:
    TextGrid loaded(const std::string& route, const std::string& kind, std::int16_t grade,
                    const std::string& previous = "") {
        TextGrid g;
        o::initGrid(g);
        o::load(db, SetKey{"A", "R1", route8(route), kind}, previous, Formats(grade), g);
        return g;
    }
    TextGrid reopened(const std::string& route, const std::string& kind, std::int16_t grade) {
        TextGrid g;
        o::initGrid(g);
        o::reopen(db, SetKey{"A", "R1", route8(route), kind}, Formats(grade), g);
        return g;
    }
    // Types a correction into the interval row r and presses Enter.
    static void typeCorrection(TextGrid& g, int r, const std::string& text, std::int16_t grade) {
        ASSERT_EQ(o::keyUse(g, r, o::CORR), o::KeyUse::EditEnterRecomputes) << r;
        g.set(r, o::CORR, text);
        o::recompute(g, r, Formats(grade));
    }
};

// Given heights, a height of 0 and a blank one, a route end and the restart after it.
const std::vector<Rec> kRoute = {
    {"A-1", 1, "BM1", "1200", "10", "1.5"}, {"A-1", 2, "BM2", "800", "", "2"},
    {"A-1", 3, "BM3", "500", "0", "0.25"},  {"A-1", 4, "BM4", vb::Null, vb::Null, "1", "-1"},
    {"A-1", 5, "BM5", "300", vb::Null, "3"}, {"A-1", 6, "BM6", vb::Null, "25", "0.5", "-1"},
};

struct LoadCase {
    const char* name;
    std::int16_t grade;
    Rows rows;
};

class OrthoLoad : public Ortho, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(OrthoLoad, RunningHeightsRestartAtGivenHeightsAndRouteEnds) {
    addResults(kRoute);
    // Another data kind and another route stay out of the set.
    addResults({{"A-1", 1, "X1", "1", "99", "1", "  ", "2"}, {"A-12", 1, "X2", "1", "98", "1"}});
    const TextGrid g = loaded("A-1", "0", GetParam().grade);
    EXPECT_EQ(shown(g), GetParam().rows);
    EXPECT_EQ(g.at(1, o::ROUTE), "A-1     ");
}

INSTANTIATE_TEST_SUITE_P(
    Grades, OrthoLoad,
    ::testing::Values(
        LoadCase{"grade1", 1,
                 {{"BM1", "10.0000", "", "10.0000", ""}, {"", "1.5000", "", "", ""},
                  {"BM2", "11.5000", "", "11.5000", ""}, {"", "2.0000", "", "", ""},
                  {"BM3", "13.5000", "", "13.5000", ""}, {"", "0.2500", "", "", ""},
                  {"BM4", "13.7500", "", "13.7500", "-1"},
                  {"BM5", "0.0000", "", "0.0000", ""}, {"", "3.0000", "", "", ""},
                  {"BM6", "25.0000", "", "25.0000", "-1"}}},
        LoadCase{"grade2", 2,
                 {{"BM1", "10.000", "", "10.000", ""}, {"", "1.500", "", "", ""},
                  {"BM2", "11.500", "", "11.500", ""}, {"", "2.000", "", "", ""},
                  {"BM3", "13.500", "", "13.500", ""}, {"", "0.250", "", "", ""},
                  {"BM4", "13.750", "", "13.750", "-1"},
                  {"BM5", "0.000", "", "0.000", ""}, {"", "3.000", "", "", ""},
                  {"BM6", "25.000", "", "25.000", "-1"}}}),
    testsupport::ByNameMember());

// A forward/backward pair flagged "-2": the benchmark after it shows the mean of the pair's
// running heights, Int(20.2473 / 2 × 10000 + 0.5) / 10000 = 10.1237, and the height runs on
// from there.
const std::vector<Rec> kPair = {
    {"P-1", 1, "BM1", "100", "10", "0.1234"}, {"P-1", 2, "BM2F", "100", vb::Null, "0.0005", "-2"},
    {"P-1", 3, "BM2B", "100", vb::Null, "0", "-2"}, {"P-1", 4, "BM3", "100", vb::Null, "1"},
    {"P-1", 5, "BM4", vb::Null, vb::Null, vb::Null, "-1"},
};

TEST_F(Ortho, PairMeanIsTakenAtTheNextBenchmarkForEveryGrade) {
    addResults(kPair);
    const struct {
        std::int16_t grade;
        Rows rows;
    } cases[] = {
        {1,
         {{"BM1", "10.0000", "", "10.0000", ""}, {"", "0.1234", "", "", ""}, {"BM2F", "10.1234", "", "10.1234", "-2"},
          {"", "", "", "", ""}, {"BM2B", "10.1239", "", "10.1239", "-2"}, {"", "", "", "", ""},
          {"BM3", "10.1237", "", "10.1237", ""}, {"", "1.0000", "", "", ""}, {"BM4", "11.1237", "", "11.1237", "-1"}}},
        {2,
         {{"BM1", "10.000", "", "10.000", ""}, {"", "0.123", "", "", ""}, {"BM2F", "10.123", "", "10.123", "-2"},
          {"", "", "", "", ""}, {"BM2B", "10.124", "", "10.124", "-2"}, {"", "", "", "", ""},
          {"BM3", "10.124", "", "10.124", ""}, {"", "1.000", "", "", ""}, {"BM4", "11.124", "", "11.124", "-1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.grade);
        EXPECT_EQ(shown(loaded("P-1", "0", c.grade)), c.rows);
    }
}

TEST_F(Ortho, TypedCorrectionRecomputesItsSectionOnly) {
    addResults({{"A-1", 1, "BM1", "1", "10", "1.5"}, {"A-1", 2, "BM2", "1", vb::Null, "2"},
                {"A-1", 3, "BM3", vb::Null, vb::Null, vb::Null, "-1"}, {"A-1", 4, "BM4", "1", "30", "1"},
                {"A-1", 5, "BM5", vb::Null, vb::Null, vb::Null, "-1"}});
    const struct {
        std::int16_t grade;
        std::vector<std::string> results;  // column 3, rows 1 to 8
    } cases[] = {
        // 12 units are 0.0012 m at grade 1 and 0.012 m otherwise.
        {1, {"10.0000", "1.5012", "11.5012", "2.0000", "13.5012", "30.0000", "", "31.0000"}},
        {2, {"10.000", "1.512", "11.512", "2.000", "13.512", "30.000", "", "31.000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.grade);
        TextGrid g = loaded("A-1", "0", c.grade);
        typeCorrection(g, 2, "12", c.grade);
        EXPECT_EQ(column(g, o::RESULT), c.results);
        EXPECT_EQ(g.at(2, o::CORR), "12");
    }
    // A typed start height of the route is the start of the recomputation.
    TextGrid g = loaded("A-1", "0", 2);
    ASSERT_EQ(o::keyUse(g, 1, o::RESULT), o::KeyUse::Edit);
    g.set(1, o::RESULT, "20");
    typeCorrection(g, 4, "-5", 2);
    EXPECT_EQ(column(g, o::RESULT), (std::vector<std::string>{"20", "1.500", "21.500", "1.995", "23.495", "30.000",
                                                              "", "31.000"}));
}

TEST_F(Ortho, KeysReachOnlyTheirCells) {
    addResults(kPair);
    const TextGrid g = loaded("P-1", "0", 1);
    const struct {
        int r, c;
        o::KeyUse use;
    } cases[] = {
        {2, o::CORR, o::KeyUse::EditEnterRecomputes},
        {1, o::CORR, o::KeyUse::None},        // a benchmark row
        {4, o::CORR, o::KeyUse::None},        // the empty interval of a pair member
        {8, o::CORR, o::KeyUse::EditEnterRecomputes},
        {1, o::RESULT, o::KeyUse::Edit},      // the route's start height
        {3, o::RESULT, o::KeyUse::Edit},      // the value before a pair
        {7, o::RESULT, o::KeyUse::None},
        {9, o::REMARK, o::KeyUse::Edit},
        {2, o::HEIGHT, o::KeyUse::None},
    };
    for (const auto& c : cases) EXPECT_EQ(o::keyUse(g, c.r, c.c), c.use) << c.r << "," << c.c;
}

TEST_F(Ortho, RecomputeAveragesAPairIntoTheRowAfterIt) {
    addResults(kPair);
    TextGrid g = loaded("P-1", "0", 1);
    typeCorrection(g, 2, "0", 1);
    const double mean = meanRound(value(g.at(3, o::RESULT)) + value(g.at(5, o::RESULT)));
    EXPECT_EQ(g.at(7, o::RESULT), Formats(1).fmtHeight(mean));
    EXPECT_EQ(g.at(9, o::RESULT), Formats(1).fmtHeight(mean + 1));
}

TEST_F(Ortho, SaveAndReopenGiveBackTheGridForKindsZeroAndOne) {
    // Kind "1" takes every route that agrees in characters 3 to 6 as one set.
    std::vector<Rec> kindOne = {
        {"01A-1", 1, "K1", "1", "5", "0.5", "  ", "1"}, {"01A-1", 2, "K2", vb::Null, vb::Null, vb::Null, "-1", "1"},
        {"02A-1", 3, "K2", "1", vb::Null, "0.25", "  ", "1"}, {"02A-1", 4, "K3", vb::Null, vb::Null, vb::Null, "-1", "1"},
        {"01B-1", 1, "Z1", "1", "7", "1", "  ", "1"},  // another group
    };
    addResults(kRoute);
    addResults(kPair);
    addResults(kindOne);
    const struct {
        const char* route;
        const char* kind;
        int records;
    } cases[] = {{"A-1", "0", 6}, {"P-1", "0", 5}, {"01A-1", "1", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route);
        TextGrid g = loaded(c.route, c.kind, 1);
        for (int r = 2; r < g.Rows(); ++r)
            if (o::keyUse(g, r, o::CORR) == o::KeyUse::EditEnterRecomputes) typeCorrection(g, r, "3", 1);
        g.set(1, o::REMARK, "first");
        g.set(2, o::REMARK, "interval");
        const SetKey key{"A", "R1", route8(c.route), c.kind};
        EXPECT_EQ(o::save(db, key, g), c.records);
        TextGrid back = reopened(c.route, c.kind, 1);
        EXPECT_EQ(back.cells(), g.cells());
        // Saving the reopened set again stores the same rows.
        const Rows stored = rows("SELECT * FROM KansokuSeikaDataSeihyou ORDER BY rowid");
        o::save(db, key, back);
        EXPECT_EQ(rows("SELECT * FROM KansokuSeikaDataSeihyou ORDER BY rowid"), stored);
    }
    // Each kind-"1" row keeps its own route; the other group is not part of the set.
    EXPECT_EQ(rows("SELECT 路線番号, SaveOrder, 水準点番号 FROM KansokuSeikaDataSeihyou WHERE DataKubun = '1'"),
              (Rows{{"01A-1   ", "1", "K1"}, {"01A-1   ", "2", "K2"}, {"02A-1   ", "3", "K2"}, {"02A-1   ", "4", "K3"}}));
}

// Data kind "1": 02A-1 goes on from K2, a benchmark of 01A-1 (its group) passed before
// 01A-1's route end. A correction typed on 01A-1 reaches 02A-1 too (K2 5.5003, K4 6.5003), as
// it does where no route end stands between them; a start height typed over is kept, and its
// route number left as it was. Reopened, the same.
TEST_F(Ortho, CorrectionReachesTheNextRouteNumberOfTheGroup) {
    addResults({{"01A-1", 1, "K1", "1", "5", "0.5", "  ", "1"}, {"01A-1", 2, "K2", "1", vb::Null, "0.25", "  ", "1"},
                {"01A-1", 3, "K3", vb::Null, vb::Null, vb::Null, "-1", "1"},
                {"01B-1", 4, "Z1", "1", "7", "1", "  ", "1"},  // another group between them
                {"02A-1", 5, "K2", "1", vb::Null, "1", "  ", "1"},
                {"02A-1", 6, "K4", vb::Null, vb::Null, vb::Null, "-1", "1"}});
    // Rows: 1 K1, 3 K2, 5 K3 (route end), 6 K2, 8 K4 (route end).
    const auto heights = [](const TextGrid& g) {
        return std::vector<std::string>{g.at(3, o::RESULT), g.at(5, o::RESULT), g.at(6, o::RESULT), g.at(8, o::RESULT)};
    };
    TextGrid g = loaded("01A-1", "1", 1);
    ASSERT_EQ(g.at(6, o::BM), "K2");
    typeCorrection(g, 2, "3", 1);
    EXPECT_EQ(heights(g), (std::vector<std::string>{"5.5003", "5.7503", "5.5003", "6.5003"}));

    const SetKey key{"A", "R1", route8("01A-1"), "1"};
    o::save(db, key, g);
    TextGrid back = reopened("01A-1", "1", 1);
    typeCorrection(back, 2, "5", 1);
    EXPECT_EQ(heights(back), (std::vector<std::string>{"5.5005", "5.7505", "5.5005", "6.5005"}));

    TextGrid typed = loaded("01A-1", "1", 1);
    typed.set(6, o::RESULT, "6.0000");
    typeCorrection(typed, 2, "3", 1);
    EXPECT_EQ(heights(typed), (std::vector<std::string>{"5.5003", "5.7503", "6.0000", "6.5000"}));
}

TEST_F(Ortho, ReopenFindsObservedHeightsWhateverTheResultsSaveOrder) {
    // Result records numbered 101, 105, … rather than 1 … n.
    addResults({{"A-1", 101, "BM1", "1", "10", "1.5"}, {"A-1", 105, "BM2", "1", "12", "2"},
                {"A-1", 110, "BM3", vb::Null, vb::Null, vb::Null, "-1"}});
    TextGrid g = loaded("A-1", "0", 2);
    typeCorrection(g, 2, "4", 2);
    typeCorrection(g, 4, "4", 2);
    o::save(db, SetKey{"A", "R1", route8("A-1"), "0"}, g);
    EXPECT_EQ(rows("SELECT SaveOrder FROM KansokuSeikaDataSeihyou ORDER BY rowid"), (Rows{{"1"}, {"2"}, {"3"}}));
    const TextGrid back = reopened("A-1", "0", 2);
    EXPECT_EQ(column(back, o::HEIGHT), column(g, o::HEIGHT));
    EXPECT_EQ(back.at(3, o::HEIGHT), "12.000");
}

TEST_F(Ortho, StartHeightIsCarriedFromThePreviousRoute) {
    // The route listed before carries the saved corrected height of its end benchmark; BM9, a
    // junction stored without a height, stands where A-1 ends (40 + 10.1234) in the observed
    // column too, with or without a saved correction of A-1.
    addResults({{"A-1", 1, "BM1", "1", "40", "10.1234"}, {"A-1", 2, "BM9", vb::Null, vb::Null, vb::Null, "-1"},
                {"A-2", 1, "BM9", "1", "", "1"}, {"A-2", 2, "BM10", vb::Null, vb::Null, vb::Null, "-1"}});
    TextGrid first = loaded("A-1", "0", 1);
    o::save(db, SetKey{"A", "R1", route8("A-1"), "0"}, first);
    ASSERT_EQ(first.at(3, o::RESULT), "50.1234");
    // The chooser lists the trimmed "A-1"; the stored route is padded to 8.
    const std::vector<std::string> listed = routeNumbers(db, ChooserTable::Results, "A", "R1", "0");
    ASSERT_EQ(listed, (std::vector<std::string>{"A-1", "A-2"}));
    const TextGrid g = loaded("A-2", "0", 1, listed[0]);
    EXPECT_EQ(shown(g), (Rows{{"BM9", "50.1234", "", "50.1234", ""}, {"", "1.0000", "", "", ""},
                              {"BM10", "51.1234", "", "51.1234", "-1"}}));
    // Without a route listed before it, the junction stands at the end of A-1 as observed.
    EXPECT_EQ(loaded("A-2", "0", 1).at(1, o::RESULT), "50.1234");
}

// A route ending with a short pair (1003F and 1003B both observed from 1002) ends at the
// pair's corrected mean, shown on its end line (1003B), and the route joining it at 1003B starts
// there, whether the pair is marked "-3" (kind 0) or stored without marks (kind 1). By hand, with
// 6 units (0.0006 m) typed on the first interval: 1002 = 100 + 1.0006 = 101.0006; 1003F =
// 101.5006; 1003B's own estimate 101.0006 - 0.5020 = 100.4986; mean (101.5006 + 100.4986) / 2 =
// 100.9996; 1004 = 100.9996 + 1 = 101.9996.
TEST_F(Ortho, ARouteJoiningAPairEndStartsFromThePairsCorrectedMean) {
    for (const auto& [kind, markF] : std::vector<std::pair<std::string, std::string>>{{"0", "-3"}, {"1", "  "}}) {
        SCOPED_TRACE("kind " + kind);
        db.Execute("DELETE FROM KansokuSeikaData");
        db.Execute("DELETE FROM KansokuSeikaDataSeihyou");
        addResults({{"00000101", 1, "1001", "1000", "100.0000", "1.0000", "  ", kind},
                    {"00000101", 2, "1002", "1000", vb::Null, "0.5000", "  ", kind},
                    {"00000101", 3, "1003F", vb::Null, vb::Null, vb::Null, markF, kind},
                    {"00000101", 4, "1002", "1000", vb::Null, "-0.5020", "  ", kind},
                    {"00000101", 5, "1003B", vb::Null, vb::Null, vb::Null, "-1", kind},
                    {"00000201", 1, "1003B", "1000", vb::Null, "1.0000", "  ", kind},
                    {"00000201", 2, "1004", vb::Null, vb::Null, vb::Null, "-1", kind}});
        TextGrid first = loaded("00000101", kind, 1);
        typeCorrection(first, 2, "6", 1);
        EXPECT_EQ(first.at(9, o::RESULT), "100.9996");
        o::save(db, SetKey{"A", "R1", route8("00000101"), kind}, first);
        const TextGrid g = loaded("00000201", kind, 1, "00000101");
        EXPECT_EQ(shown(g), (Rows{{"1003B", "100.9990", "", "100.9996", ""}, {"", "1.0000", "", "", ""},
                                  {"1004", "101.9990", "", "101.9996", "-1"}}));
    }
}

TEST_F(Ortho, SavesAreWholeOrNothing) {
    addResults(kRoute);
    const SetKey key{"A", "R1", route8("A-1"), "0"};
    TextGrid g = loaded("A-1", "0", 2);
    o::save(db, key, g);
    const Rows before = rows("SELECT * FROM KansokuSeikaDataSeihyou ORDER BY rowid");
    ASSERT_EQ(before.size(), 6u);

    // A row that cannot be stored (a route longer than its column) fails the whole save.
    TextGrid bad = g;
    bad.set(5, o::ROUTE, "TOO-LONG-9");
    EXPECT_EQ(ravo::test::errorOf([&] { o::save(db, key, bad); }), 3163);
    EXPECT_EQ(rows("SELECT * FROM KansokuSeikaDataSeihyou ORDER BY rowid"), before);

    // An empty grid writes no row of its own.
    TextGrid empty;
    o::initGrid(empty);
    EXPECT_EQ(o::save(db, SetKey{"A", "", route8(""), ""}, empty), 0);
    EXPECT_EQ(count("KansokuSeikaDataSeihyou"), 6);
}


TEST_F(Ortho, QuotesInProjectAndRouteNumbersAreOrdinaryText) {
    addResults({{"A'1", 1, "BM1", "1", "10", "1", "  ", "0", "O'K"},
                {"A'1", 2, "BM2", vb::Null, vb::Null, vb::Null, "-1", "0", "O'K"}});
    EXPECT_EQ(projectNumbers(db, ChooserTable::Results, "A", "0"), std::vector<std::string>{"O'K"});
    EXPECT_EQ(routeNumbers(db, ChooserTable::Results, "A", "O'K", "0"), std::vector<std::string>{"A'1"});
    const SetKey key = makeKey("A", "O'K", "A'1", dataKindItems()[0]);
    TextGrid g;
    o::initGrid(g);
    o::load(db, key, "", Formats(2), g);
    EXPECT_EQ(column(g, o::RESULT), (std::vector<std::string>{"10.000", "", "11.000"}));
    EXPECT_EQ(o::save(db, key, g), 2);
    EXPECT_EQ(routeNumbers(db, ChooserTable::Orthometric, "A", "O'K", "0"), std::vector<std::string>{"A'1"});
}

}  // namespace

namespace {

// A given height inside a route restarts the running heights by its value, as the walk reads
// it: "0", "0.0000" and " 0.0" are no height, 25 and 25.0000 are. Load and reopen read it alike.
struct GivenCase {
    const char* name;
    const char* given;
    const char* chain;   // how BM2 is reached
    const char* height;  // BM2's height
};

void PrintTo(const GivenCase& c, std::ostream* os) { *os << c.name; }

class OrthoGiven : public Ortho, public ::testing::WithParamInterface<GivenCase> {};

TEST_P(OrthoGiven, RestartIsReadByValueOnLoadAndReopen) {
    const GivenCase& c = GetParam();
    addResults({{"G-1", 1, "BM1", "100", "10", "1"}, {"G-1", 2, "BM2", "100", c.given, "1"},
                {"G-1", 3, "BM3", vb::Null, vb::Null, vb::Null, "-1"}});
    TextGrid g = loaded("G-1", "0", 1);
    ASSERT_EQ(g.at(3, o::BM), "BM2");
    EXPECT_EQ(g.at(3, o::CHAIN), c.chain);
    EXPECT_EQ(g.at(3, o::HEIGHT), c.height);
    o::save(db, SetKey{"A", "R1", route8("G-1"), "0"}, g);
    const TextGrid back = reopened("G-1", "0", 1);
    ASSERT_EQ(back.at(3, o::BM), "BM2");
    EXPECT_EQ(back.at(3, o::CHAIN), c.chain);
}

INSTANTIATE_TEST_SUITE_P(Texts, OrthoGiven,
                         ::testing::Values(GivenCase{"zero", "0", "", "11.0000"},
                                           GivenCase{"zero_with_decimals", "0.0000", "", "11.0000"},
                                           GivenCase{"zero_with_a_blank", " 0.0", "", "11.0000"},
                                           GivenCase{"whole", "25", "S", "25.0000"},
                                           GivenCase{"with_decimals", "25.0000", "S", "25.0000"}),
                         testsupport::ByNameMember());

}  // namespace
