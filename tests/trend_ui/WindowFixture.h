#pragma once
// The trend program's windows offscreen: the job program fixture on job A with the
// program's start-up paths, and readers of the database and of the messages shown. Each
// test adds its own records.

#include "dao/Dao.h"
#include "shared/Common.h"
#include "support/JobProgram.h"
#include "trend/Program.h"
#include "vb/Conversion.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trend_window_test {

class ProgramWindow : public ravo::test::JobProgramTest {
protected:
    void SetUp() override {
        startOnJobA("A,1");
        pf.insertRows(db, "A_ExePath", {"Exe_Path", "Exe_Dir"}, {{"x", pf.dir()}});
    }
    void resetProgram() override { ravotrend::resetForTests(); }
    void TearDown() override {
        ravotrend::forms::resetAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ravotrend::resetForTests();
        Common::resetForTests();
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
    std::vector<std::string> messages() const { return messageTexts(); }
};

}  // namespace trend_window_test
