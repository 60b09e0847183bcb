#pragma once
// A crash-test subject held at one of its steps (RAVO_CRASH_AT with RAVO_CRASH_STOP: the process
// stops itself there as SIGSTOP stops it) while the test fills the disk its folders are on to the
// last block; then it goes on, meets the full disk from that step on, and ends as it ends.

#include "support/OwnMount.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ravo::test {

struct FilledRun {
    bool held = false;   // it stopped at the step (false: it ended before, with fewer steps)
    int exitCode = -1;   // its exit code (-1: killed or timed out)
    std::string out;     // what it printed on stdout
    std::string err;     // what it printed on stderr (its notices)
};

inline std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs subject with args, holding it at step (0: never) and filling the disk of fillDir there.
inline FilledRun runFillingAt(const std::string& subject, const std::vector<std::string>& args, int step,
                              const std::string& fillDir, const std::string& scratch) {
    FilledRun r;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("RAVO_CRASH_", 0) != 0) env.push_back(v);
    }
    env.push_back("RAVO_CRASH_AT=" + std::to_string(step));
    env.push_back("RAVO_CRASH_STOP=1");
    env.push_back("RAVO_CRASH_BUSY_MS=250");
    std::vector<std::string> all = {subject};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string outFile = scratch + "/subject.out", errFile = scratch + "/subject.err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return r;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int st = 0;
    for (;;) {
        const pid_t w = ::waitpid(pid, &st, WNOHANG | WUNTRACED);
        if (w == pid && WIFSTOPPED(st) && !r.held) {
            r.held = true;
            testsupport::fillDisk(fillDir);
            ::kill(pid, SIGCONT);
            continue;
        }
        if (w == pid && (WIFEXITED(st) || WIFSIGNALED(st))) break;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &st, 0);
            r.exitCode = -1;
            r.out = readWhole(outFile);
            r.err = readWhole(errFile);
            return r;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    r.exitCode = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.out = readWhole(outFile);
    r.err = readWhole(errFile);
    return r;
}

// The steps a run passed, as its "steps n" line says (-1 without it).
inline int stepsOf(const FilledRun& r) {
    const auto at = r.out.find("steps ");
    return at == std::string::npos ? -1 : std::atoi(r.out.c_str() + at + 6);
}

}  // namespace ravo::test
