/*
 * Feeds a DataSource from a data file, a pseudo-terminal and a fake USB bridge, and checks the
 * bytes read, the result of a run and the text left in Check.dt. A data file is a four-byte
 * length, low byte first, followed by a zlib stream. On the serial line a second thread plays the
 * collector and waits for the reply to a frame before it sends the next; the bridge is a child
 * program that serves a file through a pipe. Either the mode, set before OpenPort, or the name
 * given to OpenSource picks the origin.
 */
#include "Support.h"
#include "support/ComPty.h"

#include <QProcessEnvironment>

#include <zlib.h>

#include <sstream>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

using namespace recvtest;
using ravorecv::DataSource;
using ravorecv::ReceiveRun;

// Low byte first whatever the byte order of the machine: 1000 is 0x3E8 and gives E8 03 00 00.
std::string le32(std::uint32_t n) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[std::size_t(i)] = char((n >> (8 * i)) & 0xFF);
    return s;
}

std::string compressed(const std::string& data) {
    // compressBound is the most the stream can need. compress then sets size to the length really
    // used, and the rest is cut off.
    uLongf size = compressBound(uLong(data.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
             uLong(data.size()));
    out.resize(size);
    return out;
}

// Frames of a whole transfer, 1000 bytes in all.
std::string transfer1000() {
    // The letter goes from Y back to B, so A and Z stay the first and last frame. Counting 7 bytes
    // around each payload, A takes 11 bytes and each filler 37, so the loop stops at 11 + 26 * 37
    // = 973. Of the 27 left, Z takes 7 and the last B frame 20, with 13 letters r. Other payload
    // lengths can leave too little room for that last frame, and the unsigned subtraction would
    // wrap.
    std::string all = frame('A', "HEAD");
    for (char letter = 'B'; all.size() < 1000 - 40; letter = char(letter == 'Y' ? 'B' : letter + 1))
        all += frame(letter, std::string(30, char('a' + (all.size() % 26))));
    const std::string z = frame('Z', "");
    all += frame('B', std::string(1000 - all.size() - z.size() - 7, 'r'));
    all += z;
    return all;
}

class DataFileSource : public ReceiverFolder {};

TEST_F(DataFileSource, DeliversTheDataFrameByFrame) {
    const std::string data = transfer1000();
    ASSERT_EQ(data.size(), 1000u);
    writeFile(path("field.dat"), le32(1000) + compressed(data));

    std::ostringstream diag;
    DataSource source({}, diag);
    // The mode decides what is opened: port 1 and line settings are passed below, yet the kind is
    // Memory.
    source.mode = ravorecv::ModeDataFile;
    source.dataFilePath = path("field.dat").toStdString();
    ASSERT_TRUE(source.OpenPort(1, 9600, 8, 0, 1)) << diag.str();
    EXPECT_EQ(source.kind(), DataSource::Kind::Memory);

    std::string got;
    // Has room for several of these frames, so a read that stops at the first frame end does so by
    // the frame rule and not for lack of space.
    char buf[600];
    for (int n; (n = source.ReadPort(buf, sizeof buf)) > 0;) {
        const std::string piece(buf, std::size_t(n));
        EXPECT_EQ(piece.substr(piece.size() - 3), ",\r\n");
        EXPECT_EQ(piece.find(",\r\n"), piece.size() - 3);  // exactly one frame a read
        got += piece;
    }
    EXPECT_EQ(got, data);
    // The end is lasting: a further read gives 0 again.
    EXPECT_EQ(source.ReadPort(buf, sizeof buf), 0);
    EXPECT_TRUE(source.WritePort(Ack.data(), 6));  // answers go nowhere
    source.ClosePort();
    EXPECT_EQ(diag.str(), "");
}

TEST_F(DataFileSource, ReadsAreCutToTheCountWhenNoFrameEndIsInReach) {
    // Ten bytes without a comma, CR, LF, so the count of 4 is what ends the read.
    writeFile(path("field.dat"), le32(10) + compressed("0123456789"));
    DataSource source;
    ASSERT_TRUE(source.OpenSource("USB2", path("field.dat").toStdString()));
    char buf[4];
    EXPECT_EQ(source.ReadSource(buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "0123");
}

TEST_F(DataFileSource, RefusesBadFilesWithAClearLine) {
    const std::string data = transfer1000();
    const std::string packed = compressed(data);
    struct Case {
        const char* name;
        std::string bytes;  // "<none>": no file at all
        const char* diag;
        std::size_t delivered;  // bytes delivered when the file is taken
    };
    // In zlib, -3 is a data error, which a missing or cut stream gives as well, and -5 means the
    // output did not fit, as with 1000 bytes into 999. A length field above the real size is taken
    // as an upper bound: 5000 still delivers 1000 bytes. The size check comes before unpacking, so
    // a huge field is refused by its number.
    const Case cases[] = {
        {"missing", "<none>", "Could not open raw file 2\n", 0},
        {"empty", "", "Raw File Too Short 0\n", 0},
        {"short length field", std::string("\x10\x00", 2), "Raw File Too Short 2\n", 0},
        {"no data", le32(1000), "Could not data convert -3\n", 0},
        {"truncated", le32(1000) + packed.substr(0, packed.size() / 2), "Could not data convert -3\n", 0},
        {"length below the data", le32(999) + packed, "Could not data convert -5\n", 0},
        {"length above the data", le32(5000) + packed, "", 1000},
        {"corrupt", le32(1000) + std::string(packed.size(), 'x'), "Could not data convert -3\n", 0},
        {"absurd length", le32(0xFFFFFFFFu) + packed, "Data Size Too Large 4294967295\n", 0},
        {"just above the limit", le32(ravorecv::MaxDataSize + 1) + packed, "Data Size Too Large 33554433\n", 0},
    };
    for (const auto& c : cases) {
        // Clears the file of the case before; otherwise "missing" would find one.
        QFile::remove(path("field.dat"));
        if (c.bytes != "<none>")
            writeFile(path("field.dat"), c.bytes);
        std::ostringstream diag;
        DataSource source({}, diag);
        source.mode = ravorecv::ModeDataFile;
        source.dataFilePath = path("field.dat").toStdString();
        const bool opened = source.OpenPort(1, 9600, 8, 0, 1);
        EXPECT_EQ(opened, c.delivered > 0) << c.name;
        EXPECT_EQ(diag.str(), c.diag) << c.name;
        // Refused sources are read too and must give nothing.
        std::size_t total = 0;
        char buf[512];
        for (int n; (n = source.ReadPort(buf, sizeof buf)) > 0;)
            total += std::size_t(n);
        EXPECT_EQ(total, c.delivered) << c.name;
    }
}

// Both limits of a data file, exactly at each and one past it: the length field against the
// largest data size, and the file's own size against the longest compressed form of that size.
TEST_F(DataFileSource, LimitsHoldExactlyAtTheLimitAndRefuseOnePast) {
    const std::string data = transfer1000();
    const std::string packed = compressed(data);
    const std::uint32_t small = 1000;
    // The 4 is the length field in front of the stream.
    const std::size_t rawCap = 4 + compressBound(small);  // the longest file taken with the small limit
    // total must not be below the length of the good file, or the unsigned subtraction wraps. The
    // filler follows a complete stream, and the case at the cap shows that such bytes are ignored.
    auto padded = [&](std::size_t total) {  // a good file filled up with bytes after the data
        std::string f = le32(small) + packed;
        return f + std::string(total - f.size(), 'x');
    };
    struct Case {
        const char* name;
        std::uint32_t maxDataSize;
        std::string bytes;
        const char* diag;
        bool taken;
    };
    // The first two cases pair a field near 32 MiB with the small stream, so no large data is
    // needed to reach that limit.
    const Case cases[] = {
        {"length field at 32 MiB", ravorecv::MaxDataSize, le32(ravorecv::MaxDataSize) + packed, "", true},
        {"length field one past 32 MiB", ravorecv::MaxDataSize, le32(ravorecv::MaxDataSize + 1) + packed,
         "Data Size Too Large 33554433\n", false},
        {"length field at a set limit", small, le32(small) + packed, "", true},
        {"length field one past a set limit", small, le32(small + 1) + packed, "Data Size Too Large 1001\n", false},
        {"file size at the cap", small, padded(rawCap), "", true},
        {"file size one past the cap", small, padded(rawCap + 1),
         "Raw File Too Large 1018\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path("field.dat"), c.bytes);
        std::ostringstream diag;
        ravorecv::SourceOptions options;
        options.maxDataSize = c.maxDataSize;
        DataSource source(options, diag);
        EXPECT_EQ(source.OpenSource("USB2", path("field.dat").toStdString()), c.taken);
        EXPECT_EQ(diag.str(), c.diag);
        std::string got;
        char buf[512];
        for (int n; (n = source.ReadSource(buf, sizeof buf)) > 0;)
            got += std::string(buf, std::size_t(n));
        EXPECT_EQ(got, c.taken ? data : std::string());
        // The function the source uses says the same.
        std::vector<char> direct;
        std::ostringstream diag2;
        EXPECT_EQ(ravorecv::readDataFile(path("field.dat").toStdString(), c.maxDataSize, direct, diag2), c.taken);
    }
    // Pins the bound that the 1018 in the table rests on: zlib gives 1013 for 1000 bytes, plus 4
    // for the length field. A zlib with another bound fails here as well as in the table.
    EXPECT_EQ(rawCap, 1017u);
}

TEST_F(DataFileSource, WholeRunFromADataFile) {
    setType("1");
    const std::string data = frame('A', "H") + frame('B', "first,") + frame('C', "second") + frame('Z', "");
    writeFile(path("field.dat"), le32(std::uint32_t(data.size())) + compressed(data));
    DataSource source;
    source.mode = ravorecv::ModeDataFile;
    source.dataFilePath = path("field.dat").toStdString();
    Display display(slot);
    ReceiveRun run(source, slot, folder(), fast());
    EXPECT_EQ(run.ReceiveToCheckFile(), 3);
    // The payloads of B and C are joined with nothing between them, so the comma is the one sent
    // in "first,". The H of the start frame is not written.
    EXPECT_EQ(readFile(path("Check.dt")), "first,second");
}

// The collector on the far end of a pseudo-terminal mapped to COM3.
class SerialCollector : public ReceiverFolder {
protected:
    // The base class goes first, as in the other fixtures. The pseudo-terminal already exists by
    // now, being a member; the com setting of 3 must match its number.
    void SetUp() override {
        ReceiverFolder::SetUp();
        ASSERT_TRUE(pty.ok());
        setType("1");
        setCom("3");
    }

    void send(const std::string& bytes) { ASSERT_EQ(::write(master, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    // A reply is 6 bytes, but a read may give fewer, so the parts are collected. A closed or
    // failing terminal ends the loop, and the short string then fails the comparison in the test.
    std::string reply() {
        std::string got;
        while (got.size() < 6) {
            char buf[6];
            const ssize_t n = ::read(master, buf, 6 - got.size());
            if (n <= 0)
                break;
            got.append(buf, std::size_t(n));
        }
        return got;
    }
    // Blocks until the run ends, so the collector has to send from a thread of its own.
    int runReceiver() {
        DataSource source;
        source.mode = ravorecv::ModeSerial;
        Display display(slot);
        ReceiveRun run(source, slot, folder(), fast());
        return run.ReceiveToCheckFile();
    }
    ravo::test::ComPty pty{3};
    // Taken from pty, so it must stay declared after it: members are initialized in that order.
    const int master = pty.master;
};

// The open applies the line settings of the run: the baud rate, no parity, 8 data bits,
// 1 stop bit and XON/XOFF flow control. (A pseudo-terminal keeps no parity, so only
// parity code 0 is looked at.)
TEST_F(SerialCollector, OpenAppliesTheLineSettings) {
    struct Case {
        int baud;
        speed_t speed;
    };
    const Case cases[] = {{1200, B1200}, {9600, B9600}};
    for (const auto& c : cases) {
        std::ostringstream diag;
        DataSource source({}, diag);
        source.mode = ravorecv::ModeSerial;
        ASSERT_TRUE(source.OpenPort(3, c.baud, 8, 0, 1)) << diag.str();
        EXPECT_EQ(source.kind(), DataSource::Kind::Serial);
        termios t;
        // The settings belong to the terminal and not to one descriptor, so the test's own slave
        // handle shows what the source has set.
        ASSERT_EQ(tcgetattr(pty.slave, &t), 0);
        EXPECT_EQ(cfgetospeed(&t), c.speed) << c.baud;
        EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
        EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), tcflag_t(0));
        EXPECT_TRUE((t.c_iflag & IXON) && (t.c_iflag & IXOFF));
        EXPECT_EQ(diag.str(), "");
        source.ClosePort();
    }
}

TEST_F(SerialCollector, GoodTransferWithOneRefusedFrame) {
    // Filled by the collector thread and read after the join, so it needs no lock.
    std::vector<std::string> replies;
    std::thread collector([&] {
        // The false spoils the first B frame. It is answered with Nak and sent again, and its text
        // must appear once in the result.
        for (const std::string& f : {frame('A', "H"), frame('B', "abc", false), frame('B', "abc"),
                                     frame('C', "def"), frame('Z', "")}) {
            send(f);
            replies.push_back(reply());
        }
    });
    EXPECT_EQ(runReceiver(), 3);
    collector.join();
    EXPECT_EQ(replies, (std::vector<std::string>{Ack, Nak, Ack, Ack, Ack}));
    EXPECT_EQ(readFile(path("Check.dt")), "abcdef");
}

TEST_F(SerialCollector, MalformedFrameAndStallEndTheRun) {
    struct Case {
        std::string after;
        int result;
    };
    // A malformed frame after a good start ends the run with 5, and silence after it with 6.
    for (const Case& c : {Case{"9,abc,\r\n", 5}, Case{"", 6}}) {
        std::thread collector([&] {
            send(frame('A', "H"));
            reply();
            if (!c.after.empty())
                send(c.after);
        });
        EXPECT_EQ(runReceiver(), c.result);
        collector.join();
        // Drops unread bytes in both directions, so the second run does not start with leftovers
        // of the first.
        tcflush(master, TCIOFLUSH);
    }
}

// The USB bridge: the fake bridge program serves the data file through the pipe.
class BridgeSource : public ReceiverFolder {
protected:
    // Must be called before the source is opened: the child takes its pipe, data and log paths
    // from the environment at its start. The pipe path is given to both sides and has to be the
    // same.
    ravorecv::SourceOptions options() {
        ravorecv::SourceOptions o;
        o.bridgeProgram = FAKE_TUBELINK;
        o.pipeName = path("kestpipe").toStdString();
        o.bridgeStartDelayMs = 0;
        o.pipeAnswerMs = 3000;
        qputenv("RAVO_FAKE_BRIDGE_PIPE", path("kestpipe").toUtf8());
        qputenv("RAVO_FAKE_BRIDGE_DATA", path("bridge.data").toUtf8());
        qputenv("RAVO_FAKE_BRIDGE_LOG", path("bridge.log").toUtf8());
        return o;
    }
    // The environment belongs to the whole test process, so values left set would reach later
    // tests. The chunk size is in the list because single tests set it.
    void TearDown() override {
        for (const char* v : {"RAVO_FAKE_BRIDGE_PIPE", "RAVO_FAKE_BRIDGE_DATA", "RAVO_FAKE_BRIDGE_LOG",
                              "RAVO_FAKE_BRIDGE_CHUNK"})
            qunsetenv(v);
        ReceiverFolder::TearDown();
    }
};

TEST_F(BridgeSource, ReceivesThroughThePipeAndQuitsTheBridge) {
    setType("1");
    writeFile(path("bridge.data"), frame('A', "H") + frame('B', "abc") + frame('Z', ""));
    // Answers of 7 bytes are shorter than a frame with a payload, so the run has to join several
    // of them.
    qputenv("RAVO_FAKE_BRIDGE_CHUNK", "7");
    DataSource source(options());
    source.mode = ravorecv::ModeBridge;
    Display display(slot);
    ReceiveRun run(source, slot, folder(), fast());
    EXPECT_EQ(run.ReceiveToCheckFile(), 3);
    EXPECT_EQ(readFile(path("Check.dt")), "abc");
    // Every acknowledgement went back through "w"; the close sent "q" and waited.
    EXPECT_EQ(readFile(path("bridge.log")), Ack + Ack + Ack + "<quit>");
}

// What does not fit is dropped, not kept for the next read: the first answer is 0123456789, 4
// bytes of it are delivered, and the next read begins at A.
TEST_F(BridgeSource, AnAnswerLongerThanTheCountIsCut) {
    writeFile(path("bridge.data"), "0123456789ABCDEFGHIJ");
    qputenv("RAVO_FAKE_BRIDGE_CHUNK", "10");
    DataSource source(options());
    ASSERT_TRUE(source.OpenSource("USB", ""));
    EXPECT_EQ(source.kind(), DataSource::Kind::Pipe);
    char buf[16];
    ASSERT_EQ(source.ReadPort(buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "0123");
    ASSERT_EQ(source.ReadPort(buf, 16), 10);
    EXPECT_EQ(std::string(buf, 10), "ABCDEFGHIJ");
    EXPECT_EQ(source.ReadPort(buf, 16), 0);
    source.ClosePort();
    // No frame was acknowledged here, so the quit stands alone.
    EXPECT_EQ(readFile(path("bridge.log")), "<quit>");
}

TEST_F(BridgeSource, NoBridgeNoPipe) {
    auto o = options();
    o.bridgeProgram = path("NoSuchBridge").toStdString();
    // Nothing will create the pipe, so a short wait keeps the test quick.
    o.pipeWaitMs = 100;
    std::ostringstream diag;
    DataSource source(o, diag);
    source.mode = ravorecv::ModeBridge;
    EXPECT_FALSE(source.OpenPort(1, 9600, 8, 0, 1));
    EXPECT_EQ(diag.str(), "WaitNamedPipe error \n");
    char buf[4];
    EXPECT_EQ(source.ReadPort(buf, 4), 0);
}

}  // namespace
