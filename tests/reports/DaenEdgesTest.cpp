// The ellipse-correction table's printed values at their edges: heights and corrections on
// both sides of each rounding edge and of zero, and missing values printed blank, read back
// from the PDF.

#include "SheetFixture.h"
#include "reports/core/DaenHoseichiHyou.h"
#include "support/CaseNames.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace daen_edges_test {

namespace rc = reports::core;
using reports_test::kProject;

struct EdgeCase {
    std::string name;
    const char* column;  // H or CalK
    vb::Variant stored;
    std::string shown;   // empty: the cell is blank
};

class DaenEdges : public reports_test::JobSheetFixture, public ::testing::WithParamInterface<EdgeCase> {
protected:
    void SetUp() override { openJob("rptDaenHoseichiHyou.json"); }
};

// One section (the left block of page 1) with the value changed; its row read back between the
// captions of the left and the right block.
TEST_P(DaenEdges, PrintedValueAtItsEdge) {
    const EdgeCase& c = GetParam();
    pf.insertRows(dbPath, "DaenHoseiChiHyouData", reports_test::kSectionColumns,
                  reports_test::sections("A", kProject, "01234567", 1));
    db.Execute(std::string("UPDATE DaenHoseiChiHyouData SET ") + c.column + " = ?", {c.stored});
    rc::CreateDaenHoseiChiHyouRpt(db, "A", kProject);
    rc::CreateDaneHoseiChiHyouCap(db);
    pdfAnswer = pf.path("daen.pdf");
    const rc::OutputResult r =
        rc::fnc_PrintDaenHoseichiHyou(spreadsheet, db, rc::ModePdf, rc::choosePdfPrinter(), kProject, pf.dir());
    ASSERT_TRUE(r.ok()) << r.message;
    const QString text = reports_test::pdfText(*pdfAnswer);
    if (text.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    const QString caption = std::string(c.column) == "H" ? QStringLiteral("Ｈ（ｍ）") : QStringLiteral("補正量（mm）");
    const QString value =
        c.shown.empty() ? QString() : QRegularExpression::escape(QString::fromStdString(c.shown)) + "\\s+";
    // The first block's line: the blocks below it on the page are empty.
    QString line;
    for (const QString& l : text.split('\n'))
        if (line.isEmpty() && l.contains(caption)) line = l;
    const QString pattern = "^\\s*" + caption + "\\s+" + value + caption + "\\s*$";
    EXPECT_TRUE(line.contains(QRegularExpression(pattern))) << pattern.toStdString() << "\n" << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Values, DaenEdges,
    ::testing::Values(
        // H: one decimal at least, two at most.
        EdgeCase{"height_half_up", "H", "10.255", "10.26"}, EdgeCase{"height_below_half", "H", "10.2549", "10.25"},
        EdgeCase{"height_trailing_zero", "H", "10", "10.0"}, EdgeCase{"height_carry", "H", "9.995", "10.0"},
        EdgeCase{"height_zero", "H", "0", "0.0"}, EdgeCase{"height_missing", "H", vb::Null, ""},
        // The correction to 0.1 mm, both signs and zero.
        EdgeCase{"correction_negative_half", "CalK", "-0.25", "-0.3"},
        EdgeCase{"correction_half_up", "CalK", "0.25", "0.3"},
        EdgeCase{"correction_below_half", "CalK", "0.2499", "0.2"},
        EdgeCase{"correction_negative_below_half", "CalK", "-0.0499", "-0.0"},
        EdgeCase{"correction_zero", "CalK", "0", "0.0"},
        EdgeCase{"correction_carry", "CalK", "-9.95", "-10.0"},
        EdgeCase{"correction_missing", "CalK", vb::Null, ""}),
    testsupport::ByNameMember{});

}  // namespace daen_edges_test
