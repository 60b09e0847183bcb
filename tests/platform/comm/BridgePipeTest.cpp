#include "comm/BridgePipe.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <optional>
#include <string>
#include <thread>

namespace {

std::string le32(std::uint32_t n) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[std::size_t(i)] = char((n >> (8 * i)) & 0xFF);
    return s;
}

// A bridge on its own thread: answers "r" from a queue of raw answers, records "w"
// blocks and ends on "q". An answer queued as "" is never sent (a stalled bridge).
class FakeBridge {
public:
    FakeBridge(std::string name, std::deque<std::string> answers)
        : name_(std::move(name)), answers_(std::move(answers)) {
        thread_ = std::thread([this] { serve(); });
        for (int i = 0; i < 500 && !listening_; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ~FakeBridge() { thread_.join(); }

    std::string written;  // "w" payloads, each preceded by its length
    std::atomic<bool> quit{false};

private:
    bool readExactly(QLocalSocket& s, char* out, qint64 n) {
        qint64 got = 0;
        while (got < n) {
            if (s.bytesAvailable() == 0 && !s.waitForReadyRead(3000))
                return false;
            got += s.read(out + got, n - got);
        }
        return true;
    }
    void serve() {
        QLocalServer server;
        QLocalServer::removeServer(QString::fromStdString(name_));
        if (!server.listen(QString::fromStdString(name_)))
            return;
        listening_ = true;
        if (!server.waitForNewConnection(5000))
            return;
        QLocalSocket* s = server.nextPendingConnection();
        char command = 0;
        while (readExactly(*s, &command, 1)) {
            if (command == 'r') {
                const std::string answer = answers_.empty() ? le32(0) : answers_.front();
                if (!answers_.empty())
                    answers_.pop_front();
                if (answer.empty())
                    continue;  // stall
                s->write(answer.data(), qint64(answer.size()));
                s->waitForBytesWritten(3000);
            } else if (command == 'w') {
                char head[4];
                if (!readExactly(*s, head, 4))
                    break;
                std::uint32_t n = 0;
                for (int i = 0; i < 4; ++i)
                    n |= std::uint32_t(static_cast<unsigned char>(head[i])) << (8 * i);
                std::string block(n, '\0');
                if (!readExactly(*s, block.data(), n))
                    break;
                written += std::string(head, 4) + block;
            } else if (command == 'q') {
                quit = true;
                break;
            }
        }
        s->disconnectFromServer();
    }

    std::string name_;
    std::deque<std::string> answers_;
    std::atomic<bool> listening_{false};
    std::thread thread_;
};

class BridgePipeTest : public ::testing::Test {
protected:
    std::string pipeName() { return (dir.path() + "/kestpipe").toStdString(); }
    QTemporaryDir dir;
};

TEST_F(BridgePipeTest, ReadWriteAndQuitExchanges) {
    std::optional<FakeBridge> bridge;
    bridge.emplace(pipeName(), std::deque<std::string>{le32(5) + "A,x,\r", le32(0), le32(1) + "\n"});
    comm::BridgePipe pipe;
    ASSERT_EQ(pipe.connect(pipeName(), 2000), comm::BridgePipe::Connect::Ok);

    std::string data;
    ASSERT_TRUE(pipe.readRequest(data, 2000));
    EXPECT_EQ(data, "A,x,\r");
    ASSERT_TRUE(pipe.readRequest(data, 2000));
    EXPECT_EQ(data, "");  // a length of 0: no data
    ASSERT_TRUE(pipe.readRequest(data, 2000));
    EXPECT_EQ(data, "\n");

    const char ack[6] = {0x06, ',', 'R', ',', '\r', '\n'};
    ASSERT_TRUE(pipe.writeBlock(ack, 6, 2000));
    ASSERT_TRUE(pipe.quit(2000));
    pipe.close();
    FakeBridge* b = &*bridge;
    for (int i = 0; i < 300 && !b->quit; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(b->quit);  // the thread has stopped touching `written`
    EXPECT_EQ(b->written, le32(6) + std::string(ack, 6));
}

// A bare name (the bridge's "kestpipe") is the socket that the bridge's local server of the
// same name listens on, in the system's temporary folder.
TEST_F(BridgePipeTest, ABareNameMeetsTheServerOfThatName) {
    const std::string name = "ravo-kestpipe-" + std::to_string(QCoreApplication::applicationPid());
    std::optional<FakeBridge> bridge;
    bridge.emplace(name, std::deque<std::string>{le32(2) + "ok"});
    comm::BridgePipe pipe;
    ASSERT_EQ(pipe.connect(name, 2000), comm::BridgePipe::Connect::Ok);
    std::string data;
    ASSERT_TRUE(pipe.readRequest(data, 2000));
    EXPECT_EQ(data, "ok");
    ASSERT_TRUE(pipe.quit(2000));
    pipe.close();
    bridge.reset();
}

TEST_F(BridgePipeTest, MissingPipeIsReportedAsNotFound) {
    comm::BridgePipe pipe;
    EXPECT_EQ(pipe.connect(pipeName(), 150), comm::BridgePipe::Connect::NotFound);
    EXPECT_FALSE(pipe.isOpen());
    std::string data = "old";
    EXPECT_FALSE(pipe.readRequest(data, 100));
    EXPECT_TRUE(data.empty());
}

// A broken bridge: an absurd length is refused before anything is allocated, and a
// bridge that does not answer is given up; either way the pipe is closed because the
// exchange can no longer be followed.
TEST_F(BridgePipeTest, AbsurdOrMissingAnswersCloseThePipe) {
    const std::deque<std::string> answers[] = {{le32(0xFFFFFFF0u) + "xx"}, {""}};
    for (const auto& a : answers) {
        std::optional<FakeBridge> bridge;
        bridge.emplace(pipeName(), a);
        comm::BridgePipe pipe;
        ASSERT_EQ(pipe.connect(pipeName(), 2000), comm::BridgePipe::Connect::Ok);
        std::string data;
        EXPECT_FALSE(pipe.readRequest(data, 300));
        EXPECT_TRUE(data.empty());
        EXPECT_FALSE(pipe.isOpen());
        bridge.reset();
    }
}

}  // namespace
