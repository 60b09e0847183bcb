// The deviation tables' printed values at their edges: round-trip differences, distances,
// sums and standard deviations on both sides of each rounding edge and of zero, trailing zeros
// of the standard deviation, and missing values printed blank, read back from the PDF.

#include "HensaFixture.h"
#include "SheetFixture.h"
#include "reports/core/HensaHyou.h"
#include "support/CaseNames.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace hensa_edges_test {

namespace rc = reports::core;
using hensa_test::KansokuSet;
using hensa_test::kProject;

struct EdgeCase {
    std::string name;
    int tokyu;
    const char* update;  // the statement that puts the stored value in
    vb::Variant stored;
    const char* pattern;  // the printed text, %1 standing for the shown value
    std::string shown;    // empty: nothing is printed there
};

class HensaEdges : public reports_test::JobSheetFixture, public ::testing::WithParamInterface<EdgeCase> {
protected:
    void SetUp() override {
        openJob("rptKansokuHensaHyou.json");
        reports_test::installTemplate(pf, "rptHensaZensen.json");
    }
    // The pattern with the shown value put in; an empty value lets its neighbours meet.
    static QString patternOf(const EdgeCase& c) {
        const QString value = QRegularExpression::escape(QString::fromStdString(c.shown));
        QString p = QString::fromUtf8(c.pattern).arg(value);
        p.replace(QStringLiteral("\\s+\\s+"), QStringLiteral("\\s+"));
        p.replace(QStringLiteral("\\s*\\s+"), QStringLiteral("\\s*"));
        return p;
    }
    // The printed table, read back from the PDF, holds the case's value in its place.
    void expectPrinted(const EdgeCase& c) {
        const QString text = reports_test::pdfText(*pdfAnswer);
        if (text.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
        const QString p = patternOf(c);
        EXPECT_TRUE(text.contains(QRegularExpression(p, QRegularExpression::MultilineOption)))
            << p.toStdString() << "\n" << text.toStdString();
    }
};

// ---- Per observer --------------------------------------------------------------------------

// Section 2 of three ("BM2" to "BM3", 374 m, remark "再測") and the totals, changed by case.
const char* const kDiff = "^\\s*2\\s+BM2\\s+BM3\\s+%1\\s+0\\.374\\s";
const char* const kDistance = "^\\s*2\\s+BM2\\s+BM3\\s+-?\\d+(\\.\\d)?\\s+%1\\s+\\d+\\.\\d{3}\\s";
const char* const kUus = "^\\s*2\\s+BM2\\s+BM3\\s+-?\\d+(\\.\\d)?\\s+0\\.374\\s+%1\\s*再測";
const char* const kPositive = "正の総和＝\\s*%1\\s";
const char* const kNegative = "負の総和＝\\s*%1\\s";
const char* const kSigma = "ｍ＝\\s*%1\\s*$";
const char* const kDiffSum = "計＝\\s+3\\s+%1\\s+1\\.122\\s";

class HensaObserverEdges : public HensaEdges {};

TEST_P(HensaObserverEdges, PrintedValueAtItsEdge) {
    const EdgeCase& c = GetParam();
    KansokuSet set;
    set.tokyu = static_cast<std::int16_t>(c.tokyu);
    saveKansoku(db, "A", set);
    db.Execute(c.update, {c.stored});
    const rc::KansokuChoice choice{kProject, set.classNo, set.tableNo, set.kind};
    rc::buildKansokushaWorkTables(db, "A", choice);
    pdfAnswer = pf.path("observer.pdf");
    const rc::OutputResult r = rc::fnc_Print_KansokushaHensahyou(spreadsheet, db, choice, c.tokyu, rc::ModePdf,
                                                                 rc::choosePdfPrinter(), pf.dir());
    ASSERT_TRUE(r.ok()) << r.message;
    expectPrinted(c);
}

const char* const kSetDiff = "UPDATE HensaKansokuDet SET 往復差 = ? WHERE 鎖部数 = '2'";
const char* const kSetDistance = "UPDATE HensaKansokuDet SET 距離 = ? WHERE 鎖部数 = '2'";
const char* const kSetUus = "UPDATE HensaKansokuDet SET UUperS = ? WHERE 鎖部数 = '2'";
const char* const kSetPositive = "UPDATE HensaKansokuFoot SET 正の総和 = ?";
const char* const kSetNegative = "UPDATE HensaKansokuFoot SET 負の総和 = ?";
const char* const kSetSigma = "UPDATE HensaKansokuFoot SET 標準偏差 = ?";
const char* const kSetDiffSum = "UPDATE HensaKansokuFoot SET 往復差の総和 = ?";

INSTANTIATE_TEST_SUITE_P(
    Values, HensaObserverEdges,
    ::testing::Values(
        // Round-trip differences: tenths of a millimetre (grade 1) or whole millimetres.
        EdgeCase{"diff_half_up", 1, kSetDiff, "0.05", kDiff, "0.1"},
        EdgeCase{"diff_below_half", 1, kSetDiff, "0.049", kDiff, "0.0"},
        EdgeCase{"diff_negative_half", 1, kSetDiff, "-0.05", kDiff, "-0.1"},
        EdgeCase{"diff_zero", 1, kSetDiff, "0", kDiff, "0.0"},
        EdgeCase{"diff_carry", 1, kSetDiff, "-9.95", kDiff, "-10.0"},
        EdgeCase{"diff_missing", 1, kSetDiff, vb::Null, kDiff, ""},
        // A text an older build stored that is no number prints as stored, never as the
        // day number of the date 1 January (46023.0) nor as a number read out of it.
        EdgeCase{"diff_stored_text_not_a_number", 1, kSetDiff, "1-1", kDiff, "1-1"},
        // A number column's number written with an exponent reads as that number.
        EdgeCase{"diff_stored_exponent_text", 1, kSetDiff, "1e3", kDiff, "1000.0"},
        EdgeCase{"diff_grade2_half_up", 2, kSetDiff, "2.5", kDiff, "3"},
        EdgeCase{"diff_grade2_negative_half", 2, kSetDiff, "-2.5", kDiff, "-3"},
        EdgeCase{"diff_grade2_below_half", 2, kSetDiff, "-2.49", kDiff, "-2"},
        // Distances and UU/S to 0.001.
        EdgeCase{"distance_half_up", 1, kSetDistance, "0.3745", kDistance, "0.375"},
        EdgeCase{"distance_below_half", 1, kSetDistance, "0.37449", kDistance, "0.374"},
        EdgeCase{"uus_half_up", 1, kSetUus, "0.0005", kUus, "0.001"},
        EdgeCase{"uus_below_half", 1, kSetUus, "0.00049", kUus, "0.000"},
        EdgeCase{"uus_missing", 1, kSetUus, vb::Null, kUus, ""},
        // A value held as a number whose text has an exponent (4E-05) is that number.
        EdgeCase{"uus_tiny_number", 1, kSetUus, vb::Variant(0.00004), kUus, "0.000"},
        // The signed sums: kept to two decimals at most, printed to the grade's decimals.
        EdgeCase{"positive_half_up", 1, kSetPositive, "2.35", kPositive, "2.4"},
        EdgeCase{"positive_below_half", 1, kSetPositive, "2.34", kPositive, "2.3"},
        EdgeCase{"positive_third_decimal_kept_to_two_first", 1, kSetPositive, "2.345", kPositive, "2.4"},
        EdgeCase{"negative_half", 1, kSetNegative, "-1.25", kNegative, "-1.3"},
        EdgeCase{"negative_below_half", 1, kSetNegative, "-1.24", kNegative, "-1.2"},
        EdgeCase{"negative_zero", 1, kSetNegative, "0", kNegative, "0.0"},
        EdgeCase{"positive_grade2_half_up", 2, kSetPositive, "2.5", kPositive, "3"},
        EdgeCase{"negative_grade2_half", 2, kSetNegative, "-2.5", kNegative, "-3"},
        EdgeCase{"negative_grade2_below_half", 2, kSetNegative, "-2.49", kNegative, "-2"},
        EdgeCase{"diff_sum_negative_half", 1, kSetDiffSum, "-0.05", kDiffSum, "-0.1"},
        EdgeCase{"diff_sum_zero", 1, kSetDiffSum, "0", kDiffSum, "0.0"},
        EdgeCase{"diff_sum_stored_text_not_a_number", 1, kSetDiffSum, "1-1", kDiffSum, "1-1"},
        // The standard deviation: two decimals at least (trailing zeros kept), three at most.
        EdgeCase{"sigma_trailing_zero", 1, kSetSigma, "1.5", kSigma, "1.50"},
        EdgeCase{"sigma_whole", 1, kSetSigma, "2", kSigma, "2.00"},
        EdgeCase{"sigma_zero", 1, kSetSigma, "0", kSigma, "0.00"},
        EdgeCase{"sigma_third_decimal_half_up", 1, kSetSigma, "1.2345", kSigma, "1.235"},
        EdgeCase{"sigma_third_decimal_below_half", 1, kSetSigma, "1.23449", kSigma, "1.234"},
        EdgeCase{"sigma_carry", 1, kSetSigma, "0.9995", kSigma, "1.00"},
        EdgeCase{"sigma_missing", 1, kSetSigma, vb::Null, kSigma, ""}),
    testsupport::ByNameMember{});

// ---- Whole line ----------------------------------------------------------------------------

class HensaZensenEdges : public HensaEdges {};

// Stretches of one page: the totals of the last page under their number formats.
TEST_P(HensaZensenEdges, PrintedValueAtItsEdge) {
    const EdgeCase& c = GetParam();
    hensa_test::saveZensen(db, "A", 3);
    db.Execute(c.update, {c.stored});
    rc::buildZensenWorkTables(db, "A", kProject);
    pdfAnswer = pf.path("zensen.pdf");
    const rc::OutputResult r =
        rc::fnc_Print_ZensenHensahyou(spreadsheet, db, kProject, rc::ModePdf, rc::choosePdfPrinter(), pf.dir());
    ASSERT_TRUE(r.ok()) << r.message;
    expectPrinted(c);
}

const char* const kSetZensenSigma = "UPDATE HensaZensenFoot SET 標準偏差 = ?";
const char* const kSetZensenDistance = "UPDATE HensaZensenFoot SET 距離の総和 = ?";
const char* const kSetStretchUus = "UPDATE HensaZensenDet SET UUperS = ? WHERE 自水準点番号 = 'BM2'";
const char* const kZensenSigma = "ｍ＝\\s*%1\\s*$";
const char* const kZensenDistance = "^\\s*計\\s+%1\\s+\\d+\\.\\d{3}\\s";
const char* const kStretchUus = "^\\s*BM2\\s+BM3\\s+\\d+\\.\\d{3}\\s+%1\\s+\\d+\\s";

INSTANTIATE_TEST_SUITE_P(
    Values, HensaZensenEdges,
    ::testing::Values(EdgeCase{"sigma_trailing_zero", 1, kSetZensenSigma, "1.5", kZensenSigma, "1.50"},
                      EdgeCase{"sigma_zero", 1, kSetZensenSigma, "0", kZensenSigma, "0.00"},
                      EdgeCase{"sigma_half_up", 1, kSetZensenSigma, "1.005", kZensenSigma, "1.01"},
                      EdgeCase{"sigma_below_half", 1, kSetZensenSigma, "1.0049", kZensenSigma, "1.00"},
                      EdgeCase{"sigma_carry", 1, kSetZensenSigma, "9.995", kZensenSigma, "10.00"},
                      EdgeCase{"sigma_missing", 1, kSetZensenSigma, vb::Null, kZensenSigma, ""},
                      EdgeCase{"distance_half_up", 1, kSetZensenDistance, "12.0005", kZensenDistance, "12.001"},
                      EdgeCase{"distance_below_half", 1, kSetZensenDistance, "12.00049", kZensenDistance, "12.000"},
                      EdgeCase{"stretch_uus_missing", 1, kSetStretchUus, vb::Null, kStretchUus, ""},
                      EdgeCase{"stretch_uus_half_up", 1, kSetStretchUus, "0.1255", kStretchUus, "0.126"}),
    testsupport::ByNameMember{});

}  // namespace hensa_edges_test
