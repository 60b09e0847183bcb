/*
 * Exchanges files with an outside check program: the id line goes out, the program runs to its
 * end, and the result file is polled until it stops saying "0" or a bound passes. A process-wide
 * flag turns a nested call away before it touches those files.
 */
#include "bookview/core/Check.h"

#include "bookview/core/BookView.h"
#include "vb/TextFile.h"
#include "win/Path.h"
#include "win/WaitLimit.h"

#include <thread>

namespace bookview::core {

namespace {
bool g_running = false;

// The destructor clears the flag on the throwing paths too.
struct RunningFlag {
    RunningFlag() { g_running = true; }
    ~RunningFlag() { g_running = false; }
};
}  // namespace

bool checkRunning() { return g_running; }

std::chrono::milliseconds resultWaitBound() {
    if (auto limit = win::waitLimit()) return *limit;
    return std::chrono::seconds(10);
}

std::string readFirstLine(const std::string& path) {
    vb::TextFile f;
    openFile(f, path);
    return f.eof() ? std::string() : f.lineInput();
}

std::optional<std::string> CheckProc(const Model& model, const std::string& curDir, const std::string& idLine,
                                     const CheckHooks& hooks) {
    if (g_running) return std::nullopt;
    RunningFlag running;
    const std::string flag = readFirstLine(curDir + "\\check.tmp");
    if (flag.empty() || flag[0] != '0') return std::string("1");
    const std::string endFile = curDir + "\\CheckEnd.Tmp";
    // Written before the program starts, so the result of an earlier check cannot be taken for
    // this one.
    writeListFile(endFile, {"0"});
    writeListFile(curDir + "\\CheckName.Tmp", {idLine});
    if (hooks.leaveTop) hooks.leaveTop();
    runOutsideProgram(curDir, model.checkProgram);
    // The result may follow the program's end; a program that never writes it must not hold
    // the window for ever: after the bound the set counts as failed.
    const auto until = std::chrono::steady_clock::now() + resultWaitBound();
    while (readFirstLine(endFile) == "0" && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (hooks.returnTop) hooks.returnTop();
    // Read once more after the bound; a remaining "0" is returned as it is and counts as failed.
    return readFirstLine(endFile);
}

}  // namespace bookview::core
