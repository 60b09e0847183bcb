#pragma once
// The trend program's windows offscreen: a program folder with job A selected and the
// command line naming its database, the program's start-up paths, a scripted prompter, the
// program ends counted, and readers of the database and of the messages shown. Each test
// adds its own records.

#include "dao/Dao.h"
#include "shared/Common.h"
#include "support/ProgramFolder.h"
#include "trend/Program.h"
#include "ui/ScriptedPrompter.h"
#include "vb/Conversion.h"
#include "win/Path.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trend_window_test {

class ProgramWindow : public ::testing::Test {
protected:
    void SetUp() override {
        Common::resetForTests();
        ravotrend::resetForTests();
        Common::setProgramFolderForTests(pf.dir());
        Common::setProgramEnd([this] { ++programEnds; });
        db = pf.addJob('A');
        pf.writeJobSel("A,1");
        setCommandLine(db);
        pf.insertRows(db, "A_ExePath", {"Exe_Path", "Exe_Dir"}, {{"x", pf.dir()}});
    }
    void TearDown() override {
        ravotrend::forms::resetAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ravotrend::resetForTests();
        Common::resetForTests();
    }
    // The program's command line: this binary and the job database path.
    static void setCommandLine(const std::string& path) {
        const std::string self = QCoreApplication::applicationFilePath().toStdString();
        const char* argv[] = {self.c_str(), path.c_str()};
        win::setCommandLine(2, argv);
    }
    // The number the query gives in its first column, on a connection of its own.
    long countOf(const std::string& sql) {
        dao::Database d = dao::DBEngine::Workspaces(0).OpenDatabase(db);
        dao::Recordset rs = d.OpenRecordset(sql, dao::dbOpenSnapshot);
        const long n = vb::CLng(rs.Fields(0).Value());
        rs.Close();
        d.Close();
        return n;
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& m : prompter.messages()) out.push_back(m.text);
        return out;
    }

    ravo::test::ProgramFolder pf;
    std::string db;
    ui::ScriptedPrompter prompter;
    ui::PrompterScope scope{prompter};
    int programEnds = 0;
};

}  // namespace trend_window_test
