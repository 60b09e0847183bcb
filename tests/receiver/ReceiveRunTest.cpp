/*
 * Drives ReceiveRun with scripted port bytes and checks what it leaves behind: the return value,
 * Check.dt, the replies sent to the port and the word in the status slot. A test first writes the
 * exchange files and queues the port's steps, since the run picks its mode and reads its bytes
 * from them. Type "1" selects frames that are checked and answered; the other types used here give
 * a plain line stream that ends by silence. A run reports its end as 3, 5 or 6 in the slot and
 * then waits for another thread to write 4 or 7, while a 7 during the transfer cancels it.
 */
#include "Support.h"

#include <QDeadlineTimer>

namespace {

using namespace recvtest;
using ravorecv::ReceiveRun;

class ReceiveRunTest : public ReceiverFolder {
protected:
    // Runs a whole transfer with a Display thread answering. The Display must exist before the run
    // starts, because the run ends by waiting for its 4; it is declared before the ReceiveRun, so
    // it is stopped and joined last.
    int run(ScriptedPort& port) {
        port.slot = slot;
        Display display(slot);
        ReceiveRun r(port, slot, folder(), fast());
        return r.ReceiveToCheckFile();
    }
};

// The check character is the sum of the bytes before it, modulo 64, plus 32. For "B,xyz," the sum
// is 517, 517 % 64 is 5, and 5 + 32 gives '%' at index 6, followed by "," CR LF.
TEST_F(ReceiveRunTest, CheckCharacterOfATenByteFrame) {
    ScriptedPort port;
    ReceiveRun r(port, slot, folder(), fast());
    const std::string good = frame('B', "xyz");
    ASSERT_EQ(good.size(), 10u);
    ASSERT_EQ(good[6], checkChar(good.substr(0, 6))[0]);
    // Tries all 256 byte values in the check position, so exactly one may pass. CheckFrameSum
    // returns true for a mismatch, hence the comparison with f != good.
    for (int c = 0; c < 256; ++c) {
        std::string f = good;
        f[6] = char(c);
        port.steps.clear();
        port.add(f);
        ASSERT_EQ(r.ReceiveFrame(), 0);
        EXPECT_EQ(r.CheckFrameSum(), f != good) << c;
    }
    // Too short to hold a check character at all: a mismatch, never a read outside the frame.
    port.add("A,\r\n");
    ASSERT_EQ(r.ReceiveFrame(), 0);
    EXPECT_TRUE(r.CheckFrameSum());
}

// One scripted transfer and all it should leave behind. The replies are compared as one string, so
// their order and number count as well as their kind.
struct FramedCase {
    const char* name;
    std::vector<std::string> chunks;  // "" = a read that finds nothing
    int result;
    std::string checkDt;  // "<missing>" when the file must not exist
    std::string replies;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in a
// failure message instead of a dump of the struct's bytes.
void PrintTo(const FramedCase& c, std::ostream* os) { *os << c.name; }

class FramedRun : public ReceiveRunTest, public ::testing::WithParamInterface<FramedCase> {};

TEST_P(FramedRun, EndsAndWritesAsTheFramesSay) {
    const FramedCase& c = GetParam();
    setType("1");
    ScriptedPort port;
    // Each chunk is a separate read result, so the way a case cuts its frames into chunks is part
    // of what it tests.
    for (const auto& chunk : c.chunks)
        port.add(chunk);
    EXPECT_EQ(run(port), c.result);
    EXPECT_EQ(readFile(path("Check.dt")), c.checkDt);
    EXPECT_EQ(port.written, c.replies);
    EXPECT_TRUE(port.closed);
    EXPECT_EQ(port.openedBaud, 9600);
    EXPECT_EQ(slotWord(), 4);  // every end but cancel waits for the display's 4
}

const std::string A = frame('A', "HEADER");
const std::string Z = frame('Z', "TRAILER");
// A frame adds 7 bytes to its payload: letter, two separators, check character, comma, CR and LF.
// 492 + 7 gives 499, the longest frame the cases below accept.
const std::string Long499 = [] {
    std::string f = frame('C', std::string(492, 'p'));
    return f;
}();

// Check.dt is created by the start frame: an end frame alone leaves it missing, and a second start
// empties it. Data frames before the start are acknowledged but not stored. In the split case
// "B,abc," is 6 characters, so substr(6) supplies the check character and the ending, and the
// three chunks join into one frame with one reply. A frame with a wrong sum gets Nak and adds
// nothing, so the resent copy appears once.
INSTANTIATE_TEST_SUITE_P(
    Frames, FramedRun,
    ::testing::Values(
        FramedCase{"GoodTransfer", {A, frame('B', "abc"), frame('C', "def"), Z}, 3, "abcdef", Ack + Ack + Ack + Ack},
        FramedCase{"WrongSumIsRefusedThenResent",
                   {A, frame('B', "abc", false), frame('B', "abc"), Z}, 3, "abc", Ack + Nak + Ack + Ack},
        FramedCase{"SilenceBeforeTheStartIsWaitedOut",
                   {"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
                    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
                    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
                    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
                    A, frame('B', "late"), Z},
                   3, "late", Ack + Ack + Ack},
        FramedCase{"MalformedFrameEndsWith5AndKeepsWhatCame",
                   {A, frame('B', "abc"), "9,xx,!,\r\n"}, 5, "abc", Ack + Ack},
        FramedCase{"StallAfterStartEndsWith6", {A, frame('B', "abc")}, 6, "abc", Ack + Ack},
        FramedCase{"FrameOf499BytesIsTaken", {A, Long499, Z}, 3, std::string(492, 'p'), Ack + Ack + Ack},
        FramedCase{"The500thByteEndsWith5", {A, std::string(500, 'q')}, 5, "", Ack},
        FramedCase{"SecondStartBeginsTheFileAgain",
                   {A, frame('B', "old"), A, frame('B', "new"), Z}, 3, "new", Ack + Ack + Ack + Ack + Ack},
        FramedCase{"DataBeforeTheStartIsDropped", {frame('B', "early"), A, frame('C', "in"), Z}, 3, "in",
                   Ack + Ack + Ack + Ack},
        FramedCase{"FrameSplitOverReads", {A, "B,ab", "c,", frame('B', "abc").substr(6), Z}, 3, "abc",
                   Ack + Ack + Ack},
        FramedCase{"EndBeforeAnyStart", {Z}, 3, "<missing>", Ack},
        FramedCase{"SevenByteFrameCarriesNothing", {A, frame('B', ""), frame('C', "x"), Z}, 3, "x",
                   Ack + Ack + Ack + Ack}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReceiveRunTest, CancelEndsAtOnceWithoutAStatus) {
    setType("1");
    ScriptedPort port;
    // The port needs the slot because ReadPort itself writes the scripted 7.
    port.slot = slot;
    port.add(A);
    port.add(frame('B', "abc"));
    port.addWord(7);  // the display program cancels while the next frame comes in
    port.add(frame('C', "def"));
    // No Display runs here, so a status word written after the cancel would stay in the slot and
    // show up in the check for 7. The port writes the 7 and returns the bytes of the third frame
    // in the same read, yet that frame is neither stored nor answered.
    ReceiveRun r(port, slot, folder(), fast());
    EXPECT_EQ(r.ReceiveToCheckFile(), 7);
    EXPECT_EQ(slotWord(), 7);
    EXPECT_EQ(readFile(path("Check.dt")), "abc");
    EXPECT_EQ(port.written, Ack + Ack);
    EXPECT_TRUE(port.closed);
}

// The cancel word is looked at before anything else is done with what came: a time-out
// (before or after the start), a malformed frame or a refused frame all end at once,
// without a status word and without a reply to the frame.
TEST_F(ReceiveRunTest, CancelIsSeenAtEveryOutcomeOfAWait) {
    struct Case {
        const char* name;
        std::vector<std::string> before;  // chunks before the display program's 7
        std::string after;                // what comes after it ("" = silence)
        std::string checkDt;
        std::string replies;
    };
    const Case cases[] = {
        {"time-out before the start", {}, "", "<missing>", ""},
        {"time-out after the start", {A, frame('B', "abc")}, "", "abc", Ack + Ack},
        {"malformed frame", {A}, "9,xx,!,\r\n", "", Ack},
        {"frame with a wrong sum", {A}, frame('B', "abc", false), "", Ack},
        {"end frame", {A, frame('B', "abc")}, Z, "abc", Ack + Ack},
    };
    for (const auto& c : cases) {
        setType("1");
        QFile::remove(path("Check.dt"));
        // The 7 left by the previous round would otherwise cancel this one before its script is
        // played.
        mailbox::writeI(slot, 0);
        ScriptedPort port;
        port.slot = slot;
        for (const auto& chunk : c.before)
            port.add(chunk);
        // A word step is carried out at the next read even when no bytes follow it, which is how
        // the silent cases get their cancel.
        port.addWord(7);
        if (!c.after.empty())
            port.add(c.after);
        ReceiveRun r(port, slot, folder(), fast());
        EXPECT_EQ(r.ReceiveToCheckFile(), 7) << c.name;
        EXPECT_EQ(slotWord(), 7) << c.name;
        EXPECT_EQ(readFile(path("Check.dt")), c.checkDt) << c.name;
        EXPECT_EQ(port.written, c.replies) << c.name;
        EXPECT_TRUE(port.closed) << c.name;
    }
}

TEST_F(ReceiveRunTest, WaitingForTheAnswerTakesOnlyFourOrSeven) {
    setType("1");
    ScriptedPort port;
    port.add(A);
    port.add(Z);
    // Set only after the run has returned, so the display thread can tell whether its 2 was
    // wrongly taken as an answer.
    std::atomic<bool> done{false};
    std::thread display([&] {
        // Answers something else first; the receiver must keep waiting.
        for (QDeadlineTimer limit(5000); slotWord() != 3 && !limit.hasExpired();)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        mailbox::writeI(slot, 2);
        // 100 ms covers many polls at the 5 ms interval that fast() sets, so a receiver that
        // accepted the 2 would have returned by the check below.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(done);
        mailbox::writeI(slot, 7);
    });
    ReceiveRun r(port, slot, folder(), fast());
    // A 7 that arrives after the end was reported only stops the wait; the result stays 3. EXPECT
    // rather than ASSERT keeps the join below reachable, as destroying a joinable std::thread
    // terminates the program.
    EXPECT_EQ(r.ReceiveToCheckFile(), 3);
    done = true;
    display.join();
}

// The waits that have no end of their own (for the collector's first bytes, for the display
// program's answer) end at the wait limit that tests set, with what the run has so far.
TEST_F(ReceiveRunTest, WaitsWithoutEndStopAtTheWaitLimit) {
    struct Case {
        const char* name;
        const char* type;
        std::vector<std::string> chunks;
        int result;
        std::string checkDt;
    };
    // With no bytes at all both modes end with 6, but a line stream has already created an empty
    // Check.dt while a framed run has not, because that needs a start frame.
    const Case cases[] = {
        {"framed, the collector never sends", "1", {}, 6, "<missing>"},
        {"lines, the collector never sends", "2", {}, 6, ""},
        {"framed, nobody answers the end", "1", {A, frame('B', "abc"), Z}, 3, "abc"},
        {"lines, nobody answers the end", "2", {"one\r\n"}, 3, "one\r\n"},
    };
    // Replaces the 1500 ms from SetUp to keep the rounds short; TearDown removes the limit again.
    win::setWaitLimitForTests(std::chrono::milliseconds(200));
    for (const auto& c : cases) {
        setType(c.type);
        QFile::remove(path("Check.dt"));
        mailbox::writeI(slot, 0);
        ScriptedPort port;
        for (const auto& chunk : c.chunks)
            port.add(chunk);
        ReceiveRun r(port, slot, folder(), fast());
        EXPECT_EQ(r.ReceiveToCheckFile(), c.result) << c.name;
        // Nobody overwrites the slot in this test, so the status word the run reported is still
        // there and equals its result.
        EXPECT_EQ(slotWord(), c.result) << c.name;
        EXPECT_EQ(readFile(path("Check.dt")), c.checkDt) << c.name;
        EXPECT_TRUE(port.closed) << c.name;
    }
}

TEST_F(ReceiveRunTest, LineStreamWritesEveryByte) {
    setType("0");
    ScriptedPort port;
    port.add("line1\r\n");
    port.add("");
    port.add("li");
    port.add("ne2\r\nli");
    port.add(std::string(600, 'x'));  // more than the ring holds at once
    port.add("tail");
    // A line stream has no end marker: once bytes have come, silence is a normal end and gives 3.
    // The last piece is written even without a line end.
    EXPECT_EQ(run(port), 3);
    EXPECT_EQ(readFile(path("Check.dt")), "line1\r\nline2\r\nli" + std::string(600, 'x') + "tail");
    EXPECT_EQ(port.written, "");  // no replies on a line stream
    EXPECT_EQ(port.openedBaud, 1200);
}

// A source that drops what a read cannot take (the bridge pipe) loses nothing while
// earlier lines are still unread: every read asks for the full 256 bytes.
TEST_F(ReceiveRunTest, LineStreamReadsTakeFullAnswersWhileLinesAreUnread) {
    setType("0");
    ScriptedPort port;
    // Bytes beyond the requested count are now discarded, so a read that asks for too little shows
    // up as a gap in Check.dt.
    port.cutToCount = true;
    // 250 + 2 + 2 makes 254 bytes, which just fits a read of 256; a read asking for 252 would lose
    // the final "zz". Those two bytes also leave an unfinished line pending when the next 256
    // arrive.
    const std::string big = std::string(250, 'y') + "\r\n" + "zz";
    port.add("ab\r\ncd\r\n");
    port.add(big);
    port.add(std::string(256, 'w'));
    EXPECT_EQ(run(port), 3);
    EXPECT_EQ(readFile(path("Check.dt")), "ab\r\ncd\r\n" + big + std::string(256, 'w'));
    EXPECT_EQ(port.counts, (std::vector<int>{256, 256, 256}));
}

TEST_F(ReceiveRunTest, LineStreamWaitsForItsFirstBytes) {
    ScriptedPort port;  // no Type_Data.tmp: a line stream
    // Silence before the first byte must not count as the end of the stream, unlike silence after
    // it.
    for (int i = 0; i < 100; ++i)
        port.add("");
    port.add("data");
    EXPECT_EQ(run(port), 3);
    EXPECT_EQ(readFile(path("Check.dt")), "data");
}

// ReceiveLine returns 0 with the next piece in piece(), and -1 once the port is silent and nothing
// is left. One read can hold several pieces, and "ef" is handed out although no line end follows.
TEST_F(ReceiveRunTest, LinePiecesEndAtLineEnds) {
    ScriptedPort port;
    port.add("ab\r\ncd\r\nef");
    ReceiveRun r(port, slot, folder(), fast());
    const char* expected[] = {"ab\r\n", "cd\r\n", "ef"};
    for (const char* piece : expected) {
        ASSERT_EQ(r.ReceiveLine(), 0);
        EXPECT_EQ(r.piece(), piece);
    }
    EXPECT_EQ(r.ReceiveLine(), -1);
}

TEST_F(ReceiveRunTest, PortAndBaudFromTheExchangeFiles) {
    // A null pointer means the file does not exist, while "" means it exists but is empty.
    struct Case {
        const char* type;
        const char* com;
        int baud;
        int port;
    };
    // Only the first character of the type counts, so "1xyz" still gives 9600. A port of "9" is
    // not accepted and falls back to 5, as a missing file does.
    const Case cases[] = {{"1", "3", 9600, 3}, {"1xyz", "1", 9600, 1}, {"2", "9", 1200, 5},
                          {"", "4", 1200, 4},  {nullptr, nullptr, 1200, 5}};
    for (const auto& c : cases) {
        QFile::remove(path("Type_Data.tmp"));
        QFile::remove(path("Com_Data.tmp"));
        if (c.type)
            setType(c.type);
        if (c.com)
            setCom(c.com);
        ScriptedPort port;
        // ScriptedPort notes port and baud before it refuses to open, so the choice can be checked
        // without a transfer.
        port.openResult = false;  // only the choice matters here
        run(port);
        EXPECT_EQ(port.openedBaud, c.baud) << (c.type ? c.type : "none");
        EXPECT_EQ(port.openedPort, c.port) << (c.com ? c.com : "none");
    }
}

TEST_F(ReceiveRunTest, FailedOpenEndsWith6InsteadOfWaitingForever) {
    for (const char* type : {"1", "0"}) {
        setType(type);
        mailbox::writeI(slot, 0);
        ScriptedPort port;
        port.openResult = false;
        EXPECT_EQ(run(port), 6) << type;
        EXPECT_TRUE(port.closed);
        // Check.dt is not removed between the rounds, so this also shows that neither mode creates
        // it before the port is open.
        EXPECT_EQ(readFile(path("Check.dt")), "<missing>");
    }
}

TEST_F(ReceiveRunTest, UnwritableCheckFileIsNotReportedAsSuccess) {
    setType("1");
    ASSERT_TRUE(QDir(work.path()).mkdir("Check.dt"));  // a folder in the way
    ScriptedPort port;
    port.add(A);
    port.add(frame('B', "abc"));
    port.add(Z);
    // The frames are all valid and the end frame arrives, so the failure to write Check.dt is what
    // turns the result from 3 into 5.
    EXPECT_EQ(run(port), 5);
}

}  // namespace
