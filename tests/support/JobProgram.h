#pragma once
// The fixture of the window tests of a program started on a job database: the program's
// state reset, its own program folder with a job, the JobSel line, the command line naming
// the job database as the program's argument, the scripted prompter, and the end of the
// program counted instead of carried out.

#include "shared/Common.h"
#include "support/ProgramFolder.h"
#include "ui/ScriptedPrompter.h"
#include "win/Path.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ravo::test {

class JobProgramTest : public ::testing::Test {
protected:
    // Resets the program, adds job A, writes `jobSel` (as "A,1") and starts the command
    // line with the job database; the end of the program is counted in programEnds.
    void startOnJobA(const std::string& jobSel) { startOnJob('A', jobSel); }
    // As startOnJobA for the job of letter `job`; an empty `jobSel` writes no JobSel.txt.
    void startOnJob(char job, const std::string& jobSel) {
        Common::resetForTests();
        resetProgram();
        Common::setProgramFolderForTests(pf.dir());
        Common::setProgramEnd([this] { ++programEnds; });
        db = pf.addJob(job);
        if (!jobSel.empty()) pf.writeJobSel(jobSel);
        setCommandLine(db);
    }
    // The program's own state put back to its start values (right after Common's).
    virtual void resetProgram() {}
    // The program's command line: this binary and the job database path.
    static void setCommandLine(const std::string& path) {
        const std::string self = QCoreApplication::applicationFilePath().toStdString();
        const char* argv[] = {self.c_str(), path.c_str()};
        win::setCommandLine(2, argv);
    }
    // The texts of the messages shown so far.
    std::vector<std::string> messageTexts() const {
        std::vector<std::string> out;
        for (const auto& m : prompter.messages()) out.push_back(m.text);
        return out;
    }

    ProgramFolder pf;
    std::string db;
    ui::ScriptedPrompter prompter;
    ui::PrompterScope scope{prompter};
    int programEnds = 0;
};

}  // namespace ravo::test
