// One run of the receiver without its dialog: the status slot, the display program's
// start, the transfer from the chosen source, and the serial button's port character.

#include "Support.h"

#include "receiver/core/Transfer.h"
#include "vb/Error.h"

namespace {

using namespace recvtest;

class ReceiverRun : public ReceiverFolder {
protected:
    void SetUp() override {
        ReceiverFolder::SetUp();
        savedCwd = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(work.path()));
    }
    void TearDown() override {
        QDir::setCurrent(savedCwd);
        ReceiverFolder::TearDown();
    }
    QString savedCwd;
};

// Whatever the slot held before, the receiver's start sets it to "ready".
TEST_F(ReceiverRun, TheSlotIsReadyFromTheStart) {
    for (const std::int32_t before : {9, 4, 7}) {
        mailbox::writeI(slot, before);
        const ravorecv::StatusSlot status;
        EXPECT_NE(status.handle(), mailbox::InvalidHandle);
        EXPECT_EQ(slotWord(), ravorecv::StatusReady) << before;
    }
}

// The serial button shows the first character of Com_Data.tmp as it stands, or the port a
// run uses (5) when there is none that can be shown.
TEST_F(ReceiverRun, PortCharacterOfTheSerialButton) {
    const struct {
        const char* name;
        std::string content;  // "<none>": no file
        char shown;
    } cases[] = {
        {"digit", "2\r\n", '2'}, {"beyond the ports", "9", '9'}, {"letter", "x", 'x'},
        {"blank", " ", ' '},     {"tilde", "~", '~'},            {"missing", "<none>", '5'},
        {"empty", "", '5'},      {"control", "\x1f", '5'},       {"delete", "\x7f", '5'},
        {"high byte", "\x82\xa0", '5'},
    };
    for (const auto& c : cases) {
        QFile::remove(path("Com_Data.tmp"));
        if (c.content != "<none>") setCom(c.content);
        EXPECT_EQ(ravorecv::comButtonCharacter(folder()), c.shown) << c.name;
    }
}

// The whole run apart from the dialog: the display program of the folder is started, the
// data file goes into Check.dt of the folder, and the display program's answer ends it.
TEST_F(ReceiverRun, DisplayProgramFollowsATransferFromADataFile) {
    ASSERT_TRUE(QFile::copy(FAKE_KESTRUM, path("Kestrum")));
    QFile::setPermissions(path("Kestrum"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    win::setWaitLimitForTests(std::chrono::milliseconds(5000));  // another program answers
    setType("1");
    writeFile(path("field.dat"), dataFile(frame('A', "H") + frame('B', "abc") + frame('Z', "")));
    qunsetenv("RAVO_FAKE_DISPLAY");

    const ravorecv::StatusSlot status;
    EXPECT_EQ(ravorecv::startKestrum(), "");
    ravorecv::RunTimings timings = fast();
    timings.timeoutMs = 1000;
    EXPECT_EQ(ravorecv::receiveToCheckFile({ravorecv::ModeDataFile, path("field.dat").toStdString()}, status.handle(),
                                           folder(), {}, timings),
              ravorecv::StatusDone);
    EXPECT_EQ(readFile(path("Check.dt")), "abc");
    EXPECT_EQ(readFile(path("kestrum.started")), work.path().toStdString());
    EXPECT_EQ(slotWord(), ravorecv::StatusNoted);
}

// A display program that is missing or no program: the path and why, for the message.
TEST_F(ReceiverRun, DisplayProgramThatCannotStartSaysWhy) {
    const std::string head = QDir::toNativeSeparators(path("Kestrum")).toStdString() + "\r";
    EXPECT_EQ(ravorecv::startKestrum(), head + vb::errorText(53));
    writeFile(path("Kestrum"), "text");
    const std::string why = ravorecv::startKestrum();
    EXPECT_EQ(why.rfind(head, 0), 0u) << why;
    EXPECT_GT(why.size(), head.size()) << "the reason is given";
}

}  // namespace
