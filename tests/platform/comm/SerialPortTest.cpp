/*
 * Checks how a serial port is configured, located and used, without needing real hardware. Mode
 * texts are parsed into line settings and COM names are turned into device paths, both as plain
 * function calls. The fixture then opens a pseudo-terminal: the test plays the remote device on
 * the master side while the port under test works through the COM name. The port must be opened
 * before settings are applied, and these are read back both from the terminal itself and through
 * the port.
 */
#include "comm/SerialPort.h"
#include "support/ComPty.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

TEST(LineSettings, ParsesModeTexts) {
    struct Case {
        const char* text;
        bool ok;
        int baud;
        char parity;
        int dataBits;
        int stopBits;
        bool xon;
    };
    // When ok is false the remaining fields are placeholders, since the loop moves on before
    // comparing them. Lower-case parity comes back in upper case, and of the accepted texts only
    // the one ending in x turns xonXoff on.
    const Case cases[] = {
        {"9600,N,8,1,x", true, 9600, 'N', 8, 1, true},
        {"1200,e,7,2", true, 1200, 'E', 7, 2, false},
        {"4800,O,8,1,p", true, 4800, 'O', 8, 1, false},
        {"", false, 0, 0, 0, 0, false},
        {"abc,N,8,1", false, 0, 0, 0, 0, false},
        {"9600,Q,8,1", false, 0, 0, 0, 0, false},
        {"9600,N,9,1", false, 0, 0, 0, 0, false},
        {"9600,N,8,3", false, 0, 0, 0, 0, false},
        {"9600,N,8,1,z", false, 0, 0, 0, 0, false},
        {"9600,N,8", false, 0, 0, 0, 0, false},
        {"-5,N,8,1", false, 0, 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        const auto s = comm::buildLineSettings(c.text);
        ASSERT_EQ(s.has_value(), c.ok) << c.text;
        if (!s)
            continue;
        EXPECT_EQ(s->baud, c.baud) << c.text;
        EXPECT_EQ(s->parity, c.parity) << c.text;
        EXPECT_EQ(s->dataBits, c.dataBits) << c.text;
        EXPECT_EQ(s->stopBits, c.stopBits) << c.text;
        EXPECT_EQ(s->xonXoff, c.xon) << c.text;
    }
}

// A RAVO_COMn variable wins; without one, COMn becomes ttyS(n-1), so COM2 gives /dev/ttyS1. COM0
// has no such device and, like other unrecognised names, comes back unchanged.
TEST(DevicePath, MapsComPortsThroughTheEnvironment) {
    setenv("RAVO_COM3", "/dev/pts/77", 1);
    unsetenv("RAVO_COM2");
    EXPECT_EQ(comm::devicePath("COM3"), "/dev/pts/77");
    EXPECT_EQ(comm::devicePath("COM2"), "/dev/ttyS1");
    EXPECT_EQ(comm::devicePath("COM1"), "/dev/ttyS0");
    EXPECT_EQ(comm::devicePath("/dev/ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(comm::devicePath("COM0"), "COM0");
    EXPECT_EQ(comm::devicePath("COMx"), "COMx");
    unsetenv("RAVO_COM3");
}

// A pseudo-terminal standing in for the collector's end of the cable.
class PtyPort : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pty.ok()); }
    // Polls for up to about 2 seconds (200 waits of 10 ms) and returns what arrived, which may be
    // shorter than want. O_NONBLOCK is set just around the read so that an empty terminal cannot
    // hang the test.
    std::string readMaster(std::size_t want) {
        std::string got;
        for (int i = 0; i < 200 && got.size() < want; ++i) {
            char buf[256];
            const int flags = fcntl(master, F_GETFL);
            fcntl(master, F_SETFL, flags | O_NONBLOCK);
            const ssize_t n = ::read(master, buf, sizeof buf);
            fcntl(master, F_SETFL, flags);
            if (n > 0)
                got.append(buf, std::size_t(n));
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return got;
    }
    ravo::test::ComPty pty{4};
    // Initialised from pty, so it must stay declared after it.
    const int master = pty.master;
};

TEST_F(PtyPort, AppliesLineSettingsAndMovesBytesBothWays) {
    comm::SerialPort port;
    ASSERT_TRUE(port.open("COM4")) << port.errorText();
    const auto settings = comm::buildLineSettings("9600,N,8,1,x");
    ASSERT_TRUE(settings);
    ASSERT_TRUE(port.setState(*settings));
    EXPECT_TRUE(port.setQueueSizes(1024, 1024));

    termios t;
    ASSERT_EQ(tcgetattr(pty.slave, &t), 0);
    EXPECT_EQ(cfgetispeed(&t), B9600);
    EXPECT_EQ(cfgetospeed(&t), B9600);
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), tcflag_t(0));
    EXPECT_TRUE((t.c_iflag & IXON) && (t.c_iflag & IXOFF));
    const auto back = port.state();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->baud, 9600);
    EXPECT_TRUE(back->xonXoff);

    // Nothing there: the read returns at once with nothing.
    char buf[64];
    EXPECT_EQ(port.read(buf, sizeof buf), 0);
    port.clearError();

    const std::string frame = "A,xyz,%,\r\n";
    // The exact match below needs raw input: a terminal translating CR to LF would alter the
    // frame's ending.
    ASSERT_EQ(::write(master, frame.data(), frame.size()), ssize_t(frame.size()));
    std::string got;
    // The 10-byte frame needs at least three reads of up to 4 bytes; 0 means nothing has arrived
    // yet, not failure.
    for (int i = 0; i < 200 && got.size() < frame.size(); ++i) {
        const int n = port.read(buf, 4);  // never more than asked
        ASSERT_GE(n, 0);
        ASSERT_LE(n, 4);
        got.append(buf, std::size_t(n));
        if (n == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(got, frame);

    const char ack[6] = {0x06, ',', 'R', ',', '\r', '\n'};
    EXPECT_EQ(port.write(ack, 6), 6);
    EXPECT_EQ(readMaster(6), std::string(ack, 6));
    port.close();
    EXPECT_FALSE(port.isOpen());
}

TEST(SerialPortOpen, FailsForAMissingDevice) {
    setenv("RAVO_COM5", "/nonexistent/tty", 1);
    comm::SerialPort port;
    EXPECT_FALSE(port.open("COM5"));
    EXPECT_FALSE(port.isOpen());
    char buf[4];
    // A port that is not open gives -1, distinct from the 0 of an idle open one.
    EXPECT_EQ(port.read(buf, 4), -1);
    EXPECT_EQ(port.write("x", 1), -1);
    unsetenv("RAVO_COM5");
}

}  // namespace
