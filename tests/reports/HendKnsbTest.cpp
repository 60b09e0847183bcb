// The variation calculation book without a window: the book number of the combo, the work
// rows page by page (30 a page, the carried entry), route ends folded (also where they meet a
// page boundary), both kinds of book, the diagram points, and builds that fail.

#include "KnsbFixture.h"
#include "SheetFixture.h"
#include "reports/core/HendKnsb.h"
#include "reports/core/Sokuhou.h"
#include "sheet/Chart.h"
#include "sheet/PaintHelpers.h"
#include "support/CaseNames.h"
#include "vb/Conversion.h"
#include "vb/Error.h"

#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <sqlite3.h>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace knsb_test {

namespace rc = reports::core;
using rc::KnsbKind;
inline std::vector<Row> ordinary(int n) {
    std::vector<Row> rows;
    for (int k = 1; k <= n; ++k) rows.push_back(observedRow(k));
    return rows;
}

class KnsbBook : public reports_test::JobSheetFixture {
protected:
    void SetUp() override {
        openJob("rptHendKnsb.json");
        for (const char* t : {"rptSeikHendKnsb.json", "変動図（観測）.json", "観測変動図.json"})
            reports_test::installTemplate(pf, t);
    }

    // Rows of a book, SaveOrder 1..n in the given order; every benchmark but "BMx" known to
    // HyousekiNo with the display number "D<k>".
    void insert(const char* table, const std::vector<Row>& rows, const std::string& book = "1",
                const Row& common = {}) {
        int order = 0;
        for (Row r : rows) {
            r["JobId"] = "A";
            r["変動観測簿No"] = book;
            r["SaveOrder"] = ++order;
            for (const auto& [k, v] : common) r.emplace(k, v);
            knsb_test::insertRow(db, table, r);
            const std::string bm = vb::CStr(r["水準点番号"]);
            if (bm != "BMx")
                db.Execute("INSERT INTO HyousekiNo (JobId, 標石番号, 標石番号Dum) SELECT 'A', ?, ? WHERE NOT EXISTS "
                           "(SELECT 1 FROM HyousekiNo WHERE JobId = 'A' AND 標石番号 = ?)",
                           dao::Params{bm, "D" + bm.substr(2), bm});
        }
    }
    // Every work row in print order as column -> text ("" for Null).
    std::vector<std::map<std::string, std::string>> workRows(const char* table = "HendKnsbRpt") {
        std::vector<std::map<std::string, std::string>> out;
        dao::Recordset rs = db.OpenRecordset(std::string("SELECT * FROM ") + table + " ORDER BY wPage, SaveOrder",
                                             dao::dbOpenSnapshot);
        for (; !rs.IsEOF(); rs.MoveNext()) {
            std::map<std::string, std::string> row;
            for (int i = 0; i < rs.Fields().Count(); ++i) {
                vb::Variant v = rs.Fields(i).Value();
                row[rs.Fields(i).Name()] = v.isNull() ? std::string() : vb::CStr(v);
            }
            out.push_back(std::move(row));
        }
        return out;
    }
    // The pages as "page:first-last" of their SaveOrders (the rows of a page are consecutive).
    static std::vector<std::string> pageSpans(const std::vector<std::map<std::string, std::string>>& rows) {
        std::vector<std::string> spans;
        std::string page, first, last;
        auto flush = [&] {
            if (!page.empty()) spans.push_back(page + ":" + first + "-" + last);
        };
        for (const auto& r : rows) {
            if (r.at("wPage") != page) {
                flush();
                page = r.at("wPage");
                first = r.at("SaveOrder");
            }
            last = r.at("SaveOrder");
        }
        flush();
        return spans;
    }
    void buildObserved(const std::string& book = "1", const std::string& fmt = "###0.0000") {
        rc::buildKnsbWorkRows(db, KnsbKind::Observed, "A", book, 0, fmt);
    }
};

// The axis minima of row L: a box that is no number is named before anything is printed
// ("1-2" would start the axis at 1 without a word); an empty box and a number pass, and the
// axis starts at that number.
TEST(KnsbMinimum, ABoxThatIsNoNumberIsNamed) {
    for (const char* ok : {"", "  ", "-12", "+5", "12.", ".5", "40000"})
        EXPECT_EQ(rc::knsbMinimumProblem("変動図最小値", ok), "") << ok;
    for (const char* bad : {"1-2", "--1", "1.2.3", "+", ".", "1e3", "２", "－１２"})
        EXPECT_EQ(rc::knsbMinimumProblem("変動図最小値", bad),
                  "変動図最小値「" + std::string(bad) + "」は数値ではありません。数値を入力してください。")
            << bad;
    EXPECT_EQ(rc::knsbAxisMinimum("-12"), -12);
    EXPECT_EQ(rc::knsbAxisMinimum(""), 0);
    // The preliminary report's minima by the same rule.
    EXPECT_FALSE(rc::memoriValue("1-2"));
    EXPECT_EQ(rc::memoriValue("-12"), std::optional<short>(-12));
    EXPECT_EQ(rc::memoriValue(""), std::optional<short>(0));
}

TEST(KnsbBookNumber, TextBeforeTheFirstBlankKeptAsStored) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"01 第1回 変動観測簿", "01"}, {"12", "12"}, {"007", "007"}, {" 3 x", ""}, {"", ""}, {"A-1 x y", "A-1"}};
    for (const auto& [text, number] : cases) EXPECT_EQ(rc::knsbBookNumber(text), number) << text;
}

// Pages of 30 entries; every later page opens with the previous page's last entry again.
struct PagingCase {
    int rows;
    std::vector<std::string> pages;
};

class KnsbPaging : public KnsbBook, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(KnsbPaging, ThirtyEntriesAPageAndTheLastEntryCarriedOver) {
    insert("HendokansokuboData", ordinary(GetParam().rows));
    buildObserved();
    const auto rows = workRows();
    EXPECT_EQ(pageSpans(rows), GetParam().pages);
    // Entry 30 of a page leaves out the second line's place names, section values and remark;
    // its carried entry on the next page shows them, with the route labelled again.
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
        if (rows[i].at("wPage") == rows[i + 1].at("wPage")) continue;
        const auto& last = rows[i];
        const auto& carried = rows[i + 1];
        EXPECT_EQ(last.at("SaveOrder"), carried.at("SaveOrder"));
        EXPECT_EQ(last.at("Col200"), "");
        EXPECT_EQ(last.at("Col203"), "");
        EXPECT_EQ(last.at("Col206"), "");
        EXPECT_EQ(last.at("Col103"), carried.at("Col103"));
        const int k = std::stoi(carried.at("SaveOrder"));
        EXPECT_EQ(carried.at("Col200"), "県" + std::to_string(k));
        EXPECT_EQ(carried.at("Col203"), "0." + std::to_string(1000 + k));
        EXPECT_EQ(carried.at("Col206"), "b" + std::to_string(k));
        EXPECT_EQ(carried.at("編集路線番号"), "( 000001 )");
    }
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].at("編集路線番号"), "( 000001 )");
    EXPECT_EQ(rows[0].at("事業番号"), "4151015");
    EXPECT_EQ(rows[0].at("Col102"), "D1");
    if (rows.size() > 1) {
        EXPECT_EQ(rows[1].at("編集路線番号"), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Books, KnsbPaging,
                         ::testing::Values(PagingCase{1, {"1:1-1"}}, PagingCase{30, {"1:1-30"}},
                                           PagingCase{31, {"1:1-30", "2:30-31"}},
                                           PagingCase{59, {"1:1-30", "2:30-59"}},
                                           PagingCase{60, {"1:1-30", "2:30-59", "3:59-60"}}),
                         [](const auto& info) { return "rows" + std::to_string(info.param.rows); });

// An observed route end: rows R..R+4 with R+2 marked "-3". R shows the mean section values;
// R+1 to R+3 give no entries; R+4 shows R's heights carried by the means.
std::vector<Row> withRouteEndAt(int n, int r) {
    std::vector<Row> rows = ordinary(n);
    Row& R = rows[r - 1];
    R["今回観測成果"] = "12.2221";
    R["前回観測成果"] = "12.2265";
    rows[r]["今回中数"] = "0.1234";
    rows[r]["前回中数"] = "0.1234";
    rows[r + 1]["RosenEndFlg"] = "-3";
    rows[r + 2]["今回中数"] = "0.1237";  // mean 0.12355 rounds up to 0.1236
    rows[r + 2]["前回中数"] = "0.1235";  // mean 0.12345 rounds up to 0.1235
    return rows;
}

TEST_F(KnsbBook, ObservedRouteEndFoldsItsRowsAndCarriesTheHeights) {
    insert("HendokansokuboData", withRouteEndAt(7, 2));
    buildObserved();
    const auto rows = workRows();
    std::vector<std::string> orders;
    for (const auto& r : rows) orders.push_back(r.at("SaveOrder"));
    EXPECT_EQ(orders, (std::vector<std::string>{"1", "2", "6", "7"}));
    EXPECT_EQ(rows[1].at("Col103"), "12.2221");
    EXPECT_EQ(rows[1].at("Col203"), "0.1236");
    EXPECT_EQ(rows[1].at("Col204"), "0.1235");
    EXPECT_EQ(rows[2].at("Col103"), "12.3457");
    EXPECT_EQ(rows[2].at("Col104"), "12.3500");
    EXPECT_EQ(rows[2].at("Col105"), "-4.3");
    EXPECT_EQ(rows[3].at("Col103"), "17.1000");  // the row after is its own again
}

TEST_F(KnsbBook, ObservedMeansRoundHalfUpAndHeightsFollowTheGrade) {
    std::vector<Row> rows = withRouteEndAt(5, 1);
    rows[1]["今回中数"] = "-0.1234";
    rows[3]["今回中数"] = "-0.1237";  // mean -0.12355: adding a half and taking the integer gives -0.1235
    insert("HendokansokuboData", rows);
    buildObserved("1", "###0.0000");
    auto w = workRows();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].at("Col203"), "-0.1235");
    EXPECT_EQ(w[1].at("Col103"), "12.0986");
    buildObserved("1", "###0.000");
    w = workRows();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[1].at("Col103"), "12.099");
    EXPECT_EQ(w[1].at("Col104"), "12.350");
}

// A route end meeting a page boundary: the carried entry is the previous page's last entry
// as printed there (its own heights or the carried ones), never a left-out row.
struct BoundaryCase {
    const char* name;
    int opener;         // source row that opens the group
    std::string last;   // SaveOrder of page 1's last entry, and of page 2's carried entry
    std::string col103; // its present height
    std::string col203; // its section value on the carried entry
};

class KnsbBoundary : public KnsbBook, public ::testing::WithParamInterface<BoundaryCase> {};

TEST_P(KnsbBoundary, CarriedEntryIsThePreviousPagesLastEntry) {
    insert("HendokansokuboData", withRouteEndAt(40, GetParam().opener));
    buildObserved();
    const auto rows = workRows();
    ASSERT_EQ(rows[29].at("wPage"), "1");
    ASSERT_EQ(rows[30].at("wPage"), "2");
    EXPECT_EQ(rows[29].at("SaveOrder"), GetParam().last);
    EXPECT_EQ(rows[30].at("SaveOrder"), GetParam().last);
    EXPECT_EQ(rows[29].at("Col103"), GetParam().col103);
    EXPECT_EQ(rows[30].at("Col103"), GetParam().col103);
    EXPECT_EQ(rows[30].at("Col203"), GetParam().col203);
    for (const char* c : {"Col104", "Col105", "Col102"}) EXPECT_EQ(rows[29].at(c), rows[30].at(c)) << c;
}

INSTANTIATE_TEST_SUITE_P(
    Groups, KnsbBoundary,
    ::testing::Values(BoundaryCase{"OpenerIsEntry30", 30, "30", "12.2221", "0.1236"},
                      BoundaryCase{"RowAfterGroupIsEntry30", 29, "33", "12.3457", "0.1033"},
                      BoundaryCase{"GroupBeforeTheBoundary", 28, "33", "43.1000", "0.1033"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KnsbBook, ObservedGroupCutShortByTheEndOfTheBookEndsIt) {
    std::vector<Row> rows = ordinary(4);
    rows[3]["RosenEndFlg"] = "-3";  // the marker is the last row: row 2 opens a group with no fourth row
    insert("HendokansokuboData", rows);
    buildObserved();
    std::vector<std::string> orders;
    for (const auto& r : workRows()) orders.push_back(r.at("SaveOrder"));
    EXPECT_EQ(orders, (std::vector<std::string>{"1", "2"}));
}

// Results book on both bases: which correction columns an entry fills, entry 30's columns,
// place names joined, and an "F" row folding its two "-2" rows.
std::vector<Row> resultsRows(int n) {
    std::vector<Row> rows;
    for (int k = 1; k <= n; ++k) {
        Row r = observedRow(k);
        r.erase("郡市町");
        r.erase("前回中数");
        r["郡市"] = "郡" + std::to_string(k);
        r["町村"] = k == 2 ? vb::Null : vb::Variant("村" + std::to_string(k));
        r["観測比高"] = "1." + std::to_string(100 + k);
        r["正標高補正値"] = "0.000" + std::to_string(k % 10);
        r["正標高補正結果"] = "9." + std::to_string(100 + k);
        rows.push_back(r);
    }
    return rows;
}

TEST_F(KnsbBook, ResultsBasesFillTheirCorrectionColumns) {
    const std::vector<Row> rows = resultsRows(31);
    insert("KansokuSeikaDataHKSNB", rows, "1", {{"補正値フラグ", "0"}});
    insert("KansokuSeikaDataHKSNB", rows, "1", {{"補正値フラグ", "1"}});
    for (int basis : {0, 1}) {
        SCOPED_TRACE(basis);
        rc::buildKnsbWorkRows(db, KnsbKind::Results, "A", "1", basis, "###0.0000");
        const auto w = workRows("SeikaHendKnsbRpt");
        ASSERT_EQ(w.size(), 32u);
        EXPECT_EQ(w[0].at("Col208"), basis == 0 ? "0.0001" : "");
        EXPECT_EQ(w[0].at("Col209"), basis == 0 ? "9.101" : "");
        EXPECT_EQ(w[0].at("Col108"), basis == 1 ? "0.0001" : "");
        EXPECT_EQ(w[0].at("Col201"), "郡1村1");
        EXPECT_EQ(w[1].at("Col201"), "郡2");
        EXPECT_EQ(w[0].at("Col109"), "11.1000");
        EXPECT_EQ(w[0].at("Col103"), "1.101");
        // Entry 30: place names and heights, no section value, remark or basis-0 corrections.
        const auto& e30 = w[29];
        EXPECT_EQ(e30.at("Col200"), "県30");
        EXPECT_EQ(e30.at("Col109"), "40.1000");
        EXPECT_EQ(e30.at("Col203"), "");
        EXPECT_EQ(e30.at("Col206"), "");
        EXPECT_EQ(e30.at("Col208"), "");
        EXPECT_EQ(e30.at("Col108"), basis == 1 ? "0.0000" : "");
        EXPECT_EQ(w[30].at("Col203"), "0.1030");
    }
}

TEST_F(KnsbBook, ResultsRouteEndTakesTheSecondMarkedRowsSectionValue) {
    std::vector<Row> rows = resultsRows(8);
    rows[1]["水準点番号"] = "BM2F";
    rows[2]["RosenEndFlg"] = "-2";
    rows[3]["RosenEndFlg"] = "-2";
    rows[3]["今回中数"] = "0.7777";
    rows[5]["水準点番号"] = "BM6f";  // lower-case f opens nothing
    rows[6]["RosenEndFlg"] = "-2";
    insert("KansokuSeikaDataHKSNB", rows, "1", {{"補正値フラグ", "0"}});
    rc::buildKnsbWorkRows(db, KnsbKind::Results, "A", "1", 0, "###0.0000");
    const auto w = workRows("SeikaHendKnsbRpt");
    std::vector<std::string> orders;
    for (const auto& r : w) orders.push_back(r.at("SaveOrder"));
    EXPECT_EQ(orders, (std::vector<std::string>{"1", "2", "5", "6", "7", "8"}));
    EXPECT_EQ(w[1].at("Col203"), "0.7777");
}

// A failing build leaves the work table as it was: no partial book, and the error passes on.
TEST_F(KnsbBook, FailingBuildRaisesAndLeavesNothingPartial) {
    insert("HendokansokuboData", ordinary(3), "1");
    insert("HendokansokuboData", withRouteEndAt(6, 3), "2");
    buildObserved("1");
    // The database refuses the build's third entry of either work table (from another
    // connection, as a full disk or a broken table would).
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath.c_str(), &raw), SQLITE_OK);
    for (const char* t : {"HendKnsbRpt", "HendKnsbGraph"}) {
        const std::string sql = std::string("CREATE TRIGGER refuse_") + t + " BEFORE INSERT ON \"" + t +
                                "\" WHEN NEW.SaveOrder = 3 BEGIN SELECT RAISE(ABORT, 'refused'); END";
        EXPECT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << t;
    }
    sqlite3_close(raw);
    EXPECT_ANY_THROW(buildObserved("2"));
    EXPECT_EQ(pageSpans(workRows()), (std::vector<std::string>{"1:1-3"}));
    EXPECT_ANY_THROW(rc::buildKnsbGraph(db, KnsbKind::Observed, "A", "2", 0, "###0.0000"));
}

// A book without a previous survey (blank previous heights and section values, as the
// variation program stores it): the route-end group averages the present values, carries the
// present height, and leaves every previous value and the change blank; the graph likewise.
TEST_F(KnsbBook, BlankPreviousValuesStayBlankPastARouteEnd) {
    std::vector<Row> rows = withRouteEndAt(7, 2);
    for (Row& r : rows) {
        r["前回観測成果"] = vb::Null;
        r["前回中数"] = vb::Null;
        r["変動量"] = vb::Null;
    }
    insert("HendokansokuboData", rows);
    buildObserved();
    const auto w = workRows();
    ASSERT_EQ(w.size(), 4u);
    EXPECT_EQ(w[1].at("Col203"), "0.1236");
    EXPECT_EQ(w[1].at("Col204"), "");
    EXPECT_EQ(w[2].at("Col103"), "12.3457");
    EXPECT_EQ(w[2].at("Col104"), "");
    EXPECT_EQ(w[2].at("Col105"), "");
    rc::buildKnsbGraph(db, KnsbKind::Observed, "A", "1", 0, "###0.0000");
    dao::Recordset rs = db.OpenRecordset("SELECT 標高, 変動量 FROM HendKnsbGraph WHERE SaveOrder = 3", dao::dbOpenSnapshot);
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(vb::CStr(rs.Fields(0).Value()), "12.3457");
    EXPECT_TRUE(rs.Fields(1).Value().isNull());
    rs.Close();
}

// Diagram points: one per shown row, labels, series label, recomputed points, book "01".
TEST_F(KnsbBook, GraphPointsFollowTheShownRows) {
    std::vector<Row> rows = withRouteEndAt(7, 2);
    rows[0]["水準点番号"] = "BMx";  // unknown to HyousekiNo
    insert("HendokansokuboData", rows, "01");
    insert("HendokansokuboData", ordinary(2), "1");
    rc::buildKnsbGraph(db, KnsbKind::Observed, "A", "01", 0, "###0.0000");
    dao::Recordset rs = db.OpenRecordset("SELECT * FROM HendKnsbGraph ORDER BY SaveOrder", dao::dbOpenSnapshot);
    std::vector<std::string> got;
    for (; !rs.IsEOF(); rs.MoveNext())
        got.push_back(vb::CStr(rs["SaveOrder"].Value()) + "|" + vb::CStr(rs["水準点番号"].Value()) + "|" +
                      vb::CStr(rs["標高"].Value()) + "|" + vb::CStr(rs["変動量"].Value()) + "|" +
                      vb::CStr(rs["今回観測日付"].Value()));
    rs.Close();
    EXPECT_EQ(got, (std::vector<std::string>{"1| |11.1|-1|(2024/05/01)", "2| D2|12.2221|-1|(2024/05/01)",
                                             "3| D6|12.3457|-4.3|(2024/05/01)", "4| D7|17.1|-1|(2024/05/01)"}));
}

TEST_F(KnsbBook, GraphOfAResultsBookReplacesTheObservedSeries) {
    insert("HendokansokuboData", ordinary(3));
    std::vector<Row> rows = resultsRows(5);
    rows[0]["今回観測日付"] = "";
    rows[1]["水準点番号"] = "BM2F";
    rows[1]["RosenEndFlg"] = "-2";  // the "F" row marked itself: the group is the next row alone
    rows[2]["RosenEndFlg"] = "-2";
    insert("KansokuSeikaDataHKSNB", rows, "1", {{"補正値フラグ", "1"}});
    rc::buildKnsbGraph(db, KnsbKind::Observed, "A", "1", 0, "###0.0000");
    rc::buildKnsbGraph(db, KnsbKind::Results, "A", "1", 1, "###0.0000");
    dao::Recordset rs = db.OpenRecordset("SELECT * FROM HendKnsbGraph ORDER BY SaveOrder", dao::dbOpenSnapshot);
    std::vector<std::string> got;
    for (; !rs.IsEOF(); rs.MoveNext())
        got.push_back(vb::CStr(rs["水準点番号"].Value()) + "|" + vb::CStr(rs["今回観測日付"].Value()));
    rs.Close();
    EXPECT_EQ(got, (std::vector<std::string>{" D1|()", " D2F|()", " D4|()", " D5|()"}));
}

// The sheet: one 70-row block a page, each page's header, the carried entry on block rows
// 10 and 11, the carried place names (in the top cell of their entry's two rows), the rest of
// a page cleared and closed by a line.
TEST_F(KnsbBook, SheetLaysOutPagesWithHeadersAndCarriedPlaceNames) {
    std::vector<Row> rows = ordinary(31);
    rows[29]["都道府県"] = "";  // entry 30's own name is empty: the carried entry shows 県29
    insert("HendokansokuboData", rows);
    buildObserved();
    rc::OutputResult r = rc::fnc_Print_HendKnsb(spreadsheet, db, KnsbKind::Observed, 9, "", 0, pf.dir());
    ASSERT_TRUE(r.ok()) << r.message;
    sheet::Worksheet& ws = spreadsheet.app().ActiveSheet();
    const std::vector<std::pair<std::string, std::string>> cells = {
        {"A1", "地盤沈下調査水準測量成果表（変動計算簿）"},
        {"B3", "4151015"}, {"E8", "2024/05/01"}, {"F8", "2019/05/01"},
        {"C10", "( 000001 )"}, {"D10", "D1"}, {"E10", "11.1000"}, {"F10", "11.1010"}, {"G10", "-1.0"},
        {"H10", "a1"}, {"A10", "県1"}, {"B10", "町1"}, {"A11", ""}, {"E11", "0.1001"}, {"F11", "0.2001"}, {"H11", "b1"},
        {"C12", ""}, {"D68", "D30"}, {"A69", ""}, {"E69", ""},
        {"A71", "地盤沈下調査水準測量成果表（変動計算簿）"}, {"B73", "4151015"}, {"E78", "2024/05/01"},
        {"C80", "( 000001 )"}, {"D80", "D30"}, {"E80", "40.1000"}, {"A80", "県29"}, {"B80", "町30"},
        {"E81", "0.1030"}, {"D82", "D31"}, {"A82", "県31"}, {"D84", ""}, {"A100", ""}};
    for (const auto& [address, text] : cells) EXPECT_EQ(ws.range(address).Text(), text) << address;
}

TEST_F(KnsbBook, ResultsSheetShowsTheBasisOnEveryPage) {
    const std::vector<Row> rows = resultsRows(31);
    insert("KansokuSeikaDataHKSNB", rows, "1", {{"補正値フラグ", "0"}});
    insert("KansokuSeikaDataHKSNB", rows, "1", {{"補正値フラグ", "1"}});
    for (int basis : {0, 1}) {
        SCOPED_TRACE(basis);
        rc::buildKnsbWorkRows(db, KnsbKind::Results, "A", "1", basis, "###0.0000");
        rc::OutputResult r = rc::fnc_Print_HendKnsb(spreadsheet, db, KnsbKind::Results, 9, "", basis, pf.dir());
        ASSERT_TRUE(r.ok()) << r.message;
        sheet::Worksheet& ws = spreadsheet.app().ActiveSheet();
        const std::string shown = basis == 1 ? "楕円" : "正標高";
        EXPECT_EQ(ws.range("F6").Text(), shown);
        EXPECT_EQ(ws.range("F76").Text(), shown);
        EXPECT_EQ(ws.range("G8").Text(), "2024/05/01");
        EXPECT_EQ(ws.range("H78").Text(), "2019/05/01");
        EXPECT_EQ(ws.range("E10").Text(), "1.101");
        EXPECT_EQ(ws.range("G10").Text(), "11.1000");
        EXPECT_EQ(ws.range("F10").Text(), basis == 1 ? "0.0001" : "");
        EXPECT_EQ(ws.range("F11").Text(), basis == 0 ? "0.0001" : "");
        EXPECT_EQ(ws.range("B10").Text(), "郡1村1");
        spreadsheet.quit();
    }
}

// Both books with the longest place names the levelling save keeps (ten characters each; 郡市
// and 町村 joined into one name of twenty): every page's names print whole and legible,
// wrapped in their entry's two rows, crossing no rule.
class KnsbLongTexts : public KnsbBook, public ::testing::WithParamInterface<KnsbKind> {};

TEST_P(KnsbLongTexts, PrintWholeOnEveryPage) {
    const bool observed = GetParam() == KnsbKind::Observed;
    const std::string prefecture = "鹿児島県薩摩川内市字";  // ten characters each
    const std::string town = "東白川郡矢祭町大字東";
    const std::string village = "上ノ原二丁目北側東端";
    std::vector<Row> rows = observed ? ordinary(61) : resultsRows(61);
    for (Row& r : rows) {
        r["都道府県"] = prefecture;
        if (observed) r["郡市町"] = town + village;
        else r["郡市"] = town, r["町村"] = village;
    }
    if (observed) {
        insert("HendokansokuboData", rows);
        buildObserved();
    } else {
        insert("KansokuSeikaDataHKSNB", rows, "1", {{"補正値フラグ", "0"}});
        rc::buildKnsbWorkRows(db, KnsbKind::Results, "A", "1", 0, "###0.0000");
    }
    rc::OutputResult r = rc::fnc_Print_HendKnsb(spreadsheet, db, GetParam(), 9, "", 0, pf.dir());
    ASSERT_TRUE(r.ok()) << r.message;
    sheet::Worksheet& ws = spreadsheet.app().ActiveSheet();
    const std::vector<sheet::Page> pages = sheet::paginate(ws);
    ASSERT_EQ(pages.size(), 3u);
    const QString second = QString::fromStdString(town + village);
    for (const sheet::Page& page : pages) {
        reports_test::expectNothingOverlaps(page);
        int names = 0;
        for (const sheet::TextPlacement& t : sheet::textPlacements(page)) {
            EXPECT_FALSE(t.cut) << sheet::cellAddress(t.row, t.col) << " \"" << t.text.toStdString() << "\" is cut";
            if (t.text == second) ++names;
        }
        EXPECT_GT(names, 0) << "page " << page.number;
    }
    const QString dir = QStringLiteral(RAVO_BINARY_DIR "/reports");
    QDir().mkpath(dir);
    const char* picture = observed ? "/hendknsb_long_places.png" : "/seikhendknsb_long_places.png";
    sheet::pageImage(pages[1], 100).save(dir + picture);
}

// Both books with the place names and remarks stored at their columns' full width (an older
// job, a restored dump): each printed, shortened with the mark where its frame holds less,
// nothing cut or across a rule.
class KnsbStoredTexts : public KnsbBook, public ::testing::WithParamInterface<KnsbKind> {};

TEST_P(KnsbStoredTexts, PrintShortenedWithTheMark) {
    const bool observed = GetParam() == KnsbKind::Observed;
    auto full = [](const std::string& seed) { return reports_test::ofLength(seed, 255); };
    std::vector<Row> rows = observed ? ordinary(61) : resultsRows(61);
    for (Row& r : rows) {
        r["都道府県"] = full("鹿児島県薩摩川内市字");
        if (observed) r["郡市町"] = full("東白川郡矢祭町大字東");
        else r["郡市"] = full("東白川郡矢祭町大字東"), r["町村"] = full("上ノ原二丁目北側東端");
        r["備考1"] = full("再測区間（降雨中断）");
        r["備考2"] = full("標石亡失のため移転");
    }
    if (observed) {
        insert("HendokansokuboData", rows);
        buildObserved();
    } else {
        insert("KansokuSeikaDataHKSNB", rows, "1", {{"補正値フラグ", "0"}});
        rc::buildKnsbWorkRows(db, KnsbKind::Results, "A", "1", 0, "###0.0000");
    }
    rc::OutputResult r = rc::fnc_Print_HendKnsb(spreadsheet, db, GetParam(), 9, "", 0, pf.dir());
    ASSERT_TRUE(r.ok()) << r.message;
    sheet::Worksheet& ws = spreadsheet.app().ActiveSheet();
    QString printed;
    for (const sheet::Page& page : sheet::paginate(ws)) {
        reports_test::expectNothingOverlaps(page);
        for (const sheet::TextPlacement& t : sheet::textPlacements(page)) printed += t.text + QChar('\n');
    }
    EXPECT_TRUE(printed.contains(QString::fromUtf8(rc::kShortenedMark)));
}

INSTANTIATE_TEST_SUITE_P(Books, KnsbStoredTexts, ::testing::Values(KnsbKind::Observed, KnsbKind::Results),
                         [](const auto& info) { return info.param == KnsbKind::Observed ? "Observed" : "Results"; });

INSTANTIATE_TEST_SUITE_P(Books, KnsbLongTexts, ::testing::Values(KnsbKind::Observed, KnsbKind::Results),
                         [](const auto& info) { return info.param == KnsbKind::Observed ? "Observed" : "Results"; });

TEST_F(KnsbBook, EmptyBookStartsNoApplication) {
    buildObserved("9");
    rc::OutputResult r = rc::fnc_Print_HendKnsb(spreadsheet, db, KnsbKind::Observed, rc::ModePreview, "", 0, pf.dir());
    EXPECT_EQ(r.status, rc::OutputResult::Empty);
    EXPECT_EQ(r.message, "該当データは存在しません。");
    EXPECT_FALSE(spreadsheet.isOpen());
}

// Books printed to PDF and read back page by page: the benchmarks each page holds, written
// out by hand, and the header on every page.
struct PdfCase {
    int rows;
    std::vector<std::pair<int, int>> pages;  // first and last benchmark of each page
};

class KnsbPdf : public KnsbBook, public ::testing::WithParamInterface<PdfCase> {};

TEST_P(KnsbPdf, EveryPageHoldsItsBenchmarks) {
    insert("HendokansokuboData", ordinary(GetParam().rows));
    buildObserved();
    pdfAnswer = pf.path("book.pdf");
    rc::OutputResult r =
        rc::fnc_Print_HendKnsb(spreadsheet, db, KnsbKind::Observed, rc::ModePdf, rc::choosePdfPrinter(), 0, pf.dir());
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_FALSE(spreadsheet.isOpen());
    const QString text = reports_test::pdfText(*pdfAnswer);
    if (text.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    const QStringList pages = text.split('\f');
    ASSERT_EQ(pages.size(), static_cast<int>(GetParam().pages.size()) + 1);
    for (std::size_t p = 0; p < GetParam().pages.size(); ++p) {
        SCOPED_TRACE(p + 1);
        std::set<int> shown, expected;
        auto it = QRegularExpression(QStringLiteral("\\bD(\\d+)\\b")).globalMatch(pages[static_cast<int>(p)]);
        while (it.hasNext()) shown.insert(it.next().captured(1).toInt());
        for (int k = GetParam().pages[p].first; k <= GetParam().pages[p].second; ++k) expected.insert(k);
        EXPECT_EQ(shown, expected);
        EXPECT_TRUE(pages[static_cast<int>(p)].contains(QStringLiteral("変動計算簿")));
        EXPECT_TRUE(pages[static_cast<int>(p)].contains(QRegularExpression(QStringLiteral("事業番号\\s+4151015"))));
        EXPECT_TRUE(pages[static_cast<int>(p)].contains(QStringLiteral("2019/05/01")));
    }
}

INSTANTIATE_TEST_SUITE_P(Books, KnsbPdf,
                         ::testing::Values(PdfCase{1, {{1, 1}}}, PdfCase{30, {{1, 30}}},
                                           PdfCase{31, {{1, 30}, {30, 31}}}, PdfCase{59, {{1, 30}, {30, 59}}},
                                           PdfCase{60, {{1, 30}, {30, 59}, {59, 60}}}),
                         [](const auto& info) { return "rows" + std::to_string(info.param.rows); });

// The first page as an image: kept in <build>/reports and held against the reference.
TEST_F(KnsbBook, FirstPageLooksAsReference) {
    std::vector<Row> rows = withRouteEndAt(34, 10);
    rows[20]["路線番号"] = "R-000002";
    insert("HendokansokuboData", rows);
    buildObserved();
    rc::OutputResult r = rc::fnc_Print_HendKnsb(spreadsheet, db, KnsbKind::Observed, 9, "", 0, pf.dir());
    ASSERT_TRUE(r.ok()) << r.message;
    sheet::Worksheet& ws = spreadsheet.app().ActiveSheet();
    QDir().mkpath(QStringLiteral(RAVO_BINARY_DIR "/reports"));
    sheet::pageImage(sheet::paginate(ws)[0], 100).save(QStringLiteral(RAVO_BINARY_DIR "/reports/hendknsb_page1.png"));
    reports_test::expectFirstPageLooksAsReference(ws, "hendknsb_page1.png");
}

// Axis minima kept per job and kind of book; book lists per kind and basis.
TEST_F(KnsbBook, MinimaAreKeptPerJobAndKindAndBookListsPerBasis) {
    EXPECT_EQ(rc::loadKnsbMinValues(db, KnsbKind::Observed, "A"), (std::pair<std::string, std::string>{"0", "0"}));
    struct Case {
        const char* text;
        long value;
    };
    for (const Case& c : {Case{"", 0}, Case{"-", 0}, Case{"-25", -25}, Case{"12-3", 12}, Case{"9999", 9999}})
        EXPECT_EQ(rc::knsbMinValueOf(c.text), c.value) << c.text;
    rc::saveKnsbMinValues(db, KnsbKind::Observed, "A", "-25", "800");
    rc::saveKnsbMinValues(db, KnsbKind::Observed, "A", "-30", "12-3");
    rc::saveKnsbMinValues(db, KnsbKind::Results, "A", "5", "");
    EXPECT_EQ(rc::loadKnsbMinValues(db, KnsbKind::Observed, "A"), (std::pair<std::string, std::string>{"-30", "12"}));
    EXPECT_EQ(rc::loadKnsbMinValues(db, KnsbKind::Results, "A"), (std::pair<std::string, std::string>{"5", "0"}));
    dao::Recordset rs = db.OpenRecordset("SELECT COUNT(*) FROM Knsb_MinValue", dao::dbOpenSnapshot);
    EXPECT_EQ(vb::CLng(rs.Fields(0).Value()), 2);
    rs.Close();

    insert("HendokansokuboData", ordinary(2), "01");
    insert("HendokansokuboData", ordinary(1), "1");
    insert("KansokuSeikaDataHKSNB", resultsRows(1), "2", {{"補正値フラグ", "1"}});
    insert("KansokuSeikaDataHKSNB", resultsRows(1), "10", {{"補正値フラグ", "0"}});
    insert("KansokuSeikaDataHKSNB", resultsRows(1), "03", {{"補正値フラグ", "0"}});
    std::vector<std::string> observed = rc::knsbBookNumbers(db, KnsbKind::Observed, "A", 0);
    std::sort(observed.begin(), observed.end());
    EXPECT_EQ(observed, (std::vector<std::string>{"01", "1"}));
    EXPECT_EQ(rc::knsbBookNumbers(db, KnsbKind::Results, "A", 0), (std::vector<std::string>{"03", "10"}));
    EXPECT_EQ(rc::knsbBookNumbers(db, KnsbKind::Results, "A", 1), (std::vector<std::string>{"2"}));
}

// ---- Variation diagram and elevation profile ----

// Axis label widths and chart places: the widths the charts have always had for two to four
// characters, and labels of five characters and more (minima 9930 and 9800 and beyond) that
// still give a chart whose plot stands under the benchmark columns.
TEST(KnsbDiagramAxes, LabelWidthsOfAnyMinimumPlaceTheCharts) {
    struct Case {
        long min, span;
        int width;
    };
    for (const Case& c : {Case{0, 70, 2}, Case{50, 70, 3}, Case{-100, 70, 4}, Case{9930, 70, 5}, Case{0, 200, 3},
                          Case{800, 200, 4}, Case{9800, 200, 5}, Case{-30000, 200, 6}})
        EXPECT_EQ(rc::knsbLabelWidth(c.min, c.min + c.span), c.width) << c.min;
    struct Place {
        bool variation;
        int width;
        double left, chartWidth;
    };
    for (const Place& p : {Place{true, 2, 11, 488}, Place{true, 3, 6, 492}, Place{true, 4, 2, 496},
                           Place{false, 3, 6, 493}, Place{false, 4, 2, 497}, Place{true, 5, 0, 498},
                           Place{false, 6, 0, 499}}) {
        const rc::KnsbChartPlace got = rc::knsbChartPlace(p.variation, p.width, 30);
        EXPECT_EQ(got.left, p.left) << p.variation << p.width;
        EXPECT_EQ(got.width, p.chartWidth) << p.variation << p.width;
        // The plot's right edge stays where the benchmark columns end, whatever the labels.
        EXPECT_NEAR(got.left + got.width, 498.5, 0.5) << p.width;
    }
    EXPECT_EQ(rc::knsbAxisMinimum("-30"), -30);
    EXPECT_EQ(rc::knsbAxisMinimum(""), 0);
    EXPECT_EQ(rc::knsbAxisMinimum("12x"), 12);
}

TEST(KnsbDiagramPages, OnePagePerFiftyPointsAndThePictureWhereItFits) {
    struct Case {
        int points;
        bool picture;
        int pages;
    };
    for (const Case& c : {Case{1, false, 1}, Case{35, false, 1}, Case{36, false, 1}, Case{50, false, 1},
                          Case{51, false, 2}, Case{100, false, 2}, Case{101, false, 3}, Case{36, true, 2},
                          Case{85, true, 2}, Case{86, true, 3}}) {
        const int last = c.points - 50 * ((c.points - 1) / 50);
        EXPECT_EQ(rc::knsbDiagramPages(c.points, c.picture && !rc::knsbPictureBesideCharts(last)), c.pages)
            << c.points << " " << c.picture;
    }
    EXPECT_EQ(rc::knsbPeriodText(vb::Variant("202404"), vb::Variant("202406")), "2024年 04月 ～ 2024年 06月");
    EXPECT_EQ(rc::knsbPeriodText(vb::Null, vb::Variant("2024")), " ～ 2024年 24月");
    // A book without a previous survey stores its old period blank: no text, no lone "～".
    EXPECT_EQ(rc::knsbPeriodText(vb::Variant(""), vb::Variant("")), "");
    EXPECT_EQ(rc::knsbPeriodText(vb::Null, vb::Null), "");
}

class KnsbDiagram : public KnsbBook {
protected:
    rc::KnsbDiagramRequest request(const std::string& book = "1", int mode = 9) {
        rc::KnsbDiagramRequest rq;
        rq.jobId = "A";
        rq.bookNo = book;
        rq.jobFolder = pf.dir() + "A\\";
        rq.programFolder = pf.dir();
        rq.hendoMin = "-30";
        rq.hyokoMin = "0";
        rq.heightFormat = "###0.0000";
        rq.mode = mode;
        if (mode == rc::ModePdf) rq.printerText = rc::choosePdfPrinter();
        return rq;
    }
    void buildAll(const std::string& book = "1") {
        buildObserved(book);
        rc::buildKnsbGraph(db, KnsbKind::Observed, "A", book, 0, "###0.0000");
    }
    // The book's rows stored as the program of its kind stores them, then its work rows and
    // graph built.
    void storeAndBuild(KnsbKind kind, const std::vector<Row>& rows) {
        if (kind == KnsbKind::Observed) {
            insert("HendokansokuboData", rows);
            buildAll();
        } else {
            insert("KansokuSeikaDataHKSNB", rows, "1", {{"補正値フラグ", "0"}});
            rc::buildKnsbWorkRows(db, KnsbKind::Results, "A", "1", 0, "###0.0000");
            rc::buildKnsbGraph(db, KnsbKind::Results, "A", "1", 0, "###0.0000");
        }
    }
    sheet::Worksheet& diagram(const rc::KnsbDiagramRequest& rq) {
        rc::OutputResult r = rc::fnc_Print_Hendouzu2(spreadsheet, db, rq);
        EXPECT_TRUE(r.ok()) << r.message;
        return spreadsheet.app().ActiveWorkbook().sheet("rptHendouzuGraph");
    }
    void addPeriods(const std::string& book) {
        db.Execute("INSERT INTO KansokuKikan (JobId, 観測簿種類, 変動観測簿No, 新観測年月From, 新観測年月To, "
                   "旧観測年月From, 旧観測年月To) VALUES ('A', '0', ?, '202404', '202406', '201904', '201906')",
                   dao::Params{book});
    }
    void addPicture(const std::string& name) {
        QDir().mkpath(QString::fromStdString(pf.path("A/bmp_data")));
        QImage img(300, 200, QImage::Format_RGB32);
        img.fill(Qt::darkGreen);
        ASSERT_TRUE(img.save(QString::fromStdString(pf.path("A/bmp_data/" + name)), "BMP"));
    }
    static int pictures(const sheet::Worksheet& ws) {
        int n = 0;
        for (const auto& s : ws.shapes()) n += !s.image.isNull();
        return n;
    }
};

// Every point is charted, 50 to a page: 51 points give a second page whose charts show the
// 51st point alone; a book of one point gets its charts.
TEST_F(KnsbDiagram, EveryPointIsChartedFiftyToAPage) {
    for (int n : {1, 50, 51}) {
        SCOPED_TRACE(n);
        db.Execute("DELETE FROM HendokansokuboData");
        insert("HendokansokuboData", ordinary(n));
        buildAll();
        sheet::Worksheet& ws = diagram(request());
        const int blocks = (n + 49) / 50;
        ASSERT_EQ(ws.chartObjectCount(), 2 * blocks);
        EXPECT_EQ(sheet::paginate(ws).size(), static_cast<std::size_t>(blocks));
        int charted = 0;
        for (int i = 1; i <= ws.chartObjectCount(); i += 2) {
            const sheet::Shape& v = ws.chartObject(i);
            charted += static_cast<int>(v.chart->SeriesCollection(1).values.size());
            EXPECT_DOUBLE_EQ(ws.shapeTop(v), 225 + 555.0 * (i / 2));
            EXPECT_DOUBLE_EQ(ws.shapeTop(ws.chartObject(i + 1)), 417 + 555.0 * (i / 2));
        }
        EXPECT_EQ(charted, n);
        const sheet::Chart& last = *ws.chartObject(ws.chartObjectCount()).chart;
        EXPECT_EQ(last.categories().back(), " D" + std::to_string(n));
        // The caption box of every page stands in the band above its page's profile plot.
        std::vector<double> boxTops;
        for (const auto& s : ws.shapes())
            if (s.text == "標高断面図") boxTops.push_back(ws.shapeTop(s) - 555.0 * boxTops.size());
        EXPECT_EQ(boxTops, std::vector<double>(static_cast<std::size_t>(blocks), 408.0));
        EXPECT_EQ(ws.range("B2").Text(), "D1");
        if (n == 51) {
            EXPECT_EQ(ws.range("B36").Text(), "D51");
        }
        spreadsheet.quit();
    }
}

// Both diagrams with the longest place names the levelling save keeps, a new place at every
// benchmark (a place group one benchmark wide): every page prints them whole and legible.
class KnsbDiagramLongTexts : public KnsbDiagram, public ::testing::WithParamInterface<KnsbKind> {};

TEST_P(KnsbDiagramLongTexts, PrintWholeOnEveryPage) {
    const bool observed = GetParam() == KnsbKind::Observed;
    std::vector<Row> rows = observed ? ordinary(51) : resultsRows(51);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        // Ten characters each, told apart from the neighbours' by their last one.
        const std::string n = k % 2 ? "西" : "東";
        rows[k]["都道府県"] = "鹿児島県薩摩川内市" + n;
        if (observed) rows[k]["郡市町"] = "東白川郡矢祭町大字東上ノ原二丁目北側" + n + n;
        else rows[k]["郡市"] = "東白川郡矢祭町大字" + n, rows[k]["町村"] = "上ノ原二丁目北側東" + n;
    }
    storeAndBuild(GetParam(), rows);
    rc::KnsbDiagramRequest rq = request();
    rq.kind = GetParam();
    sheet::Worksheet& ws = diagram(rq);
    const std::vector<sheet::Page> pages = sheet::paginate(ws);
    ASSERT_EQ(pages.size(), 2u);
    for (const sheet::Page& page : pages) {
        reports_test::expectNothingOverlaps(page);
        for (const sheet::TextPlacement& t : sheet::textPlacements(page))
            EXPECT_FALSE(t.cut) << sheet::cellAddress(t.row, t.col) << " \"" << t.text.toStdString() << "\" is cut";
    }
    EXPECT_EQ(ws.range("C3").Text(), observed ? "東白川郡矢祭町大字東上ノ原二丁目北側西西 鹿児島県薩摩川内市西"
                                              : "鹿児島県薩摩川内市西東白川郡矢祭町大字西上ノ原二丁目北側東西");
    const QString dir = QStringLiteral(RAVO_BINARY_DIR "/reports");
    QDir().mkpath(dir);
    const char* picture = observed ? "/hendouzu_long_places.png" : "/seikhendouzu_long_places.png";
    sheet::pageImage(pages[0], 100).save(dir + picture);
}

// The same places stored at their columns' full width (an older job, a restored dump): the
// diagram's place line and route line print them shortened with the mark, nothing cut.
class KnsbDiagramStoredTexts : public KnsbDiagram, public ::testing::WithParamInterface<KnsbKind> {};

TEST_P(KnsbDiagramStoredTexts, PrintShortenedWithTheMark) {
    const bool observed = GetParam() == KnsbKind::Observed;
    std::vector<Row> rows = observed ? ordinary(51) : resultsRows(51);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const std::string n = k % 2 ? "西" : "東";
        rows[k]["都道府県"] = reports_test::ofLength(n + "鹿児島県薩摩川内市", 255);
        if (observed) rows[k]["郡市町"] = reports_test::ofLength(n + "東白川郡矢祭町大字", 255);
        else rows[k]["郡市"] = rows[k]["町村"] = reports_test::ofLength(n + "東白川郡矢祭町大字", 255);
    }
    storeAndBuild(GetParam(), rows);
    rc::KnsbDiagramRequest rq = request();
    rq.kind = GetParam();
    sheet::Worksheet& ws = diagram(rq);
    for (const sheet::Page& page : sheet::paginate(ws)) reports_test::expectNothingOverlaps(page);
    const std::string mark = rc::kShortenedMark;
    EXPECT_EQ(ws.range("C3").Text(), observed ? "西東白川郡矢祭町大字西東白川郡矢祭町大" + mark + " 西鹿児島県薩摩川内" + mark
                                              : "西鹿児島県薩摩川内" + mark + "西東白川郡矢祭町大" + mark + "西東白川郡矢祭町大" + mark);
}

INSTANTIATE_TEST_SUITE_P(Diagrams, KnsbDiagramStoredTexts, ::testing::Values(KnsbKind::Observed, KnsbKind::Results),
                         [](const auto& info) { return info.param == KnsbKind::Observed ? "Observed" : "Results"; });

INSTANTIATE_TEST_SUITE_P(Diagrams, KnsbDiagramLongTexts, ::testing::Values(KnsbKind::Observed, KnsbKind::Results),
                         [](const auto& info) { return info.param == KnsbKind::Observed ? "Observed" : "Results"; });

// The pages come from the points: route ends fold rows away and add no empty page.
TEST_F(KnsbDiagram, PagesComeFromThePointsNotTheBookRows) {
    std::vector<Row> rows = withRouteEndAt(40, 5);  // 40 rows, 37 points
    insert("HendokansokuboData", rows);
    buildAll();
    sheet::Worksheet& ws = diagram(request());
    EXPECT_EQ(sheet::paginate(ws).size(), 1u);
    EXPECT_EQ(ws.range("F2").Text(), "D5");
    EXPECT_EQ(ws.range("G2").Text(), "D9");  // rows 6 to 8 folded into the route end
    sheet::Chart& v = *ws.chartObject(1).chart;
    ASSERT_EQ(v.SeriesCollection(1).values.size(), 37u);
    EXPECT_EQ(vb::CStr(v.SeriesCollection(1).values[5]), "-4.3");
}

// Book "01": its periods and its picture are found under its own number.
TEST_F(KnsbDiagram, BookZeroOneFindsItsPeriodsAndPicture) {
    insert("HendokansokuboData", ordinary(3), "01");
    addPeriods("01");
    addPeriods("1");
    db.Execute("UPDATE KansokuKikan SET 新観測年月From = '199901' WHERE 変動観測簿No = '1'");
    addPicture("観測変動図01.bmp");
    buildAll("01");
    sheet::Worksheet& ws = diagram(request("01"));
    EXPECT_EQ(ws.range("B4").Text(), "2024年 04月 ～ 2024年 06月");
    EXPECT_EQ(ws.range("B5").Text(), "2019年 04月 ～ 2019年 06月");
    ASSERT_EQ(pictures(ws), 1);
    for (const auto& s : ws.shapes())
        if (!s.image.isNull()) {
            EXPECT_EQ(s.row, 7);
            EXPECT_EQ(s.col, 3 + 4);  // right of the charts of 3 points
        }
    EXPECT_EQ(ws.range("A1").Text(), "自 県1町1　　　至 県3町3");
}

// Place groups: a row without a place joins the group before; the last group of a page is
// merged also with 48 or more benchmarks on it.
TEST_F(KnsbDiagram, PlaceGroupsAreMergedUpToTheLastBenchmark) {
    for (int n : {12, 49}) {
        SCOPED_TRACE(n);
        std::vector<Row> rows = ordinary(n);
        for (int k = n - 3; k < n; ++k) rows[static_cast<std::size_t>(k)]["都道府県"] = "", rows[static_cast<std::size_t>(k)]["郡市町"] = "";
        db.Execute("DELETE FROM HendokansokuboData");
        insert("HendokansokuboData", rows);
        buildAll();
        sheet::Worksheet& ws = diagram(request());
        const sheet::Area* last = ws.mergeAt(3, n + 1);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(ws.range(sheet::columnLetters(n - 2) + "3").Text(), "町" + std::to_string(n - 3) + " 県" + std::to_string(n - 3));
        const sheet::Area* period = ws.mergeAt(4, 2);
        ASSERT_NE(period, nullptr);
        spreadsheet.quit();
    }
}

// A benchmark without a height: its cell of the data sheet stays empty and the elevation
// profile leaves a gap there instead of a drop to 0 m; its variation is still charted.
TEST_F(KnsbDiagram, MissingHeightIsAGapInTheProfile) {
    std::vector<Row> rows = ordinary(5);
    rows[2]["今回観測成果"] = vb::Null;
    rows[3]["今回観測成果"] = " ";
    insert("HendokansokuboData", rows);
    buildAll();
    sheet::Worksheet& ws = diagram(request());
    sheet::Worksheet& data = spreadsheet.app().ActiveWorkbook().sheet("rptHendouzuData");
    ASSERT_EQ(ws.chartObjectCount(), 2);
    sheet::Chart& profile = *ws.chartObject(2).chart;
    EXPECT_NE(profile.DisplayBlanksAs, sheet::xlZero);
    const std::vector<vb::Variant>& heights = profile.SeriesCollection(1).values;
    ASSERT_EQ(heights.size(), 5u);
    for (std::size_t k = 0; k < heights.size(); ++k) {
        SCOPED_TRACE(k);
        const bool missing = k == 2 || k == 3;
        EXPECT_EQ(heights[k].isEmpty(), missing) << vb::CStr(heights[k]);
        EXPECT_EQ(data.range("B" + std::to_string(3 + k)).Text().empty(), missing);
    }
    EXPECT_EQ(ws.chartObject(1).chart->SeriesCollection(1).values.size(), 5u);
}

TEST_F(KnsbDiagram, EmptySeriesStartsNoApplication) {
    rc::buildKnsbGraph(db, KnsbKind::Observed, "A", "1", 0, "###0.0000");
    rc::OutputResult r = rc::fnc_Print_Hendouzu2(spreadsheet, db, request("1", rc::ModePreview));
    EXPECT_EQ(r.status, rc::OutputResult::Empty);
    EXPECT_FALSE(spreadsheet.isOpen());
}

// The diagram printed to PDF: its pages, the axis labels of both charts (five-character labels
// too) and the benchmark numbers read back; the first page kept as an image.
TEST_F(KnsbDiagram, PdfShowsTheAxesAndLabelsOfBothCharts) {
    std::vector<Row> rows = withRouteEndAt(60, 20);
    insert("HendokansokuboData", rows);
    addPeriods("1");
    addPicture("観測変動図1.bmp");
    buildAll();
    rc::KnsbDiagramRequest rq = request("1", 9);
    rq.hyokoMin = "9800";
    sheet::Worksheet& ws = diagram(rq);
    QDir().mkpath(QStringLiteral(RAVO_BINARY_DIR "/reports"));
    sheet::pageImage(sheet::paginate(ws)[0], 100).save(QStringLiteral(RAVO_BINARY_DIR "/reports/hendouzu_page1.png"));
    reports_test::expectFirstPageLooksAsReference(ws, "hendouzu_page1.png");
    spreadsheet.quit();

    pdfAnswer = pf.path("diagram.pdf");
    rq.mode = rc::ModePdf;
    rq.printerText = rc::choosePdfPrinter();
    rc::OutputResult r = rc::fnc_Print_Hendouzu2(spreadsheet, db, rq);
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_FALSE(spreadsheet.isOpen());
    const QString text = reports_test::pdfText(*pdfAnswer);
    if (text.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    const QStringList pages = text.split('\f');
    ASSERT_EQ(pages.size(), 3);  // 57 points: two pages
    for (const char* label : {"-30", "40", "9800", "9850", "10000"})
        EXPECT_TRUE(pages[0].contains(QRegularExpression(QStringLiteral("(^|\\s)") + label + "(\\s|$)"))) << label;
    EXPECT_TRUE(pages[0].contains(QStringLiteral("標高断面図")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("-4.3")));  // the recomputed point's data label
    EXPECT_TRUE(pages[0].contains(QStringLiteral("2024年 04月")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("標高断面図")));
}

// Every page of the variation diagram, observed and results books of 1 to 300 points, with
// variations near both ends of the scale and one missing (a gap, not a zero): no label,
// caption or cell text runs into another chart or text, and a chart of a single point shows it
// on both charts.
struct DiagramPagesCase {
    std::string name;
    KnsbKind kind;
    int points;
};

class KnsbDiagramChartPages : public KnsbDiagram, public ::testing::WithParamInterface<DiagramPagesCase> {};

TEST_P(KnsbDiagramChartPages, NothingOverlapsAndALonePointShows) {
    const DiagramPagesCase& c = GetParam();
    rc::KnsbDiagramRequest rq = request();
    rq.kind = c.kind;
    if (c.kind == KnsbKind::Observed) {
        std::vector<Row> rows = ordinary(c.points);
        for (std::size_t k = 0; k < rows.size(); ++k) rows[k]["変動量"] = k % 3 == 0 ? "38.5" : k % 3 == 1 ? "-29.5" : "-1.0";
        if (c.points >= 4) rows[3]["変動量"] = vb::Null;  // no variation: a gap in the line
        insert("HendokansokuboData", rows);
        addPeriods("1");
        buildAll();
    } else {
        insert("KansokuSeikaDataHKSNB", resultsRows(c.points), "1", {{"補正値フラグ", "0"}});
        rc::buildKnsbWorkRows(db, KnsbKind::Results, "A", "1", 0, "###0.0000");
        rc::buildKnsbGraph(db, KnsbKind::Results, "A", "1", 0, "###0.0000");
    }
    sheet::Worksheet& ws = diagram(rq);
    const std::vector<sheet::Page> pages = sheet::paginate(ws);
    ASSERT_EQ(pages.size(), static_cast<std::size_t>((c.points + 49) / 50));
    if (c.kind == KnsbKind::Observed && c.points >= 4) {
        EXPECT_TRUE(ws.chartObject(1).chart->SeriesCollection(1).values[3].isEmpty());
    }
    // The profile's caption (an observed book's, on every page) as it is drawn in its box.
    std::vector<QRectF> captions;
    for (const sheet::Shape& s : ws.shapes())
        if (s.kind == sheet::Shape::Kind::TextBox && s.text == "標高断面図") {
            const QRectF inner = QRectF(ws.shapeLeft(s), ws.shapeTop(s), s.width, s.height).adjusted(3.6, 3.6, -3.6, -3.6);
            QImage device(1, 1, QImage::Format_RGB32);
            const QFontMetricsF fm(sheet::paintFont(s.font, &device), &device);
            captions.push_back(fm.boundingRect(inner, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                                               QString::fromStdString(s.text)));
        }
    EXPECT_EQ(captions.size(), c.kind == KnsbKind::Observed ? pages.size() : 0u);
    for (const sheet::Page& page : pages) {
        reports_test::expectNothingOverlaps(page);
        const std::vector<sheet::ChartInk> charts = sheet::chartPlacements(page);
        ASSERT_EQ(charts.size(), 2u) << "page " << page.number;
        // No gridline or line of a chart through the caption: it stands clear of both plots and
        // of every text of the charts.
        for (const QRectF& caption : captions) {
            if (!caption.intersects(charts[1].area)) continue;
            for (const sheet::ChartInk& chart : charts) {
                EXPECT_FALSE(caption.intersects(chart.plot))
                    << "page " << page.number << ": the caption at " << caption.top() << "-" << caption.bottom()
                    << " pt lies in the plot at " << chart.plot.top() << "-" << chart.plot.bottom() << " pt";
                for (const sheet::ChartText& t : chart.texts)
                    EXPECT_FALSE(caption.intersects(t.box)) << "page " << page.number << ": on " << t.text.toStdString();
            }
        }
        const int onPage = std::min(50, c.points - 50 * (page.number - 1));
        if (onPage == 1) {
            for (const sheet::ChartInk& chart : charts) EXPECT_EQ(chart.marks.size(), 1u) << "page " << page.number;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Points, KnsbDiagramChartPages,
    ::testing::ValuesIn([] {
        std::vector<DiagramPagesCase> cases;
        for (int n : {1, 30, 31, 50, 51, 300}) {
            cases.push_back({"observed_" + std::to_string(n), KnsbKind::Observed, n});
            cases.push_back({"results_" + std::to_string(n), KnsbKind::Results, n});
        }
        return cases;
    }()),
    testsupport::ByNameMember{});

}  // namespace knsb_test
