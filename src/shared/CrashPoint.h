#pragma once
// Numbered stopping points for the crash tests. In the crash-test build of the core
// (compiled with RAVO_CRASH_POINTS) every RAVO_CRASH_POINT counts one step, and the
// process stops at once, as if killed, at the step that the environment variable
// RAVO_CRASH_AT names (1 is the first step). RAVO_CRASH_AT=0 never stops and
// crashPointsPassed() then tells how many steps a run has. With RAVO_CRASH_STOP set as well,
// the process stops there as a stopped process does (SIGSTOP) and goes on when continued, so
// that a test can run other processes beside a change held at a step. RAVO_CRASH_LOG names a
// file to which every point passed adds a line: its number and its label. RAVO_CRASH_BUSY_MS,
// read once at the start, shortens the engine's wait for a lock another program holds (5 s),
// so that a test meeting a held database hears "in use" sooner. In the normal build the points
// are nothing and the wait is the engine's.

#ifdef RAVO_CRASH_POINTS
namespace Common {
void crashPoint(const char* label);
int crashPointsPassed();
// Exit code of a process stopped at a crash point.
inline constexpr int CrashExitCode = 86;
}  // namespace Common
#define RAVO_CRASH_POINT(label) ::Common::crashPoint(label)
#else
#define RAVO_CRASH_POINT(label) ((void)0)
#endif
