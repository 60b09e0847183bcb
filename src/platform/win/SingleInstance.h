#pragma once
// A guard that lets a program refuse a second instance of itself:
//
//   win::SingleInstance guard("RAVOHOME");
//   if (guard.alreadyRunning()) return 0;
//
// The first guard of a name takes an exclusive lock on a file in the user's runtime folder;
// the system releases it when the guard is destroyed or the process ends in any way, so a
// program that crashed leaves no lock behind. Names compare without regard to case.

#include <string>

namespace win {

class SingleInstance {
public:
    explicit SingleInstance(const std::string& programName);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when another live guard of the same name holds the lock.
    bool alreadyRunning() const { return fd_ < 0; }

    // The lock file used for a program name.
    static std::string lockFilePath(const std::string& programName);

private:
    int fd_ = -1;  // the open lock file while this guard holds the lock
};

}  // namespace win
