// The four results-table print forms offscreen: their menu rows, the boxes at load and as the
// operator uses them, the checks, the portrait sheet previewed, printed and sent to PDF, and a
// step that fails stopping the chain with its message.

#include "FormFixture.h"
#include "reports/SeikahyouPrint.h"
#include "reports/core/ReportOutput.h"
#include "shared/Common.h"
#include "support/CaseNames.h"
#include "vb/Conversion.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

namespace seikahyou_form_test {

namespace rc = reports::core;
using Row = std::map<std::string, vb::Variant>;

const char* const kProject = "1 4151015";

class SeikahyouForms : public reports_test::ReportFormsFixture {
protected:
    void SetUp() override {
        prepareProgram('C', "C,1", {}, {"rptSeikahyou.json", "rptSeikaHendhyou.json"});
        const Row group{{"観測者名_分類番号", "1"}, {"使用機械名_分類番号", "1"}, {"使用標尺名_分類番号", "1"}};
        auto route = [&](const std::string& job, const std::string& project, const std::string& r, int n) {
            for (int k = 1; k <= n; ++k) {
                Row row = group;
                row["JobId"] = job;
                row["事業番号"] = project;
                row["路線番号"] = r;
                row["DataKubun"] = "0";
                row["SaveOrder"] = k;
                row["RosenEndDataFlg"] = k == n ? "-1" : "0";
                row["標石番号"] = "BM" + std::to_string(k);
                row["標高"] = std::to_string(10 + k) + ".0000";
                if (k < n) {
                    row["観測年月日"] = "2023050" + std::to_string(k);
                    row["距離"] = "1000";
                    row["測点数"] = "10";
                    row["中数"] = "1.0000";
                }
                insert("KansokuSeikaData", row);
            }
        };
        route("C", kProject, "01000001", 3);
        route("C", kProject, "01000002", 2);
        route("C", "1 4151016", "02000001", 2);
        route("A", "9 9999999", "09000001", 2);
        insert("KansokuSeikaDataHend", {{"JobId", "C"}, {"事業番号", kProject}, {"路線番号", "01000001"}, {"DataKubun", "0"},
                                        {"SaveOrder", 1}, {"標石番号", "BM1"}, {"変動補正量", "0.0001"},
                                        {"変動補正結果", "11.0001"}, {"基準観測日", "2023/04/01"}});
        // The orthometric correction saved for the first project's routes (none for the second).
        for (const char* r : {"01000001", "01000002"})
            insert("KansokuSeikaDataSeihyou", {{"JobId", "C"}, {"事業番号", kProject}, {"路線番号", r}, {"DataKubun", "0"},
                                               {"SaveOrder", 1}, {"水準点番号", "BM1"}, {"標高", "11.0000"},
                                               {"正標高補正数", "1"}, {"正標高結果", "1.0001"}});
        insert("ComKansokushameiMst", {{"JobId", "C"}, {"観測者名_分類番号", "1"}, {"観測者名", "YAMADA"}, {"観測者名漢字", "山田太郎"}});
        insert("ComShiyouKIkaimeiMst", {{"JobId", "C"}, {"使用機械名_分類番号", "1"}, {"使用機械名", "N-3"}});
        insert("ComShiyouHyoushakuMeiMst", {{"JobId", "C"}, {"使用標尺名_分類番号", "1"}, {"使用標尺名", "BIS"}});
        insert("ComJigyoBangoMst", {{"JobId", "C"}, {"事業番号", kProject}, {"等級名", "1級"}});
        reports::Main();
    }
    void insert(const std::string& table, const Row& row) {
        std::vector<std::string> cols;
        std::vector<vb::Variant> vals;
        for (const auto& [k, v] : row) {
            cols.push_back(k);
            vals.push_back(v);
        }
        pf.insertRows(db, table, cols, {vals});
    }
    static std::vector<std::string> sorted(std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    }
    static void chooseProject(ui::ComboBox& c, const std::string& project) {
        for (int i = 0; i < c.ListCount(); ++i)
            if (c.List(i) == project) c.setListIndex(i);
    }
    void pressEnter(QWidget* w) {
        QApplication::processEvents();
        QTest::keyClick(w, Qt::Key_Return);
        QApplication::processEvents();
    }
};

// Each menu row opens its form, which lists the job's projects; closing it shows the menu.
struct MenuCase {
    std::string name;
    int row;
    std::string caption;
    bool route;
};

class MenuRow : public SeikahyouForms, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(MenuRow, OpensItsFormWithTheJobsProjects) {
    const MenuCase& c = GetParam();
    ASSERT_TRUE(menu().button(c.row).isEnabled());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    menu().button(c.row).click();
    reports::SeikahyouPrintForm* f = nullptr;
    for (ui::Form* form : ui::Forms())
        if (auto* p = dynamic_cast<reports::SeikahyouPrintForm*>(form); p && p->isVisible()) f = p;
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(menu().isVisible());
    EXPECT_EQ(f->Caption(), c.caption);
    EXPECT_EQ(f->lbl事業番号.Caption(), "事業番号");
    EXPECT_EQ(sorted(items(f->cmb事業番号)), (std::vector<std::string>{"1 4151015", "1 4151016"}));  // not job A's
    EXPECT_EQ(f->cmb事業番号.Text(), "");
    EXPECT_EQ(dynamic_cast<reports::SeikahyouRoutePrintForm*>(f) != nullptr, c.route);
    std::vector<std::string> buttons;
    for (ui::CommandButton* b : {&f->cmdPrvBtn, &f->cmdPrtBtn, &f->cmdPdf, &f->cmdClsBtn}) buttons.push_back(b->Caption());
    EXPECT_EQ(buttons, (std::vector<std::string>{"プレビュー", "印刷", "PDF", "閉じる"}));
    // Enter in the project box moves on to the preview button when there is no route to choose.
    if (!c.route) {
        f->cmb事業番号.SetFocus();
        pressEnter(&f->cmb事業番号);
        EXPECT_EQ(f->ActiveControl(), &f->cmdPrvBtn);
    }
    f->cmdClsBtn.click();
    EXPECT_TRUE(menu().isVisible());
    EXPECT_FALSE(Common::JobDb.isOpen());
    EXPECT_EQ(programEnds, 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, MenuRow,
                         ::testing::Values(MenuCase{"orthometric", 3, "成果表（正標高補正）の印刷", false},
                                           MenuCase{"ellipse", 4, "成果表(楕円補正)の印刷", true},
                                           MenuCase{"variation", 5, "成果表（変動補正）の印刷", true},
                                           MenuCase{"single_route", 6, "成果表(単路線閉合差補正)の印刷", false}),
                         testsupport::ByNameMember{});

TEST_F(SeikahyouForms, RouteBoxFollowsTheProjectAndTheCheckBox) {
    reports::frmSeikaDaenPrint& f = openFrom(menu().cmdSeikaDaenPrint, reports::forms::frmSeikaDaenPrint);
    EXPECT_EQ(f.chkPortrait.Caption(), "縦帳票出力");
    EXPECT_EQ(f.chkPortrait.Value(), ui::vbUnchecked);
    EXPECT_FALSE(f.cmb路線番号.isEnabled());
    EXPECT_EQ(f.cmb路線番号.ListCount(), 0);
    // Enter with the route box disabled goes to the preview button.
    f.cmb事業番号.SetFocus();
    pressEnter(&f.cmb事業番号);
    EXPECT_EQ(f.ActiveControl(), &f.cmdPrvBtn);
    chooseProject(f.cmb事業番号, kProject);
    EXPECT_EQ(sorted(items(f.cmb路線番号)), (std::vector<std::string>{"01000001", "01000002"}));
    f.chkPortrait.setValue(ui::vbChecked);
    EXPECT_TRUE(f.cmb路線番号.isEnabled());
    f.cmb路線番号.setListIndex(0);
    // Enter goes project -> route -> preview.
    f.cmb事業番号.SetFocus();
    pressEnter(&f.cmb事業番号);
    EXPECT_EQ(f.ActiveControl(), &f.cmb路線番号);
    pressEnter(&f.cmb路線番号);
    EXPECT_EQ(f.ActiveControl(), &f.cmdPrvBtn);
    // Another project drops the route chosen; a typed project leaves the list as it was.
    chooseProject(f.cmb事業番号, "1 4151016");
    EXPECT_EQ(f.cmb路線番号.Text(), "");
    EXPECT_EQ(items(f.cmb路線番号), std::vector<std::string>{"02000001"});
    f.cmb事業番号.setText(kProject);
    EXPECT_EQ(items(f.cmb路線番号), std::vector<std::string>{"02000001"});
    // Clearing the box empties the route text and disables it; the list stays.
    f.cmb路線番号.setText("02000001");
    f.chkPortrait.setValue(ui::vbUnchecked);
    EXPECT_EQ(f.cmb路線番号.Text(), "");
    EXPECT_FALSE(f.cmb路線番号.isEnabled());
    EXPECT_EQ(f.cmb路線番号.ListCount(), 1);
    // Closed and opened again: the state of a fresh load.
    f.chkPortrait.setValue(ui::vbChecked);
    f.cmdClsBtn.click();
    reports::frmSeikaDaenPrint& g = openFrom(menu().cmdSeikaDaenPrint, reports::forms::frmSeikaDaenPrint);
    EXPECT_EQ(g.chkPortrait.Value(), ui::vbUnchecked);
    EXPECT_FALSE(g.cmb路線番号.isEnabled());
    EXPECT_EQ(g.cmb路線番号.ListCount(), 0);
    EXPECT_EQ(g.cmb事業番号.Text(), "");
}

// The checks, then the variation form's portrait sheet previewed, printed and sent to PDF.
TEST_F(SeikahyouForms, ChecksThenPortraitPreviewPrintAndPdf) {
    reports::frmSeikaHendoPrint& f = openFrom(menu().cmdSeikaHendoPrint, reports::forms::frmSeikaHendoPrint);
    struct Check {
        const char* project;
        bool portrait;
        const char* message;
    };
    for (const Check& c : {Check{"", true, "事業番号が未入力です。"}, Check{kProject, true, "路線番号が未入力です。"}}) {
        f.cmb事業番号.setText(c.project);
        f.chkPortrait.setValue(c.portrait ? ui::vbChecked : ui::vbUnchecked);
        f.cmdPdf.click();
        ASSERT_EQ(prompter.messages().size(), 1u);
        EXPECT_EQ(prompter.lastMessage(), c.message);
        EXPECT_EQ(prompter.messages().back().title, "RAVOPRINT");
        EXPECT_EQ(prompter.messages().back().icon, 0);
        EXPECT_FALSE(spreadsheet().isOpen());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        prompter.clear();
    }
    chooseProject(f.cmb事業番号, kProject);
    f.cmb路線番号.setText("01000001");
    f.cmdPrvBtn.click();
    EXPECT_EQ(service.previews, 1);
    ASSERT_TRUE(spreadsheet().isOpen());
    EXPECT_EQ(spreadsheet().app().ActiveSheet().range("O9").Text(), "2023/04/01");
    f.cmdPrtBtn.click();
    EXPECT_EQ(service.printed.size(), 1u);
    EXPECT_FALSE(spreadsheet().isOpen());
    const std::string file = pf.path("hend.pdf");
    prompter.answerFileDialog(file);
    f.cmdPdf.click();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(file)));
    EXPECT_TRUE(prompter.messages().empty()) << prompter.lastMessage();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // A route without rows: the driver's message.
    f.cmb路線番号.setText("07777777");
    f.cmdPrtBtn.click();
    EXPECT_EQ(prompter.lastMessage(), "該当データは存在しません。");
    EXPECT_EQ(service.printed.size(), 1u);
    EXPECT_EQ(programEnds, 0);
}

// A project none of whose routes has the form's correction saved: the output is refused with
// a message naming the project and the correction, and nothing is built or printed.
TEST_F(SeikahyouForms, ATableWithNoCorrectionSavedIsRefused) {
    reports::frmSeikaSeihyouPrint& f = openFrom(menu().cmdSeihyoukouHoseiPrint, reports::forms::frmSeikaSeihyouPrint);
    bool driven = false;
    f.chainSteps.print = [&](rc::Spreadsheet&, dao::Database&, const rc::SeikahyouRequest&,
                             const rc::SeikahyouOutputRequest&) {
        driven = true;
        return rc::OutputResult{};
    };
    chooseProject(f.cmb事業番号, "1 4151016");
    f.cmdPdf.click();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].text,
              "事業番号 1 4151016 の正標高補正の結果が保存されていません。\n補正計算で正標高補正の路線を読み込んで"
              "保存すれば出力できます。成果表は出力していません。");
    EXPECT_FALSE(driven);
}

// The orthometric form: the chain reaches the driver with the landscape request and the PDF
// printer; a step made to fail is told under its name and the driver is never called.
TEST_F(SeikahyouForms, OrthometricChainToTheDriverAndAFailingStep) {
    reports::frmSeikaSeihyouPrint& f = openFrom(menu().cmdSeihyoukouHoseiPrint, reports::forms::frmSeikaSeihyouPrint);
    std::vector<std::string> driven;
    f.chainSteps.print = [&](rc::Spreadsheet&, dao::Database& d, const rc::SeikahyouRequest& rq,
                             const rc::SeikahyouOutputRequest& o) {
        dao::Recordset rs = d.OpenRecordset("SELECT COUNT(*) AS n FROM SeikahyouHendData WHERE 事業番号 = ?",
                                            dao::dbOpenSnapshot, vb::Variant(kProject));
        driven.push_back(rq.projectText + "|" + std::to_string(rq.portrait) + "|" + std::to_string(o.mode) + "|" +
                         o.printerText + "|" + vb::CStr(rs["n"].Value()));
        rs.Close();
        return rc::OutputResult{};
    };
    f.cmdPdf.click();
    EXPECT_EQ(prompter.lastMessage(), "事業番号が未入力です。");
    EXPECT_TRUE(driven.empty());
    prompter.clear();
    chooseProject(f.cmb事業番号, kProject);
    f.cmdPdf.click();
    f.cmdPrvBtn.click();
    EXPECT_TRUE(prompter.messages().empty()) << prompter.lastMessage();
    EXPECT_EQ(driven, (std::vector<std::string>{std::string(kProject) + "|0|2|" + rc::choosePdfPrinter() + "|5",
                                                std::string(kProject) + "|0|0||5"}));
    // The work data step fails: its name, the critical icon, and nothing further.
    f.chainSteps.build = [](dao::Database&, const rc::SeikahyouRequest&) {
        rc::SeikahyouResult r;
        r.ok = false;
        r.step = "sub_CreateSeikaSeihyouData";
        r.message = "列がありません。";
        return r;
    };
    f.cmdPrtBtn.click();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].text, "列がありません。");
    EXPECT_EQ(prompter.messages()[0].title, "sub_CreateSeikaSeihyouData");
    EXPECT_EQ(prompter.messages()[0].icon, ui::vbCritical);
    EXPECT_EQ(driven.size(), 2u);
    EXPECT_TRUE(service.printed.empty());
    EXPECT_FALSE(spreadsheet().isOpen());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(programEnds, 0);
}

}  // namespace seikahyou_form_test
