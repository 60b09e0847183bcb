// Module state of Common, the program folder and the end of the program.

#include "shared/Common.h"

#include "win/Path.h"

#include <cstdio>
#include <cstdlib>

namespace Common {

dao::Database JobDb;
std::string CurJobId;
std::int16_t CurTokyu = 0;
std::string ExeDir;
std::int32_t SelectedIndex = 0;
std::string AppDir;
bool UseTemperature = false;
std::string DbPath;

namespace {

std::string g_programFolder;
std::function<void()> g_programEnd;

void exitNow() {
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace

void resetForTests() {
    JobDb = dao::Database{};
    CurJobId.clear();
    CurTokyu = 0;
    ExeDir.clear();
    SelectedIndex = 0;
    AppDir.clear();
    UseTemperature = false;
    DbPath.clear();
    g_programFolder.clear();
    g_programEnd = nullptr;
}

std::string ProgramFolder() {
    return g_programFolder.empty() ? win::AppPath() : g_programFolder;
}

void setProgramFolderForTests(const std::string& folder) {
    std::string f = folder;
    while (f.size() > 1 && (f.back() == '/' || f.back() == '\\')) f.pop_back();
    g_programFolder = f;
}

void setProgramEnd(std::function<void()> end) {
    g_programEnd = std::move(end);
}

std::string GetCommandLine() {
    return win::CommandLine();
}

void EndProgram() {
    if (JobDb.isOpen()) {
        try {
            JobDb.Close();
        } catch (...) {
            // Ending anyway: nothing is left to report to.
        }
    }
    JobDb = dao::Database{};
    if (g_programEnd) g_programEnd();
    else exitNow();
}

}  // namespace Common
