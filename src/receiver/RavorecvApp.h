#pragma once
// The receiver program: prepares the status slot, asks for the source in the mode
// dialog, starts the receive display program and runs one transfer into Check.dt of
// the current folder.

#include <functional>
#include <string>

#include "DataSource.h"
#include "ReceiveRun.h"

namespace ravorecv {

// Name of the status slot shared with the receive display program.
inline constexpr const char* StatusSlotName = "B_OpDspNo";

// Starts the receive display program "Kestrum" of the current folder, without waiting.
// False when it could not be started (the receiver goes on regardless).
bool startKestrum();

class CRavorecvApp {
public:
    SourceOptions sourceOptions;
    RunTimings timings;
    std::function<void()> kestrumStarter = [] { startKestrum(); };

    // Runs the program. Returns how the transfer ended (3, 5, 6 or 7), or -1 when the
    // operator cancelled the dialog.
    int InitInstance();
};

}  // namespace ravorecv
