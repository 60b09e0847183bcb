#pragma once
// The receiver program: prepares the status slot, asks for the source in the mode
// dialog, starts the receive display program and runs one transfer into Check.dt of
// the current folder.

#include <functional>
#include <memory>
#include <string>

#include "receiver/core/Transfer.h"

namespace ravorecv {

class CRavorecvApp {
public:
    SourceOptions sourceOptions;
    RunTimings timings;
    // Starts the display program: empty when it runs, else why it does not.
    std::function<std::string()> kestrumStarter = [] { return startKestrum(); };

    // The part of the start that needs no window: the status slot opened and set to "ready",
    // and the serial button's port character read from Com_Data.tmp. main runs it before
    // initApplication, which waits for the start's warm-up threads; InitInstance runs it
    // when it has not run.
    void prepare();

    // Runs the program. Returns how the transfer ended (3, 5, 6 or 7), or -1 when nothing
    // was received: the operator cancelled the dialog, or the display program that follows
    // and answers the transfer could not be started. The status slot is closed when it returns.
    int InitInstance();

private:
    std::unique_ptr<StatusSlot> slot_;
    char comCharacter_ = 0;
};

}  // namespace ravorecv
