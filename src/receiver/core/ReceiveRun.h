#pragma once
// The receive run: takes one field book from the source into Check.dt and reports the
// transfer through the status slot that the receive display program watches.
//
// Status words: 0 ready, 1 transfer begun, 3 ended normally, 5 malformed frame,
// 6 no frame within the time-out after the start; the display program answers 4
// (noted, the receiver may end) or 7 (cancel).

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "DataSource.h"
#include "mailbox/Mailbox.h"

namespace ravorecv {

enum StatusWord : std::int32_t {
    StatusReady = 0,
    StatusBegun = 1,
    StatusDone = 3,
    StatusNoted = 4,
    StatusMalformed = 5,
    StatusTimedOut = 6,
    StatusCancel = 7,
};

struct RunTimings {
    int timeoutMs = 5000;    // a frame or piece must come within this after the call starts
    int wakeMs = 100;        // pause between reads while nothing arrives
    int answerPollMs = 50;   // pause between looks at the slot while waiting for an answer
};

class ReceiveRun {
public:
    static constexpr int MaxFrame = 499;
    static constexpr int LineRead = 256;  // most bytes one read of a line stream asks for

    // `folder` holds Check.dt, Type_Data.tmp and Com_Data.tmp (the current folder in the program).
    ReceiveRun(Port& port, mailbox::Handle slot, std::string folder, RunTimings timings = {});
    ~ReceiveRun();
    ReceiveRun(const ReceiveRun&) = delete;
    ReceiveRun& operator=(const ReceiveRun&) = delete;

    // Runs one transfer to its end and closes the source. Returns how it ended: the last
    // status word written (3, 5 or 6), or 7 when the display program cancelled.
    int ReceiveToCheckFile();

    // The next frame: 0 (frame() holds it), -1 time-out, 2 malformed.
    int ReceiveFrame();
    // The next piece of a line stream: 0 (piece() holds it) or -1 time-out.
    int ReceiveLine();
    // True when the check character of the last frame does not match.
    bool CheckFrameSum() const;
    void SendAck();
    void SendNak();

    const std::string& frame() const { return frame_; }
    const std::string& piece() const { return piece_; }

    // First character of an exchange file of the folder, or 0 when it has none.
    static char firstCharacter(const std::string& path);
    // The serial port number that a Com_Data.tmp character selects (1 to 4, else 5).
    static int portNumber(char c);

private:
    using Clock = std::chrono::steady_clock;

    int runFramed();
    int runLines();
    int endWith(std::int32_t word);
    void waitForAnswer();
    std::int32_t readStatus();
    void writeStatus(std::int32_t word);
    bool openCheckFile();
    bool writeCheckFile(const char* bytes, std::size_t length);
    bool closeCheckFile();
    void pause(Clock::time_point deadline) const;
    // True (and told) when a wait limit is set (win/WaitLimit.h) and nothing has begun since `since` for that long.
    bool idleLimitReached(Clock::time_point since) const;

    Port& port_;
    mailbox::Handle slot_;
    std::string folder_;
    RunTimings timings_;
    std::string frame_;
    std::string piece_;
    std::string lineRing_;  // unread bytes of the line stream (grows as needed, never overrun)
    std::int32_t status_ = 0;
    std::FILE* checkFile_ = nullptr;
};

}  // namespace ravorecv
