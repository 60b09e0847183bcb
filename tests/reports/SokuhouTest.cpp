// The preliminary report without a window: the report lines (paging, subtotals, cumulative
// distances by data kind, rods), the page heads found by the report's own route, the two
// variation series, the axis minima, the charts and the sheet read back from the PDF.

#include "SokuhouFixture.h"
#include "sheet/Chart.h"
#include "sheet/Render.h"
#include "support/CaseNames.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace sokuhou_test {

TEST_F(SokuhouJob, FirstPageLooksAsTheReferenceImage) {
    std::vector<Row> rows = ordinaryRows(11);
    rows[4]["前回標高"] = vb::Null;
    rows[6]["詳細使用標尺名_分類番号"] = "2";
    rows[6]["膨張係数"] = "0.61";
    rows[6]["膨張定数"] = "-3.0";
    Row subtotal = ordinaryRow(11);
    subtotal["速報EndDataFlg"] = "-1";
    subtotal["距離"] = vb::Null;
    subtotal["標石番号"] = "BM11";
    rows.push_back(subtotal);
    addReport(rows);
    addContinuous(40);
    rc::sub_SaveMemori(db, -30, 0);
    ASSERT_TRUE(print(chain()).ok());
    QDir().mkpath(QStringLiteral(RAVO_BINARY_DIR "/reports"));
    sheet::pageImage(sheet::paginate(reportSheet())[0], 100).save(QStringLiteral(RAVO_BINARY_DIR "/reports/sokuhou_page1.png"));
    reports_test::expectFirstPageLooksAsReference(reportSheet(), "sokuhou_page1.png");
}

}  // namespace sokuhou_test
