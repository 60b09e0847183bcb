#pragma once
// The hand-over of a data set to the outside field-book check program: CheckName.Tmp in,
// CheckEnd.Tmp out ("1" passed, "0" not finished, anything else failed), check.tmp telling
// whether checks run at all.

#include "bookview/core/Model.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace bookview::core {

struct CheckHooks {
    std::function<void()> leaveTop;   // the caller window stops being always on top
    std::function<void()> returnTop;  // ... and gets it back once the result was read
};

// Runs the check of one id line and returns the first line of CheckEnd.Tmp ("1" = passed),
// or "1" at once when check.tmp does not start with "0". Returns nothing, touching no file,
// while another check runs: the windows stay usable during the wait, and a second check
// would overwrite the exchange files of the first and so get its result.
// Raises the file error of a failed step, or kOwnMessage "\<program>を起動できません".
std::optional<std::string> CheckProc(const Model& model, const std::string& curDir, const std::string& idLine,
                                     const CheckHooks& hooks = {});

// True while a check runs.
bool checkRunning();

// How long CheckEnd.Tmp is read again while it still says "0" after the check program ended:
// the wait limit when one is set (win/WaitLimit.h), else 10 seconds. The set then fails.
std::chrono::milliseconds resultWaitBound();

// First line of a text file; "" for an empty file. Raises when it cannot be read.
std::string readFirstLine(const std::string& path);

}  // namespace bookview::core
