// The height-difference builders on hand-made routes of each data kind, the build of a
// whole job, the save to EditTextData and Ravotext.txt, and the rules of the form: typing,
// input check and attribute tabs.

#include "support/Notices.h"
#include "CoreSupport.h"

#include "fieldbook/core/HeightDiff.h"
#include "vb/Sjis.h"

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

using namespace fieldbook;
using ravo::test::took;

namespace {

// One EditData row: label, from, to, distance, set-ups, height, mean temperature, run,
// date, group.
struct Sec {
    // Every value but the group is text, as the columns are filled from it, so a case can hold an
    // empty cell, a height such as "x" that is no number, or trailing zeros.
    std::string label, from, to, dist, setups, height, mean, run, date;
    // The label and the stored GroupCount are separate values: addSections adds its groupBase to
    // this number, while the text of the label stays as it was made.
    int group = 1;
};

// A closing row of a round-trip group (kinds 0, 2, 4): the group's totals.
Sec total(int g, const std::string& run, const std::string& from, const std::string& to, const std::string& dist,
          const std::string& setups, const std::string& height, const std::string& mean, const std::string& date) {
    // Sixteen bytes hold the eight characters of "0001-999" with room to spare, and snprintf cuts
    // rather than overruns. The ending -999 is what makes this a closing row.
    char label[16];
    std::snprintf(label, sizeof label, "%04d-999", g);
    // The braces fill Sec in field order, where the run stands after the mean temperature; the
    // parameters have it second. A field added to Sec or moved must be followed here and in
    // section().
    return {label, from, to, dist, setups, height, mean, run, date, g};
}

// A section row of group g, place k.
Sec section(int g, int k, const std::string& from, const std::string& to, const std::string& dist,
            const std::string& setups, const std::string& height, const std::string& mean, const std::string& run = "",
            const std::string& date = "2019/05/01") {
    // For g = 2 and k = 1 this gives "0002-001". A place of 999 would turn the row into a closing
    // row of its group.
    char label[16];
    std::snprintf(label, sizeof label, "%04d-%03d", g, k);
    // The run is empty unless the caller gives one: the two-round-trip cases tell their runs apart
    // by group number, the one-way cases by "I" or "II" in this field.
    return {label, from, to, dist, setups, height, mean, run, date, g};
}

// "row:bench|date|dist|setups|h1|h2|temp" of every row with a project number.
std::vector<std::string> records(const TextGrid& g, int fromRow = 1) {
    // The search starts in row 1 by default because row 0 holds the headings.
    std::vector<std::string> out;
    for (int r = fromRow; r < g.Rows(); ++r) {
        // Records stand in every second row, so the spacer rows between them have no project
        // number and drop out here. That is why expected lists run 1, 3, 5 and so on.
        if (g.cell(r, tcJigyo).empty()) continue;
        // The row number is part of the text, so an expected list checks where a record stands as
        // well as what it holds.
        std::string s = std::to_string(r) + ":" + g.cell(r, tcBench);
        // An end record has just its benchmark and six empty cells, which gives "3:B||||||". The
        // order of the columns here must match the expected strings of the cases.
        for (int c : {tcDate, tcDist, tcSetups, tcHeight1, tcHeight2, tcTemp}) s += "|" + g.cell(r, c);
        out.push_back(s);
    }
    return out;
}

// Read in binary, so that CR LF and the Shift-JIS bytes reach the comparison unchanged. An empty
// file and one that cannot be opened both give an empty string.
std::string readBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

using Builder = Outcome (*)(BuildContext&, TextGrid&, int&, const std::string&, const std::string&, const std::string&);

// Fixture for builders and saves against a real job database. The add functions insert rows
// straight into the tables, run() hands one builder an open database, and the result is read from
// the grid or the tables. Rows pile up within a test, so a test that loops over cases calls
// clearSections() before filling the next one.
class HeightDiff : public fbtest::JobDbTest {
protected:
    // Stores the sections under job "A". Two calls for one job can reuse group numbers 1, 2 and so
    // on if the later call gives a groupBase: with base 10 they are stored as 11 and 12.
    void addSections(const std::string& jigyo, const std::string& rosen, const std::string& kubun,
                     const std::vector<Sec>& rows, int groupBase = 0) {
        std::vector<std::vector<vb::Variant>> values;
        // The order of the values must match the column names in the insert below; both are
        // positional.
        for (const Sec& s : rows)
            values.push_back({"A", s.label, jigyo, rosen, kubun, s.from, s.to, s.date, s.dist, s.setups, s.height,
                              s.mean, s.run, groupBase + s.group});
        ravo::test::ProgramFolder::insertRows(job.dbPath, "EditData",
                                              {"JobId", "鎖部No", "事業番号", "路線番号", "DataKubun", "自水準点",
                                               "至水準点", "観測日", "距離", "測点数", "比高", "平均温度", "往路復路",
                                               "GroupCount"},
                                              values);
    }
    // Gives a project its grade name, such as "1級" or "一等". It matters to buildTextGrid, which
    // looks up the grade by project; run() takes grade and temperature use from its caller
    // instead.
    void addProject(const std::string& jigyo, const std::string& grade) {
        ravo::test::ProgramFolder::insertRows(job.dbPath, "ComJigyoBangoMst", {"JobId", "事業番号", "等級名"},
                                              {{"A", jigyo, grade}});
    }
    // A stored height-difference row with its attributes.
    void addSaved(const std::string& jigyo, const std::string& rosen, const std::string& kubun, const std::string& bench,
                  const vb::Variant& observer, const std::string& kind, const vb::Variant& oldNew = " ", long recno = 1) {
        // A kind longer than two characters is stored in two columns: "L0G" becomes grade "G" and
        // type "L0". A shorter one such as "1" goes whole into the grade and leaves the type
        // empty. Instrument "2" and rod "3" are fixed, and the tests that read attributes back
        // count on them.
        ravo::test::ProgramFolder::insertRows(
            job.dbPath, "EditTextData",
            {"RECNO", "JobId", "事業番号", "路線番号", "観測者", "使用測器", "使用標尺", "観測日", "水準点等級", "水準点",
             "距離", "往復点数", "比高Ⅰ", "比高Ⅱ", "温度", "新旧区分", "DataKubun", "水準点種別"},
            {{static_cast<int>(recno), "A", jigyo, rosen, observer, "2", "3", " ", kind.size() > 2 ? kind.substr(2) : kind,
              bench, 1.5, "4", 0.1, -0.1, " ", oldNew, kubun, kind.size() > 2 ? kind.substr(0, 2) : ""}});
    }
    // Empties both tables for all jobs, not just job "A". The project grades stay, so a project
    // added by one case is still there for the next.
    void clearSections() {
        dao::Database db = open();
        db.Execute("DELETE FROM EditData");
        db.Execute("DELETE FROM EditTextData");
        db.Close();
    }

    // Runs one builder on route P/R of the given kind with count n.
    Outcome run(Builder b, TextGrid& g, int& n, const std::string& kubun, bool useTemperature = true, int tokyu = 1,
                const std::string& jigyo = "P") {
        // The database is opened here, after the test has inserted its rows, and closed before the
        // outcome is handed back, so no connection of a builder stays open while the next case
        // clears the tables.
        dao::Database db = open();
        BuildContext ctx{db, job, useTemperature, textFormatsFor(tokyu)};
        Outcome built = b(ctx, g, n, jigyo, "R", kubun);
        db.Close();
        return built;
    }
};

// ---- The worked examples of the three builders, one table ----

struct Example {
    const char* name;
    Builder builder;
    std::string kubun;
    std::string jigyo;  // project number
    int tokyu;
    bool useTemperature;
    // The count sets where writing starts, at row 2n + 1: 0 gives row 1, 3 gives row 7.
    int n;  // count handed in
    std::vector<Sec> rows;
    std::vector<std::string> expected;  // records (see records())
    // For the two round-trip builders this equals the number of records listed. The one-way cases
    // expect two for each section used, even where a chain shares benchmarks: A-B-C-D lists four
    // records, yet its three sections add 6.
    int added;                          // count growth
};

// Runs each case on cleared tables and a new grid, then compares the records and the growth of the
// count. A one-way section stands for there and back, so its distance and set-ups come out
// doubled: 0.512 and 7 give 1.024 and 14, while its height goes to the column of its run alone.
TEST_F(HeightDiff, WorkedExamplesOfTheThreeBuilders) {
    // The dates lie three days apart to tell the two date rules apart. The ordinary project takes
    // the later one, 05/04. The project "12 344", whose sixth character is 4, takes the middle:
    // half of 3 days is 1.5, counted as 2, which gives 05/03.
    const std::string d1 = "2019/05/01", d4 = "2019/05/04";
    // The temperature cases are chosen so that the number of roundings shows. The mean of 14.3 and
    // 14.6 is 14.45; rounded to a tenth it is 14.5, then to a whole number 15. Rounded once it
    // would be 14. With both signs turned the result is -15.
    const std::vector<Example> cases = {
        // Round-trip section totals.
        {"all run I gives nothing", FcPrintDataNewOpen, "0", "P", 1, true, 0,
         {total(1, "I", "A", "B", "1.2", "12", "0.5", "14.3", d1), total(2, "I", "B", "C", "1.0", "10", "0.5", "14", d1)},
         {},
         0},
        {"sums, temperature rounded twice, later date", FcPrintDataNewOpen, "0", "P", 1, true, 0,
         {section(1, 1, "A", "B", "", "", "", "", "", d1), total(1, "I", "A", "B", "1.2", "12", "0.5", "14.3", d1),
          total(2, "II", "B", "A", "1.3", "14", "-0.5", "14.6", d4)},
         {"1:A|2019/05/04|2.5|26|0.5000|-0.5000|15", "3:B||||||"},
         2},
        {"below zero: both roundings go away from zero", FcPrintDataNewOpen, "0", "P", 1, true, 0,
         {total(1, "I", "A", "B", "1.2", "12", "0.5", "-14.3", d1), total(2, "II", "B", "A", "1.3", "14", "-0.5", "-14.6", d1)},
         {"1:A|2019/05/01|2.5|26|0.5000|-0.5000|-15", "3:B||||||"},
         2},
        {"grade 2: three decimals; no temperature in use", FcPrintDataNewOpen, "2", "P", 2, false, 0,
         {total(1, "I", "A", "B", "1", "1", "-1.234", "14.3", d1), total(2, "II", "B", "A", "1", "1", "1.234", "14.6", d1)},
         {"1:A|2019/05/01|2|2|-1.234|1.234|", "3:B||||||"},
         2},
        {"project with 4 as sixth character: middle date", FcPrintDataNewOpen, "4", "12 344", 1, true, 0,
         {total(1, "I", "A", "B", "1", "1", "0.1", "10", d1), total(2, "II", "B", "A", "1", "1", "0.1", "10", d4)},
         {"1:A|2019/05/03|2|2|0.1000|0.1000|10", "3:B||||||"},
         2},
        // Each copy ends at B in a record of its own: no benchmark of the sections is lost.
        {"a section kept twice pairs twice with the first backward total", FcPrintDataNewOpen, "0", "P", 1, false, 0,
         {total(1, "I", "A", "B", "1", "1", "0.1", "", d1), total(2, "I", "A", "B", "1", "1", "0.2", "", d1),
          total(3, "II", "B", "A", "1", "1", "0.3", "", d1), total(4, "II", "B", "A", "1", "1", "0.9", "", d1)},
         {"1:A|2019/05/01|2|2|0.1000|0.3000|", "3:B||||||", "5:A|2019/05/01|2|2|0.2000|0.3000|", "7:B||||||"},
         4},
        {"12F and later 12B each followed by an end record", FcPrintDataNewOpen, "0", "P", 1, false, 0,
         {total(1, "I", "12F", "13", "1", "1", "0", "", d1), total(2, "II", "13", "12F", "1", "1", "0", "", d1),
          total(3, "I", "13", "12B", "1", "1", "0", "", d1), total(4, "II", "12B", "13", "1", "1", "0", "", d1),
          total(5, "I", "12B", "14", "1", "1", "0", "", d1), total(6, "II", "14", "12B", "1", "1", "0", "", d1)},
         {"1:12F|2019/05/01|2|2|0.0000|0.0000|", "3:13||||||", "5:13|2019/05/01|2|2|0.0000|0.0000|",
          "7:12B|2019/05/01|2|2|0.0000|0.0000|", "9:14||||||", "11:14||||||"},
         6},
        // 7F, which the next section does not start from, ends in a record of its own.
        {"intervals ending at 7F and later 7B: the one before each gets an end record", FcPrintDataNewOpen, "0", "P", 1,
         false, 0,
         {total(1, "I", "5", "6", "1", "1", "0", "", d1), total(2, "II", "6", "5", "1", "1", "0", "", d1),
          total(3, "I", "6", "7F", "1", "1", "0", "", d1), total(4, "II", "7F", "6", "1", "1", "0", "", d1),
          total(5, "I", "8", "9", "1", "1", "0", "", d1), total(6, "II", "9", "8", "1", "1", "0", "", d1),
          total(7, "I", "9", "7B", "1", "1", "0", "", d1), total(8, "II", "7B", "9", "1", "1", "0", "", d1),
          total(9, "I", "7B", "10", "1", "1", "0", "", d1), total(10, "II", "10", "7B", "1", "1", "0", "", d1)},
         {"1:5|2019/05/01|2|2|0.0000|0.0000|", "3:6||||||", "5:6|2019/05/01|2|2|0.0000|0.0000|", "7:7F||||||",
          "9:8|2019/05/01|2|2|0.0000|0.0000|", "11:9||||||", "13:9|2019/05/01|2|2|0.0000|0.0000|",
          "15:7B|2019/05/01|2|2|0.0000|0.0000|", "17:10||||||"},
         9},
        {"a second route starts in row 2n + 1", FcPrintDataNewOpen, "0", "P", 1, false, 3,
         {total(1, "I", "A", "B", "1", "1", "0.5", "", d1), total(2, "II", "B", "A", "1", "1", "0.5", "", d1)},
         {"7:A|2019/05/01|2|2|0.5000|0.5000|", "9:B||||||"},
         2},
        // Two round trips.
        {"four groups of two sections", FcPrAcc4AvrgFix, "1", "P", 1, true, 0,
         {section(1, 1, "A", "B", "0.512", "10", "0.1234", "14.4"), section(1, 2, "B", "C", "1", "2", "0.2", "10"),
          section(2, 1, "C", "B", "1", "2", "-0.2", "10"), section(2, 2, "B", "A", "0.508", "12", "-0.1234", "14.6"),
          section(3, 1, "A", "B", "0.5", "10", "0.1237", "14.6"), section(3, 2, "B", "C", "1", "2", "0.2", "10"),
          section(4, 1, "C", "B", "1", "2", "-0.2", "10"), section(4, 2, "B", "A", "0.5", "10", "-0.1237", "14.6")},
         {"1:A|2019/05/01|1.02|22|0.1236|-0.1236|14", "3:B||||||", "5:B|2019/05/01|2|4|0.2000|-0.2000|10",
          "7:C||||||"},
         4},
        {"two groups only: sums of the first two runs, no means", FcPrAcc4AvrgFix, "1", "P", 1, true, 2,
         {section(1, 1, "A", "B", "1", "1", "0.1", "14.4"), section(2, 1, "B", "A", "1", "1", "-0.1", "14.6")},
         {"5:A|2019/05/01|2|2|||28.6", "7:B||||||"},
         2},
        {"a fifth group changes nothing", FcPrAcc4AvrgFix, "1", "P", 1, true, 0,
         {section(1, 1, "A", "B", "1", "1", "0.1", "10"), section(2, 1, "B", "A", "1", "1", "-0.1", "10"),
          section(3, 1, "A", "B", "1", "1", "0.1", "10"), section(4, 1, "B", "A", "1", "1", "-0.1", "10"),
          section(5, 1, "A", "B", "9", "9", "9", "90")},
         {"1:A|2019/05/01|2|2|0.1000|-0.1000|10", "3:B||||||"},
         2},
        // One-way runs.
        {"run I chain A-B-C-D", FcPrAccKatamichi, "3", "P", 1, true, 0,
         {section(1, 1, "A", "B", "0.512", "7", "-0.12", "14.6", "I"), section(1, 2, "B", "C", "1", "1", "0.2", "", "I"),
          section(1, 3, "C", "D", "1", "1", "0.3", "", "I")},
         {"1:A|2019/05/01|1.024|14|-0.12||15", "3:B|2019/05/01|2|2|0.2||", "5:C|2019/05/01|2|2|0.3||", "7:D||||||"},
         6},
        {"run I broken chain A-B, C-D", FcPrAccKatamichi, "3", "P", 1, true, 1,
         {section(1, 1, "A", "B", "1", "1", "0.1", "", "I"), section(1, 2, "C", "D", "1", "1", "0.2", "", "I")},
         {"3:A|2019/05/01|2|2|0.1||", "5:B||||||", "7:C|2019/05/01|2|2|0.2||", "9:D||||||"},
         4},
        {"run II stored backwards gives A-B-C-D with run II heights", FcPrAccKatamichi, "3", "P", 1, true, 0,
         {section(1, 1, "B", "A", "1", "1", "0.1", "", "II"), section(1, 2, "C", "B", "1", "1", "0.2", "", "II"),
          section(1, 3, "D", "C", "1", "1", "0.3", "", "II")},
         {"1:A|2019/05/01|2|2||0.1|", "3:B|2019/05/01|2|2||0.2|", "5:C|2019/05/01|2|2||0.3|", "7:D||||||"},
         6},
        {"closing rows count as sections; other runs give nothing", FcPrAccKatamichi, "3", "P", 1, true, 0,
         {section(1, 1, "A", "B", "1", "1", "0.1", "", "I"), section(1, 2, "X", "Y", "1", "1", "0.9", "", ""),
          total(1, "I", "B", "C", "1", "1", "0.2", "", d1)},
         {"1:A|2019/05/01|2|2|0.1||", "3:B|2019/05/01|2|2|0.2||", "5:C||||||"},
         4},
    };
    for (const Example& ex : cases) {
        SCOPED_TRACE(ex.name);
        // Needed on every pass: sections left from the case before would be on the same route and
        // would pair with the new ones.
        clearSections();
        addSections(ex.jigyo, "R", ex.kubun, ex.rows);
        // The grid is new even where the count handed in is not 0, so the builder itself has to
        // bring the grid up to its first row; a count of 3 means row 7 in a grid that starts with
        // two rows.
        TextGrid g;
        // The builder changes the count through a reference, so it gets a copy and the case keeps
        // its starting value for the check at the end.
        int n = ex.n;
        Message m;
        // ASSERT leaves the whole test at a failed build, so the cases after it do not run; the
        // EXPECT lines below let the loop go on.
        ASSERT_TRUE(took(run(ex.builder, g, n, ex.kubun, ex.useTemperature, ex.tokyu, ex.jigyo), m)) << m.text;
        EXPECT_EQ(records(g), ex.expected);
        EXPECT_EQ(n, ex.n + ex.added);
    }
}

TEST_F(HeightDiff, MeansOfTwoRoundTripsRoundHalvesAwayFromZero) {
    // Group 3 against group 1 gives run I's mean, group 4 against group 2 run II's. An exact
    // half goes away from zero whether the digit before it is odd or even, in both signs.
    struct Case {
        const char *first, *second, *mean;
    };
    // Worked through: 0.1234 and 0.1237 have the mean 0.12355, which becomes 0.1236; 0.1234 and
    // 0.1235 have 0.12345, which becomes 0.1235. Rounding halves to the even digit would give
    // 0.1234 for the second, so both pairs are needed to tell the rules apart.
    const std::vector<Case> cases = {
        {"0.1234", "0.1237", "0.1236"},    // half after an odd digit
        {"0.1234", "0.1235", "0.1235"},    // half after an even digit
        {"-0.1234", "-0.1235", "-0.1235"},
        {"2.0000", "2.0001", "2.0001"},    // half after a 0
        {"-2.0000", "-2.0001", "-2.0001"},
        {"0.0000", "-0.0001", "-0.0001"},  // the smallest half
        {"0.1234", "0.1236", "0.1235"},    // no half
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " and " + c.second);
        clearSections();
        // Turns the sign in the text, not through a double, so the four decimals stay exactly as
        // the case has them: "-0.1234" gives "0.1234" and "0.0000" gives "-0.0000".
        auto negated = [](const char* t) { return t[0] == '-' ? std::string(t + 1) : "-" + std::string(t); };
        const std::string back1 = negated(c.first), back2 = negated(c.second), backMean = negated(c.mean);
        // Groups 1 and 3 run A to B, groups 2 and 4 run back with the heights negated. One call
        // therefore checks a mean and its opposite, which must round to the same digits.
        addSections("P", "R", "1",
                    {section(1, 1, "A", "B", "1", "1", c.first, ""), section(2, 1, "B", "A", "1", "1", back1, ""),
                     section(3, 1, "A", "B", "1", "1", c.second, ""), section(4, 1, "B", "A", "1", "1", back2, "")});
        TextGrid g;
        int n = 0;
        ASSERT_TRUE(run(FcPrAcc4AvrgFix, g, n, "1"));
        // Row 1 is the interval that starts at A; run I's mean stands in the first height column
        // and run II's in the second.
        EXPECT_EQ(g.cell(1, tcHeight1), c.mean);
        EXPECT_EQ(g.cell(1, tcHeight2), backMean);
    }
}

TEST_F(HeightDiff, BackwardRunsWithMoreSectionsStopTheBuildWithoutTouchingEarlierRows) {
    // In both cases a backward group has one section more than the forward group before it: 2
    // against 1. The second case gives groups 1 and 2 equal lengths, so that the first pair passes
    // and the comparison of groups 3 and 4 is what stops the build.
    const std::vector<std::pair<const char*, std::vector<Sec>>> cases = {
        {"group 2 longer than group 1",
         {section(1, 1, "A", "B", "1", "1", "0.1", ""), section(2, 1, "B", "A", "1", "1", "-0.1", ""),
          section(2, 2, "A", "Z", "1", "1", "-0.1", "")}},
        {"group 4 longer than group 3",
         {section(1, 1, "A", "B", "1", "1", "0.1", ""), section(1, 2, "B", "C", "1", "1", "0.1", ""),
          section(2, 1, "C", "B", "1", "1", "-0.1", ""), section(2, 2, "B", "A", "1", "1", "-0.1", ""),
          section(3, 1, "A", "B", "1", "1", "0.1", ""), section(4, 1, "C", "B", "1", "1", "-0.1", ""),
          section(4, 2, "B", "A", "1", "1", "-0.1", "")}},
    };
    for (const auto& [name, rows] : cases) {
        SCOPED_TRACE(name);
        clearSections();
        addSections("P", "R", "1", rows);
        // An earlier route's records in rows 1 to 3.
        TextGrid g;
        // A new grid has the headings and one empty row, so it must be brought to row 3 before a
        // cell of that row is written.
        g.moveRow(3);
        g.cell(1, tcJigyo) = g.cell(3, tcJigyo) = "Q";
        g.cell(1, tcDist) = "7";
        g.cell(3, tcDist) = "8";
        const auto before = records(g);
        // Two matches the two records in rows 1 and 3, so the route under test would begin in row
        // 5.
        int n = 2;
        Message m;
        EXPECT_FALSE(took(run(FcPrAcc4AvrgFix, g, n, "1", true, 1, "P"), m));
        // The count must stay at 2 after a failure: it decides where the next route starts, and a
        // count that had grown would leave a gap or half-built records in the grid.
        EXPECT_EQ(n, 2);
        EXPECT_EQ(m.title, "FcPrAcc4AvrgFix");
        EXPECT_NE(m.text.find("区間数"), std::string::npos) << m.text;
        const auto after = records(g);
        // The comparison takes the first two records alone, because a route that fails partway may
        // have left records of its own after them. The size check comes first, as the range below
        // would otherwise run past the end.
        ASSERT_GE(after.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(after.begin(), after.begin() + 2), before);
    }
}

TEST_F(HeightDiff, BuilderFailuresEndTheRouteWithTheirTitle) {
    struct Case {
        const char* name;
        Builder builder;
        std::string kubun;
        std::vector<Sec> rows;
        // A Variant rather than a string, so that a case can store a Null observer as well as text
        // that is no number.
        vb::Variant savedObserver;
        const char* title;
    };
    // The failures come from two sources: the sections themselves (a height "x", a third group
    // longer than the first) and the attributes saved earlier for the same benchmark (an observer
    // that is Null or no number). The section cases store a good observer "1", so that the saved
    // row cannot be the cause.
    const std::vector<Case> cases = {
        {"height that is no number", FcPrintDataNewOpen, "0",
         {total(1, "I", "A", "B", "1", "1", "x", "", "2019/05/01"), total(2, "II", "B", "A", "1", "1", "0", "", "2019/05/01")},
         "1", "FcPrintDataNewOpen"},
        {"saved observer Null", FcPrintDataNewOpen, "0",
         {total(1, "I", "A", "B", "1", "1", "0", "", "2019/05/01"), total(2, "II", "B", "A", "1", "1", "0", "", "2019/05/01")},
         vb::Variant::null(), "FcPrintDataNewOpen"},
        {"saved observer no number", FcPrAcc4AvrgFix, "1", {section(1, 1, "A", "B", "1", "1", "0.1", "")}, "ｱ",
         "FcPrAcc4AvrgFix"},
        {"third group longer than the first", FcPrAcc4AvrgFix, "1",
         {section(1, 1, "A", "B", "1", "1", "0.1", ""), section(2, 1, "B", "A", "1", "1", "0.1", ""),
          section(3, 1, "A", "B", "1", "1", "0.1", ""), section(3, 2, "B", "C", "1", "1", "0.1", "")},
         "1", "FcPrAcc4AvrgFix"},
        {"saved observer Null, one way", FcPrAccKatamichi, "3", {section(1, 1, "A", "B", "1", "1", "0.1", "", "I")},
         vb::Variant::null(), "FcPrAccKatamichi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearSections();
        addSections("P", "R", c.kubun, c.rows);
        // The saved row is for benchmark A on the same route and kind, the start of the first
        // section in these cases, so the builder meets it while it fills in that benchmark's
        // attributes.
        addSaved("P", "R", c.kubun, "A", c.savedObserver, "L01");
        TextGrid g;
        int n = 1;
        Message m;
        EXPECT_FALSE(took(run(c.builder, g, n, c.kubun, true, 1, "P"), m));
        // The count comes back as it was handed in, whichever builder failed; the title tells
        // which one it was.
        EXPECT_EQ(n, 1);
        EXPECT_EQ(m.title, c.title);
        EXPECT_EQ(m.icon, Icon::Critical);
    }
}

TEST_F(HeightDiff, SavedAttributesReappearOnTheirBenchmarks) {
    addSections("P", "R", "0",
                {total(1, "I", "A", "B", "1", "1", "0", "", "2019/05/01"),
                 total(2, "II", "B", "A", "1", "1", "0", "", "2019/05/01")});
    addSaved("P", "R", "0", "a", "5", "L0G", "2");  // benchmark numbers compare without letter case
    addSaved("P", "R", "0", "B", "7", "1", " ");
    addSaved("P", "R", "2", "B", "9", "GR1", "3");  // another kind: not looked at
    TextGrid g;
    int n = 0;
    ASSERT_TRUE(run(FcPrintDataNewOpen, g, n, "0"));
    // A starts the interval in row 1. Its kind was stored as "L0" and "G" in two columns and has
    // to come back joined as "L0G", although the saved benchmark is spelled "a".
    const TextRow& a = g.rows[1];
    EXPECT_EQ((std::vector<std::string>{a[tcObserver], a[tcInstrument], a[tcRod], a[tcKind], a[tcOldNew]}),
              (std::vector<std::string>{"5", "2", "3", "L0G", "2"}));
    // B has its end record in row 3, which takes attributes as well. Its observer is 7; a 9 here
    // would mean that the row saved under kind 2 had been taken.
    const TextRow& b = g.rows[3];
    EXPECT_EQ((std::vector<std::string>{b[tcObserver], b[tcKind], b[tcOldNew]}),
              (std::vector<std::string>{"7", "1", " "}));
}

// ---- The whole job ----

TEST_F(HeightDiff, EachRouteTakesGradeAndTemperatureFromItsOwnProject) {
    // The projects are added in the opposite of their sorted order and with the grade written in
    // two ways, a digit and a Chinese numeral, so the result cannot depend on the order or on one
    // spelling.
    addProject("P3", "3級");
    addProject("P1", "一等");
    const std::vector<Sec> rows = {total(1, "I", "A", "B", "1", "1", "0.5", "14.3", "2019/05/01"),
                                   total(2, "II", "B", "A", "1", "1", "-0.5", "14.6", "2019/05/01")};
    addSections("P1", "R", "0", rows);
    // Base 10 stores these groups as 11 and 12, apart from groups 1 and 2 of the other project.
    addSections("P3", "R", "0", rows, 10);
    // The job's own grade is 2, which would give three decimals everywhere. The four decimals of
    // project P1 therefore have to come from the project's grade.
    job.tokyu = 2;
    TextGrid g;
    const BuildResult r = buildTextGrid(job, g);
    EXPECT_TRUE(r.failed.empty());
    // The count runs on over the routes: P1 uses 2, so P3 starts in row 2 * 2 + 1 = 5.
    EXPECT_EQ(r.count, 4);
    EXPECT_EQ(records(g), (std::vector<std::string>{"1:A|2019/05/01|2|2|0.5000|-0.5000|15", "3:B||||||",
                                                    "5:A|2019/05/01|2|2|0.500|-0.500|", "7:B||||||"}));
}

TEST_F(HeightDiff, EveryKindGoesToItsBuilderInOrderOfProjectRouteAndKind) {
    // The routes are stored in about the reverse of the expected order, so the grid's order has to
    // come from sorting by project, route and kind.
    addSections("P", "R2", "3", {section(1, 1, "X", "Y", "1", "1", "0.3", "", "I")});
    // Kind 5 goes to no builder. It is left out of the count of routes, 3 for four stored
    // combinations, and nothing of it reaches the grid.
    addSections("P", "R1", "5", {section(2, 1, "Q", "Q", "1", "1", "0.3", "", "I")});
    addSections("P", "R1", "1",
                {section(3, 1, "A", "B", "1", "1", "0.1", ""), section(4, 1, "B", "A", "1", "1", "-0.1", "")});
    addSections("P", "R1", "0",
                {total(5, "I", "C", "D", "1", "1", "0.1", "", "2019/05/01"),
                 total(6, "II", "D", "C", "1", "1", "-0.1", "", "2019/05/01")});
    TextGrid g;
    const BuildResult r = buildTextGrid(job, g);
    EXPECT_EQ(r.routes, 3);
    std::vector<std::string> seen;
    for (int row = 1; row < g.Rows(); ++row)
        if (g.isData(row)) seen.push_back(g.cell(row, tcRosen) + "/" + g.cell(row, tcDataKubun) + "/" + g.cell(row, tcBench));
    EXPECT_EQ(seen, (std::vector<std::string>{"R1/0/C", "R1/0/D", "R1/1/A", "R1/1/B", "R2/3/X", "R2/3/Y"}));
}

// The whole job read once gives every route the rows its builder reads for that route
// alone: letter case, Null keys, other jobs, kinds and closing labels included.
TEST_F(HeightDiff, TheJobBuildGivesEachRouteTheRowsOfItsOwnRead) {
    struct Case {
        const char* name;
        // The rows are inserted when the loop calls this, after the tables were cleared, not when
        // the table of cases is set up.
        std::function<void()> fill;
    };
    const std::vector<Case> cases = {
        {"one route spelled in two letter cases",
         [&] {
             // Each spelling holds one half of a round trip, so the totals can pair up only if "r"
             // and "R" are read as one route. The saved benchmark "a" against "A" adds the same
             // question for the attributes.
             addSections("P", "r", "0", {total(1, "I", "A", "B", "1", "1", "0.5", "14.3", "2019/05/01")});
             addSections("P", "R", "0", {total(2, "II", "B", "A", "1", "1", "-0.5", "14.6", "2019/05/02")});
             addSaved("P", "R", "0", "a", "4", "L01");
         }},
        {"other jobs, Null keys and saved rows of other routes",
         [&] {
             addSections("P", "R", "3", {section(1, 1, "A", "B", "1", "1", "0.3", "", "I")});
             // Three rows that must not slip into route P/R: one of job B, one with a Null route
             // and one with a Null project. Their benchmarks Z, N and M would show in the grid if
             // they did.
             ravo::test::ProgramFolder::insertRows(
                 job.dbPath, "EditData", {"JobId", "鎖部No", "事業番号", "路線番号", "DataKubun", "自水準点", "往路復路", "GroupCount"},
                 {{"B", "0001-001", "P", "R", "3", "Z", "I", 1},
                  {"A", "0002-001", "P", vb::Variant::null(), "3", "N", "I", 2},
                  {"A", "0003-001", vb::Variant::null(), "R", "3", "M", "I", 3}});
             addSaved("P", "R", "3", "A", "5", "L02");
             addSaved("P", "R", "0", "B", "6", "L03", " ", 2);
         }},
        {"every kind, closing labels short and long, benchmarks in other case",
         [&] {
             // The label "99" is written out by hand because neither helper makes it: it is
             // shorter than the ending -999 of a closing row, so a comparison of label endings has
             // to cope with a short text.
             addSections("P", "R", "1",
                         {section(1, 1, "A", "B", "1", "1", "0.1", "12"), section(2, 1, "B", "A", "1", "1", "-0.1", "13"),
                          {"99", "C", "D", "1", "1", "0.2", "", "", "2019/05/01", 3},
                          {"0004-999", "C", "D", "1", "1", "9", "", "", "2019/05/01", 4}});
             // The section row has a later date, 2019/06/01, than the closing rows. Should it be
             // counted along with the totals, the date of the interval would give it away.
             addSections("P", "R", "2",
                         {section(1, 1, "a", "b", "1", "1", "0.1", "", "I", "2019/06/01"),
                          total(1, "I", "a", "b", "1", "1", "0.1", "14", "2019/05/01"),
                          total(2, "II", "b", "a", "1", "1", "-0.1", "15", "2019/05/03")});
             addSections("Q", "R", "3", {section(1, 1, "X", "Y", "1", "1", "0.3", "", "II")});
             addProject("Q", "二等");
             addSaved("P", "R", "2", "A", "7", "L04");
             addSaved("P", "R", "1", "b", "8", "L05", "1", 3);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearSections();
        c.fill();
        TextGrid whole;
        const BuildResult r = buildTextGrid(job, whole);
        ASSERT_FALSE(r.noData);

        // Each route read on its own, in the order the table lists them.
        TextGrid own;
        // One count is handed from builder to builder, as each route continues in the grid where
        // the one before it stopped.
        int count = 0;
        dao::Database db = open();
        dao::Recordset rs = db.OpenRecordset(
            "SELECT DISTINCT 事業番号,路線番号,DataKubun FROM EditData WHERE JobId = ? ORDER BY 事業番号,路線番号,DataKubun",
            dao::dbOpenSnapshot, job.jobId);
        for (; !rs.IsEOF(); rs.MoveNext()) {
            // A Null key is taken as empty text, so a route with no project or route number is
            // still built and compared.
            auto text = [&](int i) {
                const vb::Variant v = rs.Fields(i).Value();
                return v.isNull() ? std::string() : vb::CStr(v);
            };
            // The kind is brought to its plain number form first; empty text becomes "0" there, so
            // a Null kind is built as kind 0.
            const std::string jigyo = text(0), rosen = text(1), kubun = numericForm(text(2));
            // Both values are set anew for each route, from the job's grade and no temperature,
            // before projectGrade may change them. Kept outside the loop, one project's grade
            // would carry over to the next.
            int tokyu = job.tokyu;
            bool useTemperature = false;
            projectGrade(db, job, jigyo, tokyu, useTemperature);
            BuildContext ctx{db, job, useTemperature, textFormatsFor(tokyu)};
            // Kind 1 is two round trips and kind 3 one way; the rest go to the round-trip builder.
            // That is enough here because the cases store kinds 1, 2, 3 and 0 alone.
            Builder b = kubun == "1" ? FcPrAcc4AvrgFix : kubun == "3" ? FcPrAccKatamichi : FcPrintDataNewOpen;
            ASSERT_TRUE(b(ctx, own, count, jigyo, rosen, kubun));
        }
        rs.Close();
        db.Close();
        EXPECT_EQ(r.count, count);
        // Compares whole rows, attributes and spacers included, so a saved attribute taken from a
        // wrong route fails the case just as a wrong height does.
        EXPECT_EQ(whole.rows, own.rows);
    }
}

TEST_F(HeightDiff, AJobWithoutSectionsSaysSoAndGivesTheEmptyGrid) {
    TextGrid g;
    const BuildResult r = buildTextGrid(job, g);
    EXPECT_TRUE(r.noData);
    // Having no data counts as an unsuccessful outcome, with one notice to show, but the grid is
    // still left in its set-up state of headings and one empty row.
    EXPECT_FALSE(r.outcome);
    ASSERT_EQ(r.outcome.notices.size(), 1u);
    EXPECT_EQ(r.outcome.notices[0].text, "対象データが存在しません。手簿並替編集画面にて処理を行ってください。");
    EXPECT_EQ(g.Rows(), 2);
    EXPECT_EQ(g.rows[0], textHeadings());
}

// ---- Saving ----

class HeightDiffSave : public HeightDiff {
protected:
    std::string textPath() { return pf->path("Ravotext.txt"); }
    // A grid of one data row (row 1) with the given cells, a spacer row 2.
    TextGrid oneRow(const std::vector<std::pair<int, std::string>>& cells) {
        // Cells that are not named stay empty, which is how the value cases reach the defaults for
        // empty cells. A caller has to give a project number, or the row is not saved.
        TextGrid g;
        g.moveRow(2);
        for (const auto& [c, v] : cells) g.cell(1, c) = v;
        return g;
    }
    // Puts each stored row into one text, the columns in table order. Null is written as "<null>"
    // so that it cannot pass for an empty string. The rows of all jobs are included, so a test
    // sees at once if another job's rows were touched.
    std::vector<std::string> storedRows() {
        dao::Database db = open();
        dao::Recordset rs = db.OpenRecordset("SELECT * FROM EditTextData ORDER BY RECNO", dao::dbOpenSnapshot);
        std::vector<std::string> out;
        while (!rs.IsEOF()) {
            std::string s;
            for (int c = 0; c < rs.Fields().Count(); ++c) {
                const vb::Variant v = rs.Fields(c).Value();
                s += (c ? "|" : "") + (v.isNull() ? std::string("<null>") : vb::CStr(v));
            }
            out.push_back(s);
            rs.MoveNext();
        }
        rs.Close();
        db.Close();
        return out;
    }
};

TEST_F(HeightDiffSave, TableColumnsStandInTheOrderPositionalReadersUse) {
    // storedRows() reads columns by index too, so a moved or inserted column would shift the
    // expected rows of the tests below as well.
    dao::Database db = open();
    const dao::TableDef t = db.TableDefs()("EditTextData");
    std::vector<std::string> names;
    for (const dao::FieldDef& f : t.Fields()) names.push_back(f.Name);
    db.Close();
    EXPECT_EQ(names, (std::vector<std::string>{"RECNO", "JobId", "事業番号", "路線番号", "観測者", "使用測器", "使用標尺",
                                               "観測日", "水準点等級", "水準点", "距離", "往復点数", "比高Ⅰ", "比高Ⅱ",
                                               "温度", "新旧区分", "DataKubun", "水準点種別"}));
}

TEST_F(HeightDiffSave, ValueFormsOfTableAndTextFile) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::string>> cells;
        std::string row;   // stored row
        std::string line;  // line of Ravotext.txt, without CR LF
    };
    // The kind "L0G" is split into grade "G" and type "L0" in the table; the text line has the
    // grade but not the type, and leaves out RECNO and the job as well. Numbers lose trailing
    // zeros: "-0.5000" becomes -0.5. An empty number cell becomes 0 and an empty text cell one
    // blank, the temperature among the latter; an empty kind stays empty.
    const std::vector<Case> cases = {
        {"a full row, kind L0G, -0.5000",
         {{tcJigyo, "P 1"}, {tcRosen, "R"}, {tcObserver, "5"}, {tcInstrument, "6"}, {tcRod, "7"}, {tcDate, "2019/05/04"},
          {tcKind, "L0G"}, {tcBench, "12F"}, {tcDist, "2.50"}, {tcSetups, "26"}, {tcHeight1, "-0.5000"},
          {tcHeight2, "1.2340"}, {tcTemp, "15"}, {tcOldNew, "1"}, {tcDataKubun, "0"}},
         "1|A|P 1|R|5|6|7|2019/05/04|G|12F|2.5|26|-0.5|1.234|15|1|0|L0",
         "P 1\tR\t5\t6\t7\t2019/05/04\tG\t12F\t2.5\t26\t-0.5\t1.234\t15\t1\t0\t"},
        {"kind GR1, empty cells",
         {{tcJigyo, "P"}, {tcKind, "GR1"}}, "1|A|P| |0|0|0| |1| |0|0|0|0| | |0|GR",
         "P\t \t0\t0\t0\t \t1\t \t0\t0\t0\t0\t \t \t0\t"},
        {"kind a single digit", {{tcJigyo, "P"}, {tcKind, "5"}, {tcHeight1, "12.0000"}},
         "1|A|P| |0|0|0| |5| |0|0|12|0| | |0|", "P\t \t0\t0\t0\t \t5\t \t0\t0\t12\t0\t \t \t0\t"},
        {"kind empty", {{tcJigyo, "P"}}, "1|A|P| |0|0|0| || |0|0|0|0| | |0|",
         "P\t \t0\t0\t0\t \t\t \t0\t0\t0\t0\t \t \t0\t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Message m;
        // No clearing is needed between the cases: a save replaces the job's rows, so exactly one
        // row is expected each time.
        ASSERT_TRUE(took(FcTextSave(job, oneRow(c.cells), textPath(), {}), m)) << m.text;
        EXPECT_EQ(storedRows(), std::vector<std::string>{c.row});
        EXPECT_EQ(readBytes(textPath()), vb::toSjis(c.line + "\r\n"));
    }
}

TEST_F(HeightDiffSave, ReplacesEveryRowOfTheJobNumberingInGridOrderAndTwoSavesAgree) {
    // Project OLD belongs to the same job but is not in the grid, so the save has to remove it.
    // The row of job B below has the same RECNO 1 and must survive.
    addSaved("OLD", "R", "0", "Z", "1", "L01");
    ravo::test::ProgramFolder::insertRows(job.dbPath, "EditTextData", {"RECNO", "JobId", "事業番号"}, {{1, "B", "other job"}});
    TextGrid g;
    // Rows 1 and 5 have a project number, row 3 a benchmark alone. The stored numbers must be 1
    // and 2: they count saved rows, not grid rows.
    g.moveRow(5);
    g.cell(1, tcJigyo) = "P";
    g.cell(1, tcBench) = "水準１";
    g.cell(3, tcBench) = "spacer has no project";
    g.cell(5, tcJigyo) = "P";
    g.cell(5, tcBench) = "B";
    ASSERT_TRUE(FcTextSave(job, g, textPath()));
    const auto first = storedRows();
    const std::string firstFile = readBytes(textPath());
    // The second save meets the rows of the first. If it added to them or numbered on from them,
    // the comparison with the first result would fail.
    ASSERT_TRUE(FcTextSave(job, g, textPath()));
    EXPECT_EQ(storedRows(), first);
    EXPECT_EQ(readBytes(textPath()), firstFile);
    EXPECT_EQ(column("SELECT RECNO FROM EditTextData WHERE JobId = 'A' ORDER BY RECNO", "RECNO"),
              (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(column("SELECT 水準点 FROM EditTextData WHERE JobId = 'A' ORDER BY RECNO", "水準点"),
              (std::vector<std::string>{"水準１", "B"}));
    EXPECT_EQ(column("SELECT 事業番号 FROM EditTextData WHERE JobId = 'B'", "事業番号"),
              std::vector<std::string>{"other job"});
    // Shift-JIS on disk.
    EXPECT_NE(firstFile.find(vb::toSjis("水準１")), std::string::npos);

    // A grid without a project number empties the job's rows and the file.
    ASSERT_TRUE(FcTextSave(job, TextGrid(), textPath()));
    EXPECT_TRUE(column("SELECT RECNO FROM EditTextData WHERE JobId = 'A'", "RECNO").empty());
    // The file is emptied along with the rows, so the table and the file still agree.
    EXPECT_EQ(readBytes(textPath()), "");
}

TEST_F(HeightDiffSave, AFailedSaveKeepsTheStoredRowsAndTheEarlierFile) {
    ASSERT_TRUE(FcTextSave(job, oneRow({{tcJigyo, "P"}, {tcBench, "KEEP"}}), textPath()));
    // The state after a good save is kept for comparison; the failing save below must leave both
    // the rows and the file exactly so.
    const auto rows = storedRows();
    const std::string file = readBytes(textPath());
    // Row 3 holds a set-up count too long for its column: the insert fails after row 1.
    TextGrid g = oneRow({{tcJigyo, "P"}, {tcBench, "NEW"}});
    g.moveRow(3);
    g.cell(3, tcJigyo) = "P";
    // Six digits do not fit the column. Because the fault is in the second data row, the first has
    // already been inserted when it strikes, and the save has to take that one back.
    g.cell(3, tcSetups) = "123456";
    Message m;
    EXPECT_FALSE(took(FcTextSave(job, g, textPath(), {}), m));
    EXPECT_FALSE(m.text.empty());
    EXPECT_EQ(storedRows(), rows);
    EXPECT_EQ(readBytes(textPath()), file);
    // Looks for a temporary file left in the program folder. The dot at the end of the searched
    // name matters: Ravotext.txt itself does not contain it, a name with a further ending does.
    for (const auto& e : std::filesystem::directory_iterator(pf->dir()))
        EXPECT_EQ(e.path().filename().string().find("Ravotext.txt."), std::string::npos) << e.path();
}

TEST_F(HeightDiffSave, TheFileFolderMissingRollsTheTableBack) {
    addSaved("P", "R", "0", "KEEP", "1", "L01");
    const auto rows = storedRows();
    Message m;
    // Here the rows can be stored and the file cannot be written, so the table may become final
    // only once the file has succeeded.
    EXPECT_FALSE(took(FcTextSave(job, oneRow({{tcJigyo, "P"}}), pf->path("no such folder/Ravotext.txt"), {}), m));
    EXPECT_EQ(storedRows(), rows);
}

TEST_F(HeightDiffSave, ARouteWhoseBuilderFailedKeepsItsStoredRows) {
    // Route R1 builds; route R2 (two round trips) fails on its saved observer that is no
    // number, after writing part of its rows.
    addSections("P", "R1", "0",
                {total(1, "I", "A", "B", "1", "1", "0.1", "", "2019/05/01"),
                 total(2, "II", "B", "A", "1", "1", "-0.1", "", "2019/05/01")});
    // Benchmark C can be filled in from its saved row, then D's observer "x" ends the build, so
    // part of the route is already in the grid.
    addSections("P", "R2", "1",
                {section(3, 1, "C", "D", "1", "1", "0.1", ""), section(3, 2, "D", "E", "1", "1", "0.1", "")});
    addSections("P", "R3", "0",
                {total(5, "I", "F", "G", "1", "1", "0.1", "", "2019/05/01"),
                 total(6, "II", "G", "F", "1", "1", "-0.1", "", "2019/05/01")});
    // The kept rows have the numbers 10 to 12 before the save and must get 3 to 5 after it,
    // between the rows of R1 and R3.
    addSaved("P", "R2", "1", "C", "1", "L01", " ", 10);
    addSaved("P", "R2", "1", "D", "x", "L02", " ", 11);
    addSaved("P", "R2", "1", "E", "3", "L03", " ", 12);
    TextGrid g;
    const BuildResult r = buildTextGrid(job, g);
    ASSERT_EQ(r.failed.size(), 1u);
    EXPECT_EQ(r.failed[0].key, (RouteKey{"P", "R2", "1"}));
    EXPECT_FALSE(r.outcome);
    ASSERT_EQ(r.outcome.notices.size(), 1u);
    EXPECT_NE(r.outcome.notices[0].text.find("R2"), std::string::npos);
    // The routes that were built are filled in; the failed route is not checked.
    for (int row = 1; row < g.Rows(); ++row)
        if (g.isData(row) && g.cell(row, tcRosen) != "R2") {
            // The input check refuses empty attributes, and nothing was saved for these
            // benchmarks, so they are filled in here as the operator would do it.
            g.cell(row, tcObserver) = g.cell(row, tcInstrument) = g.cell(row, tcRod) = "1";
            g.cell(row, tcKind) = "L01";
        }
    // The check is told of the failed route; the half-built rows of R2 still in the grid would
    // otherwise be refused for their missing attributes.
    EXPECT_TRUE(FcTextInputCheck(g, r.failed));
    ASSERT_TRUE(FcTextSave(job, g, textPath(), r.failed));
    // R2 keeps D with observer "x", which shows that the rows come from the earlier table and not
    // from the grid. They stand in their route's place in the order, not at the end.
    EXPECT_EQ(column("SELECT 路線番号 || '/' || 水準点 || '/' || 観測者 AS X FROM EditTextData ORDER BY RECNO", "X"),
              (std::vector<std::string>{"R1/A/1", "R1/B/1", "R2/C/1", "R2/D/x", "R2/E/3", "R3/F/1", "R3/G/1"}));
    EXPECT_EQ(column("SELECT RECNO FROM EditTextData ORDER BY RECNO", "RECNO"),
              (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7"}));
    const std::string file = vb::fromSjis(readBytes(textPath()));
    // The kept rows go into the text file too. For D the line has observer x, instrument 2, rod 3,
    // a blank date and grade 2, the last character of the stored "L02".
    EXPECT_NE(file.find("P\tR2\tx\t2\t3\t \t2\tD\t"), std::string::npos) << file;
}

// ---- Form rules ----

TEST(HeightDiffForm, SetUpGridHasHeadingsAndOneEmptyRow) {
    TextGrid g;
    EXPECT_EQ(g.Rows(), 2);
    EXPECT_EQ(g.rows[0][0], "事業番号");
    EXPECT_EQ(g.rows[0][14], "データ形式");
    // The one empty row equals a default row, so nothing is filled in before the first build.
    EXPECT_EQ(g.rows[1], TextRow{});
}

TEST(HeightDiffForm, TypingRules) {
    struct Case {
        const char* name;
        int row, col;
        std::string jigyo, before, instrument;
        // A key is given by its character code: 8 is Backspace and 13 is Enter, both of which
        // reach the same function as the printable keys.
        int key;
        std::string after;
    };
    // Attribute cells hold one digit, so a second is refused, while Backspace also shortens a kind
    // code: "L0G" becomes "L0". A distance can be typed on odd rows, and there only if the
    // instrument's name has Ni002 or N3 in it. A date can be typed if the project's sixth
    // character is 4: "12 344" passes, "12 345" does not.
    const std::vector<Case> cases = {
        {"digit into empty observer", 1, tcObserver, "P", "", "", '5', "5"},
        {"second digit refused", 1, tcObserver, "P", "5", "", '7', "5"},
        {"backspace empties", 1, tcObserver, "P", "5", "", 8, ""},
        {"letter refused", 1, tcRod, "P", "", "", 'a', ""},
        {"point refused", 1, tcOldNew, "P", "", "", '.', ""},
        {"kind code shortened", 1, tcKind, "P", "L0G", "", 8, "L0"},
        {"no digit added to a kind code", 1, tcKind, "P", "L0", "", '1', "L0"},
        {"distance with Ni002", 1, tcDist, "P", "1", "Ni002 No.5", '2', "12"},
        {"distance with N3", 3, tcDist, "P", "12", "Wild N3", 8, "1"},
        {"distance on an even row", 2, tcDist, "P", "1", "Ni002", '2', "1"},
        {"distance with another instrument", 1, tcDist, "P", "1", "DL-101", '2', "1"},
        {"date of a project with 4 sixth", 1, tcDate, "12 344", "2019", "", '/', "2019/"},
        {"date of another project", 1, tcDate, "12 345", "2019", "", '/', "2019"},
        {"Enter changes nothing", 1, tcObserver, "P", "", "", 13, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextGrid g;
        g.moveRow(3);
        g.cell(c.row, tcJigyo) = c.jigyo;
        // The cell holds the instrument's number, while the rule for distances needs its name. The
        // function handed in below stands for the lookup: it notes the number asked for and
        // answers with the case's name.
        g.cell(c.row, tcInstrument) = "4";
        g.cell(c.row, c.col) = c.before;
        std::string looked;
        FcTextKeyPress(g, c.row, c.col, c.key, [&](const std::string& code) {
            looked = code;
            return c.instrument;
        });
        EXPECT_EQ(g.cell(c.row, c.col), c.after);
        // On even rows and in other columns it is left open whether the name is looked up at all,
        // so the number asked for is checked for distances on odd rows alone.
        if (c.col == tcDist && c.row % 2 == 1) {
            EXPECT_EQ(looked, "4");
        }
    }
}

TEST_F(HeightDiff, InstrumentNameOfAClassificationNumber) {
    // Job B has the same number and is inserted first, so a lookup that left out the job could
    // find "other". The blanks around the name and around the number asked for must not matter.
    ravo::test::ProgramFolder::insertRows(job.dbPath, "ComShiyouKIkaimeiMst",
                                          {"JobId", "使用機械名_分類番号", "使用機械名"},
                                          {{"B", "4", "other"}, {"A", "4", " Ni002 "}});
    EXPECT_EQ(FcAccGetShiyouKikaimei(job, " 4 "), "Ni002");
    EXPECT_EQ(FcAccGetShiyouKikaimei(job, "5"), "");
}

TEST(HeightDiffForm, InputCheckNamesTheFirstMissingAttribute) {
    struct Case {
        const char* name;
        std::string observer, instrument, rod, kind;
        std::string message;  // "" passes
    };
    // Zero and blank both count as missing. Where several attributes are missing, as in the cases
    // for instrument and rod, which have no kind either, the message names the first in the order
    // observer, instrument, rod, kind.
    const std::vector<Case> cases = {
        {"complete", "1", "2", "3", "L0G", ""},
        {"observer 0", "0", "2", "3", "L0G", "観測者を入力して下さい"},
        {"instrument empty", "1", " ", "3", "", "使用測器を入力して下さい"},
        {"rod 0", "1", "2", "0", "", "使用標尺を入力して下さい"},
        {"kind blank", "1", "2", "3", " ", "水準点等級を入力して下さい"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextGrid g;
        g.moveRow(3);  // rows 2 and 3 are spacers: not checked
        g.cell(1, tcJigyo) = "P";
        g.cell(1, tcObserver) = c.observer;
        g.cell(1, tcInstrument) = c.instrument;
        g.cell(1, tcRod) = c.rod;
        g.cell(1, tcKind) = c.kind;
        Message m;
        // The check is expected to pass exactly where the case has no message.
        EXPECT_EQ(took(FcTextInputCheck(g), m), c.message.empty());
        if (!c.message.empty()) {
            // Under the program's own title (empty: the form gives it), as every refusal of the program.
            EXPECT_EQ(m, (Message{c.message, "", Icon::Exclamation}));
        }
    }
}

TEST(HeightDiffForm, TheTwoFixedCodeLists) {
    std::vector<std::string> kinds, oldNew;
    EXPECT_TRUE(FcTextSetCmbKubun(kinds, oldNew));
    // Codes repeat: L02 stands for two names and L09 for three, so a name cannot be found again
    // from its code alone, and the items' order is part of what is checked.
    EXPECT_EQ(kinds, (std::vector<std::string>{
                         "L0G;日本水準原点", "L00;基準水準点", "L01;一等水準点", "L02;二等水準点", "L03;三等水準点",
                         "L04;一等道路水準点", "L02;二等道路水準点", "L05;準基準水準点", "L06;一等水準交差点",
                         "L07;渡海水準点", "L08;験潮場付属水準点", "L09;験潮場固定点", "L0E;電子基準点付属標",
                         "L09;測候所気象標石", "L09;地殻変動観測固定点", "GR0;基準重力点", "GR1;一等重力点",
                         "L0K;公共水準点"}));
    EXPECT_EQ(oldNew, (std::vector<std::string>{"1;再設点", "2;移転で、旧点に取り付いている場合",
                                                "3;移転で、新点に取り付いている場合", " ;その他はブランク"}));
}

TEST(HeightDiffForm, ChosenItemsGiveCodeAndName) {
    struct Case {
        int tab;
        std::string item, code, name;
    };
    // The text before the semicolon is the code and the rest is the name. With nothing before it
    // the code becomes one blank, so ";名前だけ" gives " ", the same code the last old/new item has.
    const std::vector<Case> cases = {
        {tabKind, "L0G;日本水準原点", "L0G", "日本水準原点"},
        {tabKind, ";名前だけ", " ", "名前だけ"},
        {tabOldNew, "2;移転で、旧点に取り付いている場合", "2", "移転で、旧点に取り付いている場合"},
        {tabOldNew, " ;その他はブランク", " ", "その他はブランク"},
        {tabObserver, "3;山田", "3", "山田"},
        {tabRod, "ｱ;標尺", "ｱ", "標尺"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // Both start from a known wrong value, so that a result left unset is noticed.
        std::string code = "old", name = "old";
        EXPECT_TRUE(pickAttribute(c.tab, c.item, code, name));
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(name, c.name);
    }
    std::string code = "old", name = "old";
    // A blank item is no choice: the function returns false and the code chosen before stays in
    // force.
    EXPECT_FALSE(pickAttribute(tabKind, "  ", code, name));
    EXPECT_EQ(code, "old");
}

TEST(HeightDiffForm, TabButtonWritesTheCodeToSelectedRowsWithAProject) {
    auto grid = [] {
        TextGrid g;
        g.moveRow(9);
        for (int r = 1; r <= 9; r += 2) {
            // Odd rows are records and have a project, even rows are spacers. The old/new code is
            // set to "2" in advance so that a cell being emptied can be seen.
            g.cell(r, tcJigyo) = "P";
            g.cell(r, tcOldNew) = "2";
        }
        return g;
    };
    auto column = [](const TextGrid& g, int c) {
        std::string s;
        for (int r = 1; r <= 9; ++r) s += (g.cell(r, c).empty() ? "." : g.cell(r, c)) + (r < 9 ? "," : "");
        return s;
    };
    {
        TextGrid g = grid();
        // Of the selected rows 3 to 7, rows 3, 5 and 7 take the code; 4 and 6 have no project and
        // stay empty. Rows 1 and 9 lie outside the selection.
        const SelectionAfter s = FcTextSetGrid(g, tabKind, 3, 7, "L0G;日本水準原点", "L0G");
        EXPECT_EQ(column(g, tcKind), ".,.,L0G,.,L0G,.,L0G,.,.");
        EXPECT_EQ(s.row, 3);
        EXPECT_EQ(s.endRow, 7);
        EXPECT_EQ(s.col, tcKind);
    }
    {
        TextGrid g = grid();  // bottom-up selection, the blank old/new code empties the cells
        // The ends are given as 7 and 3 and come back in order, 3 and 7. A blank code is a real
        // choice here and clears the cells; rows 1 and 9 keep their "2".
        const SelectionAfter s = FcTextSetGrid(g, tabOldNew, 7, 3, " ;その他はブランク", " ");
        EXPECT_EQ(column(g, tcOldNew), "2,.,.,.,.,.,.,.,2");
        EXPECT_EQ(s.row, 3);
        EXPECT_EQ(s.endRow, 7);
    }
    {
        TextGrid g = grid();  // nothing chosen
        // With an empty item nothing is written, and the column comes back as 0 while the selected
        // rows are still reported.
        const SelectionAfter s = FcTextSetGrid(g, tabObserver, 1, 9, "", "");
        EXPECT_EQ(column(g, tcObserver), ".,.,.,.,.,.,.,.,.");
        EXPECT_EQ(s.col, 0);
        EXPECT_EQ(s.row, 1);
        EXPECT_EQ(s.endRow, 9);
    }
    {
        TextGrid g = grid();
        FcTextSetGrid(g, tabObserver, 5, 5, "3;山田", "3");
        EXPECT_EQ(column(g, tcObserver), ".,.,.,.,3,.,.,.,.");
    }
}

TEST(HeightDiffRules, RoundingHelpers) {
    // The tenths step takes halves away from zero in both signs. It is the first of the two
    // temperature roundings in the builders' examples.
    EXPECT_DOUBLE_EQ(FcRoundTenth(14.45), 14.5);
    EXPECT_DOUBLE_EQ(FcRoundTenth(-14.45), -14.5);
    EXPECT_DOUBLE_EQ(FcRoundTenth(14.44), 14.4);
    EXPECT_EQ(FcDateTyusu("2019/05/01", "2019/05/04"), "2019/05/03");
    // One day apart, the half day is counted as a whole one, so the middle is the later date. A
    // blank date has no middle and raises an error instead.
    EXPECT_EQ(FcDateTyusu("2019/04/30", "2019/05/01"), "2019/05/01");
    EXPECT_THROW(FcDateTyusu(" ", "2019/05/01"), vb::Error);
    EXPECT_EQ(numericForm("1.2340"), "1.234");
    // When all decimals are zeros the decimal point goes as well. Empty text becomes "0" as a
    // number but one blank as text, the two defaults seen in the saved rows.
    EXPECT_EQ(numericForm("12.0000"), "12");
    EXPECT_EQ(numericForm(""), "0");
    EXPECT_EQ(textForm(""), " ");
}

}  // namespace

namespace {

// A branch off the chain that the automatic sorting marked neither 往路 nor 復路: no record is
// made of it, and the build says which sections it left out (the marked route builds as before,
// and a route without such sections says nothing).
TEST_F(HeightDiff, SectionsWithoutARunMarkAreNamedWhenLeftOut) {
    addProject("P", "1級");
    // Groups 3 and 4 have an empty run in their closing rows as well as in their sections, so the
    // branch B-X-Y belongs to neither direction.
    addSections("P", "R", "0",
                {section(1, 1, "A", "B", "100", "2", "0.5000", "20", "I"), total(1, "I", "A", "B", "100", "2", "0.5000", "20", "2019/05/01"),
                 section(2, 1, "B", "A", "100", "2", "-0.5002", "20", "II"),
                 total(2, "II", "B", "A", "100", "2", "-0.5002", "20", "2019/05/01"),
                 section(3, 1, "B", "X", "50", "1", "0.1000", "20"), total(3, "", "B", "X", "50", "1", "0.1000", "20", "2019/05/01"),
                 section(4, 1, "X", "Y", "50", "1", "0.2000", "20"), total(4, "", "X", "Y", "50", "1", "0.2000", "20", "2019/05/01")});
    // Route R uses groups 1 to 4, so base 4 stores these as 5 and 6. All of them are marked, which
    // is why this route adds no notice.
    addSections("P", "S", "0",
                {section(1, 1, "C", "D", "100", "2", "0.5000", "20", "I"), total(1, "I", "C", "D", "100", "2", "0.5000", "20", "2019/05/01"),
                 section(2, 1, "D", "C", "100", "2", "-0.5002", "20", "II"),
                 total(2, "II", "D", "C", "100", "2", "-0.5002", "20", "2019/05/01")},
                4);
    TextGrid g;
    const BuildResult r = buildTextGrid(job, g);
    // Sections left out do not make the build fail: the outcome is good and carries a notice, so a
    // caller has to look at the notices even after success.
    ASSERT_TRUE(r.outcome) << r.outcome.notice().text;
    ASSERT_EQ(r.outcome.notices.size(), 1u);
    EXPECT_EQ(r.outcome.notices[0].text,
              "事業番号 P  路線番号 R  データ形式 0：往路・復路の区分がない区間は比高データに入れていません"
              "（自動並替で鎖から外れた区間）。「往路・復路」タブで区分を指定すると比高データに入ります。\nB→X、X→Y");
    EXPECT_EQ(r.outcome.notices[0].icon, Icon::Exclamation);
    std::vector<std::string> benches;
    // X and Y must be missing: the records of R end at B, where the marked part of the chain ends.
    for (int row = 1; row < g.Rows(); ++row)
        if (!g.cell(row, tcBench).empty()) benches.push_back(g.cell(row, tcRosen) + ":" + g.cell(row, tcBench));
    EXPECT_EQ(benches, (std::vector<std::string>{"R:A", "R:B", "S:C", "S:D"}));
}

}  // namespace

namespace {

// A chain A-B marked by the automatic sorting and a branch B-X run both ways that it left
// unmarked (kind 0), beside a one-way route (kind 3) with one marked and one unmarked section.
class RunMarks : public HeightDiffSave {
protected:
    void SetUp() override {
        // The base must come first, as the rows below are inserted into the job database it
        // prepares.
        HeightDiffSave::SetUp();
        addProject("P", "1級");
        addSections("P", "R", "0",
                    {total(1, "I", "A", "B", "100", "2", "0.5000", "20", "2019/05/01"),
                     total(2, "II", "B", "A", "100", "2", "-0.5002", "20", "2019/05/02"),
                     total(3, "", "B", "X", "50", "1", "0.1000", "20", "2019/05/03"),
                     total(4, "", "X", "B", "50", "1", "-0.1002", "20", "2019/05/04")});
        // The groups are stored as 5 and 6, but the labels are 0001-999 and 0002-999 again, the
        // same as in route R. A label alone therefore does not identify a section; its route is
        // needed too.
        addSections("P", "K", "3",
                    {total(1, "I", "C", "D", "100", "2", "0.3000", "20", "2019/06/01"),
                     total(2, "", "D", "E", "100", "2", "0.4000", "20", "2019/06/02")},
                    4);
    }
    // The benchmarks of the grid, "route:bench", and their interval heights.
    static std::vector<std::string> benches(const TextGrid& g) {
        // End records are listed with empty heights, so "K:D||" says that D closes a chain, and
        // "K:D|0.4000|" that an interval starts there.
        std::vector<std::string> out;
        for (int r = 1; r < g.Rows(); ++r)
            if (g.isData(r))
                out.push_back(g.cell(r, tcRosen) + ":" + g.cell(r, tcBench) + "|" + g.cell(r, tcHeight1) + "|" +
                              g.cell(r, tcHeight2));
        return out;
    }
    // The runs given to the listed sections: "I" for B→X and for D→E, "II" for X→B.
    static fieldbook::RunMarks marksFor(const std::vector<UnmarkedSection>& list) {
        // The type is written with its namespace because inside this class the plain name means
        // the fixture. The runs are keyed by the section's key, so they can be handed to a later
        // build of the same job.
        fieldbook::RunMarks m;
        for (const UnmarkedSection& s : list) m[s.key] = s.from == "X" ? "II" : "I";
        return m;
    }
};

// Every closing row without a run is listed and named, the one-way route's too; once the
// operator gives the runs, the branch's interval and the one-way section are in the grid as
// if they had been stored with them.
TEST_F(RunMarks, SectionsWithoutARunAreListedNamedAndBuiltOnceGivenOne) {
    TextGrid g;
    const BuildResult r = buildTextGrid(job, g);
    ASSERT_TRUE(r.outcome) << r.outcome.notice().text;
    std::vector<std::string> listed;
    for (const UnmarkedSection& s : r.unmarked) listed.push_back(unmarkedLine(s));
    // K comes before R, following the order of the routes, although R was stored first.
    EXPECT_EQ(listed, (std::vector<std::string>{"P  K  3  0002-999  D→E  2019/06/02  （区分なし）",
                                                "P  R  0  0003-999  B→X  2019/05/03  （区分なし）",
                                                "P  R  0  0004-999  X→B  2019/05/04  （区分なし）"}));
    ASSERT_EQ(r.outcome.notices.size(), 2u);
    EXPECT_NE(r.outcome.notices[0].text.find("事業番号 P  路線番号 K  データ形式 3：往路・復路の区分がない区間"),
              std::string::npos)
        << r.outcome.notices[0].text;
    EXPECT_NE(r.outcome.notices[0].text.find("\nD→E"), std::string::npos);
    EXPECT_NE(r.outcome.notices[1].text.find("\nB→X、X→B"), std::string::npos) << r.outcome.notices[1].text;
    // D closes route K because the section D→E is left out; the branch at B is missing in the same
    // way.
    EXPECT_EQ(benches(g), (std::vector<std::string>{"K:C|0.3000|", "K:D||", "R:A|0.5000|-0.5002", "R:B||"}));

    TextGrid marked;
    const BuildResult again = buildTextGrid(job, marked, marksFor(r.unmarked), false);
    ASSERT_TRUE(again.outcome) << again.outcome.notice().text;
    // With all runs given there is nothing to warn about, but the sections stay in the list with
    // their chosen run. That lets the operator change a run, and the save later writes the runs
    // from this list.
    EXPECT_TRUE(again.outcome.notices.empty());
    ASSERT_EQ(again.unmarked.size(), 3u);
    EXPECT_EQ(unmarkedLine(again.unmarked[1]), "P  R  0  0003-999  B→X  2019/05/03  往路");
    EXPECT_EQ(unmarkedLine(again.unmarked[2]), "P  R  0  0004-999  X→B  2019/05/04  復路");
    EXPECT_EQ(benches(marked), (std::vector<std::string>{"K:C|0.3000|", "K:D|0.4000|", "K:E||", "R:A|0.5000|-0.5002",
                                                         "R:B|0.1000|-0.1002", "R:X||"}));
    EXPECT_EQ(unmarkedSaveMessage(again.unmarked), "");

    // Taken back ("取消"), a section is named again by the save.
    fieldbook::RunMarks some = marksFor(r.unmarked);
    // The first entry is D→E of route K, so the message below must name that one section and leave
    // out the two of route R, which still have their runs.
    some.erase(r.unmarked[0].key);
    TextGrid partly;
    const BuildResult third = buildTextGrid(job, partly, some, false);
    EXPECT_EQ(unmarkedSaveMessage(third.unmarked),
              "往路・復路の区分がない次の区間は比高データに保存していません（自動並替で鎖から外れた区間）。"
              "保存するには「往路・復路」タブで区分を指定してから保存してください。\n"
              "事業番号 P  路線番号 K  データ形式 3：D→E");
}

// The save writes the given runs into EditData with the rows: the next opening builds the
// same grid without any mark given, and lists nothing. A row changed since it was read
// (given a run elsewhere) fails the save, and nothing is written.
TEST_F(RunMarks, TheSaveStoresTheGivenRunsWithTheRowsOrNothing) {
    TextGrid g;
    const BuildResult r = buildTextGrid(job, g);
    TextGrid marked;
    // This result is kept because its list holds the sections with the runs given, and the save
    // needs that list besides the grid.
    BuildResult m = buildTextGrid(job, marked, marksFor(r.unmarked), false);

    // Stale: the branch's first row was given a run since the window read it.
    {
        dao::Database db = open();
        // Stands for a change made elsewhere while the window was open. The value is the very one
        // the save would write, so the save has to compare with what was read, not with what it
        // wants to store.
        db.Execute("UPDATE EditData SET 往路復路 = 'I' WHERE 鎖部No = '0003-999' AND 路線番号 = 'R'");
        db.Close();
    }
    Message refused;
    EXPECT_FALSE(took(FcTextSave(job, marked, textPath(), {}, m.unmarked), refused));
    EXPECT_NE(refused.text.find("0003-999（B→X）は、この画面を開いた後に手簿並替編集で変わりました。何も保存していません。"),
              std::string::npos)
        << refused.text;
    EXPECT_EQ(count("EditTextData"), 0);
    // The other section of the branch was not changed elsewhere, yet its run must stay empty too:
    // one stale row holds back the whole save.
    EXPECT_EQ(column("SELECT 往路復路 FROM EditData WHERE 鎖部No = '0004-999' AND 路線番号 = 'R'", "往路復路"),
              std::vector<std::string>{""});
    {
        dao::Database db = open();
        // With the row back as it was read, the same grid and list can be saved without a new
        // build.
        db.Execute("UPDATE EditData SET 往路復路 = '' WHERE 鎖部No = '0003-999' AND 路線番号 = 'R'");
        db.Close();
    }

    ASSERT_TRUE(FcTextSave(job, marked, textPath(), {}, m.unmarked));
    // A Null run is asked for as well, so that one written by mistake would appear in the list.
    // The first two values belong to route K, the other four to route R.
    EXPECT_EQ(column("SELECT 往路復路 FROM EditData WHERE 往路復路 <> '' OR 往路復路 IS NULL ORDER BY 路線番号, 鎖部No",
                     "往路復路"),
              (std::vector<std::string>{"I", "I", "I", "II", "I", "II"}));
    EXPECT_EQ(column("SELECT 水準点 FROM EditTextData ORDER BY RECNO", "水準点"),
              (std::vector<std::string>{"C", "D", "E", "A", "B", "X"}));
    TextGrid reopened;
    const BuildResult next = buildTextGrid(job, reopened);
    EXPECT_TRUE(next.unmarked.empty());
    EXPECT_TRUE(next.outcome.notices.empty());
    // The runs now come from the table, and the grid must equal the one built from the operator's
    // choices.
    EXPECT_EQ(benches(reopened), benches(marked));
}

// A rebuild keeps what the operator set in the grid: on the rows of the same benchmark and
// interval every typed value, on a benchmark's new rows its attributes.
TEST_F(RunMarks, ARebuildKeepsWhatTheOperatorSet) {
    TextGrid g;
    const BuildResult r = buildTextGrid(job, g);
    for (int row = 1; row < g.Rows(); ++row) {
        if (!g.isData(row)) continue;
        g.cell(row, tcObserver) = "3";
        // B gets a kind different from the others, so that a value carried to the wrong benchmark
        // shows.
        g.cell(row, tcKind) = g.cell(row, tcBench) == "B" ? "L01" : "L0G";
        // The built distance of A is 100 + 100 = 200; 250 is a typed value, and a rebuild that
        // lost it would put 200 back.
        if (g.cell(row, tcBench) == "A") g.cell(row, tcDist) = "250";
    }
    TextGrid marked;
    buildTextGrid(job, marked, marksFor(r.unmarked), false);
    // The second grid has more rows than the first, so values must be matched by benchmark and
    // interval, not by row number. B was an end record and now starts an interval: it keeps
    // observer 3 and kind L01, while its distance is the newly built 50 + 50 = 100.
    keepTypedValues(g, marked);
    std::vector<std::string> set;
    for (int row = 1; row < marked.Rows(); ++row)
        if (marked.isData(row))
            set.push_back(marked.cell(row, tcBench) + "|" + marked.cell(row, tcObserver) + "|" + marked.cell(row, tcKind) +
                          "|" + marked.cell(row, tcDist));
    // B and D now start an interval (their distances built), E and X are new benchmarks:
    // nothing set.
    EXPECT_EQ(set, (std::vector<std::string>{"C|3|L0G|200", "D|3|L0G|200", "E|||", "A|3|L0G|250", "B|3|L01|100",
                                             "X|||"}));
}

}  // namespace
