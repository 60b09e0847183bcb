// A journalled change that meets a full disk part-way is undone there and then: the undo's
// progress is written over the journal in place, taking no new block, so that a start never
// finishes a change its owner had begun to undo; and whatever a start finishes or undoes of a
// change with words for it, it tells.

#include "shared/Journal.h"

#include "support/ForkedProcess.h"
#include "vb/Error.h"
#include "vb/FileCalls.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace journal_full_disk {

namespace fs = std::filesystem;

void writeText(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// File calls under which the disk is full from the first write to a temporary of `name` on:
// every write of a new file fails as a full disk fails it.
class FullFrom : public vb::FileCalls {
public:
    explicit FullFrom(std::string name) : prefix_("." + std::move(name) + ".") {}
    int createNew(const std::filesystem::path& path) override {
        if (path.filename().string().rfind(prefix_, 0) == 0) full_ = true;
        return vb::FileCalls::createNew(path);
    }
    long write(int fd, const char* data, std::size_t n) override {
        if (full_) {
            errno = ENOSPC;
            return -1;
        }
        return vb::FileCalls::write(fd, data, n);
    }
    bool full() const { return full_; }

private:
    std::string prefix_;
    bool full_ = false;
};

struct JournalFullDisk : ::testing::Test {
    std::string dir;
    void SetUp() override {
        char tmpl[] = "/tmp/ravo_journal_full-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }

    // A change as a deleting backup makes it: the job folder aside, then (past its point) the
    // job list rewritten.
    Common::Journal change() {
        writeText(dir + "/A/who.txt", "a");
        writeText(dir + "/list.txt", "A\r\nB\r\n");
        Common::Journal j(dir + "/change.journal");
        j.ops.push_back({Common::JournalOp::Move, dir + "/A", dir + "/A.deleted"});
        j.point = 1;
        j.ops.push_back(Common::JournalOp::writeFile(dir + "/list.txt", "B\r\n"));
        j.cleanup.push_back(dir + "/A.deleted");
        j.notice = "undone";
        j.finishedNotice = "finished";
        return j;
    }
};

// The disk fills as the job list is written: the change is undone at once (the folder back, the
// list as it was, no journal), though no new copy of the journal can be written meanwhile.
TEST_F(JournalFullDisk, AChangeMeetingAFullDiskIsUndoneAtOnce) {
    Common::Journal j = change();
    FullFrom disk("list.txt");
    {
        vb::UseFileCalls use(disk);
        EXPECT_THROW(j.commit(), vb::Error);
    }
    ASSERT_TRUE(disk.full());
    EXPECT_FALSE(fs::exists(dir + "/change.journal")) << "the undo was left to the next start";
    EXPECT_EQ(readText(dir + "/A/who.txt"), "a");
    EXPECT_FALSE(fs::exists(dir + "/A.deleted"));
    EXPECT_EQ(readText(dir + "/list.txt"), "A\r\nB\r\n");
    EXPECT_FALSE(fs::exists(Common::Journal::reservePath(dir + "/change.journal")));
}

// A change whose undo was written down but not carried out (its owner ended there) is undone by
// the next start, never finished, and the start says so; one left past its point with nothing
// undone is finished, and the start says that.
TEST_F(JournalFullDisk, AStartTellsWhatItFinishedOrUndid) {
    struct Case {
        const char* name;
        bool undoBegun;
        const char* told;
        bool jobThere;
    };
    for (const Case& c : {Case{"undo begun", true, "undone", true}, Case{"past its point", false, "finished", false}}) {
        SCOPED_TRACE(c.name);
        {
            testsupport::ForkedProcess owner([&](auto) {
                Common::Journal j = change();
                j.state = Common::Journal::State::Commit;
                j.save();
                fs::rename(dir + "/A", dir + "/A.deleted");
                j.done = 1;
                if (c.undoBegun) j.state = Common::Journal::State::Undo;
                j.save();
                std::_Exit(0);
            });
        }
        std::vector<std::string> told;
        EXPECT_TRUE(Common::Journal::recover(dir + "/change.journal", &told));
        EXPECT_EQ(told, std::vector<std::string>{c.told});
        EXPECT_EQ(fs::exists(dir + "/A/who.txt"), c.jobThere);
        EXPECT_EQ(readText(dir + "/list.txt"), c.jobThere ? "A\r\nB\r\n" : "B\r\n");
        EXPECT_FALSE(fs::exists(dir + "/A.deleted"));
        fs::remove_all(dir + "/A");
    }
}

}  // namespace journal_full_disk
