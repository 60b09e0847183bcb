/*
 * Decides how long open-ended waits may last. A limit set by a test is kept in an atomic and wins
 * over the environment, which is read again on every call.
 */
#include "win/WaitLimit.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace win {

namespace {
// -1: not set for tests (the environment decides); otherwise milliseconds.
std::atomic<long long> testLimit{-1};
}  // namespace

std::optional<std::chrono::milliseconds> waitLimit() {
    const long long set = testLimit.load();
    if (set > 0) return std::chrono::milliseconds(set);
    const char* env = std::getenv("RAVO_WAIT_LIMIT_MS");
    if (!env || !*env) return std::nullopt;
    char* end = nullptr;
    const long long ms = std::strtoll(env, &end, 10);
    // The whole text must be a number: "1000ms" stops at "m" and counts as no limit, like zero or
    // a negative value.
    if (*end != '\0' || ms <= 0) return std::nullopt;
    return std::chrono::milliseconds(ms);
}

void setWaitLimitForTests(std::optional<std::chrono::milliseconds> limit) {
    // Raised to at least 1, since waitLimit() takes only positive values as set.
    testLimit = limit ? std::max<long long>(1, limit->count()) : -1;
}

void reportWaitLimitReached(const std::string& what) {
    const auto limit = waitLimit();
    std::fprintf(stderr, "wait limit of %lld ms reached: %s\n",
                 static_cast<long long>(limit ? limit->count() : 0), what.c_str());
    std::fflush(stderr);
}

}  // namespace win
