#pragma once
// The longest time a wait that has no end of its own may take: waiting for a started
// program to end, for the answer of the receive display program, for the collector's
// first frame. The programs wait as long as it takes unless a limit is set, by the
// environment variable RAVO_WAIT_LIMIT_MS (also seen by the programs a test starts) or by
// setWaitLimitForTests. Tests set one, so that a fault ends a wait in about a second
// instead of hanging the run.

#include <chrono>
#include <optional>
#include <string>

namespace win {

// The limit in force: the one set for tests, else RAVO_WAIT_LIMIT_MS (a positive number of
// milliseconds), else none.
std::optional<std::chrono::milliseconds> waitLimit();

// Sets the limit for this process over the environment variable; nullopt goes back to
// what the environment says.
void setWaitLimitForTests(std::optional<std::chrono::milliseconds> limit);

// Tells on the standard error that a wait ran out of its limit.
void reportWaitLimitReached(const std::string& what);

}  // namespace win
