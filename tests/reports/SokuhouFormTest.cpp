// The preliminary report form offscreen: its menu row, the cascading lists, the checks (the
// minimum boxes refuse what is no 16-bit number), the stored minima, preview, print and PDF,
// and a chain that stops at a builder.

#include "FormFixture.h"
#include "reports/SokuhouPrint.h"
#include "reports/core/ReportOutput.h"

#include <QApplication>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

namespace sokuhou_form_test {

const char* const kProject = "1 4151015";

class SokuhouForm : public reports_test::ReportFormsFixture {
protected:
    void SetUp() override {
        prepareProgram('C', "C,1", {}, {"rptSokuhou.json"});
        const std::vector<std::string> columns = {"JobId", "SaveOrder", "事業番号", "路線_分類番号", "路線番号", "速報No",
                                                  "DataKubun", "標石番号", "観測年月日", "標高", "前回標高",
                                                  "標高_前回標高", "距離", "累計"};
        std::vector<std::vector<vb::Variant>> rows;
        for (int k = 1; k <= 3; ++k)
            rows.push_back({"C", k, kProject, "0", "01020304", "1", "0", "BM" + std::to_string(k), "2023040" + std::to_string(k),
                            std::to_string(10 + k) + ".1234", std::to_string(10 + k) + ".1200", "3.4", "100",
                            std::to_string(100 * k)});
        rows.push_back({"C", 1, kProject, "0", "01020304", "2", "0", "BM1", "20230501", "10.1", vb::Null, vb::Null,
                        "100", "100"});
        rows.push_back({"C", 1, kProject, "0", "02000000", "1", "0", "BM1", "20230501", "10.1", vb::Null, vb::Null,
                        "100", "100"});
        rows.push_back({"C", 1, "1 4151016", "3", "01020304", "1", "3", "BM9", "20230501", "10.1", vb::Null, vb::Null,
                        "100", "100"});
        pf.insertRows(db, "KansokuData", columns, rows);
        pf.insertRows(db, "HyousekiNo", {"JobId", "標石番号", "標石番号Dum"},
                      {{"C", "BM1", "No.1"}, {"C", "BM2", "No.2"}, {"C", "BM3", "No.3"}});
        pf.insertRows(db, "ComJigyoBangoMst", {"JobId", "事業番号", "等級名", "地区名漢字"}, {{"C", kProject, "一等", "関東"}});
        pf.insertRows(db, "KansokuHead", {"JobId", "事業番号", "路線_分類番号", "路線番号", "速報No", "観測年", "観測前年"},
                      {{"C", kProject, "0", "01020304", "1", "2023", "2018"}});
        reports::Main();
    }
    reports::frmSokuhouPrint& open() { return openFrom(menu().cmdSokuhouPrint, reports::forms::frmSokuhouPrint); }
    void choose(reports::frmSokuhouPrint& f) {
        f.cmbDataKubun.setListIndex(0);
        f.cmb事業番号.setListIndex(0);
        f.cmb路線番号.setListIndex(0);
        f.cmb速報No.setListIndex(0);
    }
};

TEST_F(SokuhouForm, MenuRowOpensTheFormWithItsCascadingLists) {
    ASSERT_TRUE(menu().cmdSokuhouPrint.isEnabled());
    reports::frmSokuhouPrint& f = open();
    EXPECT_FALSE(menu().isVisible());
    EXPECT_EQ(f.Caption(), "速報の印刷");
    EXPECT_EQ(f.cmbDataKubun.ListCount(), 5);
    EXPECT_EQ(f.cmbDataKubun.List(3), "3  片道 検測");
    EXPECT_EQ(f.cmb事業番号.ListCount(), 0);
    EXPECT_EQ(f.txtHendoMin.Text(), "");  // nothing stored yet
    f.cmbDataKubun.setListIndex(0);
    EXPECT_EQ(items(f.cmb事業番号), std::vector<std::string>{kProject});
    f.cmb事業番号.setListIndex(0);
    EXPECT_EQ(items(f.cmb路線番号), (std::vector<std::string>{"01020304", "02000000"}));
    f.cmb路線番号.setListIndex(0);
    EXPECT_EQ(items(f.cmb速報No), (std::vector<std::string>{"1", "2"}));
    // Another data kind: the projects anew, the routes and report numbers as they were.
    f.cmbDataKubun.setListIndex(3);
    EXPECT_EQ(items(f.cmb事業番号), std::vector<std::string>{"1 4151016"});
    EXPECT_EQ(f.cmb路線番号.Text(), "01020304");
    EXPECT_EQ(f.cmb速報No.ListCount(), 2);
    // Enter in the report number moves on to the first minimum box.
    f.cmb速報No.SetFocus();
    QApplication::processEvents();
    QTest::keyClick(&f.cmb速報No, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(f.ActiveControl(), &f.txtHendoMin);
    // The minimum boxes take at most 4 characters of a number.
    QTest::keyClicks(&f.txtHendoMin, "9e99x");
    EXPECT_EQ(f.txtHendoMin.Text(), "999");
    f.cmdClsBtn.click();
    EXPECT_TRUE(menu().isVisible());
    EXPECT_FALSE(Common::JobDb.isOpen());
}

TEST_F(SokuhouForm, ChecksThenPreviewPrintAndPdf) {
    reports::frmSokuhouPrint& f = open();
    f.cmdPrvBtn.click();
    EXPECT_EQ(prompter.lastMessage(), "データ区分が未入力です。");
    choose(f);
    f.cmb速報No.setText("");
    f.cmdPrtBtn.click();
    EXPECT_EQ(prompter.lastMessage(), "速報Noが未入力です。");
    f.cmb速報No.setListIndex(0);
    // A minimum beyond 16 bits (set by code: typing cannot give it) is refused by name; the
    // program goes on and nothing is built or stored.
    f.txtHyokoMin.setText("9e99");
    prompter.clear();
    f.cmdPdf.click();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_NE(prompter.lastMessage().find("標高最小値"), std::string::npos) << prompter.lastMessage();
    EXPECT_EQ(programEnds, 0);
    EXPECT_FALSE(spreadsheet().isOpen());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    f.txtHendoMin.setText("-30");
    f.txtHyokoMin.setText("5");
    prompter.clear();
    f.cmdPrvBtn.click();
    EXPECT_TRUE(prompter.messages().empty()) << prompter.lastMessage();
    EXPECT_EQ(service.previews, 1);
    ASSERT_TRUE(spreadsheet().isOpen());
    EXPECT_EQ(spreadsheet().app().ActiveSheet().range("B15").Text(), "No.2");
    f.cmdPrtBtn.click();
    EXPECT_EQ(service.printed.size(), 1u);
    EXPECT_FALSE(spreadsheet().isOpen());
    const std::string file = pf.path("sokuhou.pdf");
    prompter.answerFileDialog(file);
    f.cmdPdf.click();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(file)));
    EXPECT_TRUE(prompter.messages().empty()) << prompter.lastMessage();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(programEnds, 0);
    // The minima were stored and show when the form opens again.
    f.cmdClsBtn.click();
    reports::frmSokuhouPrint& again = open();
    EXPECT_EQ(again.txtHendoMin.Text(), "-30");
    EXPECT_EQ(again.txtHyokoMin.Text(), "5");
}

// A benchmark without its display number stops the chain at the series with a message that
// names it; nothing is printed and no minima are stored.
TEST_F(SokuhouForm, ChainStopsAtABuilderWithItsName) {
    pf.insertRows(db, "KansokuData", {"JobId", "SaveOrder", "事業番号", "路線番号", "速報No", "DataKubun", "標石番号"},
                  {{"C", 9, kProject, "01020304", "1", "0", "BM77"}});
    reports::frmSokuhouPrint& f = open();
    choose(f);
    f.cmdPrtBtn.click();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].title, "CreateHendouData");
    EXPECT_EQ(prompter.messages()[0].icon, ui::vbCritical);
    EXPECT_NE(prompter.lastMessage().find("BM77"), std::string::npos);
    EXPECT_TRUE(service.printed.empty());
    EXPECT_FALSE(spreadsheet().isOpen());
    EXPECT_EQ(programEnds, 0);
}

}  // namespace sokuhou_form_test
