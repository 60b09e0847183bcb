// RAVOFILE's form offscreen: the two lists, the checks of the choices, the save dialog
// (a new name, the program folder), one whole output per "OK", and the messages.

#include "Fixture.h"

#include "resultsfile/frmSeif.h"
#include "resultsfile/core/ResultsFile.h"

#include "dao/Dao.h"
#include "shared/Common.h"
#include "support/JobProgram.h"
#include "support/ModalCatcher.h"
#include "ui/ScriptedPrompter.h"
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
    prompter.answerFileDialog(pf.path("none.txt"));
    f.Command1.click();
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{"該当データは存在しません。"}));
    EXPECT_FALSE(std::filesystem::exists(pf.path("none.txt")));

    {
        dao::Database d = dao::DBEngine::Workspaces(0).OpenDatabase(db);
        d.Execute("UPDATE KansokuSeikaDataDaen SET 備考1 = 'a,b' WHERE 標石番号 = '1002'");
        d.Close();
    }
    f.cmbJigyoBango.setListIndex(0);
    prompter.answerFileDialog(pf.path("comma.txt"));
    f.Command1.click();
    ASSERT_EQ(prompter.messages().size(), 2u);
    EXPECT_NE(prompter.lastMessage().find("a,b"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(pf.path("comma.txt")));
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
