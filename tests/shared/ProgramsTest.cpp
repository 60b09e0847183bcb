// Starting and waiting for programs, the image paste tool, the error report, the end of
// the program and the small form services.

#include "SharedFixture.h"

#include "fakes/FakePrograms.h"
#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/Units.h"
#include "vb/Error.h"
#include "win/WaitLimit.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <string>

namespace {

// Runs the shared Common services against real child processes and files in a temporary program
// folder. Tests script a fake program with fakes::installFake, call the service, then check three
// kinds of trace: files in the folder, dialogs recorded by prompter, and the programEnds count,
// which stands in for really ending the process. Common's folders, job id and database, the wait
// limit and the mouse pointer are global, so fixtures set them after the base SetUp and tests put
// back what they change.
std::string quoted(const std::string& path) { return "\"" + path + "\""; }

class SharedRunAndWait : public SharedFixture {
protected:
    // The base SetUp runs first. AppDir is the folder where RunAndWait looks for the end marker,
    // and the form is shown so that a test can tell hiding and showing again from a form that was
    // never visible.
    void SetUp() override {
        SharedFixture::SetUp();
        Common::AppDir = pf.dir();
        form.Show();
    }
    // A child program in its own folder running script.
    std::string child(const std::string& script) {
        return fakes::installFake(pf.path("children"), "RAVOCHILD", script);
    }

    ui::Form form{"frmMainFrm"};
};

TEST_F(SharedRunAndWait, ChildLeavingTheMarkerEndsTheProgram) {
    // The backup program writes the marker in capitals; names compare without case.
    const std::string program = child("write \"" + pf.dir() + "MENUEND.TMP\" \"\"\n");
    EXPECT_EQ(Common::RunAndWait(&form, quoted(program) + " " + pf.path("A/RAVOBASE.mdb")), 0);
    EXPECT_EQ(programEnds, 1);
    // Both spellings are checked because a case-sensitive file system would hold them as two
    // files; a consumed marker leaves neither.
    EXPECT_FALSE(exists("MENUEND.TMP"));
    EXPECT_FALSE(exists("MenuEnd.tmp"));
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(prompter.calls().empty());
}

TEST_F(SharedRunAndWait, MarkerLeftBeforeTheStartIsConsumedAfterTheNextChild) {
    // The marker is empty: its presence alone counts. The child writes none itself, so the program
    // end can only come from the one left here.
    writeBytes("MenuEnd.tmp", QByteArray());
    EXPECT_EQ(Common::RunAndWait(&form, quoted(child("exit 0\n"))), 0);
    EXPECT_EQ(programEnds, 1);
    EXPECT_FALSE(exists("MenuEnd.tmp"));
}

TEST_F(SharedRunAndWait, NormalChildShowsTheFormAgainWithTheArgumentPassedWhole) {
    // The exit code 3 is not passed on: RunAndWait returns 0 once the child has started and ended.
    const std::string program = child("record \"${DIR}/args.txt\"\nexit 3\n");
    const std::string db = pf.path("A/RAVOBASE.mdb");
    EXPECT_EQ(Common::RunAndWait(&form, quoted(program) + " " + db), 0);
    EXPECT_EQ(programEnds, 0);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(bytes("children/args.txt").trimmed().toStdString(), db);
}

TEST_F(SharedRunAndWait, ChildEndingWithTheStillActiveCodeEndsTheWait) {
    // 259 is STILL_ACTIVE, which Windows also reports as the exit code of a running process. A
    // wait that polled the exit code for it would take this ended child for a live one.
    EXPECT_EQ(Common::RunAndWait(&form, quoted(child("exit 259\n"))), 0);
    EXPECT_TRUE(form.isVisible());
}

// With a null form the marker is neither acted on nor removed, so it stays for a later call that
// does pass a form.
TEST_F(SharedRunAndWait, WithoutFormOnlyStartsAndWaits) {
    writeBytes("MenuEnd.tmp", QByteArray());
    EXPECT_EQ(Common::RunAndWait(nullptr, quoted(child("exit 0\n"))), 0);
    EXPECT_EQ(programEnds, 0);
    EXPECT_TRUE(exists("MenuEnd.tmp"));
    EXPECT_TRUE(form.isVisible());
}

TEST_F(SharedRunAndWait, AChildThatDoesNotEndIsStoppedAtTheWaitLimit) {
    const std::string program = child("waitfor \"${DIR}/never\"\nwrite \"${DIR}/after.txt\" x\n");
    // The limit is global. The checks before the reset are EXPECT, not ASSERT, so a failure can't
    // leave the test early and hand 300 ms to later tests.
    win::setWaitLimitForTests(std::chrono::milliseconds(300));
    EXPECT_EQ(Common::RunAndWait(&form, quoted(program)), 0);
    win::setWaitLimitForTests(std::nullopt);
    EXPECT_TRUE(form.isVisible());
    // Stopped: it never gets to its next line.
    writeBytes("children/never", QByteArray());
    // Gives a child that survived time to notice the file and write after.txt; checking at once
    // could pass although it still ran.
    QThread::msleep(200);
    EXPECT_FALSE(exists("children/after.txt"));
}

TEST_F(SharedRunAndWait, MissingProgramReportsNumberDescriptionAndCommandLine) {
    const std::string commandLine = quoted(pf.path("NOSUCH")) + " " + pf.path("A/RAVOBASE.mdb");
    EXPECT_EQ(Common::RunAndWait(&form, commandLine), 1);
    ASSERT_EQ(prompter.messages().size(), 1u);
    const auto m = prompter.messages().front();
    // The number and description stand together with no separator, and the carriage return comes
    // only before the command line.
    EXPECT_EQ(m.text, "53" + vb::errorText(53) + "\r" + commandLine);
    EXPECT_EQ(m.icon, 0);
    EXPECT_EQ(m.buttons, ui::vbOKOnly);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(programEnds, 0);
}

TEST_F(SharedRunAndWait, EventsKeepRunningWhileTheChildRuns) {
    // The child waits for a file that only a timer of this program writes, and the timer
    // sees the form hidden.
    const std::string go = pf.path("go.txt");
    const std::string program = child("waitfor \"" + go + "\"\nexit 0\n");
    bool hiddenDuringWait = false;
    int ticks = 0;
    QTimer timer;
    // If RunAndWait blocked without running events, no tick would come, go.txt would not be
    // written and the child would go on waiting. The third tick, about 60 ms in, creates the empty
    // file.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks == 3) {
            hiddenDuringWait = !form.isVisible();
            QFile f(QString::fromStdString(go));
            f.open(QIODevice::WriteOnly);
        }
    });
    timer.start(20);
    EXPECT_EQ(Common::RunAndWait(&form, quoted(program)), 0);
    EXPECT_GE(ticks, 3);
    EXPECT_TRUE(hiddenDuringWait);
    EXPECT_TRUE(form.isVisible());
}

class SharedImagePaste : public SharedFixture {
protected:
    void SetUp() override {
        SharedFixture::SetUp();
        pf.addJob('A', false);
        Common::ExeDir = pf.dir();
        Common::CurJobId = "A";
        // Spelled as the callers spell it.
        tool = pf.path("map_app/Fotolay.exe");
    }
    // Installs the paste tool; it leaves a temp.bmp holding content.
    void installTool(const std::string& content) {
        fakes::installFake(pf.path("map_app"), "Fotolay",
                           "write \"" + pf.path("map_app/temp.bmp") + "\" " + content + "\n");
    }

    // Set whether or not the tool is installed, so a test that skips installTool runs against a
    // missing program.
    std::string tool;
};

TEST_F(SharedImagePaste, PictureMovesIntoTheJobFolderAndASecondPasteReplacesIt) {
    installTool("first");
    EXPECT_EQ(Common::RunImagePasteTool(nullptr, tool, "速報1.bmp"), 0);
    EXPECT_EQ(bytes("A/bmp_data/速報1.bmp"), QByteArray("first"));
    EXPECT_FALSE(exists("map_app/temp.bmp"));

    installTool("second");
    // The target now exists. QFile::rename refuses to overwrite, so a move built on it must remove
    // the old picture first.
    EXPECT_EQ(Common::RunImagePasteTool(nullptr, tool, "速報1.bmp"), 0);
    EXPECT_EQ(bytes("A/bmp_data/速報1.bmp"), QByteArray("second"));
    EXPECT_TRUE(prompter.calls().empty());
}

TEST_F(SharedImagePaste, MissingPictureFolderIsCreated) {
    ASSERT_TRUE(QDir(q(pf.path("A/bmp_data"))).removeRecursively());
    installTool("pic");
    EXPECT_EQ(Common::RunImagePasteTool(nullptr, tool, "map.bmp"), 0);
    EXPECT_EQ(bytes("A/bmp_data/map.bmp"), QByteArray("pic"));
}

// Failing to start the tool only shows the hint; the move is still tried, and with no temp.bmp it
// fails with error 53 and the result 1.
TEST_F(SharedImagePaste, MissingToolShowsTheHintThenTheCopyError) {
    EXPECT_EQ(Common::RunImagePasteTool(nullptr, tool, "map.bmp"), 1);
    const auto messages = prompter.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "オプション「画像貼付ツール」をインストールしてください");
    EXPECT_EQ(messages[0].icon, ui::vbInformation);
    EXPECT_EQ(messages[1].text, vb::errorText(53));
    EXPECT_EQ(messages[1].icon, 0);
    EXPECT_FALSE(exists("A/bmp_data/map.bmp"));
}

TEST_F(SharedImagePaste, MissingToolStillTakesAPicturePlacedByOtherMeans) {
    QDir().mkpath(q(pf.path("map_app")));
    writeBytes("map_app/temp.bmp", "placed");
    // The result follows the picture, not the tool: the hint appears, yet the call returns 0.
    EXPECT_EQ(Common::RunImagePasteTool(nullptr, tool, "map.bmp"), 0);
    EXPECT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(bytes("A/bmp_data/map.bmp"), QByteArray("placed"));
    EXPECT_FALSE(exists("map_app/temp.bmp"));
}

TEST_F(SharedImagePaste, MissingJobFolderOrPathInTheNameFails) {
    installTool("pic");
    Common::CurJobId = "C";
    EXPECT_EQ(Common::RunImagePasteTool(nullptr, tool, "map.bmp"), 1);
    EXPECT_EQ(prompter.messages().size(), 1u);
    // A missing bmp_data is created, but a missing job folder is not.
    EXPECT_FALSE(exists("C"));

    Common::CurJobId = "A";
    installTool("pic");
    // From A/bmp_data the two steps up lead to the program folder itself, which is where
    // escape.bmp is looked for below.
    EXPECT_EQ(Common::RunImagePasteTool(nullptr, tool, "../../escape.bmp"), 1);
    EXPECT_EQ(prompter.messages().size(), 2u);
    EXPECT_FALSE(exists("escape.bmp"));
}

class SharedFormServices : public SharedFixture {};

// A number that isn't negative gets a leading blank in the sign's place, as VB's Str gives it: 71
// becomes " 71", -5 stays "-5". The extra text brings its own carriage return, so an empty line
// precedes it.
TEST_F(SharedFormServices, ShowErrorAsksYesOrNoWithTheNumberedMessage) {
    const struct {
        std::int16_t number;
        std::int16_t line;
        int answer;
        std::string head;
    } cases[] = {
        {71, 12, ui::vbNo, "ERROR NO.: 71     LINE NO: 12"},
        {-5, 0, ui::vbYes, "ERROR NO.:-5     LINE NO: 0"},
    };
    const std::string extra = "\rディスクを指定ドライブに入れて下さい";
    for (const auto& c : cases) {
        prompter.clear();
        prompter.answerMsgBox(c.answer);
        EXPECT_EQ(Common::FcShowError(c.number, c.line, extra), c.answer);
        ASSERT_EQ(prompter.messages().size(), 1u);
        const auto m = prompter.messages().front();
        EXPECT_EQ(m.text, c.head + "\r" + vb::errorText(c.number) + "\r" + extra);
        EXPECT_EQ(m.buttons, ui::vbYesNo);
        EXPECT_EQ(m.icon, 0);
        EXPECT_EQ(m.title, ui::appTitle());
    }
}

TEST_F(SharedFormServices, EndProgramReleasesTheJobDatabase) {
    const std::string db = pf.addJob('B');
    Common::JobDb = dao::DBEngine::Workspaces(0).OpenDatabase(db);
    // Without this check the closed state below would prove nothing.
    ASSERT_TRUE(Common::JobDb.isOpen());
    Common::EndProgram();
    EXPECT_FALSE(Common::JobDb.isOpen());
    EXPECT_EQ(programEnds, 1);
}

// The text box sits inside a frame, so the clearing must reach nested controls as well as the
// form's direct ones. The label has no tab stop to clear, and the call still returns true.
TEST_F(SharedFormServices, ClearTabStopPassesOverControlsWithoutOne) {
    ui::Form form("frmTest");
    ui::Frame frame(&form, "枠");
    ui::TextBox text(&frame);
    ui::CommandButton button(&form, "OK");
    ui::Label label(&form, "見出し");
    ASSERT_TRUE(text.TabStop());
    ASSERT_TRUE(button.TabStop());
    EXPECT_TRUE(Common::FcClearTabStop(form));
    EXPECT_FALSE(text.TabStop());
    EXPECT_FALSE(button.TabStop());
    EXPECT_FALSE(label.TabStop());
    EXPECT_EQ(label.focusPolicy(), Qt::NoFocus);
    // Turned on again, a control takes the focus by Tab as before.
    text.setTabStop(true);
    EXPECT_TRUE(text.TabStop());
}

TEST_F(SharedFormServices, MousePointerIsApplicationWide) {
    Common::SetMousePointer(ui::vbHourglass);
    EXPECT_EQ(ui::mousePointer(), ui::vbHourglass);
    // Also puts the pointer back, as later tests in the same process share it.
    Common::SetMousePointer(ui::vbDefault);
    EXPECT_EQ(ui::mousePointer(), ui::vbDefault);
}

}  // namespace
