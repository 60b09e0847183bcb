#pragma once
// One run of the receiver apart from its dialog: the status slot shared with the receive
// display program (set to "ready" when the receiver starts, closed when it ends), the
// start of that display program, the transfer from the chosen source into Check.dt, and
// the port character that the serial button shows.

#include <string>

#include "DataSource.h"
#include "ReceiveRun.h"
#include "mailbox/Mailbox.h"

namespace ravorecv {

// Name of the status slot shared with the receive display program.
inline constexpr const char* StatusSlotName = "B_OpDspNo";

// The status slot for one run of the receiver: opened and set to "ready" (0) when made,
// closed when it goes. When the slot cannot be opened the run goes on without it (a
// diagnostic line says so): nobody then follows the transfer.
class StatusSlot {
public:
    StatusSlot();
    ~StatusSlot();
    StatusSlot(const StatusSlot&) = delete;
    StatusSlot& operator=(const StatusSlot&) = delete;

    mailbox::Handle handle() const { return handle_; }

private:
    mailbox::Handle handle_;
};

// The source the operator chose: its mode (1 serial, 2 USB bridge, 3 data file) and,
// for a data file, its full path.
struct SourceChoice {
    int mode = ModeSerial;
    std::string dataFilePath;
};

// Runs one transfer from the chosen source into Check.dt of `folder` (which also holds
// Type_Data.tmp and Com_Data.tmp), reporting through `slot`. Returns how it ended (3, 5,
// 6 or 7; see ReceiveRun).
int receiveToCheckFile(const SourceChoice& choice, mailbox::Handle slot, const std::string& folder,
                       const SourceOptions& options = {}, const RunTimings& timings = {});

// Starts the receive display program "Kestrum" of the current folder, without waiting.
// Empty when it started; otherwise the program's path and why it could not be started.
std::string startKestrum();

// The character the serial button shows after "COM ": the first character of
// Com_Data.tmp in `folder` as it stands, or '5' (the port a run then uses) when the file
// is missing, empty, or starts with a character that cannot be shown.
char comButtonCharacter(const std::string& folder);

}  // namespace ravorecv
