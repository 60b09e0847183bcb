#include "Support.h"

#include <QLabel>
#include <QPushButton>

#include "receiver/RavorecvApp.h"
#include "receiver/RavorecvDlg.h"
#include "ui/ScriptedPrompter.h"
#include "vb/Error.h"

namespace {

using namespace recvtest;
using ravorecv::CRavorecvApp;
using ravorecv::CRavorecvDlg;

// The program runs in the working folder, as started by the receive chain.
class ReceiverProgram : public ReceiverFolder {
protected:
    void SetUp() override {
        ReceiverFolder::SetUp();
        savedCwd = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(work.path()));
        ASSERT_TRUE(other.isValid());
    }
    void TearDown() override {
        QDir::setCurrent(savedCwd);
        ReceiverFolder::TearDown();
    }
    // Clicks the named button of the dialog when it is shown.
    void clickOnShow(const char* button) {
        prompter.onModal("CRavorecvDlg", [this, button](QWidget* w) {
            auto* dlg = static_cast<CRavorecvDlg*>(w);
            captionSeen = dlg->btnCom->text().toStdString();
            QPushButton* b = std::string(button) == "COM"    ? dlg->btnCom
                             : std::string(button) == "USB"  ? dlg->btnUsb
                             : std::string(button) == "MEM"  ? dlg->btnUsbMemory
                                                             : dlg->btnCancel;
            b->click();
        });
    }
    CRavorecvApp app() {
        CRavorecvApp a;
        a.timings = fast();
        a.kestrumStarter = [this] {
            ++kestrumStarts;
            kestrumFolder = QDir::currentPath();
            return std::string();
        };
        return a;
    }

    QString savedCwd;
    QTemporaryDir other;
    ui::ScriptedPrompter prompter;
    ui::PrompterScope scope{prompter};
    std::string captionSeen;
    int kestrumStarts = 0;
    QString kestrumFolder;
};

TEST_F(ReceiverProgram, DialogTextsAndComCaption) {
    setCom("2\r\n");
    CRavorecvDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Ｖａｎｄｒｅｌデータ処理プログラム"));
    EXPECT_EQ(dlg.lblPrepare->text(), QStringLiteral("先にケーブル又はメモリの準備をしてください"));
    EXPECT_EQ(dlg.lblModes->text(), QStringLiteral("シリアルデータ転送の場合　⇒\n\n\nＵＳＢデータ転送の場合　⇒\n\n\n"
                                                   "ＵＳＢメモリ転送の場合　⇒"));
    EXPECT_EQ(dlg.btnCom->text(), QStringLiteral("COM 2"));
    EXPECT_TRUE(dlg.btnCom->isDefault());
    EXPECT_EQ(dlg.btnUsb->text(), QStringLiteral("USB通信"));
    EXPECT_EQ(dlg.btnUsbMemory->text(), QStringLiteral("USBメモリ"));
    EXPECT_EQ(dlg.btnCancel->text(), QStringLiteral("ｷｬﾝｾﾙ"));
    EXPECT_EQ(dlg.size(), QSize(350, 260));
    EXPECT_TRUE(dlg.windowFlags() & Qt::WindowStaysOnTopHint);

    // The caption shows the character as it stands; a missing file shows the port used.
    setCom("9");
    EXPECT_EQ(CRavorecvDlg().btnCom->text(), QStringLiteral("COM 9"));
    QFile::remove(path("Com_Data.tmp"));
    EXPECT_EQ(CRavorecvDlg().btnCom->text(), QStringLiteral("COM 5"));
}

TEST_F(ReceiverProgram, CancelReceivesNothing) {
    writeFile(path("Check.dt"), "earlier");
    mailbox::writeI(slot, 9);
    clickOnShow("CANCEL");
    auto a = app();
    EXPECT_EQ(a.InitInstance(), -1);
    EXPECT_EQ(kestrumStarts, 0);
    EXPECT_EQ(readFile(path("Check.dt")), "earlier");
    EXPECT_EQ(slotWord(), 0);  // written at start, kept
}

// main prepares the start before the windows: the slot is ready from then on, and the
// dialog shows the port character read then.
TEST_F(ReceiverProgram, PreparedStartKeepsTheSlotReadyAndTheComCharacterReadThen) {
    setCom("3");
    mailbox::writeI(slot, 9);
    auto a = app();
    a.prepare();
    EXPECT_EQ(slotWord(), 0);
    setCom("4");
    clickOnShow("CANCEL");
    EXPECT_EQ(a.InitInstance(), -1);
    EXPECT_EQ(captionSeen, "COM 3");
    EXPECT_EQ(slotWord(), 0);
}

TEST_F(ReceiverProgram, DataFileInAnotherFolderLandsInTheStartFolder) {
    setType("1");
    const QString chosen = QDir(other.path()).filePath("field.dat");
    writeFile(chosen, dataFile(frame('A', "H") + frame('B', "abc") + frame('Z', "")));
    prompter.answerFileDialog(chosen.toStdString());
    clickOnShow("MEM");
    Display display(slot);
    auto a = app();
    EXPECT_EQ(a.InitInstance(), 3);
    EXPECT_EQ(readFile(path("Check.dt")), "abc");
    EXPECT_EQ(kestrumStarts, 1);
    EXPECT_EQ(kestrumFolder, work.path());

    ASSERT_GE(prompter.calls().size(), 2u);
    const auto& file = prompter.calls()[1];
    ASSERT_EQ(file.kind, ui::PromptRecord::FileDialog);
    EXPECT_EQ(file.file.title, "手簿データを選択してください");
    EXPECT_EQ(file.file.filter, "DAT(*.dat)|*.dat");
    EXPECT_EQ(file.file.defaultExt, "dat");
    EXPECT_FALSE(file.file.save);
#ifndef Q_OS_WIN
    // The first choice starts in the folder the receiver runs in, not at the file system's root.
    EXPECT_EQ(file.file.initDir, work.path().toStdString());
#endif
    // The next choice starts in the folder of this one.
    EXPECT_EQ(CRavorecvDlg::initialFolder(), other.path().toStdString());
}

TEST_F(ReceiverProgram, CancelledFileChoiceEndsTheProgram) {
    prompter.answerFileDialog(std::nullopt);
    clickOnShow("MEM");
    auto a = app();
    EXPECT_EQ(a.InitInstance(), -1);
    EXPECT_EQ(kestrumStarts, 0);
    EXPECT_EQ(readFile(path("Check.dt")), "<missing>");
}

// The real start of the display program: the fake Kestrum in the working folder answers
// through the slot from its own process.
TEST_F(ReceiverProgram, DisplayProgramAnswersOrCancels) {
    ASSERT_TRUE(QFile::copy(FAKE_KESTRUM, path("Kestrum")));
    QFile::setPermissions(path("Kestrum"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setType("1");
    const QString chosen = QDir(other.path()).filePath("field.dat");

    struct Case {
        const char* mode;
        std::string data;
        int result;
        std::string checkDt;
    };
    // The answers come from another program, which may take a while to start on a busy machine.
    win::setWaitLimitForTests(std::chrono::milliseconds(5000));
    const Case cases[] = {
        {"answer", frame('A', "H") + frame('B', "abc") + frame('Z', ""), 3, "abc"},
        {"answer", frame('A', "H") + "1,bad,\r\n", 5, ""},
        // Cancel once begun: the data file stops after its start frame and the run
        // ends at the next time-out by the display program's 7.
        {"cancel", frame('A', "H"), 7, ""},
    };
    for (const auto& c : cases) {
        QFile::remove(path("kestrum.started"));
        mailbox::writeI(slot, 0);
        qputenv("RAVO_FAKE_DISPLAY", c.mode);
        writeFile(chosen, dataFile(c.data));
        prompter.answerFileDialog(chosen.toStdString());
        clickOnShow("MEM");
        CRavorecvApp a;
        a.timings = fast();
        a.timings.timeoutMs = 1000;  // leave the display program time to cancel
        EXPECT_EQ(a.InitInstance(), c.result) << c.mode;
        EXPECT_EQ(readFile(path("Check.dt")), c.checkDt) << c.mode;
        EXPECT_EQ(readFile(path("kestrum.started")), work.path().toStdString()) << c.mode;
        EXPECT_EQ(slotWord(), c.result == 7 ? 7 : 4) << c.mode;
    }
    qunsetenv("RAVO_FAKE_DISPLAY");
}

// Without its display program nobody would answer the end of the transfer: the receiver
// says why, receives nothing and ends, whichever way of transfer was chosen.
TEST_F(ReceiverProgram, DisplayProgramThatCannotStartEndsTheReceiver) {
    setType("1");
    const QString chosen = QDir(other.path()).filePath("field.dat");
    writeFile(chosen, dataFile(frame('A', "H") + frame('B', "abc") + frame('Z', "")));
    writeFile(path("not-a-program"), "text");

    const struct {
        const char* button;
        bool present;  // a Kestrum file that is no program, or none at all
    } cases[] = {{"COM", false}, {"USB", true}, {"MEM", false}, {"MEM", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.present ? " not runnable" : " missing"));
        QFile::remove(path("Kestrum"));
        if (c.present) {
            ASSERT_TRUE(QFile::copy(path("not-a-program"), path("Kestrum")));
        }
        prompter.clear();
        if (std::string(c.button) == "MEM") prompter.answerFileDialog(chosen.toStdString());
        clickOnShow(c.button);
        mailbox::writeI(slot, 9);
        CRavorecvApp a;  // the real start of the display program
        a.timings = fast();
        EXPECT_EQ(a.InitInstance(), -1);
        EXPECT_EQ(readFile(path("Check.dt")), "<missing>");
        EXPECT_EQ(slotWord(), 0);  // ready, as written at start: nothing was received

        const auto messages = prompter.messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].title, "Ｖａｎｄｒｅｌデータ処理プログラム");
        EXPECT_EQ(messages[0].icon, ui::vbCritical);
        const std::string expectedHead = std::string(ravorecv::KestrumFailedText) + "\r" +
                                         QDir::toNativeSeparators(path("Kestrum")).toStdString() + "\r";
        EXPECT_EQ(messages[0].text.rfind(expectedHead, 0), 0u) << messages[0].text;
        if (!c.present) {
            EXPECT_EQ(messages[0].text, expectedHead + vb::errorText(53));
        } else {
            EXPECT_GT(messages[0].text.size(), expectedHead.size()) << "the reason is given";
        }
    }
}

}  // namespace
