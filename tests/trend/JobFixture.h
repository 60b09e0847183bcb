#pragma once
// The trend core tests' job: a program folder with job A (grade 1) and its database open
// for the test.
#include <gtest/gtest.h>

#include "dao/Dao.h"
#include "support/ProgramFolder.h"
#include "trend/core/Prelim.h"

#include <memory>

namespace trend_test {

class JobDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        pf = std::make_unique<ravo::test::ProgramFolder>();
        job.dbPath = pf->addJob('A');
        job.jobId = "A";
        job.tokyu = 1;
        db = dao::DBEngine::Workspaces(0).OpenDatabase(job.dbPath);
    }
    void TearDown() override {
        db.Close();
        pf.reset();
    }

    std::unique_ptr<ravo::test::ProgramFolder> pf;
    trend::Job job;
    dao::Database db;
};

}  // namespace trend_test
