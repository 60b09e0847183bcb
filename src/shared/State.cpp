// Module state of Common, the program folder, the end of the program and its messages.

#include "shared/CommonCore.h"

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
MessageShower g_messageShower = nullptr;

void exitNow() {
    std::fflush(nullptr);
    std::_Exit(0);
}

// The answer of the first button of a MsgBox style (OK, Abort, Yes or Retry).
int firstButton(int style) {
    switch (style & 7) {
    case 2: return 3;
    case 3:
    case 4: return 6;
    case 5: return 4;
    default: return 1;
    }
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

void setMessageShower(MessageShower shower) {
    g_messageShower = shower;
}

int ShowMessage(const std::string& prompt, int style, const std::string& title) {
    if (g_messageShower) return g_messageShower(prompt, style, title);
    std::fprintf(stderr, "%s%s%s\n", title.c_str(), title.empty() ? "" : ": ", prompt.c_str());
    return firstButton(style);
}

namespace {

// A database failure no caller could be told of (a rollback that failed while a change was
// being undone) is shown as the program's other failures are, with the critical icon.
void showDatabaseFailure(const vb::Error& failure) {
    ShowMessage(failure.Description, 16);
}
const bool g_databaseFailuresShown = (dao::DBEngine::setFailureHandler(&showDatabaseFailure), true);

}  // namespace

}  // namespace Common
