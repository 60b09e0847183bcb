// RAVOPRINT offscreen: the menu's load and rows, a report form shown, closed and shown again,
// and the ellipse-correction form's checks and outputs.

#include "FormFixture.h"
#include "fakes/FakePrograms.h"
#include "reports/Reports.h"
#include "reports/core/ReportOutput.h"
#include "shared/Common.h"
#include "sheet/Print.h"
#include "support/CaseNames.h"
#include "support/JobReadAhead.h"
#include "ui/ScriptedPrompter.h"
#include "vb/Sjis.h"
#include "win/Path.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <tuple>

#include <gtest/gtest.h>

namespace {

using reports_test::kProject;

class ReportProgram : public reports_test::ReportFormsFixture {
protected:
    void start(char job, const std::string& jobSel, std::vector<std::vector<vb::Variant>> exePath) {
        prepareProgram(job, jobSel, exePath, {"rptDaenHoseichiHyou.json"});
        reports::Main();
    }
    reports::frmDaenHoseichiHyouPrint& openDaen() {
        return openFrom(menu().cmdDaenHoseichiHyouPrint, reports::forms::frmDaenHoseichiHyouPrint);
    }
    void addSections(int n, const std::string& route = "01234567") {
        pf.insertRows(db, "DaenHoseiChiHyouData", reports_test::kSectionColumns,
                      reports_test::sections(std::string(1, Common::CurJobId.empty() ? 'A' : Common::CurJobId[0]), kProject,
                                             route, n));
    }
};

struct MenuCase {
    std::string name;
    std::string jobSel;  // empty: no current job
    std::vector<std::vector<vb::Variant>> exePath;
    std::string heightFormat, jobFolder, command;
};

class MenuLoad : public ReportProgram, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(MenuLoad, SetsTheStateEveryReportFormReads) {
    const MenuCase& c = GetParam();
    start('C', c.jobSel, c.exePath);
    EXPECT_TRUE(menu().isVisible());
    EXPECT_EQ(Common::DbPath, db);
    EXPECT_EQ(reports::HeightFormat, c.heightFormat);
    EXPECT_EQ(reports::JobFolder, c.jobFolder);
    EXPECT_EQ(reports::ShuboPrintCommand, c.command);
    EXPECT_EQ(reports::UserCompanyName, "テスト測量株式会社");
    EXPECT_FALSE(Common::JobDb.isOpen());  // the menu keeps no database open
    EXPECT_EQ(programEnds, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MenuLoad,
    ::testing::Values(
        MenuCase{"grade1_with_folder", "C,1", {{"C:\\APP\\RAVOHOME.exe", "C:\\APP\\"}}, "###0.0000", "C:\\APP\\C\\",
                 "\"C:\\APP\\Pellaro.exe\""},
        MenuCase{"grade2", "C,2", {{"C:\\APP\\RAVOHOME.exe", "C:\\APP\\"}}, "###0.000", "C:\\APP\\C\\",
                 "\"C:\\APP\\Pellaro.exe\""},
        MenuCase{"folder_null", "C,1", {{"x", vb::Null}}, "###0.0000", "", "\"Pellaro.exe\""},
        MenuCase{"no_exe_path_row", "C,1", {}, "###0.0000", "", ""},
        // No current job: the job letter stays empty (the folder's separators collapse on use).
        MenuCase{"no_current_job", "", {{"x", "C:\\APP\\"}}, "###0.000", "C:\\APP\\\\", "\"C:\\APP\\Pellaro.exe\""}),
    testsupport::ByNameMember{});

// The company name that main reads ahead of the window (while the fonts load) is the one the
// menu's load reads itself, also when RAVOinf.ini holds none.
struct CompanyCase {
    std::string name;
    std::string ini;  // RAVOinf.ini as written (Shift-JIS); empty: the folder's own
    std::string user;
};

class MenuCompanyName : public ReportProgram, public ::testing::WithParamInterface<std::tuple<CompanyCase, bool>> {};

TEST_P(MenuCompanyName, IsTheSameWhetherReadAheadOrAtLoad) {
    const auto& [c, ahead] = GetParam();
    prepareProgram('C', "C,1", {}, {});
    if (!c.ini.empty()) std::ofstream(pf.path("RAVOinf.ini"), std::ios::binary) << c.ini;
    if (ahead) reports::prepareStart();
    reports::Main();
    EXPECT_EQ(reports::UserCompanyName, c.user);
    EXPECT_EQ(reports::HeightFormat, "###0.0000");
    EXPECT_EQ(programEnds, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MenuCompanyName,
    ::testing::Combine(::testing::Values(CompanyCase{"folder_ini", "", "テスト測量株式会社"},
                                         CompanyCase{"other_name", vb::toSjis("[RAVO]\r\nUser=新測量\r\n"), "新測量"},
                                         CompanyCase{"no_user_key", "[RAVO]\r\nVer=1\r\n", ""}),
                       ::testing::Bool()),
    [](const auto& info) {
        return std::get<0>(info.param).name + (std::get<1>(info.param) ? "_ahead" : "_at_load");
    });

// What was read ahead serves the first load only: a menu loaded again reads afresh.
TEST_F(ReportProgram, CompanyNameReadAheadServesTheFirstLoadOnly) {
    prepareProgram('C', "C,1", {}, {});
    reports::prepareStart();
    reports::Main();
    EXPECT_EQ(reports::UserCompanyName, "テスト測量株式会社");
    reports::forms::frmRAVOPRINT.reset();
    std::ofstream(pf.path("RAVOinf.ini"), std::ios::binary) << vb::toSjis("[RAVO]\r\nUser=次の社\r\n");
    reports::Main();
    EXPECT_EQ(reports::UserCompanyName, "次の社");
}

// The current job read while the fonts load leaves the loaded menu as the load alone does.
TEST_F(ReportProgram, JobReadAheadLoadsTheMenuAsWithout) {
    struct Loaded {
        std::string jobId, appDir, heightFormat, jobFolder;
        int grade = 0;
        std::vector<std::string> messages;
        int ends = 0;
        bool operator==(const Loaded&) const = default;
    };
    auto load = [&](bool ahead, bool& readAhead) {
        reports::resetForTests();
        programEnds = 0;
        prompter.clear();
        readAhead = ravo::test::markJobAndReadAhead(ahead, [&] { return prompter.messages().size(); }, reports::prepareStart);
        reports::Main();
        EXPECT_FALSE(Common::CurrentJobReadAhead()) << "taken by the load";
        return Loaded{Common::CurJobId, Common::AppDir, reports::HeightFormat, reports::JobFolder,
                      Common::CurTokyu, messageTexts(), programEnds};
    };
    prepareProgram('C', "C,1", {{"C:\\APP\\RAVOHOME.exe", "C:\\APP\\"}}, {});
    const struct {
        const char* jobSel;  // nullptr: no JobSel.txt
        bool missingDb;      // the command line names no database
        bool readAhead;
        std::size_t messages;
    } cases[] = {
        {"C,1", false, true, 0},
        {"C,2", false, true, 0},
        {"C,x", false, false, 1},     // no grade digit: the load tells it
        {nullptr, false, false, 0},   // the job marked current in the job database
        {"C,2", true, true, 1},       // the database cannot be opened: the load tells it and ends
    };
    for (const auto& c : cases) {
        const std::string name = ravo::test::readAheadCaseName(c.jobSel, c.missingDb);
        ravo::test::placeCurrentJob(pf, db, c.jobSel, "C", 1);
        setCommandLine(c.missingDb ? pf.path("none.mdb") : db);
        const auto [without, with, readAhead] = ravo::test::loadWithoutAndWithReadAhead(load);
        EXPECT_EQ(readAhead, c.readAhead) << name;
        EXPECT_EQ(without.messages.size(), c.messages) << name;
        EXPECT_EQ(without.ends, c.missingDb ? 1 : 0) << name;
        EXPECT_EQ(with.messages, without.messages) << name;
        EXPECT_EQ(with.ends, without.ends) << name;
        if (without.ends) continue;  // the program ends: the job it read is not used
        EXPECT_EQ(with, without) << name;
    }
}

TEST_F(ReportProgram, MenuRowsInOrderAndTheFieldBookButtonReportsItsFailure) {
    start('C', "C,1", {});
    const char* labels[] = {"手簿", "速報", "成果表(正標高補正)", "成果表(楕円補正)", "成果表(変動補正)",
                            "成果表(単路線閉合差補正)", "楕円補正量の計算", "変動補正計算",
                            "観測者毎の１ｋｍ当たりの標準偏差", "全線の１ｋｍ当たりの標準偏差",
                            "変動量計算簿・変動図(観測)", "変動量計算簿・変動図(成果)", "精度管理表", "観測地域図・路線図"};
    EXPECT_EQ(menu().Caption(), "印刷メニュー");
    for (int row = 1; row <= 14; ++row) {
        EXPECT_EQ(menu().lblReport[row - 1].Caption(), labels[row - 1]);
        EXPECT_EQ(menu().button(row).Caption(), "印刷(&" + std::string(1, char('A' + row - 1)) + ")");
        EXPECT_EQ(menu().button(row).TabIndex(), row - 1);
    }
    EXPECT_EQ(menu().MainFrmCmdEnd.Caption(), "戻る(&U)");
    // Without A_ExePath the launcher cannot be started: said, and the menu stays.
    menu().cmdShuboPrint.click();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].title, ui::appTitle());
    EXPECT_EQ(prompter.messages()[0].text,
              "手簿の表示・印刷プログラム Pellaro を起動できません。\r"
              "このジョブにはプログラムのフォルダが登録されていません。メインメニューから起動してください。");
    EXPECT_EQ(prompter.messages()[0].icon, ui::vbCritical);
    EXPECT_TRUE(menu().isVisible());
    menu().MainFrmCmdEnd.click();
    EXPECT_EQ(programEnds, 1);
}

TEST_F(ReportProgram, FieldBookButtonStartsALauncherAtEveryPress) {
    start('C', "C,1", {{pf.dir() + "RAVOHOME", pf.dir()}});
    const std::string runs = pf.path("runs.txt");
    fakes::installFake(pf.dir(), "Pellaro", "append \"" + runs + "\" run\n");
    menu().cmdShuboPrint.click();
    menu().cmdShuboPrint.click();
    EXPECT_TRUE(prompter.messages().empty());
    EXPECT_TRUE(menu().isVisible());
    QDeadlineTimer limit(5000);
    QByteArray text;
    while (!limit.hasExpired()) {
        QFile f(QString::fromStdString(runs));
        if (f.open(QIODevice::ReadOnly)) text = f.readAll();
        if (text.count("run") >= 2) break;
        QTest::qWait(20);
    }
    EXPECT_EQ(text.count("run"), 2);
}

// A launcher that is not in the program folder: the box names the program, where it was looked
// for and the system's reason, under the program's title.
TEST_F(ReportProgram, FieldBookButtonNamesTheMissingLauncher) {
    struct Title {
        Title() { ui::setAppTitle("RAVOPRINT"); }
        ~Title() { ui::setAppTitle({}); }
    } title;
    start('C', "C,1", {{pf.dir() + "RAVOHOME", pf.dir()}});
    menu().cmdShuboPrint.click();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].title, "RAVOPRINT");
    const std::string text = prompter.messages()[0].text;
    EXPECT_EQ(text.rfind("手簿の表示・印刷プログラム Pellaro を起動できません。\r", 0), 0u) << text;
    EXPECT_NE(text.find("Pellaro.exe\r"), std::string::npos) << text;
    EXPECT_TRUE(menu().isVisible());
}

// The two correction-amount forms list the projects whose correction was saved: with none, the
// form says so under the program's title; with one, it says nothing.
TEST_F(ReportProgram, AnEmptyProjectListSaysThatNoCorrectionIsSaved) {
    struct Title {
        Title() { ui::setAppTitle("RAVOPRINT"); }
        ~Title() { ui::setAppTitle({}); }
    } title;
    start('C', "C,1", {});
    reports::frmHendHoseichiHyouPrint& hend =
        openFrom(menu().cmdHendHoseichiHyouPrint, reports::forms::frmHendHoseichiHyouPrint);
    EXPECT_EQ(hend.cmb事業番号.ListCount(), 0);
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].title, "RAVOPRINT");
    EXPECT_EQ(prompter.messages()[0].text,
              "変動補正の結果が保存されていないため、事業番号を選べません。\r"
              "補正計算で変動補正の路線を読み込んで保存すれば印刷できます。");
    hend.cmdClsBtn.click();
    prompter.clear();
    reports::frmDaenHoseichiHyouPrint& daen = openDaen();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].title, "RAVOPRINT");
    EXPECT_EQ(prompter.messages()[0].text,
              "楕円補正の結果が保存されていないため、事業番号を選べません。\r"
              "補正計算で楕円補正の路線を読み込んで保存すれば印刷できます。");
    daen.cmdClsBtn.click();
    prompter.clear();
    addSections(1);
    openDaen().cmdClsBtn.click();
    EXPECT_TRUE(prompter.messages().empty());
}

TEST_F(ReportProgram, NoticeFormIsUnloadedOnlyWhenOpen) {
    start('C', "C,1", {});
    reports::sub_UnloadSyorityu();  // not open: nothing happens
    reports::forms::frmSyorityu->Show();
    EXPECT_EQ(reports::forms::frmSyorityu->Caption(), "処理中");
    EXPECT_TRUE(reports::forms::frmSyorityu->Loaded());
    reports::sub_UnloadSyorityu();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(reports::forms::frmSyorityu.exists());
    EXPECT_TRUE(menu().isVisible());
    EXPECT_EQ(programEnds, 0);
}

TEST_F(ReportProgram, ReportFormHidesTheMenuAndIsLoadedAfreshEachTime) {
    start('C', "C,1", {});
    addSections(3);
    reports::frmDaenHoseichiHyouPrint& f = openDaen();
    EXPECT_FALSE(menu().isVisible());
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.Caption(), "楕円補正値表の印刷");
    EXPECT_TRUE(Common::JobDb.isOpen());
    ASSERT_EQ(f.cmb事業番号.ListCount(), 1);
    EXPECT_EQ(f.cmb事業番号.List(0), kProject);
    EXPECT_EQ(f.cmb事業番号.ListIndex(), -1);  // nothing chosen
    f.cmdClsBtn.click();
    EXPECT_TRUE(menu().isVisible());
    EXPECT_FALSE(Common::JobDb.isOpen());
    // A project added meanwhile is offered by the next load; the window's close box closes too.
    pf.insertRows(db, "DaenHoseiChiHyouData", {"JobId", "SaveOrder", "事業番号", "路線番号"}, {{"C", 1, "1 4151016", "01000001"}});
    reports::frmDaenHoseichiHyouPrint& again = openDaen();
    EXPECT_EQ(again.cmb事業番号.ListCount(), 2);
    again.close();
    EXPECT_TRUE(menu().isVisible());
    EXPECT_FALSE(Common::JobDb.isOpen());
}

TEST_F(ReportProgram, ChecksThenPreviewPrintAndPdf) {
    start('C', "C,1", {});
    addSections(11);
    reports::frmDaenHoseichiHyouPrint& f = openDaen();
    // No project: the message, nothing built, no spreadsheet.
    f.cmdPdf.click();
    EXPECT_EQ(prompter.lastMessage(), "事業番号が未入力です。");
    EXPECT_FALSE(spreadsheet().isOpen());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);  // set back also after a failed check
    prompter.clear();
    // Enter in the project box moves on as Tab does.
    f.cmb事業番号.SetFocus();
    QApplication::processEvents();
    QTest::keyClick(&f.cmb事業番号, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(f.ActiveControl(), &f.cmdPrvBtn);

    f.cmb事業番号.setText(kProject);
    f.cmdPrvBtn.click();
    EXPECT_EQ(service.previews, 1);
    ASSERT_TRUE(spreadsheet().isOpen());  // left open with its copy after a preview
    EXPECT_TRUE(spreadsheet().app().Visible);
    f.cmdPrtBtn.click();  // reuses it, prints and quits it
    EXPECT_EQ(service.printed.size(), 1u);
    EXPECT_FALSE(spreadsheet().isOpen());

    const std::string file = pf.path("daen.pdf");
    prompter.answerFileDialog(file);
    f.cmdPdf.click();
    ASSERT_EQ(prompter.calls().size(), 1u);
    EXPECT_EQ(prompter.calls()[0].kind, ui::PromptRecord::FileDialog);
    EXPECT_TRUE(prompter.calls()[0].file.save);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(file)));
    EXPECT_TRUE(prompter.messages().empty());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);  // the pointer is back to normal
}

TEST_F(ReportProgram, FailuresAreToldAndNothingIsPrinted) {
    start('C', "C,1", {});
    addSections(11);
    reports::frmDaenHoseichiHyouPrint& f = openDaen();
    // A project without sections.
    f.cmb事業番号.setText("1 0000000");
    f.cmdPrtBtn.click();
    EXPECT_EQ(prompter.lastMessage(), "該当データは存在しません。");
    EXPECT_EQ(prompter.messages().back().title, "RAVOPRINT");
    EXPECT_TRUE(service.printed.empty());
    prompter.clear();
    // A builder that fails on the way: its message, and no output of a part of the table.
    f.cmb事業番号.setText(kProject);
    Common::JobDb.Execute("DROP TABLE HyousekiNo");
    f.cmdPdf.click();
    ASSERT_EQ(prompter.calls().size(), 1u);
    EXPECT_EQ(prompter.calls()[0].title, "CreateDaenHoseiChiHyouRpt");
    EXPECT_EQ(prompter.calls()[0].icon, ui::vbCritical);
    EXPECT_FALSE(spreadsheet().isOpen());
    EXPECT_EQ(programEnds, 0);
}

}  // namespace
