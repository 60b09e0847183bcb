/*
 * Carries one transfer from a Port into Check.dt while telling the display program about it
 * through a status slot. ReceiveToCheckFile reads two one-character settings files, opens the port
 * and runs one of two loops: framed, where each frame is checked and answered, or lines, where
 * bytes are stored as they come and silence marks the end. Both loops close Check.dt before they
 * write a final status word, then wait for the display program's answer. The port is closed last.
 */
#include "ReceiveRun.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <thread>

#include "win/WaitLimit.h"

namespace ravorecv {

namespace {

// Both answers end with the same comma, CR, LF that ends a frame. The arrays have no terminating
// zero, so their length must be taken with sizeof.
const char Ack[6] = {0x06, ',', 'R', ',', '\r', '\n'};
const char Nak[6] = {0x15, ',', '!', ',', '\r', '\n'};

bool endsFrame(const std::string& s) {
    const std::size_t n = s.size();
    return n >= 3 && s[n - 3] == ',' && s[n - 2] == '\r' && s[n - 1] == '\n';
}

}  // namespace

ReceiveRun::ReceiveRun(Port& port, mailbox::Handle slot, std::string folder, RunTimings timings)
    : port_(port), slot_(slot), folder_(std::move(folder)), timings_(timings) {}

ReceiveRun::~ReceiveRun() { closeCheckFile(); }

char ReceiveRun::firstCharacter(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char c = 0;
    if (!in || !in.get(c))
        return 0;
    return c;
}

// '3' gives 3; '0', '7' and the 0 of a missing or empty file all give 5.
int ReceiveRun::portNumber(char c) { return c >= '1' && c <= '4' ? c - '0' : 5; }

int ReceiveRun::ReceiveToCheckFile() {
    const char type = firstCharacter(folder_ + "/Type_Data.tmp");
    const char com = firstCharacter(folder_ + "/Com_Data.tmp");
    // Anything but '1', a missing or empty file included, selects the line stream at 1200 baud.
    const bool framed = type == '1';
    int result;
    if (!port_.OpenPort(portNumber(com), framed ? 9600 : 1200, 8, 0, 1)) {
        // Nothing can arrive: tell the display program at once instead of waiting forever.
        result = endWith(StatusTimedOut);
    } else {
        result = framed ? runFramed() : runLines();
    }
    closeCheckFile();
    port_.ClosePort();
    return result;
}

// Counts from the start of the run. With no wait limit set it never becomes true, and the run
// waits on.
bool ReceiveRun::idleLimitReached(Clock::time_point since) const {
    const auto limit = win::waitLimit();
    if (!limit || Clock::now() - since < *limit)
        return false;
    win::reportWaitLimitReached("no data from the source");
    return true;
}

int ReceiveRun::runFramed() {
    const auto start = Clock::now();
    for (;;) {
        const int r = ReceiveFrame();
        // Read after every attempt, so a cancel is noticed once the current ReceiveFrame call
        // returns, not in the middle of it. On cancel nothing is written to the slot, which keeps
        // the 7.
        const std::int32_t word = readStatus();
        if (word == StatusCancel) {
            closeCheckFile();
            return StatusCancel;
        }
        if (r == 0) {
            // A wrong check character is answered with a NAK and the loop reads again, without a
            // limit on the number of tries. A malformed frame, by contrast, ends the run.
            if (CheckFrameSum()) {
                SendNak();
                continue;
            }
            SendAck();
            const char letter = frame_[0];
            if (letter == 'A') {
                // A second "A" starts over: openCheckFile closes the current file and empties it.
                if (!openCheckFile())
                    return endWith(StatusMalformed);
                writeStatus(StatusBegun);
            } else if (letter == 'Z') {
                // Closed before the status is written, so that the display program finds a
                // complete file when it sees 3. If the last bytes cannot be written, the run ends
                // with 5 instead.
                if (!closeCheckFile())
                    return endWith(StatusMalformed);
                writeStatus(StatusDone);
                waitForAnswer();
                return StatusDone;
            } else if (frame_.size() > 7 && checkFile_) {
                // Data frames before any "A" have no file to go to and are dropped.
                if (!writeCheckFile(frame_.data() + 2, frame_.size() - 7))
                    return endWith(StatusMalformed);
            }
        } else if (r == -1) {
            // Time-outs are harmless only while the status is still 0; once the transfer has
            // begun, the first one ends it with 6.
            if (word == StatusReady && !idleLimitReached(start))
                continue;  // nothing has begun: wait for the collector without limit
            return endWith(StatusTimedOut);
        } else {
            return endWith(StatusMalformed);
        }
    }
}

// This stream has no end mark and gets no answers. Once a first piece has come, a ReceiveLine
// time-out means the end, so the normal finish comes timeoutMs after the last call began.
int ReceiveRun::runLines() {
    if (!openCheckFile())
        return endWith(StatusMalformed);
    bool begun = false;
    const auto start = Clock::now();
    for (;;) {
        if (ReceiveLine() == 0) {
            if (piece_.empty())
                continue;
            if (!begun) {
                begun = true;
                writeStatus(StatusBegun);
            }
            if (!writeCheckFile(piece_.data(), piece_.size()))
                return endWith(StatusMalformed);
        } else if (begun) {
            if (!closeCheckFile())
                return endWith(StatusMalformed);
            writeStatus(StatusDone);
            waitForAnswer();
            return StatusDone;
        } else if (idleLimitReached(start)) {
            return endWith(StatusTimedOut);
        }
    }
}

int ReceiveRun::endWith(std::int32_t word) {
    closeCheckFile();
    writeStatus(word);
    waitForAnswer();
    return word;
}

void ReceiveRun::pause(Clock::time_point deadline) const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Sleeps up to wakeMs but not past the deadline: with wakeMs at 100, 3000 ms left gives 100,
    // 40 left gives 40, and a passed deadline gives 1. std::clamp needs wakeMs to be at least 1.
    const auto step = std::clamp(left, std::chrono::milliseconds(1), std::chrono::milliseconds(timings_.wakeMs));
    std::this_thread::sleep_for(step);
}

int ReceiveRun::ReceiveFrame() {
    frame_.clear();
    // Set once for the whole frame; arriving bytes do not extend it. It is looked at only when a
    // read brings nothing.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timings_.timeoutMs);
    char buffer[MaxFrame + 1];
    for (;;) {
        const int n = port_.ReadPort(buffer, static_cast<int>(sizeof buffer));
        if (n <= 0) {
            if (Clock::now() >= deadline)
                return -1;
            pause(deadline);
            continue;
        }
        // Bytes after the end of a frame in the same read are dropped: the collector
        // sends the next frame only after our answer.
        for (int i = 0; i < n; ++i) {
            // Tested before the byte is added, so a frame of exactly 499 bytes passes and a 500th
            // byte makes it malformed.
            if (static_cast<int>(frame_.size()) == MaxFrame)
                return 2;
            frame_.push_back(buffer[i]);
            if (endsFrame(frame_))
                return frame_[0] >= 'A' && frame_[0] <= 'Z' ? 0 : 2;
        }
    }
}

// A piece need not be a whole line. Bytes without CR LF are handed out at once: "12\r\n34" gives
// "12\r\n", and the next call gives "34" plus whatever its own read brings. Check.dt still comes
// out right, because the pieces are written one after another.
int ReceiveRun::ReceiveLine() {
    piece_.clear();
    const auto deadline = Clock::now() + std::chrono::milliseconds(timings_.timeoutMs);
    char buffer[LineRead];
    for (;;) {
        // Every read asks for the full count: a source that drops what does not fit the
        // count (the bridge pipe) would lose bytes on a smaller read. The unread bytes
        // are kept in a buffer that grows, so a read never overwrites any of them.
        const int n = port_.ReadPort(buffer, LineRead);
        if (n > 0)
            lineRing_.append(buffer, static_cast<std::size_t>(n));
        if (!lineRing_.empty()) {
            const auto crlf = lineRing_.find("\r\n");
            const std::size_t take = crlf == std::string::npos ? lineRing_.size() : crlf + 2;
            piece_ = lineRing_.substr(0, take);
            lineRing_.erase(0, take);
            return 0;
        }
        if (Clock::now() >= deadline)
            return -1;
        pause(deadline);
    }
}

bool ReceiveRun::CheckFrameSum() const {
    const int length = static_cast<int>(frame_.size());
    // Too short to hold a check character, which also keeps the index length - 4 from going
    // negative.
    if (length < 4)
        return true;
    unsigned char sum = 0;
    // Sums all bytes before the check character, which stands just ahead of the end mark. For
    // "B,123," the sum is 304, kept as 48 in one byte; 48 % 64 + 32 is 80, the letter "P". The
    // wrap at 256 does no harm because 64 divides 256.
    for (int i = 0; i <= length - 5; ++i)
        sum = static_cast<unsigned char>(sum + static_cast<unsigned char>(frame_[static_cast<std::size_t>(i)]));
    const unsigned char expected = static_cast<unsigned char>(sum % 64 + 32);
    return static_cast<unsigned char>(frame_[static_cast<std::size_t>(length - 4)]) != expected;
}

void ReceiveRun::SendAck() { port_.WritePort(Ack, sizeof Ack); }
void ReceiveRun::SendNak() { port_.WritePort(Nak, sizeof Nak); }

std::int32_t ReceiveRun::readStatus() {
    std::int32_t word = status_;
    // If the slot cannot be read, the last known word stands, so the run still knows whether a
    // transfer has begun.
    if (mailbox::readI(slot_, word))
        status_ = word;
    return status_;
}

void ReceiveRun::writeStatus(std::int32_t word) {
    status_ = word;
    mailbox::writeI(slot_, word);
}

void ReceiveRun::waitForAnswer() {
    // Look at the slot at a steady pace until the display program notes the end (4)
    // or cancels (7). Without a slot there is nobody to answer.
    const auto limit = win::waitLimit();
    const auto start = Clock::now();
    for (;;) {
        std::int32_t word = 0;
        if (!mailbox::readI(slot_, word) || word == StatusNoted || word == StatusCancel)
            return;
        if (limit && Clock::now() - start >= *limit) {
            win::reportWaitLimitReached("no answer of the display program");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(timings_.answerPollMs));
    }
}

bool ReceiveRun::openCheckFile() {
    // Without this, opening again would lose the handle of the file still open.
    closeCheckFile();
    const std::string path = folder_ + "/Check.dt";
    checkFile_ = std::fopen(path.c_str(), "wb");
    if (!checkFile_) {
        std::printf("Could not open %s\n", path.c_str());
        std::fflush(stdout);
        return false;
    }
    return true;
}

bool ReceiveRun::writeCheckFile(const char* bytes, std::size_t length) {
    if (!checkFile_)
        return false;
    if (std::fwrite(bytes, 1, length, checkFile_) != length) {
        std::printf("Could not write Check.dt\n");
        std::fflush(stdout);
        return false;
    }
    return true;
}

bool ReceiveRun::closeCheckFile() {
    // Having no open file counts as success, so the end paths and the destructor may each call
    // this without knowing who closed it first.
    if (!checkFile_)
        return true;
    // The last buffered bytes go out here: a failure means Check.dt is incomplete.
    const bool ok = std::fclose(checkFile_) == 0;
    // Cleared even after a failed fclose, since the stream may not be used again either way.
    checkFile_ = nullptr;
    if (!ok) {
        std::printf("Could not write Check.dt\n");
        std::fflush(stdout);
    }
    return ok;
}

}  // namespace ravorecv
