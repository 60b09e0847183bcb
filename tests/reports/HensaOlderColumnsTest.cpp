// The deviation tables of a job database whose tables an older program made with other column
// kinds: dates of the head held as numbers, as wider texts or as date values, counts and section
// numbers held as numbers, the work tables' dates as date values. Each table must still build and
// print what it prints from today's columns, read back from the PDF, and the deviation program
// must still open the saved tables as it opens them from today's columns.

#include "HensaFixture.h"
#include "SheetFixture.h"
#include "reports/core/HensaHyou.h"
#include "support/CaseNames.h"
#include "vb/Conversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hensa_test {

namespace {

namespace rc = reports::core;

struct OlderCase {
    std::string name;
    std::string table;
    std::vector<std::string> columns;
    std::string kind;                // the column kind the older program made
    std::vector<vb::Variant> dates;  // values put in afresh as that program stored them (none: converted)
    // Whether the deviation program's grids show the same texts: a measured value held as a
    // number shows as that number's text ("0" for "0.0"), as the column gives it.
    bool sameGrids = true;
};

class HensaOlderColumns : public reports_test::JobSheetFixture, public ::testing::WithParamInterface<OlderCase> {
protected:
    void SetUp() override {
        openJob("rptKansokuHensaHyou.json");
        reports_test::installTemplate(pf, "rptKansokuHensaHyou2.json");
        reports_test::installTemplate(pf, "rptHensaZensen.json");
        KansokuSet set;
        set.sections = 45;
        saveKansoku(db, "A", set);
        saveZensen(db, "A", 45);
    }

    // The two tables printed to PDF, their text.
    std::string printed(const std::string& name) {
        const std::string printer = rc::choosePdfPrinter();
        const rc::KansokuChoice choice{kProject, "1", "1", 0};
        rc::buildKansokushaWorkTables(db, "A", choice);
        pdfAnswer = pf.path(name + "_kansoku.pdf");
        rc::OutputResult r = rc::fnc_Print_KansokushaHensahyou(spreadsheet, db, choice, 1, rc::ModePdf, printer, pf.dir());
        EXPECT_TRUE(r.ok()) << r.message;
        std::string text = reports_test::pdfText(*pdfAnswer).toStdString();
        rc::buildZensenWorkTables(db, "A", kProject);
        pdfAnswer = pf.path(name + "_zensen.pdf");
        r = rc::fnc_Print_ZensenHensahyou(spreadsheet, db, kProject, rc::ModePdf, printer, pf.dir());
        EXPECT_TRUE(r.ok()) << r.message;
        return text + "\f\f" + reports_test::pdfText(*pdfAnswer).toStdString();
    }

    // What the deviation program shows when it opens the two saved tables again: the period,
    // the observer and every cell of the grids.
    std::vector<std::string> reopened() {
        namespace dc = deviation::core;
        std::vector<std::string> out;
        auto grid = [&](const char* name, const vb::TextGrid& g) {
            for (int r = 0; r < g.Rows(); ++r) {
                std::string row = std::string(name) + " " + std::to_string(r);
                for (int c = 0; c < g.Cols(); ++c) row += "|" + g.at(r, c);
                out.push_back(row);
            }
        };
        dc::kansoku::Screen k;
        dc::kansoku::initGrids(k);
        dc::kansoku::reopen(db, "A", 0, {kProject, "1", "1"}, k);
        out.push_back("period " + k.kikanFrom + " " + k.kikanTo + " " + k.mei2 + " " + k.ji2 + " " + k.itaru2);
        grid("kansoku", k.g1);
        grid("kansoku totals", k.g2);
        dc::zensen::Screen z;
        dc::zensen::initGrids(z);
        dc::zensen::reopen(db, "A", kProject, z);
        grid("zensen", z.g1);
        grid("zensen totals", z.g2);
        return out;
    }

    // The kind a column is declared with.
    std::string declared(const std::string& table, const std::string& column) {
        dao::Recordset rs = db.OpenRecordset("SELECT type FROM pragma_table_info(?) WHERE name = ?", dao::dbOpenSnapshot,
                                             dao::Params{vb::Variant(table), vb::Variant(column)});
        const std::string kind = rs.IsEOF() ? std::string() : vb::CStr(rs.Fields(0).Value());
        rs.Close();
        return kind;
    }
};

TEST_P(HensaOlderColumns, TablesPrintAsFromTodaysColumns) {
    const OlderCase& c = GetParam();
    const std::string today = printed("today");
    const std::vector<std::string> todayReopened = reopened();
    ASSERT_EQ(todayReopened.front(), "period 2023/04/03 2023/05/21 YAMADA BM1 BM46");
    if (today.find("\f\f") == 0) GTEST_SKIP() << "pdftotext is not installed";
    ASSERT_NE(today.find("2023/04/03"), std::string::npos);

    for (const std::string& col : c.columns) {
        db.Execute("ALTER TABLE " + c.table + " ALTER COLUMN " + col + " " + c.kind);
        ASSERT_EQ(declared(c.table, col), c.kind) << col;
    }
    for (std::size_t i = 0; i < c.dates.size(); ++i)
        db.Execute("UPDATE " + c.table + " SET " + c.columns[i] + " = ?", dao::Params{c.dates[i]});

    EXPECT_EQ(printed("older"), today);

    // The deviation program opens the saved tables as it does from today's columns.
    const std::vector<std::string> older = reopened();
    ASSERT_EQ(older.size(), todayReopened.size());
    EXPECT_EQ(older.front(), todayReopened.front());
    if (c.sameGrids) {
        for (std::size_t i = 1; i < older.size(); ++i) EXPECT_EQ(older[i], todayReopened[i]);
    }
}

const std::vector<std::string> kHeadDates = {"自観測年月日", "至観測年月日"};

INSTANTIATE_TEST_SUITE_P(
    Older, HensaOlderColumns,
    ::testing::Values(
        // The head's dates, yyyymmdd, held as numbers or as a text of another size.
        OlderCase{"head_dates_long", "HensaKansokuHead", kHeadDates, "LONG", {}},
        OlderCase{"head_dates_double", "HensaKansokuHead", kHeadDates, "DOUBLE", {}},
        OlderCase{"head_dates_wide_text", "HensaKansokuHead", kHeadDates, "TEXT(255)", {}},
        // The head's dates written with their separators, as an older program stored them:
        // the same days shown and printed.
        OlderCase{"head_dates_with_separators",
                  "HensaKansokuHead",
                  kHeadDates,
                  "TEXT(255)",
                  {vb::Variant(std::string("2023/04/03")), vb::Variant(std::string("2023/5/21"))}},
        // Date values of a date column.
        OlderCase{"head_dates_datetime",
                  "HensaKansokuHead",
                  kHeadDates,
                  "DATETIME",
                  {vb::CDate(vb::Variant(std::string("2023/04/03"))), vb::CDate(vb::Variant(std::string("2023/05/21")))}},
        // The work table's dates held as date values.
        OlderCase{"work_head_dates_datetime", "HensaKansokuHeadRpt", kHeadDates, "DATETIME", {}},
        OlderCase{"work_head_dates_wide_text", "HensaKansokuHeadRpt", kHeadDates, "TEXT(255)", {}},
        // Section numbers and counts held as numbers.
        OlderCase{"section_numbers_long", "HensaKansokuDet", {"鎖部数"}, "LONG", {}},
        OlderCase{"totals_counts_long", "HensaKansokuFoot", {"計", "正の回数", "負の回数", "零の回数"}, "LONG", {}},
        OlderCase{"whole_line_counts_long", "HensaZensenDet", {"鎖部数", "正の回数", "負の回数", "零の回数"}, "LONG", {}},
        OlderCase{"whole_line_totals_long",
                  "HensaZensenFoot",
                  {"鎖部数の総和", "正の回数総和", "負の回数総和", "零の回数総和"},
                  "LONG",
                  {}},
        OlderCase{"work_section_numbers_long", "HensaKansokuDetRpt", {"鎖部数"}, "LONG", {}},
        // Measured values and sums held as numbers.
        OlderCase{"section_values_double", "HensaKansokuDet", {"距離", "往復差", "UUperS"}, "DOUBLE", {}, false},
        OlderCase{"totals_double",
                  "HensaKansokuFoot",
                  {"正の総和", "負の総和", "往復差の総和", "距離の総和", "UUperSの総和", "標準偏差"},
                  "DOUBLE",
                  {},
                  false},
        OlderCase{"whole_line_values_double", "HensaZensenDet", {"距離", "UUperS"}, "DOUBLE", {}, false},
        OlderCase{"whole_line_totals_double",
                  "HensaZensenFoot",
                  {"距離の総和", "UUperSの総和", "標準偏差"},
                  "DOUBLE",
                  {},
                  false}),
    testsupport::ByNameMember());

}  // namespace

}  // namespace hensa_test
