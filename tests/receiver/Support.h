#pragma once
// Helpers of the receiver tests: a private slot folder, collector frames, a scripted
// byte source and an in-process display program that answers through the slot.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "mailbox/Mailbox.h"
#include "receiver/core/DataSource.h"
#include "receiver/core/ReceiveRun.h"
#include "win/WaitLimit.h"

namespace recvtest {

inline std::string checkChar(const std::string& head) {
    unsigned sum = 0;
    for (unsigned char c : head)
        sum += c;
    return std::string(1, char(sum % 64 + 32));
}

// A frame: letter, separator, payload, separator, check character, "," CR LF.
inline std::string frame(char letter, const std::string& payload, bool goodSum = true) {
    std::string head = std::string(1, letter) + "," + payload + ",";
    std::string check = checkChar(head);
    if (!goodSum)
        check[0] = char(check[0] == '!' ? '"' : '!');
    return head + check + ",\r\n";
}

// A collector data file holding `data`: its length (4 bytes, little-endian), then the
// data compressed.
inline std::string dataFile(const std::string& data) {
    uLongf size = compressBound(uLong(data.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
             uLong(data.size()));
    out.resize(size);
    const auto n = std::uint32_t(data.size());
    return std::string{char(n & 0xFF), char((n >> 8) & 0xFF), char((n >> 16) & 0xFF), char(n >> 24)} + out;
}

inline const std::string Ack("\x06,R,\r\n", 6);
inline const std::string Nak("\x15,!,\r\n", 6);

inline std::string readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<missing>");
}

inline void writeFile(const QString& path, const std::string& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), qint64(bytes.size()));
}

// A source that gives one scripted chunk per read (an empty chunk: nothing this time;
// a chunk longer than the read count is handed out over several reads), then nothing.
// A step may instead write a word into the slot, as the display program would.
struct ScriptedPort : ravorecv::Port {
    struct Step {
        std::string bytes;
        std::int32_t slotWord = -1;  // >= 0: write this word to the slot instead of reading
    };
    std::deque<Step> steps;
    mailbox::Handle slot = mailbox::InvalidHandle;
    bool openResult = true;
    int openedPort = 0, openedBaud = 0;
    bool closed = false;
    std::string written;
    bool cutToCount = false;  // drop what a read cannot take, as the bridge pipe does
    std::vector<int> counts;  // the count of every read that found bytes

    void add(const std::string& bytes) { steps.push_back({bytes}); }
    void addWord(std::int32_t w) { steps.push_back({{}, w}); }

    bool OpenPort(int port, int baud, int, int, int) override {
        openedPort = port;
        openedBaud = baud;
        return openResult;
    }
    int ReadPort(char* buffer, int count) override {
        while (!steps.empty() && steps.front().slotWord >= 0) {
            mailbox::writeI(slot, steps.front().slotWord);
            steps.pop_front();
        }
        if (steps.empty())
            return 0;
        std::string& b = steps.front().bytes;
        const std::size_t n = std::min(std::size_t(std::max(count, 0)), b.size());
        if (n > 0)
            counts.push_back(count);
        b.copy(buffer, n);
        b.erase(0, cutToCount ? b.size() : n);
        if (b.empty())
            steps.pop_front();
        return int(n);
    }
    bool WritePort(const char* bytes, int length) override {
        written.append(bytes, std::size_t(length));
        return true;
    }
    void ClosePort() override { closed = true; }
};

// The display program's side of the slot, on a thread: answers 4 to 3, 5 and 6.
class Display {
public:
    explicit Display(mailbox::Handle slot) : slot_(slot) {
        thread_ = std::thread([this] {
            while (!stop_) {
                std::int32_t w = 0;
                mailbox::readI(slot_, w);
                if (w == 3 || w == 5 || w == 6) {
                    answeredTo = w;
                    mailbox::writeI(slot_, 4);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~Display() {
        stop_ = true;
        thread_.join();
    }
    std::atomic<int> answeredTo{0};

private:
    mailbox::Handle slot_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A working folder and a private slot folder for each test.
class ReceiverFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(work.isValid());
        ASSERT_TRUE(runtime.isValid());
        savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        // Waits without an end of their own give up after this, so that a fault fails the
        // test in about a second instead of hanging the run.
        win::setWaitLimitForTests(std::chrono::milliseconds(1500));
        slot = mailbox::openI("B_OpDspNo", 1);
        ASSERT_NE(slot, mailbox::InvalidHandle);
        mailbox::writeI(slot, 0);
    }
    void TearDown() override {
        mailbox::closeI(slot);
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
        win::setWaitLimitForTests(std::nullopt);
    }
    QString path(const QString& name) const { return QDir(work.path()).filePath(name); }
    std::string folder() const { return work.path().toStdString(); }
    std::int32_t slotWord() const {
        std::int32_t w = -1;
        mailbox::readI(slot, w);
        return w;
    }
    void setType(const std::string& c) { writeFile(path("Type_Data.tmp"), c); }
    void setCom(const std::string& c) { writeFile(path("Com_Data.tmp"), c); }

    static ravorecv::RunTimings fast() {
        ravorecv::RunTimings t;
        t.timeoutMs = 300;
        t.wakeMs = 5;
        t.answerPollMs = 5;
        return t;
    }

    QTemporaryDir work;
    QTemporaryDir runtime;
    QByteArray savedRuntime;
    mailbox::Handle slot = mailbox::InvalidHandle;
};

}  // namespace recvtest
