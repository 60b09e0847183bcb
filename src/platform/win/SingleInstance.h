#pragma once
// A guard that lets a program refuse a second instance of itself:
//
//   win::SingleInstance guard("RAVOHOME");
//   if (guard.alreadyRunning()) return 0;
//
// The first guard of a name takes a lock file in the user's runtime folder; the lock is
// released when the guard is destroyed or the process ends. A lock left by a process that
// crashed is recognised as stale and taken over. Names compare without regard to case.

#include <memory>
#include <string>

class QLockFile;

namespace win {

class SingleInstance {
public:
    explicit SingleInstance(const std::string& programName);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when another live guard of the same name holds the lock.
    bool alreadyRunning() const { return !lock_; }

    // The lock file used for a program name.
    static std::string lockFilePath(const std::string& programName);

private:
    std::unique_ptr<QLockFile> lock_;
};

}  // namespace win
