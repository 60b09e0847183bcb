#pragma once
// A job database of job A in its own program folder, kept in memory (/dev/shm) where the
// system has it: the generated layouts write and read the job many thousand times a run.

#include "fieldbook/CoreSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace heights {

// A whole number from the environment (a longer or other run of a test), the fallback unless set.
inline long envNumber(const char* name, long fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atol(v) : fallback;
}

class ShmJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        const char* old = std::getenv("TMPDIR");
        const std::string saved = old ? old : "";
        std::error_code ec;
        if (fs::is_directory("/dev/shm", ec)) {
            std::string pattern = "/dev/shm/ravo-heights-XXXXXX";
            if (::mkdtemp(pattern.data())) {
                shm_ = pattern;
                ::setenv("TMPDIR", shm_.c_str(), 1);
            }
        }
        pf = std::make_unique<ravo::test::ProgramFolder>();
        if (old) ::setenv("TMPDIR", saved.c_str(), 1);
        else ::unsetenv("TMPDIR");
        job.dbPath = pf->addJob('A');
        job.jobId = "A";
        job.tokyu = 1;
    }
    void TearDown() override {
        pf.reset();
        if (!shm_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(shm_, ec);
        }
    }

    std::unique_ptr<ravo::test::ProgramFolder> pf;
    fieldbook::Job job;

private:
    std::string shm_;
};

}  // namespace heights
