// The variation book's printed values at their edges: the change of a benchmark carried past
// a route end on both sides of zero, heights on both sides of their last digit's half, values
// missing from the book printed blank, and route-end groups that end on the book's last row.

#include "KnsbFixture.h"
#include "SheetFixture.h"
#include "reports/core/HendKnsb.h"
#include "support/CaseNames.h"
#include "vb/Conversion.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace knsb_edges_test {

namespace rc = reports::core;
using rc::KnsbKind;
using knsb_test::observedRow;
using knsb_test::Row;

class KnsbEdges : public reports_test::JobSheetFixture {
protected:
    void SetUp() override {
        openJob("rptHendKnsb.json");
        reports_test::installTemplate(pf, "rptSeikHendKnsb.json");
    }
    void insert(const char* table, const std::vector<Row>& rows, const Row& common = {}) {
        int order = 0;
        for (Row r : rows) {
            r["JobId"] = "A";
            r["変動観測簿No"] = "1";
            r["SaveOrder"] = ++order;
            for (const auto& [k, v] : common) r.emplace(k, v);
            knsb_test::insertRow(db, table, r);
            const std::string bm = vb::CStr(r["水準点番号"]);
            db.Execute("INSERT INTO HyousekiNo (JobId, 標石番号, 標石番号Dum) SELECT 'A', ?, ? WHERE NOT EXISTS "
                       "(SELECT 1 FROM HyousekiNo WHERE JobId = 'A' AND 標石番号 = ?)",
                       dao::Params{bm, "D" + bm.substr(2), bm});
        }
    }
    // Work rows as column -> text ("" for Null), in print order.
    std::vector<std::map<std::string, std::string>> workRows(const char* table) {
        std::vector<std::map<std::string, std::string>> out;
        dao::Recordset rs = db.OpenRecordset(std::string("SELECT * FROM ") + table + " ORDER BY wPage, SaveOrder",
                                             dao::dbOpenSnapshot);
        for (; !rs.IsEOF(); rs.MoveNext()) {
            std::map<std::string, std::string> row;
            for (int i = 0; i < rs.Fields().Count(); ++i) {
                const vb::Variant v = rs.Fields(i).Value();
                row[rs.Fields(i).Name()] = v.isNull() ? std::string() : vb::CStr(v);
            }
            out.push_back(std::move(row));
        }
        return out;
    }
    // The book printed to PDF, its text; empty when pdftotext is missing.
    QString printed(KnsbKind kind, int basis = 0) {
        pdfAnswer = pf.path("book.pdf");
        const rc::OutputResult r =
            rc::fnc_Print_HendKnsb(spreadsheet, db, kind, rc::ModePdf, rc::choosePdfPrinter(), basis, pf.dir());
        EXPECT_TRUE(r.ok()) << r.message;
        return reports_test::pdfText(*pdfAnswer);
    }
};

// ---- The change carried past a route end ---------------------------------------------------

// Row 1 opens a route end (row 3 marked "-3"); row 5 shows row 1's heights carried by the
// two legs' means and their change in mm. Heights, means and the printed texts by case.
struct CarryCase {
    std::string name;
    const char* now;       // row 1's present and previous heights
    const char* prev;
    const char* meanNow;   // both legs' present and previous section values
    const char* meanPrev;
    std::string format;    // the height format of the grade
    std::string height, previous, change;  // as printed on row 5's first line
};

class KnsbCarried : public KnsbEdges, public ::testing::WithParamInterface<CarryCase> {};

TEST_P(KnsbCarried, ChangeOfTheCarriedEntryAsPrinted) {
    const CarryCase& c = GetParam();
    std::vector<Row> rows;
    for (int k = 1; k <= 6; ++k) rows.push_back(observedRow(k));
    rows[0]["今回観測成果"] = c.now;
    rows[0]["前回観測成果"] = c.prev;
    for (int leg : {1, 3}) {
        rows[static_cast<std::size_t>(leg)]["今回中数"] = c.meanNow;
        rows[static_cast<std::size_t>(leg)]["前回中数"] = c.meanPrev;
    }
    rows[2]["RosenEndFlg"] = "-3";
    insert("HendokansokuboData", rows);
    rc::buildKnsbWorkRows(db, KnsbKind::Observed, "A", "1", 0, c.format);
    const auto w = workRows("HendKnsbRpt");
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[1].at("Col103"), c.height);
    EXPECT_EQ(w[1].at("Col104"), c.previous);
    EXPECT_EQ(w[1].at("Col105"), c.change);
    const QString text = printed(KnsbKind::Observed);
    if (text.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    const QString line = QStringLiteral("D5\\s+%1\\s+%2\\s+%3\\s+a5")
                             .arg(QRegularExpression::escape(QString::fromStdString(c.height)),
                                  QRegularExpression::escape(QString::fromStdString(c.previous)),
                                  QRegularExpression::escape(QString::fromStdString(c.change)));
    EXPECT_TRUE(text.contains(QRegularExpression(line))) << line.toStdString() << "\n" << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Changes, KnsbCarried,
    ::testing::Values(
        // 0.1 mm up and down, and no change at all.
        CarryCase{"tenth_up", "12.0001", "12.0000", "0.1000", "0.1000", "###0.0000", "12.1001", "12.1000", "0.1"},
        CarryCase{"tenth_down", "12.0000", "12.0001", "0.1000", "0.1000", "###0.0000", "12.1000", "12.1001", "-0.1"},
        CarryCase{"no_change", "12.0000", "12.0000", "0.1000", "0.1000", "###0.0000", "12.1000", "12.1000", "0.0"},
        // Equal heights reached by different sums (10.1 + 0.2 and 10.0 + 0.3): still no change,
        // and no sign on the zero.
        CarryCase{"equal_by_different_sums", "10.1", "10.0", "0.2", "0.3", "###0.0000", "10.3000", "10.3000", "0.0"},
        CarryCase{"equal_by_other_sums", "4.1", "4.0", "0.2", "0.3", "###0.0000", "4.3000", "4.3000", "0.0"},
        // Grade 2 heights to 0.001 m: the half of the last digit rounds up, below it down;
        // the change keeps its tenth.
        CarryCase{"grade2_half_up", "12.0004", "12.0000", "0.0001", "0.0001", "###0.000", "12.001", "12.000", "0.4"},
        CarryCase{"grade2_below_half", "12.0003", "12.0000", "0.0001", "0.0001", "###0.000", "12.000", "12.000", "0.3"},
        CarryCase{"grade2_negative_change", "12.0000", "12.0006", "0.0001", "0.0001", "###0.000", "12.000", "12.001",
                  "-0.6"}),
    testsupport::ByNameMember{});

// ---- Missing values ------------------------------------------------------------------------

// A value missing from a row of the book leaves its cell blank on the page: its neighbours on
// the printed line stand side by side, no 0 between them.
struct MissingCase {
    std::string name;
    const char* column;
    const char* line;  // row 2's printed line, without the missing value
};

class KnsbMissing : public KnsbEdges, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(KnsbMissing, PrintsBlank) {
    const MissingCase& c = GetParam();
    std::vector<Row> rows = {observedRow(1), observedRow(2), observedRow(3)};
    rows[1][c.column] = vb::Null;
    insert("HendokansokuboData", rows);
    rc::buildKnsbWorkRows(db, KnsbKind::Observed, "A", "1", 0, "###0.0000");
    const QString text = printed(KnsbKind::Observed);
    if (text.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    EXPECT_TRUE(text.contains(QRegularExpression(QString::fromUtf8(c.line)))) << c.line << "\n" << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Columns, KnsbMissing,
    ::testing::Values(MissingCase{"previous_height", "前回観測成果", "D2\\s+12\\.1000\\s+-1\\.0\\s+a2"},
                      MissingCase{"present_height", "今回観測成果", "D2\\s+12\\.1010\\s+-1\\.0\\s+a2"},
                      MissingCase{"change", "変動量", "D2\\s+12\\.1000\\s+12\\.1010\\s+a2"},
                      MissingCase{"present_section", "今回中数", "町2\\s+0\\.2002\\s+b2"},
                      MissingCase{"previous_section", "前回中数", "町2\\s+0\\.1002\\s+b2"}),
    testsupport::ByNameMember{});

// A variation an older build stored as "1-2" (its mean typed so) prints as stored on its line,
// never as the day number of 2 January nor as a number read out of it.
TEST_F(KnsbEdges, AStoredVariationThatIsNoNumberPrintsAsStored) {
    std::vector<Row> rows = {observedRow(1), observedRow(2), observedRow(3)};
    rows[1]["変動量"] = "1-2";
    insert("HendokansokuboData", rows);
    rc::buildKnsbWorkRows(db, KnsbKind::Observed, "A", "1", 0, "###0.0000");
    const QString text = printed(KnsbKind::Observed);
    if (text.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("D2\\s+12\\.1000\\s+12\\.1010\\s+1-2\\s+a2"))))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("4602\\d"))));
}

// ---- Groups that end on the book's last row ------------------------------------------------

// An observed route end whose fourth row is the book's last: the group is whole, its opener
// shows the legs' means, and no row is left to carry its heights.
TEST_F(KnsbEdges, ObservedGroupEndingOnTheLastRowIsWhole) {
    std::vector<Row> rows;
    for (int k = 1; k <= 5; ++k) rows.push_back(observedRow(k));
    // Row 2 opens the group: rows 3 and 5 are its legs, row 4 its marker, row 5 the book's last.
    rows[2]["今回中数"] = "0.1234";
    rows[2]["前回中数"] = "0.2000";
    rows[3]["RosenEndFlg"] = "-3";
    rows[4]["今回中数"] = "0.1237";
    rows[4]["前回中数"] = "0.2001";
    insert("HendokansokuboData", rows);
    rc::buildKnsbWorkRows(db, KnsbKind::Observed, "A", "1", 0, "###0.0000");
    const auto w = workRows("HendKnsbRpt");
    std::vector<std::string> orders;
    for (const auto& r : w) orders.push_back(r.at("SaveOrder"));
    EXPECT_EQ(orders, (std::vector<std::string>{"1", "2"}));
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[1].at("Col203"), "0.1236");
    EXPECT_EQ(w[1].at("Col204"), "0.2001");
}

// A results route end whose second "-2" row is the book's last: the opener takes that row's
// section value; one row short, it keeps its own.
TEST_F(KnsbEdges, ResultsGroupEndingOnTheLastRowTakesItsSectionValue) {
    auto resultsRow = [](int k) {
        Row r = observedRow(k);
        r.erase("郡市町");
        r.erase("前回中数");
        r["郡市"] = "郡" + std::to_string(k);
        r["町村"] = "村" + std::to_string(k);
        r["観測比高"] = "1." + std::to_string(100 + k);
        return r;
    };
    for (bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "whole" : "cut short");
        db.Execute("DELETE FROM KansokuSeikaDataHKSNB");
        std::vector<Row> rows = {resultsRow(1), resultsRow(2), resultsRow(3), resultsRow(4)};
        rows[1]["水準点番号"] = "BM2F";
        rows[2]["RosenEndFlg"] = "-2";
        if (whole) rows[3]["RosenEndFlg"] = "-2";
        rows[3]["今回中数"] = "0.7777";
        insert("KansokuSeikaDataHKSNB", rows, {{"補正値フラグ", "0"}});
        rc::buildKnsbWorkRows(db, KnsbKind::Results, "A", "1", 0, "###0.0000");
        const auto w = workRows("SeikaHendKnsbRpt");
        ASSERT_EQ(w.size(), 2u);
        EXPECT_EQ(w[1].at("SaveOrder"), "2");
        EXPECT_EQ(w[1].at("Col203"), whole ? "0.7777" : "0.1002");
    }
}

}  // namespace knsb_edges_test
