#pragma once
// The driver of the crash tests: a subject built with numbered stopping points runs as a
// process of its own, stopped at the step the test names (RAVO_CRASH_AT), and reports the
// steps it passed. The test then starts the next run's recovery and checks the result.

#include <QString>
#include <QStringList>

#include <utility>

namespace ravo::test {

// The exit code of a subject stopped at a crash point.
inline constexpr int kStoppedCode = 86;

// Runs subject with args, stopped at step stopAt (0 runs it to its end). Gives its exit
// code (-1 when it crashed or did not end within timeoutMs, then it is killed) and the
// steps it passed as its "steps n" line says (-1 without that line).
std::pair<int, int> runCrashSubject(const QString& subject, const QStringList& args, int stopAt, int timeoutMs);

// A QTemporaryDir template for the runs' scratch folder named name. The runs sync files
// hundreds of times; a memory-backed folder, where the system has one, makes those syncs
// cheap without changing what a killed process leaves behind.
QString crashScratchTemplate(const QString& name);

}  // namespace ravo::test
