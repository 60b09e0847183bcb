/*
 * Checks the mailbox functions against real files: integer words written through one handle must
 * show up in the slot file's bytes, through a second handle and in a forked process. The fixture
 * points XDG_RUNTIME_DIR at a fresh temporary folder before each test body runs, so slot names
 * reused between tests don't collide. The tests open a slot, write or read through the handle,
 * then close it. The last one covers refused names, counts and handles.
 */
#include "mailbox/Mailbox.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Each test gets its own slot folder through XDG_RUNTIME_DIR.
class MailboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", saved); }

    // Reads the slot through the file system instead of a handle, so the tests see the stored
    // layout. A file that can't be opened gives an empty array, which fails the comparisons with
    // four expected bytes.
    QByteArray fileBytes(const std::string& name) {
        QFile f(QString::fromStdString(mailbox::slotPath(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QByteArray saved;
};

TEST_F(MailboxTest, SlotLivesInTheRuntimeFolderWithLittleEndianWords) {
    EXPECT_EQ(mailbox::slotPath("B_OpDspNo"), (dir.path() + "/ravo-mailbox-B_OpDspNo").toStdString());
    const auto h = mailbox::openI("B_OpDspNo", 1);
    ASSERT_NE(h, mailbox::InvalidHandle);
    EXPECT_EQ(fileBytes("B_OpDspNo"), QByteArray(4, '\0'));  // a new slot reads 0

    ASSERT_TRUE(mailbox::writeI(h, 0x01020304));
    EXPECT_EQ(fileBytes("B_OpDspNo"), QByteArray("\x04\x03\x02\x01", 4));
    ASSERT_TRUE(mailbox::writeI(h, -2));
    // -2 is 0xFFFFFFFE in two's complement, so the low byte FE comes first.
    EXPECT_EQ(fileBytes("B_OpDspNo"), QByteArray("\xFE\xFF\xFF\xFF", 4));
    mailbox::closeI(h);
}

TEST_F(MailboxTest, TwoHandlesShareTheWordAndALongerSlotIsNotShrunk) {
    const auto a = mailbox::openI("shared", 4);
    const auto b = mailbox::openI("shared", 1);
    ASSERT_NE(a, mailbox::InvalidHandle);
    ASSERT_NE(b, mailbox::InvalidHandle);
    // Four words of 4 bytes make 16; the later open with a count of 1 must leave that size alone.
    EXPECT_EQ(fileBytes("shared").size(), 16);

    std::int32_t word = -1;
    ASSERT_TRUE(mailbox::writeI(a, 3));
    ASSERT_TRUE(mailbox::readI(b, word));
    EXPECT_EQ(word, 3);
    ASSERT_TRUE(mailbox::writeI(b, 4));
    ASSERT_TRUE(mailbox::readI(a, word));
    EXPECT_EQ(word, 4);
    mailbox::closeI(a);
    mailbox::closeI(b);
}

TEST_F(MailboxTest, AnotherProcessSeesTheWord) {
    const auto h = mailbox::openI("B_OpDspNo", 1);
    ASSERT_NE(h, mailbox::InvalidHandle);
    ASSERT_TRUE(mailbox::writeI(h, 3));

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The other side: opens the slot on its own, answers 4 when it reads 3.
        const auto mine = mailbox::openI("B_OpDspNo", 1);
        std::int32_t w = 0;
        const bool ok = mine != mailbox::InvalidHandle && mailbox::readI(mine, w) && w == 3 &&
                        mailbox::writeI(mine, 4);
        // _exit skips destructors, so the child doesn't delete the temporary folder the parent
        // still uses, nor does it go on to run the remaining tests.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    // Waiting here orders the steps: the child's answer is written before the parent reads the
    // word below.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::int32_t word = 0;
    ASSERT_TRUE(mailbox::readI(h, word));
    EXPECT_EQ(word, 4);
    mailbox::closeI(h);
}

TEST_F(MailboxTest, RefusesBadNamesCountsAndHandles) {
    struct Case {
        std::string name;
        int count;
    };
    const Case bad[] = {
        {"", 1}, {"../escape", 1}, {"a/b", 1}, {".hidden", 1}, {"sp ace", 1},
        {std::string(65, 'x'), 1}, {"ok", 0}, {"ok", -1}, {"ok", 5000},
    };
    for (const auto& c : bad) {
        EXPECT_EQ(mailbox::openI(c.name, c.count), mailbox::InvalidHandle) << c.name << " " << c.count;
    }
    EXPECT_TRUE(mailbox::slotPath("../escape").empty());
    EXPECT_FALSE(QFile::exists(dir.path() + "/../ravo-mailbox-escape"));

    // 9 is a marker: both failed reads below must leave the output argument untouched.
    std::int32_t word = 9;
    EXPECT_FALSE(mailbox::readI(mailbox::InvalidHandle, word));
    EXPECT_FALSE(mailbox::writeI(12345, 1));
    const auto h = mailbox::openI("closing", 1);
    ASSERT_NE(h, mailbox::InvalidHandle);
    mailbox::closeI(h);
    EXPECT_FALSE(mailbox::readI(h, word));
    EXPECT_EQ(word, 9);
}

}  // namespace
