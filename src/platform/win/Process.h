#pragma once
// Starting other programs, with or without waiting for them.
//
// A command line has the shape the programs build: a program path, a blank, and the rest.
//   "\"/suite/RAVOBOOK\" /jobs/A/RAVOBASE.mdb"   quoted program path
//   "/suite/Hobrisk.exe /data/my book.txt"      unquoted program path
// The rest (leading blanks dropped) goes to the program as ONE argument, so a path with
// blanks or apostrophes arrives whole as argv[1]; an empty rest gives no argument.
// An unquoted program path ends at the first blank after which the text so far names an
// existing program (tried from the shortest), else at the first blank.
// The program path goes through resolvePath(); a name ending in ".exe" that is not there
// is also tried without the suffix (programs here have none). A bare name is looked up
// in the program folder, the current directory and then PATH. No shell is involved.
//
// Failures raise vb::Error: 53 when the program is not there, 70 when it cannot be started,
// 76 when the working directory does not exist, 5 for an empty command line.

#include <cstdint>
#include <string>
#include <vector>

namespace win {

// Exit code that a process reads as while it is still running.
inline constexpr long STILL_ACTIVE = 259;

// Window style of the started program. Kept for the callers; on this platform the started
// program decides about its own windows.
enum class WindowStyle : int {
    Hide = 0,
    NormalFocus = 1,
    MinimizedFocus = 2,
    MaximizedFocus = 3,
    NormalNoFocus = 4,
    MinimizedNoFocus = 6,
};

struct CommandLineParts {
    std::string program;                 // the program path as written (quotes removed)
    std::vector<std::string> arguments;  // empty, or the rest as one argument
};

// Splits a command line as described above (looks at the file system for unquoted paths).
CommandLineParts splitCommandLine(const std::string& commandLine);

// The file a program name refers to (see above), or "" when there is none.
std::string findProgram(const std::string& program);

// Starts the command line without waiting. Returns the process id, which
// GetExitCodeProcess and IsProcessActive take. An empty workingDirectory keeps the
// caller's current directory.
std::int64_t Shell(const std::string& commandLine, WindowStyle style = WindowStyle::NormalFocus,
                   const std::string& workingDirectory = {});

// Exit code of a process started by Shell: STILL_ACTIVE while it runs, its exit code after
// it ended (-1 when it was killed by a signal). 0 for an id that Shell did not give out,
// as the original read a process it could not open.
long GetExitCodeProcess(std::int64_t processId);

// True while a process started by Shell runs (also when its exit code would be 259).
bool IsProcessActive(std::int64_t processId);

// Stops a program started by Shell and waits (briefly) for its end; what a wait does when
// it runs out of its limit (win/WaitLimit.h). Nothing for an id that is not running.
void StopProcess(std::int64_t processId);

// Starts the command line and waits until the program has ended. While waiting the
// caller's event loop runs (windows repaint, timers fire, clicks arrive); there is no
// busy polling. Returns the program's exit code (-1 when it was killed by a signal).
// When the application quits during the wait, the program is left running and the
// result is STILL_ACTIVE.
// Under a wait limit (win/WaitLimit.h, set by tests) a program still running when the
// limit runs out is stopped, and the result is STILL_ACTIVE.
long ShellAndWait(const std::string& commandLine, WindowStyle style = WindowStyle::NormalFocus,
                  const std::string& workingDirectory = {});

}  // namespace win
