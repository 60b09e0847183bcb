#include "VbTestUtil.h"

#include "vb/Conversion.h"
#include "vb/DateTime.h"
#include "vb/FileSystem.h"
#include "vb/Sjis.h"
#include "vb/TextFile.h"
#include "vb/AtomicFile.h"
#include "vb/FileCalls.h"
#include "vb/LockFile.h"
#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <iterator>

namespace fs = std::filesystem;

namespace {

class VbFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tmp_.isValid()); }

    std::string path(const std::string& name) const { return tmp_.path().toStdString() + "/" + name; }

    void writeBytes(const std::string& name, const std::string& bytes) const {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }

    std::string readBytes(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    QTemporaryDir tmp_;
};

TEST_F(VbFiles, DirMatchesWildcardsWithoutRegardToCase) {
    writeBytes("Alpha.TXT", "a");
    writeBytes("beta.txt", "bb");
    writeBytes("gamma.dat", "");
    writeBytes("noext", "");
    fs::create_directory(path("sub.txt"));

    EXPECT_EQ(vb::Dir(path("*.txt")), "Alpha.TXT");
    EXPECT_EQ(vb::Dir(), "beta.txt");
    EXPECT_EQ(vb::Dir(), "");
    EXPECT_EQ(vb::Dir(path("ALPHA.txt")), "Alpha.TXT");
    EXPECT_EQ(vb::Dir(path("?eta.*")), "beta.txt");
    EXPECT_EQ(vb::Dir(path("none*")), "");
    EXPECT_EQ(vb::Dir(path("missingdir/*.*")), "");

    std::vector<std::string> all;
    for (auto n = vb::Dir(path("*.*")); !n.empty(); n = vb::Dir()) all.push_back(n);
    EXPECT_EQ(all, (std::vector<std::string>{"Alpha.TXT", "beta.txt", "gamma.dat", "noext"}));

    std::vector<std::string> withDirs;
    for (auto n = vb::Dir(path("*"), vb::vbDirectory); !n.empty(); n = vb::Dir()) withDirs.push_back(n);
    EXPECT_EQ(withDirs, (std::vector<std::string>{".", "..", "Alpha.TXT", "beta.txt", "gamma.dat", "noext", "sub.txt"}));
    EXPECT_EQ(vb::Dir(path("sub.txt"), vb::vbDirectory), "sub.txt");
    EXPECT_EQ(vb::Dir(), "");
    EXPECT_EQ(errorNumberOf([] { vb::Dir(); }), 5);  // the last search has ended
}

TEST_F(VbFiles, FileFunctionsAndTheirErrors) {
    writeBytes("a.txt", "12345");
    EXPECT_EQ(vb::FileLen(path("a.txt")), 5);
    EXPECT_EQ(errorNumberOf([&] { vb::FileLen(path("x.txt")); }), 53);
    EXPECT_NEAR(vb::FileDateTime(path("a.txt")).dateSerial(), vb::CDbl(vb::Now()), 1.0);

    vb::FileCopy(path("a.txt"), path("b.txt"));
    writeBytes("c.txt", "old");
    vb::FileCopy(path("a.txt"), path("c.txt"));
    EXPECT_EQ(readBytes("c.txt"), "12345");
    EXPECT_EQ(errorNumberOf([&] { vb::FileCopy(path("x.txt"), path("y.txt")); }), 53);
    EXPECT_EQ(errorNumberOf([&] { vb::FileCopy(path("a.txt"), path("nodir/y.txt")); }), 76);

    EXPECT_EQ(errorNumberOf([&] { vb::Name(path("a.txt"), path("b.txt")); }), 58);
    EXPECT_EQ(errorNumberOf([&] { vb::Name(path("x.txt"), path("y.txt")); }), 53);
    vb::Name(path("a.txt"), path("renamed.txt"));
    EXPECT_TRUE(fs::exists(path("renamed.txt")));
    EXPECT_FALSE(fs::exists(path("a.txt")));

    vb::MkDir(path("d"));
    EXPECT_EQ(errorNumberOf([&] { vb::MkDir(path("d")); }), 75);
    EXPECT_EQ(errorNumberOf([&] { vb::MkDir(path("x/y")); }), 76);
    writeBytes("d/f.txt", "");
    EXPECT_EQ(errorNumberOf([&] { vb::RmDir(path("d")); }), 75);

    vb::Kill(path("d/*.TXT"));
    EXPECT_FALSE(fs::exists(path("d/f.txt")));
    EXPECT_EQ(errorNumberOf([&] { vb::Kill(path("d/*.txt")); }), 53);
    EXPECT_EQ(errorNumberOf([&] { vb::Kill(path("x.txt")); }), 53);
    vb::RmDir(path("d"));
    EXPECT_FALSE(fs::exists(path("d")));
    EXPECT_EQ(errorNumberOf([&] { vb::RmDir(path("d")); }), 76);

    std::string before = vb::CurDir();
    vb::ChDir(tmp_.path().toStdString());
    EXPECT_EQ(fs::path(vb::CurDir()), fs::canonical(tmp_.path().toStdString()));
    EXPECT_EQ(vb::Dir("renamed.*"), "renamed.txt");
    vb::ChDir(before);
    EXPECT_EQ(errorNumberOf([&] { vb::ChDir(path("nodir")); }), 76);
}

TEST_F(VbFiles, TextFileWritesShiftJisLinesWithCrLf) {
    vb::TextFile f;
    f.openOutput(path("out.txt"));
    f.print("水準A");
    f.print();
    f.print("😀");
    f.close();
    EXPECT_EQ(readBytes("out.txt"), vb::toSjis("水準A") + "\r\n\r\n?\r\n");
    f.openAppend(path("out.txt"));
    f.write({vb::Variant("text"), vb::Variant(123), vb::Variant(-1.5), vb::Variant::date(45296.0), vb::Variant(true),
             vb::Null, vb::Variant(), vb::Variant::date(45296.0 + 0.5), vb::Variant::date(0.25)});
    f.close();
    EXPECT_EQ(readBytes("out.txt"), vb::toSjis("水準A") + "\r\n\r\n?\r\n" +
                                        "\"text\",123,-1.5,#2024-01-05#,#TRUE#,#NULL#,,#2024-01-05 12:00:00#,#06:00:00#\r\n");
    EXPECT_EQ(errorNumberOf([&] { f.openOutput(path("nodir/x.txt")); }), 76);
}

TEST_F(VbFiles, LineInputSplitsAtEveryLineEnd) {
    writeBytes("in.txt", vb::toSjis("あ") + "\r\nb\nc\rd\r\n\r\nlast");
    vb::TextFile f;
    f.openInput(path("in.txt"));
    std::vector<std::string> lines;
    while (!f.eof()) lines.push_back(f.lineInput());
    EXPECT_EQ(lines, (std::vector<std::string>{"あ", "b", "c", "d", "", "last"}));
    EXPECT_EQ(errorNumberOf([&] { f.lineInput(); }), 62);
    f.close();

    writeBytes("one.txt", "a\r\n");
    f.openInput(path("one.txt"));
    EXPECT_EQ(f.lineInput(), "a");
    EXPECT_TRUE(f.eof());

    writeBytes("empty.txt", "");
    f.openInput(path("empty.txt"));
    EXPECT_TRUE(f.eof());
    EXPECT_EQ(errorNumberOf([&] { f.lineInput(); }), 62);
    EXPECT_EQ(errorNumberOf([&] { f.openInput(path("missing.txt")); }), 53);
}

TEST_F(VbFiles, InvalidShiftJisReadsWithoutCrashing) {
    writeBytes("bad.txt", std::string("\x82\r\n\xFF\x85\x40x\x82", 8));
    vb::TextFile f;
    f.openInput(path("bad.txt"));
    EXPECT_EQ(f.lineInput(), "・");
    EXPECT_EQ(f.lineInput(), "\uF8F3・x・");
    EXPECT_TRUE(f.eof());
}

TEST_F(VbFiles, InputReadsFieldsAsWriteWroteThem) {
    writeBytes("fields.txt", "\"a,b\",  12 ,x y \r\n\"" + vb::toSjis("漢字") + "\",#2024-01-05#\r\n\"q\"  ,last");
    vb::TextFile f;
    f.openInput(path("fields.txt"));
    std::vector<std::string> fields;
    while (!f.eof()) fields.push_back(f.input());
    EXPECT_EQ(fields, (std::vector<std::string>{"a,b", "12", "x y", "漢字", "#2024-01-05#", "q", "last"}));
    EXPECT_EQ(errorNumberOf([&] { f.input(); }), 62);
}

}  // namespace

namespace {

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A replaced file is either the old one or the new one, never a mix: the old content stays
// readable while the new one is written, a failed write (a full disk) reports 61 and keeps
// the old file, and no temporary file is left behind either way.
TEST_F(VbFiles, ReplacingAFileKeepsTheOldOneUntilTheNewOneIsComplete) {
    writeBytes("list.txt", "OLD\r\n");
    {
        vb::TextFile f;
        f.openOutput(path("list.txt"));
        f.print("NEW");
        EXPECT_EQ(readBytes("list.txt"), "OLD\r\n");
        f.close();
    }
    EXPECT_EQ(readBytes("list.txt"), "NEW\r\n");
    EXPECT_EQ(namesIn(tmp_.path().toStdString()), std::vector<std::string>{"list.txt"});

    // An error unwinding the writer throws its half-written content away.
    try {
        vb::TextFile f;
        f.openOutput(path("list.txt"));
        f.print("HALF");
        vb::raise(5);
    } catch (const vb::Error&) {
    }
    EXPECT_EQ(readBytes("list.txt"), "NEW\r\n");
    // Going out of scope without an error puts the file in place, as closing it does.
    {
        vb::TextFile f;
        f.openOutput(path("list.txt"));
        f.print("DONE");
    }
    EXPECT_EQ(readBytes("list.txt"), "DONE\r\n");
    EXPECT_EQ(namesIn(tmp_.path().toStdString()), std::vector<std::string>{"list.txt"});
}

TEST_F(VbFiles, AFailedWriteReportsTheErrorAndKeepsTheOldFile) {
    writeBytes("list.txt", "OLD\r\n");
    const std::string big(4096, 'x');
    {
        ravo::test::FileSizeLimit full(1024);
        if (!full.available()) GTEST_SKIP() << "no file size limit on this system";
        EXPECT_EQ(errorNumberOf([&] { vb::replaceFile(path("list.txt"), big); }), 61);
        vb::TextFile f;
        f.openOutput(path("list.txt"));
        EXPECT_EQ(errorNumberOf([&] { f.print(big); }), 61);
        EXPECT_EQ(errorNumberOf([&] { f.close(); }), 0);  // nothing left to put in place
    }
    EXPECT_EQ(readBytes("list.txt"), "OLD\r\n");
    EXPECT_EQ(namesIn(tmp_.path().toStdString()), std::vector<std::string>{"list.txt"});

    vb::replaceFile(path("list.txt"), big);
    EXPECT_EQ(readBytes("list.txt"), big);
}

// A target that cannot be replaced is refused before anything is written, and whatever
// stands under its name keeps its bytes. A read-only file is refused by its permission bits,
// as writing it in place would be: a rename over it would otherwise succeed, even for root.
TEST_F(VbFiles, TargetsThatCannotBeReplacedAreRefusedAndKeepTheirBytes) {
    struct Case {
        const char* what;
        const char* name;
        std::function<void()> prepare;
        long error;
    };
    const std::vector<Case> cases = {
        {"missing folder", "nodir/x.txt", [] {}, 76},
        {"folder in the file's place", "folder", [&] { fs::create_directory(path("folder")); }, 75},
        {"read-only file", "locked.txt",
         [&] {
             writeBytes("locked.txt", "KEEP\r\n");
             fs::permissions(path("locked.txt"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         },
         75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        const std::vector<std::string> before = namesIn(tmp_.path().toStdString());
        EXPECT_EQ(errorNumberOf([&] { vb::replaceFile(path(c.name), "NEW"); }), c.error);
        vb::TextFile f;
        EXPECT_EQ(errorNumberOf([&] { f.openOutput(path(c.name)); }), c.error);
        EXPECT_EQ(namesIn(tmp_.path().toStdString()), before);  // no temporary file left
    }
    EXPECT_EQ(readBytes("locked.txt"), "KEEP\r\n");
    EXPECT_TRUE(fs::is_directory(path("folder")));
}

// A layer under the writer that records every call (and can make one fail) before passing
// it on to the system: the order of sync and rename shows in no file's content.
class RecordedCalls : public vb::FileCalls {
public:
    std::vector<std::string> calls;
    std::string failing;  // the call that fails, with failError
    int failError = EIO;
    std::size_t writeChunk = 0;  // at most this many bytes per write, 0: all

    int createNew(const fs::path& p) override {
        calls.push_back("create " + shortName(p));
        if (failing == "create") return failWith(-1);
        return vb::FileCalls::createNew(p);
    }
    long write(int fd, const char* data, std::size_t n) override {
        calls.push_back("write");
        if (failing == "write") return failWith(-1);
        return vb::FileCalls::write(fd, data, writeChunk ? std::min(n, writeChunk) : n);
    }
    bool sync(int fd) override {
        calls.push_back("sync");
        if (failing == "sync") return failWith(false);
        return vb::FileCalls::sync(fd);
    }
    int close(int fd) override {
        calls.push_back("close");
        return vb::FileCalls::close(fd);
    }
    bool rename(const fs::path& from, const fs::path& to) override {
        calls.push_back("rename " + shortName(from) + " " + shortName(to));
        if (failing == "rename") return failWith(false);
        return vb::FileCalls::rename(from, to);
    }
    void syncFolder(const fs::path& folder) override {
        calls.push_back("sync folder " + folder.filename().string());
        vb::FileCalls::syncFolder(folder);
    }

private:
    // A temporary file (".name.pid-n.tmp") recorded as "temp", any other by its name.
    static std::string shortName(const fs::path& p) {
        const std::string name = p.filename().string();
        return name.size() > 4 && name.front() == '.' && name.ends_with(".tmp") ? "temp" : name;
    }
    template <class T>
    T failWith(T result) {
        errno = failError;
        return result;
    }
};

TEST_F(VbFiles, TheNewContentIsSyncedBeforeItIsRenamedIntoPlace) {
    writeBytes("list.txt", "OLD\r\n");
    RecordedCalls layer;
    layer.writeChunk = 3;  // short writes are carried on until every byte is written
    {
        vb::UseFileCalls use(layer);
        vb::replaceFile(path("list.txt"), "NEW CONTENT");
    }
    const std::string folder = fs::path(tmp_.path().toStdString()).filename().string();
    EXPECT_EQ(layer.calls, (std::vector<std::string>{"create temp", "write", "write", "write", "write", "sync", "close",
                                                     "rename temp list.txt", "sync folder " + folder}));
    EXPECT_EQ(readBytes("list.txt"), "NEW CONTENT");
    EXPECT_EQ(namesIn(tmp_.path().toStdString()), std::vector<std::string>{"list.txt"});

    // Without a layer of its own the writer is back on the system's calls.
    vb::replaceFile(path("list.txt"), "AGAIN");
    EXPECT_EQ(layer.calls.size(), 9u);
    EXPECT_EQ(readBytes("list.txt"), "AGAIN");
}

// A call that fails reports its error number, keeps the old file and leaves no temporary file;
// nothing is renamed into place after a failed sync.
TEST_F(VbFiles, AFailedSystemCallKeepsTheOldFile) {
    struct Case {
        const char* failing;
        int error;
        long number;
    };
    const std::vector<Case> cases = {
        {"create", EACCES, 75}, {"write", ENOSPC, 61}, {"write", EIO, 57},
        {"sync", EIO, 57},      {"sync", ENOSPC, 61},  {"rename", EIO, 75},
        {"rename", EXDEV, 75},  {"rename", ENOSPC, 61},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.failing) + " " + std::to_string(c.error));
        writeBytes("list.txt", "OLD\r\n");
        RecordedCalls layer;
        layer.failing = c.failing;
        layer.failError = c.error;
        {
            vb::UseFileCalls use(layer);
            EXPECT_EQ(errorNumberOf([&] { vb::replaceFile(path("list.txt"), "NEW"); }), c.number);
        }
        EXPECT_EQ(readBytes("list.txt"), "OLD\r\n");
        EXPECT_EQ(namesIn(tmp_.path().toStdString()), std::vector<std::string>{"list.txt"});
        if (std::string(c.failing) != "rename") {
            EXPECT_EQ(std::count_if(layer.calls.begin(), layer.calls.end(),
                                    [](const std::string& call) { return call.rfind("rename", 0) == 0; }),
                      0);
        }
    }
}

// A program folder that several users share: what the suite makes there (a file replaced whole,
// a folder, a lock file) is open to each class of users as the folder is, whatever the umask
// of the user whose program made it, so that the next user's program can take it over.
TEST(SharedFolder, WhatIsMadeThereIsOpenAsTheFolderIs) {
    const mode_t umaskBefore = ::umask(077);
    const struct {
        mode_t folder, file, subfolder;
    } cases[] = {
        {0777, 0666, 0777},
        {0775, 0664, 0775},
        {0770, 0660, 0770},
        {0755, 0644, 0755},
        {0700, 0600, 0700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        QTemporaryDir tmp;
        const std::string dir = tmp.path().toStdString() + "/shared";
        fs::create_directory(dir);
        ASSERT_EQ(::chmod(dir.c_str(), c.folder), 0);
        vb::replaceFile(dir + "/JobData.txt", "A,a,b,1\r\n");
        vb::MkDir(dir + "/A");
        const vb::LockFileTaken lock = vb::takeLockFile(dir + "/RAVOHOME.catalog.journal.lock", vb::LockStrength::Owner);
        ASSERT_GE(lock.fd, 0);
        const auto modeOf = [](const std::string& p) {
            struct stat st {};
            ::stat(p.c_str(), &st);
            return st.st_mode & 07777;
        };
        EXPECT_EQ(modeOf(dir + "/JobData.txt"), c.file);
        EXPECT_EQ(modeOf(dir + "/RAVOHOME.catalog.journal.lock"), c.file);
        EXPECT_EQ(modeOf(dir + "/A"), c.subfolder);
        vb::releaseLockFile(dir + "/RAVOHOME.catalog.journal.lock", lock.fd);
    }
    ::umask(umaskBefore);
}

}  // namespace
