#pragma once
// A fresh folder per test for database files.

#include "dao/Dao.h"
#include "vb/Conversion.h"
#include "vb/TempSweep.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace daotest {

class TempDir {
public:
    TempDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info ? info->test_suite_name() : "x") + "_" + (info ? info->name() : "y");
        for (auto& ch : name)
            if (ch == '/') ch = '_';
        dir_ = std::filesystem::temp_directory_path() / ("ravo_dao_" + name + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string path(const std::string& file) const { return (dir_ / file).string(); }

private:
    std::filesystem::path dir_;
};

// A test on a fresh job database; transactions a test leaves open are rolled back at its end.
class JobDatabaseTest : public ::testing::Test {
protected:
    TempDir tmp;
    dao::Workspace& ws = dao::DBEngine::Workspaces(0);
    dao::Database db = ws.CreateDatabase(tmp.path("job.mdb"));
    void TearDown() override {
        while (ws.transactionLevel() > 0) ws.Rollback();
        db.Close();
    }
};

// The number of rows of table T, the table the transaction and open-ahead tests write.
inline long countRowsOfT(dao::Database& db) {
    auto rs = db.OpenRecordset("SELECT COUNT(*) AS n FROM T");
    return vb::CLng(rs.Fields("n").Value());
}

// Expects fn to throw vb::Error with the given number.
template <class F>
void expectError(long number, F&& fn) {
    try {
        fn();
        ADD_FAILURE() << "expected error " << number;
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number, number) << e.Description;
    }
}

// Expects no write temporary (a copy or save cut short) in the folder.
inline void expectNoWriteTemporaries(const TempDir& dir) {
    for (const auto& entry : std::filesystem::directory_iterator(dir.path("")))
        EXPECT_FALSE(vb::isWriteTemporaryName(entry.path().filename().string())) << entry.path();
}

}  // namespace daotest
