// The variation-correction table's printed values at their edges: corrections, height
// differences, daily changes and results on both sides of each rounding edge and of zero, day
// counts of 0, and missing values printed blank, read back from the PDF.

#include "SheetFixture.h"
#include "reports/core/HendHoseiHyou.h"
#include "support/CaseNames.h"

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

namespace hend_edges_test {

namespace rc = reports::core;
using reports_test::HendRow;
using reports_test::hendOrdinary;

const char* const kProjectText = "1 4151015";
const char* const kRoute = "01234567";

// The ten values of a benchmark's second line, left to right.
enum Column { NewDate, NewDiff, OldDate, OldDiff, Change, Days, Daily, DaysRef, Corr, Result };

struct EdgeCase {
    std::string name;
    int tokyu;
    const char* column;  // the stored column changed on row 2
    vb::Variant stored;
    Column printed;
    std::string shown;  // empty: the cell is blank
};

class HendEdges : public reports_test::JobSheetFixture, public ::testing::WithParamInterface<EdgeCase> {
protected:
    void SetUp() override { openJob("rptHendoHoseiKeisan.json"); }
};

// Row 2 of three ordinary rows ("BM2": 2023/03/03 2.1234 2018/05/10 2.1200 0.0034 1771
// 1.92E-06 30 0.0001 2.1235) with one stored value changed; its printed second line read back.
TEST_P(HendEdges, PrintedValueAtItsEdge) {
    const EdgeCase& c = GetParam();
    std::vector<HendRow> rows = {hendOrdinary(1), hendOrdinary(2), hendOrdinary(3)};
    rows[1][c.column] = c.stored;
    reports_test::insertHendRoute(dbPath, rows, "A", kProjectText, kRoute, vb::Variant("2023/04/01"));
    rc::sub_CreateHendHoseiChiHyouRpt(db, "A", c.tokyu, kProjectText, kRoute);
    pdfAnswer = pf.path("hend.pdf");
    const std::string format = c.tokyu == 1 ? "###0.0000" : "###0.000";
    const rc::OutputResult r = rc::fnc_PrintHendHoseichiHyou(spreadsheet, db, rc::ModePdf, rc::choosePdfPrinter(),
                                                             kProjectText, kRoute, format, pf.dir());
    ASSERT_TRUE(r.ok()) << r.message;
    const QString text = reports_test::pdfText(*pdfAnswer);
    if (text.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    const QStringList lines = text.split('\n');
    int at = -1;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].contains(QRegularExpression(QStringLiteral("^\\s*BM2\\s*$")))) at = i;
    ASSERT_GE(at, 0) << text.toStdString();
    QString second;
    for (int i = at + 1; i < lines.size() && second.isEmpty(); ++i)
        if (!lines[i].trimmed().isEmpty()) second = lines[i];
    // Every other value of the line is there; the changed one shows its text or nothing.
    QStringList tokens;
    for (int k = NewDate; k <= Result; ++k) {
        if (k != c.printed) tokens << QStringLiteral("\\S+");
        else if (!c.shown.empty()) tokens << QRegularExpression::escape(QString::fromStdString(c.shown));
    }
    const QString pattern = "^\\s*" + tokens.join(QStringLiteral("\\s+")) + "\\s*$";
    EXPECT_TRUE(second.contains(QRegularExpression(pattern))) << pattern.toStdString() << "\n" << second.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Values, HendEdges,
    ::testing::Values(
        // The correction to 0.0001 m (grade 1) or 0.001 m: both sides of the half and of zero.
        EdgeCase{"correction_half_up", 1, "変動補正量", "0.00005", Corr, "0.0001"},
        EdgeCase{"correction_below_half", 1, "変動補正量", "0.000049", Corr, "0.0000"},
        EdgeCase{"correction_negative_half", 1, "変動補正量", "-0.00005", Corr, "-0.0001"},
        EdgeCase{"correction_zero", 1, "変動補正量", "0", Corr, "0.0000"},
        EdgeCase{"correction_grade2_half_up", 2, "変動補正量", "0.0005", Corr, "0.001"},
        EdgeCase{"correction_grade2_below_half", 2, "変動補正量", "-0.00049", Corr, "-0.000"},
        EdgeCase{"correction_missing", 1, "変動補正量", vb::Null, Corr, ""},
        // The height difference between the surveys.
        EdgeCase{"change_negative_half", 1, "比高差", "-0.00005", Change, "-0.0001"},
        EdgeCase{"change_zero", 1, "比高差", "0", Change, "0.0000"},
        EdgeCase{"change_carry", 1, "比高差", "0.99995", Change, "1.0000"},
        EdgeCase{"change_missing", 1, "比高差", vb::Null, Change, ""},
        // The daily change: three significant digits, both signs, zero and carry.
        EdgeCase{"daily_half_up", 1, "日毎比高変化", "1.925E-06", Daily, "1.93E-06"},
        EdgeCase{"daily_negative_half", 1, "日毎比高変化", "-1.925E-06", Daily, "-1.93E-06"},
        EdgeCase{"daily_below_half", 1, "日毎比高変化", "1.9249E-06", Daily, "1.92E-06"},
        EdgeCase{"daily_carry", 1, "日毎比高変化", "9.995E-06", Daily, "1.00E-05"},
        EdgeCase{"daily_zero", 1, "日毎比高変化", "0", Daily, "0.00E+00"},
        EdgeCase{"daily_missing", 1, "日毎比高変化", vb::Null, Daily, ""},
        // Day counts: the days since the reference date print nothing for 0.
        EdgeCase{"days_zero", 1, "新_旧経過日数", "0", Days, "0"},
        EdgeCase{"days_missing", 1, "新_旧経過日数", vb::Null, Days, ""},
        EdgeCase{"days_since_reference_zero", 1, "基準_新経過日数", "0", DaysRef, ""},
        EdgeCase{"days_since_reference_missing", 1, "基準_新経過日数", vb::Null, DaysRef, ""},
        // Heights and the corrected result.
        EdgeCase{"new_difference_half_up", 1, "新観測比高", "2.12345", NewDiff, "2.1235"},
        EdgeCase{"new_difference_grade2_below_half", 2, "新観測比高", "2.12349", NewDiff, "2.123"},
        EdgeCase{"old_difference_missing", 1, "旧観測比高", vb::Null, OldDiff, ""},
        EdgeCase{"result_half_up", 1, "変動補正結果", "2.12345", Result, "2.1235"},
        EdgeCase{"result_negative_half", 1, "変動補正結果", "-0.00005", Result, "-0.0001"},
        EdgeCase{"result_missing", 1, "変動補正結果", vb::Null, Result, ""}),
    testsupport::ByNameMember{});

}  // namespace hend_edges_test
