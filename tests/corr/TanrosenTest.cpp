// The single-route closure-error correction without a window: the spread of the closure over
// hand-made routes (known points meeting their heights), the load with running heights and
// pair means, save and reopen, and whole-or-nothing saves.

#include "Fixture.h"
#include "support/CaseNames.h"
#include "support/ErrorOf.h"

using namespace corr::core;
using corr_test::Rec;
namespace t = corr::core::tanrosen;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// A benchmark line of a hand-made grid: number, distance (km), computed height, known
// height, flag; placed at a line of its own.
struct Line {
    int line;
    std::string bm, dist, height, known, flag;
};

TextGrid gridOf(const std::vector<Line>& lines, int rows) {
    TextGrid g;
    t::initGrid(g);
    g.setRows(rows);
    for (const Line& l : lines) {
        g.set(l.line, t::BM, l.bm);
        g.set(l.line, t::DIST, l.dist);
        g.set(l.line, t::HEIGHT, l.height);
        g.set(l.line, t::RESULT, l.known);
        g.set(l.line, t::FLAG, l.flag);
    }
    return g;
}

// Corrections and corrected heights of the given lines: {correction, result} each.
Rows outcome(const TextGrid& g, const std::vector<int>& lines) {
    Rows out;
    for (int r : lines) out.push_back({g.at(r, t::BM), g.at(r, t::CORR), g.at(r, t::RESULT)});
    return out;
}

struct SpreadCase {
    const char* name;
    std::int16_t grade;
    std::string kind;
    std::vector<Line> lines;
    int rows;
    std::vector<std::string> known;
    Rows expected;  // {benchmark, correction, corrected height} of the lines in `at`
    std::vector<int> at;
};

void PrintTo(const SpreadCase& c, std::ostream* os) { *os << c.name; }

class TanrosenSpread : public ::testing::TestWithParam<SpreadCase> {};

TEST_P(TanrosenSpread, SpreadsTheClosureAndMeetsEveryKnownHeight) {
    const SpreadCase& c = GetParam();
    TextGrid g = gridOf(c.lines, c.rows);
    const Formats f(c.grade);
    t::compute(g, c.kind, c.known, f);
    EXPECT_EQ(outcome(g, c.at), c.expected);
    // Every known point found ends at its known height.
    for (const Line& l : c.lines) {
        if (!l.known.empty() && l.line != 1 && !l.bm.empty() && l.bm.back() != 'B') {
            EXPECT_EQ(g.at(l.line, t::RESULT), f.fmtHeight(value(l.known))) << l.bm;
        }
    }
    // A second run takes the corrected heights as known heights and changes nothing.
    TextGrid again = g;
    t::compute(again, c.kind, c.known, f);
    EXPECT_EQ(again.cells(), g.cells());
}

// Four benchmarks of 1, 2 and 1 km; the route starts at a known point in agreement.
std::vector<Line> route4(const std::string& endKnown, std::int16_t grade) {
    const bool g1 = grade == 1;
    return {{1, "BM1", "1.000", g1 ? "10.0000" : "10.000", "10", ""},
            {3, "BM2", "2.000", g1 ? "11.0000" : "11.000", "", ""},
            {5, "BM3", "1.000", g1 ? "12.0000" : "12.000", "", ""},
            {7, "BM4", "", g1 ? "13.0000" : "13.000", endKnown, ""}};
}

INSTANTIATE_TEST_SUITE_P(
    Routes, TanrosenSpread,
    ::testing::Values(
        // +0.0012 m over 4 km at grade 1: 3, 9 and the whole 12 in 0.1 mm.
        SpreadCase{"grade1_closure_12", 1, "0", route4("13.0012", 1), 9, {"BM1", "BM4"},
                   {{"BM1", "0", "10"}, {"BM2", "3", "11.0003"}, {"BM3", "9", "12.0009"}, {"BM4", "12", "13.0012"}},
                   {1, 3, 5, 7}},
        SpreadCase{"grade2_closure_12", 2, "0", route4("13.012", 2), 9, {"BM1", "BM4"},
                   {{"BM1", "0", "10"}, {"BM2", "3", "11.003"}, {"BM3", "9", "12.009"}, {"BM4", "12", "13.012"}},
                   {1, 3, 5, 7}},
        // 2.5 units round away from zero, both ways.
        SpreadCase{"half_units_up", 1, "0", route4("13.0010", 1), 9, {"BM1", "BM4"},
                   {{"BM2", "3", "11.0003"}, {"BM3", "8", "12.0008"}, {"BM4", "10", "13.0010"}}, {3, 5, 7}},
        SpreadCase{"half_units_down", 1, "0", route4("12.9990", 1), 9, {"BM1", "BM4"},
                   {{"BM2", "-3", "10.9997"}, {"BM3", "-8", "11.9992"}, {"BM4", "-10", "12.9990"}}, {3, 5, 7}},
        // A start that disagrees with its known height: line 1 shows the closure, its height stays.
        SpreadCase{"start_closure", 1, "0",
                   {{1, "BM1", "1.000", "10.0000", "10.0012", ""}, {3, "BM2", "", "11.0000", "", ""}}, 5,
                   {"BM1"}, {{"BM1", "12", "10.0012"}, {"BM2", "0", "11.0000"}}, {1, 3}},
        // Three known points: the middle one's closure (+2.0 mm) is carried into the second
        // section, so the last known point (+1.0 mm) gets +10, not the difference -10.
        SpreadCase{"three_known_points", 1, "0",
                   {{1, "BM1", "1.000", "10.0000", "10", ""},
                    {3, "BM2", "1.000", "11.0000", "", ""},
                    {5, "BM3", "1.000", "12.0000", "12.0020", ""},
                    {7, "BM4", "1.000", "13.0000", "", ""},
                    {9, "BM5", "", "14.0000", "14.0010", ""}},
                   11, {"BM1", "BM3", "BM5"},
                   {{"BM2", "10", "11.0010"}, {"BM3", "20", "12.0020"}, {"BM4", "15", "13.0015"},
                    {"BM5", "10", "14.0010"}},
                   {3, 5, 7, 9}},
        // A known point at no distance from the previous one takes its own closure.
        SpreadCase{"zero_length_section", 2, "0",
                   {{1, "BM1", "", "10.000", "10", ""}, {3, "BM2", "", "10.000", "", ""},
                    {5, "BM3", "", "10.000", "10.004", ""}},
                   7, {"BM1", "BM3"}, {{"BM2", "0", "10.000"}, {"BM3", "4", "10.004"}}, {3, 5}},
        // A pair member is passed over; lines outside every section end with "0".
        SpreadCase{"pair_member_and_tail", 2, "0",
                   {{1, "BM1", "1.000", "10.000", "10", ""}, {3, "BM2", "", "11.000", "", "-2"},
                    {5, "BM3", "", "12.000", "12.004", ""}, {7, "BM4", "", "13.000", "", ""}},
                   9, {"BM1", "BM3"},
                   {{"BM2", "", ""}, {"BM3", "4", "12.004"}, {"BM4", "0", "13.000"}}, {3, 5, 7}},
        // F twin known, B twin takes the F twin's correction and so its corrected height (the
        // twins are one benchmark); the next point is sought from three lines below the B twin.
        SpreadCase{"forward_backward_twins", 1, "0",
                   {{1, "A", "1.000", "10.0000", "10", ""}, {3, "P1F", "1.000", "11.0000", "11.0010", ""},
                    {5, "C", "1.000", "12.0000", "", ""}, {7, "P1B", "1.000", "11.0000", "", ""},
                    {8, "", "1.000", "", "", ""}, {10, "E", "", "14.0000", "14.0030", ""}},
                   12, {"A", "P1F", "P1B", "E"},
                   {{"P1F", "10", "11.0010"}, {"C", "0", "12.0000"}, {"P1B", "10", "11.0010"}, {"E", "30", "14.0030"}},
                   {3, 5, 7, 10}},
        // Data kinds other than "0" and "4": every benchmark between two known points gets its
        // share too (X half of K2's +2.0 mm, Y halfway from K2's to K3's), none is skipped.
        SpreadCase{"four_lines_three_known", 1, "2",
                   {{1, "K1", "1.000", "10.0000", "10", ""}, {3, "X", "1.000", "10.5000", "", ""},
                    {5, "K2", "1.000", "11.0000", "11.0020", ""}, {7, "Y", "1.000", "11.5000", "", ""},
                    {9, "K3", "1.000", "12.0000", "12.0010", ""}, {13, "K4", "", "13.0000", "13.0030", ""}},
                   15, {"K1", "K2", "K3", "K4"},
                   {{"X", "10", "10.5010"}, {"K2", "20", "11.0020"}, {"Y", "15", "11.5015"}, {"K3", "10", "12.0010"},
                    {"K4", "30", "13.0030"}},
                   {3, 5, 7, 9, 13}},
        // No known points: kind "0" marks every benchmark line uncorrected, kind "1" writes nothing.
        SpreadCase{"no_known_kind0", 2, "0", route4("", 2), 9, {},
                   {{"BM1", "0", "10.000"}, {"BM4", "0", "13.000"}}, {1, 7}},
        SpreadCase{"no_known_kind1", 2, "1", route4("", 2), 9, {}, {{"BM1", "", "10"}, {"BM4", "", ""}}, {1, 7}},
        // A known point not found from the section start on changes nothing.
        SpreadCase{"unknown_entry", 2, "0", route4("13.012", 2), 9, {"BM1", "ZZ", "BM4"},
                   {{"BM2", "3", "11.003"}, {"BM4", "12", "13.012"}}, {3, 7}},
        // A short pair whose legs differ in length (P→7F 1 km, P→7B 2 km) counts once, by the
        // mean of its legs: both twins stand 2.5 km along the route of 3.5 km and take one
        // share, 9 of the closure of 12 (not 7 and 10).
        SpreadCase{"pair_legs_of_unequal_length", 1, "0",
                   {{1, "A", "1.000", "10.0000", "10", ""},
                    {3, "P", "1.000", "11.0000", "", ""},
                    {5, "7F", "", "11.5000", "", "-3"},
                    {7, "P", "2.000", "11.0000", "", ""},
                    {9, "7B", "1.000", "11.5004", "", "-3"},
                    {11, "E", "", "12.5002", "12.5014", ""}},
                   13, {"A", "E"},
                   {{"P", "3", "11.0003"}, {"7F", "9", "11.5009"}, {"P", "3", "11.0003"}, {"7B", "9", "11.5013"},
                    {"E", "12", "12.5014"}},
                   {3, 5, 7, 9, 11}},
        // A long pair whose legs differ in length (7F→8 1 km, 7B→8 2 km): both legs' lines of 8
        // stand 1 + 1.5 km along the route of 4.5 km and take one share, 7 of 12.
        SpreadCase{"long_pair_legs_of_unequal_length", 1, "1",
                   {{1, "A", "1.000", "10.0000", "10", ""},
                    {3, "7F", "1.000", "11.0000", "", ""},
                    {5, "8", "", "11.5000", "", ""},
                    {7, "7B", "2.000", "11.0000", "", ""},
                    {9, "8", "2.000", "11.5004", "", ""},
                    {11, "E", "", "12.5002", "12.5014", ""}},
                   13, {"A", "E"},
                   {{"7F", "3", "11.0003"}, {"8", "7", "11.5007"}, {"7B", "3", "11.0003"}, {"8", "7", "11.5011"},
                    {"E", "12", "12.5014"}},
                   {3, 5, 7, 9, 11}}),
    [](const auto& info) { return testsupport::nameOf(info.param.name); });

class Tanrosen : public corr_test::JobDb {
protected:
    static TextGrid fresh() {
        TextGrid g;
        t::initGrid(g);
        return g;
    }
    const SetKey key{"A", "R1", route8("A-1"), "0"};
};

TEST_F(Tanrosen, LoadShowsRunningHeightsAndKnownPoints) {
    addResults({{"A-1", 7, "BM1", "1200", "10", "1.5"},
                {"A-1", 8, "BM2", "800", "", "2"},
                {"A-1", 9, "BM3", "500", "", "0.25"},
                // Another data kind stays out of the set.
                {"A-1", 1, "X1", "1", "99", "1", "  ", "2"}});
    TextGrid g = fresh();
    t::Lists lists;
    t::load(db, key, Formats(2), g, lists);
    EXPECT_EQ(column(g, t::HEIGHT), (std::vector<std::string>{"10.000", "1.500", "11.500", "2.000", "13.500", "0.250"}));
    EXPECT_EQ(column(g, t::DIST), (std::vector<std::string>{"1.200", "", "0.800", "", "0.500", ""}));
    EXPECT_EQ(column(g, t::RESULT), (std::vector<std::string>{"10", "", "", "", "", ""}));
    EXPECT_EQ(lists.all, (std::vector<std::string>{"BM1", "BM2", "BM3"}));
    EXPECT_EQ(lists.known, (std::vector<std::string>{"BM1"}));
    EXPECT_EQ(g.at(1, t::ROUTE), "A-1     ");
}

TEST_F(Tanrosen, PairsAtTheFirstRowAndAfterAPairLoadWithTheirMeans) {
    addResults({{"A-1", 1, "P1", vb::Null, "10", "1", "-2"},
                {"A-1", 2, "P1", vb::Null, "10.0004", "1", "-2"},
                {"A-1", 3, "P2", vb::Null, "11", "1", "-2"},
                {"A-1", 4, "P2", "2000", "11.0002", "1", "-2"},
                {"A-1", 5, "BM9", "1000", "", "0.5", "-1"}});
    TextGrid g = fresh();
    t::Lists lists;
    EXPECT_EQ(ravo::test::errorOf([&] { t::load(db, key, Formats(1), g, lists); }), 0);
    // Each pair's mean line shows the mean of its own two rows, then an empty line.
    EXPECT_EQ(g.at(4, t::HEIGHT), "10.0002");
    EXPECT_EQ(g.at(4, t::DIST), "0.000");
    EXPECT_TRUE(g.rowEmpty(5));
    // The second pair starts from the first pair's mean (10.0002) and its second row's own
    // height (11.0002).
    EXPECT_EQ(g.at(6, t::HEIGHT), "10.0002");
    EXPECT_EQ(g.at(9, t::HEIGHT), "10.5002");
    EXPECT_TRUE(g.rowEmpty(10));
    EXPECT_EQ(g.at(11, t::BM), "BM9");
    EXPECT_EQ(g.at(11, t::HEIGHT), "10.5002");
    EXPECT_EQ(g.at(11, t::DIST), "");
}

TEST_F(Tanrosen, SaveAndReopenGiveBackTheComputedGrid) {
    addResults({{"A-1", 3, "BM1", "1000", "10", "1.5"},
                {"A-1", 5, "BM2", "1000", "", "2"},
                {"A-1", 9, "BM3", "", "13.512", "0.5", "-1"}});
    TextGrid g = fresh();
    t::Lists lists;
    const Formats f(2);
    t::load(db, key, f, g, lists);
    t::compute(g, key.code, lists.known, f);
    EXPECT_EQ(column(g, t::CORR), (std::vector<std::string>{"0", "", "6", "", "12", ""}));
    g.set(2, t::REMARK, "note");
    EXPECT_EQ(t::save(db, key, g), 3);
    EXPECT_EQ(rows("SELECT 路線番号, SaveOrder, 水準点番号, 距離, 標高, 単路線補正数, 単路線補正結果, 備考1, 備考2,"
                   " RosenEndDataFlg, 中数 FROM KansokuSeikaDataTanrosen ORDER BY rowid"),
              (Rows{{"A-1     ", "1", "BM1", "1.000", "10.000", "0", "10", "<Null>", "note", "<Null>", "1.500"},
                    {"A-1     ", "2", "BM2", "1.000", "11.500", "6", "11.506", "<Null>", "<Null>", "<Null>", "2.000"},
                    {"A-1     ", "3", "BM3", "<Null>", "13.500", "12", "13.512", "<Null>", "<Null>", "-1",
                     "<Null>"}}));

    TextGrid back = fresh();
    t::Lists backLists;
    t::reopen(db, key, f, back, backLists);
    // The known height kept at the start comes back as stored ("10"), so that the set saved
    // again keeps it.
    EXPECT_EQ(back.cells(), g.cells());
    EXPECT_EQ(backLists.known, lists.known);
    EXPECT_EQ(backLists.all, lists.all);
}

TEST_F(Tanrosen, SavesAreWholeOrNothing) {
    addResults({{"A-1", 1, "BM1", "1000", "10", "1.5"}, {"A-1", 2, "BM2", "", "", "2"}});
    TextGrid g = fresh();
    t::Lists lists;
    t::load(db, key, Formats(2), g, lists);
    // Another project's set stays as it is.
    const SetKey other{"A", "R2", route8("A-1"), "0"};
    t::save(db, other, g);
    t::save(db, key, g);
    const Rows before = rows("SELECT * FROM KansokuSeikaDataTanrosen ORDER BY rowid");
    ASSERT_EQ(before.size(), 4u);

    TextGrid bad = g;
    bad.set(3, t::ROUTE, "TOO-LONG-9");
    EXPECT_EQ(ravo::test::errorOf([&] { t::save(db, key, bad); }), 3163);
    EXPECT_EQ(rows("SELECT * FROM KansokuSeikaDataTanrosen ORDER BY rowid"), before);

    // An empty grid deletes the set and writes nothing.
    EXPECT_EQ(t::save(db, key, fresh()), 0);
    EXPECT_EQ(count("KansokuSeikaDataTanrosen"), 2);
}

// A quote in the set's values is a value, not part of the statement.
TEST_F(Tanrosen, QuotesInTheSetAreValues) {
    addResults({{"A'1", 1, "BM1", "1000", "10", "1.5", "  ", "0", "O'K"}});
    const SetKey quoted{"A", "O'K", route8("A'1"), "0"};
    TextGrid g = fresh();
    t::Lists lists;
    t::load(db, quoted, Formats(2), g, lists);
    EXPECT_EQ(lists.all, (std::vector<std::string>{"BM1"}));
    EXPECT_EQ(t::save(db, quoted, g), 1);
    TextGrid back = fresh();
    t::Lists backLists;
    t::reopen(db, quoted, Formats(2), back, backLists);
    EXPECT_EQ(column(back, t::BM), column(g, t::BM));
    EXPECT_EQ(backLists.known, (std::vector<std::string>{"BM1"}));
}

}  // namespace

namespace {

// A known point chosen before it has a known height would be taken as 0 m; the first such
// point of the list is named, whether its cell is empty or no number. A twin pair's second
// half needs no height of its own.
TEST(TanrosenKnown, AKnownPointWithoutAKnownHeightIsNamed) {
    const struct {
        const char* name;
        std::string kind;
        std::vector<Line> lines;
        std::vector<std::string> known;
        const char* missing;
    } cases[] = {
        {"end point without height", "0", route4("", 1), {"BM1", "BM4"}, "BM4"},
        {"end point with blanks", "0", route4("  ", 1), {"BM1", "BM4"}, "BM4"},
        {"end point with text", "0", route4("abc", 1), {"BM1", "BM4"}, "BM4"},
        {"first of two missing", "0", route4("", 1), {"BM1", "BM3", "BM4"}, "BM3"},
        {"all heights there", "0", route4("30.1620", 1), {"BM1", "BM4"}, ""},
        {"known point not on the route", "0", route4("13", 1), {"BM1", "BM9", "BM4"}, ""},
        {"twin pair: the B half takes the F half's correction", "0",
         {{1, "BM1", "1.000", "10.0000", "10", ""}, {3, "P1F", "1.000", "11.0000", "11", ""},
          {5, "P1B", "1.000", "11.0000", "", ""}},
         {"BM1", "P1F", "P1B"}, ""},
        {"four lines a record", "2",
         {{1, "BM1", "1.000", "10.0000", "10", ""}, {5, "BM2", "1.000", "11.0000", "", ""}}, {"BM1", "BM2"}, "BM2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TextGrid g = gridOf(c.lines, 9);
        EXPECT_EQ(t::knownWithoutHeight(g, c.kind, c.known), c.missing);
    }
}

}  // namespace
