// RAVOFILE's form offscreen: the two lists, the checks of the choices, the save dialog
// (a new name, the program folder), one whole output per "OK", and the messages.

#include "Fixture.h"

#include "resultsfile/frmSeif.h"
#include "resultsfile/core/ResultsFile.h"

#include "dao/Dao.h"
#include "shared/Common.h"
#include "support/JobProgram.h"
#include "support/JobReadAhead.h"
#include "support/ModalCatcher.h"
#include "ui/ScriptedPrompter.h"
#include "ui/Units.h"
#include "win/Path.h"

#include <QCoreApplication>
#include <QDialog>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

using namespace resultsfile_test;
using ravofile::frmSeif;
namespace forms = ravofile::forms;

namespace {

class ResultsFileWindow : public ravo::test::JobProgramTest {
protected:
    void SetUp() override {
        startOnJobA("A,3");
        fillMasters(db);
        fillResults(db);
        fillCorrections(db);
        ui::setAppTitle("RAVOFILE");
    }
    void TearDown() override {
        forms::frmSeif.reset();
        Common::resetForTests();
    }
    frmSeif& open() {
        forms::frmSeif->Show();
        return *forms::frmSeif;
    }
    int fileDialogs() const {
        int n = 0;
        for (const auto& c : prompter.calls()) n += c.kind == ui::PromptRecord::FileDialog;
        return n;
    }
};

TEST_F(ResultsFileWindow, StartsWithBothListsFilledAndNothingChosen) {
    frmSeif& f = open();
    EXPECT_EQ(f.Caption(), "成果表ファイル出力");
    ASSERT_EQ(f.Combo1.ListCount(), 4);
    EXPECT_EQ(f.Combo1.List(0), "1.正標高");
    EXPECT_EQ(f.Combo1.List(3), "4.単路線");
    ASSERT_EQ(f.cmbJigyoBango.ListCount(), 1);
    EXPECT_EQ(f.cmbJigyoBango.List(0), kProject);
    EXPECT_EQ(f.cmbJigyoBango.Text(), "");
    EXPECT_EQ(f.Combo1.Text(), "");
    EXPECT_TRUE(prompter.messages().empty());
}

TEST_F(ResultsFileWindow, ChoicesAreCheckedBeforeTheDialog) {
    frmSeif& f = open();
    f.Command1.click();
    f.cmbJigyoBango.setText(kProject);
    f.Command1.click();
    f.Combo1.setText(" 1");
    f.Command1.click();
    f.Combo1.setText("5");
    f.Command1.click();
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{resultsfile::core::kNoProject, resultsfile::core::kNoCorrection,
                                                        resultsfile::core::kNoCorrection,
                                                        resultsfile::core::kUnknownCorrection}));
    for (const auto& m : prompter.messages()) {
        EXPECT_EQ(m.title, "RAVOFILE");
        EXPECT_EQ(m.icon, 0);
        EXPECT_EQ(m.buttons, ui::vbOKOnly);
    }
    EXPECT_EQ(fileDialogs(), 0);
}

TEST_F(ResultsFileWindow, WritesANewlyNamedFileAndSaysDoneOnlyThen) {
    frmSeif& f = open();
    f.cmbJigyoBango.setListIndex(0);
    f.Combo1.setListIndex(0);

    // Cancelling the dialog ends the click silently.
    prompter.answerFileDialog(std::nullopt);
    f.Command1.click();
    EXPECT_TRUE(prompter.messages().empty());

    const std::string path = pf.path("新しい成果.txt");
    prompter.answerFileDialog(path);
    f.Command1.click();
    ASSERT_EQ(fileDialogs(), 2);
    ui::FileDialogRequest req;
    for (const auto& c : prompter.calls())
        if (c.kind == ui::PromptRecord::FileDialog) req = c.file;
    EXPECT_TRUE(req.save);
    EXPECT_EQ(req.flags & ui::cdlOFNFileMustExist, 0);  // a new name is taken
    EXPECT_NE(req.flags & ui::cdlOFNOverwritePrompt, 0);
    EXPECT_TRUE(!req.initDir.empty() && std::filesystem::equivalent(req.initDir, pf.dir())) << req.initDir;
    EXPECT_EQ(req.filter, "テキスト(*.txt)|*.txt|CSV(*.csv)|*.csv|すべて(*.*)|*.*");
    EXPECT_EQ(req.fileName, "");
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{"終了しました"}));
    // The project's grade (1級) and temperatures came from the master, not from JobSel.txt.
    EXPECT_EQ(readBytes(path), golden("results_ortho.txt"));
}

TEST_F(ResultsFileWindow, AnOutputThatCannotBeWrittenSaysWhyAndNotDone) {
    frmSeif& f = open();
    f.cmbJigyoBango.setText("9 9999999");
    f.Combo1.setListIndex(1);
    // Said before a file name is asked for.
    f.Command1.click();
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{"該当データは存在しません。"}));
    EXPECT_EQ(fileDialogs(), 0);

    {
        dao::Database d = dao::DBEngine::Workspaces(0).OpenDatabase(db);
        d.Execute("UPDATE KansokuSeikaDataDaen SET 備考1 = 'a,b' WHERE 標石番号 = '1002'");
        d.Close();
    }
    f.cmbJigyoBango.setListIndex(0);
    f.Command1.click();
    ASSERT_EQ(prompter.messages().size(), 2u);
    EXPECT_NE(prompter.lastMessage().find("a,b"), std::string::npos);
    EXPECT_EQ(fileDialogs(), 0);
}

// 楕円 chosen while the project has no ellipse correction saved: the window says so and that
// no file was made before it asks for a file name, never "終了しました", and no file is written.
TEST_F(ResultsFileWindow, TheEllipseWithNoCorrectionSavedSaysSoAndWritesNoFile) {
    {
        dao::Database d = dao::DBEngine::Workspaces(0).OpenDatabase(db);
        d.Execute("DELETE FROM KansokuSeikaDataDaen");
        d.Close();
    }
    frmSeif& f = open();
    f.cmbJigyoBango.setListIndex(0);
    f.Combo1.setListIndex(1);
    ASSERT_EQ(f.Combo1.Text(), "2.楕円");
    f.Command1.click();
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{resultsfile::core::missingCorrectionMessage("2")}));
    EXPECT_EQ(fileDialogs(), 0);
}

TEST_F(ResultsFileWindow, EveryControlIsInTheFormsFixedFace) {
    frmSeif& f = open();
    const QFont face = ui::makeFont("ＭＳ ゴシック", 0);
    EXPECT_EQ(f.font().family(), face.family());
    const QList<QWidget*> controls = f.findChildren<QWidget*>();
    ASSERT_FALSE(controls.isEmpty());
    for (const QWidget* w : controls) {
        if (w->isWindow()) continue;  // popups keep the application's face
        EXPECT_EQ(w->font(), f.font()) << w->metaObject()->className() << " " << w->objectName().toStdString();
    }
}

// The current job read while the fonts load leaves the loaded form as the load alone does.
TEST_F(ResultsFileWindow, JobReadAheadLoadsTheFormAsWithout) {
    struct Loaded {
        std::string jobId, appDir;
        int grade = 0;
        std::vector<std::string> projects, corrections, messages;
        int ends = 0;
    };
    auto load = [&](bool ahead, bool& readAhead) {
        forms::frmSeif.reset();
        Common::JobDb = dao::Database{};
        programEnds = 0;
        prompter.clear();
        readAhead = ravo::test::markJobAndReadAhead(ahead, [&] { return prompter.messages().size(); });
        frmSeif& f = open();
        EXPECT_FALSE(Common::CurrentJobReadAhead()) << "taken by the load";
        Loaded out{Common::CurJobId, Common::AppDir, Common::CurTokyu, {}, {}, messageTexts(), programEnds};
        for (int i = 0; i < f.cmbJigyoBango.ListCount(); ++i) out.projects.push_back(f.cmbJigyoBango.List(i));
        for (int i = 0; i < f.Combo1.ListCount(); ++i) out.corrections.push_back(f.Combo1.List(i));
        return out;
    };
    const struct {
        const char* jobSel;  // nullptr: no JobSel.txt
        bool missingDb;      // the command line names no database
        bool readAhead;
        std::size_t messages;
        std::size_t projects;
    } cases[] = {
        {"A,3", false, true, 0, 1},
        {"B,2", false, true, 0, 0},
        {"A,x", false, false, 1, 1},   // no grade digit: the load tells it (the job letter is taken)
        {nullptr, false, false, 0, 1}, // the job marked current in the job database
        {"A,3", true, true, 1, 0},     // the database cannot be opened: the load tells it and ends
    };
    for (const auto& c : cases) {
        const std::string name = ravo::test::readAheadCaseName(c.jobSel, c.missingDb);
        ravo::test::placeCurrentJob(pf, db, c.jobSel, "A", 1);
        setCommandLine(c.missingDb ? pf.path("none.mdb") : db);
        const auto [without, with, readAhead] = ravo::test::loadWithoutAndWithReadAhead(load);
        EXPECT_EQ(readAhead, c.readAhead) << name;
        EXPECT_EQ(without.messages.size(), c.messages) << name;
        EXPECT_EQ(without.projects.size(), c.projects) << name;
        EXPECT_EQ(without.ends, c.missingDb ? 1 : 0) << name;
        EXPECT_EQ(with.messages, without.messages) << name;
        EXPECT_EQ(with.projects, without.projects) << name;
        EXPECT_EQ(with.corrections, without.corrections) << name;
        EXPECT_EQ(with.ends, without.ends) << name;
        if (without.ends) continue;  // the program ends: the job it read is not used
        EXPECT_EQ(with.jobId, without.jobId) << name;
        EXPECT_EQ(with.appDir, without.appDir) << name;
        EXPECT_EQ(with.grade, without.grade) << name;
    }
    // A job read ahead serves one load: the next form reads the job JobSel.txt names then.
    setCommandLine(db);
    forms::frmSeif.reset();
    pf.writeJobSel("A,1");
    Common::ReadCurrentJobAhead();
    ASSERT_TRUE(Common::CurrentJobReadAhead());
    open().Unload();
    forms::frmSeif.reset();
    pf.writeJobSel("B,2");
    EXPECT_EQ(open().cmbJigyoBango.ListCount(), 0);
    EXPECT_EQ(Common::CurJobId, "B");
    EXPECT_EQ(Common::CurTokyu, 2);
}

TEST_F(ResultsFileWindow, MenuEndsTheProgram) {
    frmSeif& f = open();
    f.mitem[0].trigger();
    EXPECT_EQ(programEnds, 1);
}

}  // namespace

// The window opens centred on the screen, and its save dialog centred over the window,
// not in the screen's top-left corner.
TEST_F(ResultsFileWindow, OpensCentredAndItsSaveDialogOverIt) {
    frmSeif& f = open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    const auto near = [](QPoint a, QPoint b) { return (a - b).manhattanLength() <= 4; };
    const QPoint screenCentre = f.screen()->availableGeometry().center();
    EXPECT_TRUE(near(f.frameGeometry().center(), screenCentre))
        << f.frameGeometry().center().x() << "," << f.frameGeometry().center().y();
    f.cmbJigyoBango.setListIndex(0);
    f.Combo1.setListIndex(0);
    ui::setPrompter(nullptr);
    QPoint dialogCentre;
    {
        ravo::test::ModalCatcher catcher([&](QDialog* d) { dialogCentre = d->frameGeometry().center(); });
        f.Command1.click();
        EXPECT_EQ(catcher.caught(), 1);
    }
    ui::setPrompter(&prompter);
    EXPECT_TRUE(near(dialogCentre, f.frameGeometry().center())) << dialogCentre.x() << "," << dialogCentre.y();
}
