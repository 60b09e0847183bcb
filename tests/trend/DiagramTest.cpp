// Continuous variation diagram: composed texts, list moves, the two grid reversals, the
// series built from stored preliminary reports, its save and its reload.
#include <gtest/gtest.h>

#include "support/Notices.h"

#include "dao/Dao.h"
#include "vb/Conversion.h"
#include "support/CaseNames.h"
#include "JobFixture.h"
#include "trend/core/Diagram.h"

#include <memory>
#include <string>
#include <vector>

using namespace trend;
using ravo::test::took;

namespace {

// One stored preliminary report row.
struct DgRow {
    std::string bench, date, height, prevHeight, diff;
    std::string endFlag = " ";
};

vb::TextGrid dgGrid(const std::vector<std::vector<std::string>>& rows) {
    vb::TextGrid g = HndzSetFcInitToGrid1();
    int r = 1;
    for (const auto& row : rows) {
        g.moveRow(r);
        for (int c = 0; c < static_cast<int>(row.size()); ++c) g.set(r, c, row[static_cast<std::size_t>(c)]);
        ++r;
    }
    return g;
}

std::vector<std::string> dgColumn(const vb::TextGrid& g, int col) {
    std::vector<std::string> out;
    for (int r = 1; r < g.Rows(); ++r) out.push_back(g.at(r, col));
    return out;
}

}  // namespace

class DiagramSeriesTest : public trend_test::JobDatabaseTest {
protected:
    void addReport(const std::string& sokuhou, const std::vector<DgRow>& rows, const std::string& jobId = "A",
                   const std::string& kind = "0", const std::string& jigyo = "P1", const std::string& route = "0001") {
        long order = 1;
        auto opt = [](const std::string& v) { return v.empty() ? vb::Variant::null() : vb::Variant(v); };
        for (const DgRow& r : rows)
            db.Execute("INSERT INTO KansokuData (SaveOrder, JobId, 事業番号, 路線番号, 速報No, DataKubun, 標石番号,"
                       " 観測年月日, 標高, 前回標高, 標高_前回標高, 速報EndDataFlg) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)",
                       dao::Params{vb::Variant(order++), vb::Variant(jobId), vb::Variant(jigyo),
                                   vb::Variant(padRoute(route)), vb::Variant(sokuhou), opt(kind), vb::Variant(r.bench),
                                   opt(r.date), opt(r.height), opt(r.prevHeight), opt(r.diff), vb::Variant(r.endFlag)});
    }
    // Three surveys of one route, each report ending where the next begins.
    void addThreeSurveys() {
        addReport("1", {{"A", "20240501", "10.0000", "9.9990", "1.0"},
                        {"B", "20240502", "10.5000", "", "7.0"},
                        {"C", "", "11.0000", "10.9980", "2.0", "-1"}});
        addReport("2", {{"C", "20250601", "11.0010", "11.0000", "1.0"},
                        {"D", "20250602", "11.5010", "11.5000", "1.0"},
                        {"E", "", "12.0010", "12.0000", "1.0", "-1"}});
        addReport("3", {{"E", "20260701", "12.0030", "12.0010", "2.0"},
                        {"F", "20260702", "12.5030", "12.5000", "3.0"},
                        {"G", "", "13.0030", "13.0000", "3.0", "-1"}});
    }
    long count(const std::string& where = "") {
        dao::Recordset rs = db.OpenRecordset("SELECT COUNT(*) FROM SokuhouRenzokuHendouGraph" + where, dao::dbOpenSnapshot);
        return vb::CLng(rs.Fields(0).Value());
    }
};


TEST(DiagramTexts, ItemsAndCodeArePaddedAndCut) {
    struct Case {
        const char* name;
        std::string p, r, s, item, code;
    };
    const std::vector<Case> cases{
        {"plain", "H16", "0001", "1", "H16      ;0001    ;1  ", "H16______:0001____:__1"},
        {"long_project_cut_to_9", "H16ABCDEFGHI", "0001", "12", "H16ABCDEF;0001    ;12 ", "H16ABCDEF:0001____:_12"},
        {"long_report_keeps_last_3_in_code", " H16 ", "12", "1234", "H16      ;12      ;123", "H16______:12______:234"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reportItem(c.p, c.r, c.s), c.item);
        const std::string code = diagramCode(c.p, c.r, c.s);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(code.size(), 22u);
        const ItemKey k = parseReportItem(c.item);
        EXPECT_EQ(k.rosen.size(), 8u);
    }
    const ItemKey k = parseReportItem(reportItem("P1", "12", "3"));
    EXPECT_EQ(k.jigyo, "P1");
    EXPECT_EQ(k.rosen, "12      ");
    EXPECT_EQ(k.sokuhou, "3");
    EXPECT_EQ(parseRouteItem(routeItem("P1", "12")).rosen, "12      ");
}

TEST(DiagramTexts, MovingItemsKeepsOrderAndIgnoresNoSelection) {
    std::vector<std::string> a{"x", "y", "z"}, b;
    moveListItem(a, -1, b);
    EXPECT_TRUE(b.empty());
    moveListItem(a, 2, b);
    moveListItem(a, 0, b);
    EXPECT_EQ(b, (std::vector<std::string>{"z", "x"}));
    moveListItem(b, 0, a);  // back to the end, not its sorted place
    EXPECT_EQ(a, (std::vector<std::string>{"y", "z"}));
}

TEST(DiagramGridReversal, ReversesTheBlockAndRefusesUnknownEnds) {
    const std::vector<std::vector<std::string>> rows{{"1", "d1", "1.0", "0.1"}, {"2", "d2", "2.0", "0.2"},
                                                     {"3", "d3", "3.0", "0.3"}, {"4", "d4", "4.0", "0.4"},
                                                     {"5", "d5", "5.0", "0.5"}, {"6", "d6", "6.0", "0.6"}};
    struct Case {
        const char* name;
        std::string start, end;
        bool ok;
        std::vector<std::string> benches;
    };
    const std::vector<Case> cases{
        {"block_2_to_5", "2", "5", true, {"1", "5", "4", "3", "2", "6"}},
        {"same_row", "3", "3", true, {"1", "2", "3", "4", "5", "6"}},
        {"start_below_end", "5", "2", true, {"1", "2", "3", "4", "5", "6"}},
        {"unknown_end", "2", "9", false, {"1", "2", "3", "4", "5", "6"}},
        {"empty_start", "", "5", false, {"1", "2", "3", "4", "5", "6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vb::TextGrid g = dgGrid(rows);
        Message m;
        EXPECT_EQ(took(HndzSetFcSortToGrid1(g, c.start, c.end), m), c.ok);
        EXPECT_EQ(dgColumn(g, hcBench), c.benches);
        if (!c.ok) {
            EXPECT_FALSE(m.text.empty());
        }
        EXPECT_EQ(g.at(0, 0), "水準点");
    }
    // A number shown twice is taken from its last row; the whole row moves.
    vb::TextGrid g = dgGrid({{"A", "d1", "1", ""}, {"B", "d2", "2", ""}, {"A", "d3", "3", "0.3"}, {"C", "d4", "4", ""}});
    ASSERT_TRUE(HndzSetFcSortToGrid1(g, "B", "C"));
    EXPECT_EQ(dgColumn(g, hcBench), (std::vector<std::string>{"A", "C", "A", "B"}));
    EXPECT_EQ(g.at(3, hcDiff), "0.3");
    EXPECT_EQ(HndzSetFcGrid1ToHyousekiNo(g), (std::vector<std::string>{"A", "C", "A", "B"}));
}

// Book grid, grade 1: benchmarks 1..3 reversed; section values negated in the format;
// the project written where it changes; the route-end marks stay with their benchmarks.
TEST(BookGridReversal, ReversesBenchmarksNegatesSectionsKeepsMarks) {
    vb::TextGrid g = HKsnbSetFcInitToGrid1();
    g.moveRow(6);
    auto bench = [&](int r, const std::string& p, const std::string& no, const std::string& h, const std::string& flag) {
        g.set(r, kcJigyo, p);
        g.set(r, kcBench, no);
        g.set(r, kcNew, h);
        g.set(r, kcOld, h);
        g.set(r, kcHendo, "1.0");
        g.set(r, kcEndFlg, flag);
    };
    bench(1, "P1", "A", "10.0000", "");
    g.set(2, kcNew, "0.5000");
    g.set(2, kcOld, "0.4990");
    bench(3, "", "B", "10.5000", "-3");
    g.set(4, kcNew, "-0.2500");
    g.set(4, kcOld, "");
    bench(5, "", "C", "10.2500", "-1");
    ASSERT_TRUE(HKsnbSetFcSortToGrid1(g, "A", "C", 1));
    EXPECT_EQ(HKsnbSetFcGrid1ToHyousekiNo(g), (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(g.at(1, kcJigyo), "P1");
    EXPECT_EQ(g.at(3, kcJigyo), "");
    EXPECT_EQ(g.at(5, kcJigyo), "");
    EXPECT_EQ(g.at(1, kcNew), "10.2500");
    EXPECT_EQ(g.at(2, kcNew), "0.2500");
    EXPECT_EQ(g.at(2, kcOld), "");
    EXPECT_EQ(g.at(4, kcNew), "-0.5000");
    EXPECT_EQ(g.at(4, kcOld), "-0.4990");
    EXPECT_EQ(g.at(1, kcEndFlg), "-1");
    EXPECT_EQ(g.at(3, kcEndFlg), "-3");
    EXPECT_EQ(g.at(5, kcEndFlg), "");

    // A section value that is no number refuses the reversal before anything moves.
    vb::TextGrid before = g;
    g.set(2, kcOld, "abc");
    before.set(2, kcOld, "abc");
    Message m;
    EXPECT_FALSE(took(HKsnbSetFcSortToGrid1(g, "C", "A", 1), m));
    EXPECT_FALSE(m.text.empty());
    EXPECT_EQ(g.cells(), before.cells());
}

// A block that crosses a route change: every benchmark keeps its own route, and the
// benchmark after the block shows the route it belongs to.
TEST(BookGridReversal, BlockAcrossRoutesKeepsEachBenchmarksRoute) {
    vb::TextGrid g = HKsnbSetFcInitToGrid1();
    g.moveRow(10);
    const char* names[] = {"A", "B", "C", "D", "E"};
    for (int i = 0; i < 5; ++i) {
        g.set(2 * i + 1, kcBench, names[i]);
        g.set(2 * i + 1, kcNew, "1.000");
        g.set(2 * i + 2, kcNew, "0.100");
    }
    g.set(1, kcRosen, "R1");
    g.set(5, kcRosen, "R2");  // C, D, E on route R2
    ASSERT_TRUE(HKsnbSetFcSortToGrid1(g, "B", "C", 2));
    // New order A, C, B, D, E: routes R1, R2, R1, R2, R2.
    EXPECT_EQ(HKsnbSetFcGrid1ToHyousekiNo(g), (std::vector<std::string>{"A", "C", "B", "D", "E"}));
    EXPECT_EQ(g.at(3, kcRosen), "R2");
    EXPECT_EQ(g.at(5, kcRosen), "R1");
    EXPECT_EQ(g.at(7, kcRosen), "R2");
    EXPECT_EQ(g.at(9, kcRosen), "");
    EXPECT_EQ(g.at(4, kcNew), "-0.100");
}

// Three surveys of one route: the series of the three reports, each without its end row,
// closed by the last report's end row; saved, read back from the table and reloaded.
TEST_F(DiagramSeriesTest, SeriesOfThreeSurveysSavedAndReadBack) {
    addThreeSurveys();
    std::vector<std::string> items;
    ASSERT_TRUE(HndzGetDbLstSokuhouNoFromKansokuData(db, job, items));
    ASSERT_EQ(items.size(), 3u);
    vb::TextGrid g = HndzSetFcInitToGrid1();
    ASSERT_TRUE(HndzGetDbGrid1FromKansokuData(db, job, items, g));
    EXPECT_EQ(dgColumn(g, hcBench), (std::vector<std::string>{"A", "B", "C", "D", "E", "F", "G"}));
    EXPECT_EQ(g.at(2, hcDiff), "");  // no previous height
    EXPECT_EQ(g.at(3, hcHeight), "11.0010");
    EXPECT_EQ(g.at(7, hcDate), "");  // the closing point has no date
    EXPECT_EQ(g.at(7, hcDiff), "3.0");

    const std::string code = diagramCode("P1", "0001", "3");
    Message m;
    ASSERT_TRUE(took(HndzSetDbRenzokuGraphFromGrid1(db, job, "P1", "0001", "3", code, g), m)) << m.text;
    ASSERT_TRUE(took(HndzSetDbRenzokuGraphFromGrid1(db, job, "P1", "0001", "3", code, g), m)) << m.text;
    EXPECT_EQ(count(), 7);
    dao::Recordset rs = db.OpenRecordset(
        "SELECT XOrder, 標石番号, 観測年月日, 標高, 中数_前回, 路線番号 FROM SokuhouRenzokuHendouGraph ORDER BY XOrder",
        dao::dbOpenSnapshot);
    std::vector<std::string> got;
    for (; !rs.IsEOF(); rs.MoveNext())
        got.push_back(vb::CStr(rs.Fields(0).Value()) + "|" + vb::CStr(rs.Fields(1).Value()) + "|" +
                      (rs.Fields(2).Value().isNull() ? "N" : vb::CStr(rs.Fields(2).Value())) + "|" +
                      vb::CStr(rs.Fields(3).Value()) + "|" +
                      (rs.Fields(4).Value().isNull() ? "N" : vb::CStr(rs.Fields(4).Value())) + "|" +
                      vb::CStr(rs.Fields(5).Value()));
    EXPECT_EQ(got.front(), "1|A|20240501|10|1|0001    ");
    EXPECT_EQ(got[1], "2|B|20240502|10.5|N|0001    ");
    EXPECT_EQ(got.back(), "7|G|N|13.003|3|0001    ");

    // Reloading the code: its dated points, then the current report (3) again.
    std::vector<std::string> codes;
    ASSERT_TRUE(HndzGetDbLsthendouzCodeFromHendouGraph(db, job, codes));
    EXPECT_EQ(codes, std::vector<std::string>{code});
    vb::TextGrid r = HndzSetFcInitToGrid1();
    ASSERT_TRUE(HndzGetDbGirid1FromRenzokuGraph(db, job, code, "P1", "0001", "3", r));
    EXPECT_EQ(dgColumn(r, hcBench), (std::vector<std::string>{"A", "B", "C", "D", "E", "F", "E", "F", "G"}));
    EXPECT_EQ(r.at(2, hcHeight), "10.5");
}

// A refused save leaves the stored series whole.
TEST_F(DiagramSeriesTest, RefusedSavesLeaveTheStoredSeriesWhole) {
    addThreeSurveys();
    std::vector<std::string> items;
    ASSERT_TRUE(HndzGetDbLstSokuhouNoFromKansokuData(db, job, items));
    vb::TextGrid g = HndzSetFcInitToGrid1();
    ASSERT_TRUE(HndzGetDbGrid1FromKansokuData(db, job, items, g));
    const std::string code = diagramCode("P1", "0001", "3");
    ASSERT_TRUE(HndzSetDbRenzokuGraphFromGrid1(db, job, "P1", "0001", "3", code, g));

    struct Case {
        const char* name;
        int row, col;
        std::string text;
        bool clearAll;
    };
    const std::vector<Case> cases{{"empty_series", 0, 0, "", true},
                                  {"height_not_a_number", 3, hcHeight, "11.0x", false},
                                  {"difference_not_a_number", 4, hcDiff, "abc", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vb::TextGrid bad = c.clearAll ? HndzSetFcInitToGrid1() : g;
        if (!c.clearAll) bad.set(c.row, c.col, c.text);
        Message m;
        EXPECT_FALSE(took(HndzSetDbRenzokuGraphFromGrid1(db, job, "P1", "0001", "3", code, bad), m));
        EXPECT_EQ(m.title, "");  // the program's own message: the program's title
        EXPECT_FALSE(m.text.empty());
        EXPECT_EQ(count(), 7);
    }
    // A failure inside the transaction, after the old rows were deleted (a date too long
    // for its column on the last point), rolls the deletion back.
    vb::TextGrid late = g;
    late.set(7, hcDate, "202607031");
    Message m;
    EXPECT_FALSE(took(HndzSetDbRenzokuGraphFromGrid1(db, job, "P1", "0001", "3", code, late), m));
    EXPECT_EQ(m.icon, Common::Icon::Critical);
    EXPECT_EQ(count(" WHERE 事業番号 = 'P1' AND 観測年月日 = '20240501'"), 1);
    EXPECT_EQ(count(), 7);
}

// The lists and combos name the current job's reports of data kind "0" (or none) only.
TEST_F(DiagramSeriesTest, ListsFilterByJobAndKind) {
    addReport("1", {{"A", "20240501", "10.0", "", ""}});
    addReport("2", {{"A", "20240501", "10.0", "", ""}}, "A", "", "P1", "0002");  // no data kind: kind "0"
    addReport("7", {{"X", "20240501", "10.0", "", ""}}, "B", "0", "P9", "0009");   // another job
    addReport("8", {{"Y", "20240501", "10.0", "", ""}}, "A", "1", "P8", "0008");   // another kind
    db.Execute("INSERT INTO SokuhouRenzokuHendouGraph (JobId, 変動図Code, XOrder) VALUES ('B', 'OTHER', 1)");

    std::vector<std::string> out;
    ASSERT_TRUE(HndzGetDbCmbJIgyoBangoFromKansokuData(db, job, out));
    EXPECT_EQ(out, std::vector<std::string>{"P1"});
    ASSERT_TRUE(HndzGetDbCmbRosenBangoFromKansokuData(db, job, "P1", out));
    EXPECT_EQ(out, (std::vector<std::string>{"0001", "0002"}));
    ASSERT_TRUE(HndzGetDbCmbSokuhouNoFromKansokuData(db, job, "P1", "0002", out));
    EXPECT_EQ(out, std::vector<std::string>{"2"});
    ASSERT_TRUE(HndzGetDbLstSokuhouNoFromKansokuData(db, job, out));
    EXPECT_EQ(out, (std::vector<std::string>{reportItem("P1", "0001", "1"), reportItem("P1", "0002", "2")}));
    ASSERT_TRUE(HndzGetDbLsthendouzCodeFromHendouGraph(db, job, out));
    EXPECT_TRUE(out.empty());
    Job other = job;
    other.jobId = "B";
    ASSERT_TRUE(HndzGetDbCmbJIgyoBangoFromKansokuData(db, other, out));
    EXPECT_EQ(out, std::vector<std::string>{"P9"});
}

// Blank grid rows are no points; a point without a height is stored with a Null height,
// and the positions run on without a gap.
TEST_F(DiagramSeriesTest, BlankRowsAreLeftOutAndPositionsRunOn) {
    vb::TextGrid g = dgGrid({{"A", "20240501", "", ""}, {"", "", "", " "}, {"B", "20240502", "1.5", "-0.2"}});
    Message m;
    ASSERT_TRUE(took(HndzSetDbRenzokuGraphFromGrid1(db, job, "P1", "0001", "1", "CODE", g), m)) << m.text;
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(count(" WHERE XOrder = 1 AND 標石番号 = 'A' AND 標高 IS NULL AND 中数_前回 IS NULL"), 1);
    EXPECT_EQ(count(" WHERE XOrder = 2 AND 標石番号 = 'B' AND 標高 = 1.5 AND 中数_前回 = -0.2"), 1);
}
