/*
 * Runs win::FileSystemObject on real files in a temporary folder and checks what ends up on disk
 * as well as the error number a refused call raises. The WinFso fixture lays down a small source
 * tree, and its tests address it with backslashes and altered case, then read the result back
 * under the exact on-disk names. errorOf serves where the number is enough, while refusalOf also
 * keeps the description for the tests that compare the message. Those tests bring about a real
 * refusal, by a file size limit or a read-only folder, and skip where that cannot be set up. Two
 * tests without the fixture cover path splitting and wildcard matching.
 */
#include "support/ErrorOf.h"
#include "TestFiles.h"
#include "vb/Error.h"
#include "win/FileSystemObject.h"
#include "support/FileSizeLimit.h"
#include "support/OwnMount.h"

#include <QTemporaryDir>

#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

using namespace testfiles;

namespace {

using ravo::test::errorOf;

// GoogleTest builds a new fixture for each test, so files changed or made read-only in one test do
// not reach the next.
class WinFso : public ::testing::Test {
protected:
    // The folders are not created separately: the tree relies on writeBytes making the missing
    // parents. The mixed case of Map1.BMP and map2.bmp gives the wildcard and name lookups
    // something to get wrong.
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        r = tmp.path().toStdString();
        writeBytes(r + "/Suite/RAVOBASE.mdb", "master");
        writeBytes(r + "/Suite/map_data/Map1.BMP", "m1");
        writeBytes(r + "/Suite/map_data/map2.bmp", "m2");
        writeBytes(r + "/Suite/map_data/notes.txt", "n");
        writeBytes(r + "/Suite/map_data/sub/deep.txt", "d");
    }
    std::string text(const std::string& path) { return readBytes(path).toStdString(); }
    // Asks Qt for the exact spelling, not the object under test, so on a case-sensitive file
    // system it can tell RAVOBASE.mdb from ravobase.MDB.
    bool exists(const std::string& path) { return QFileInfo::exists(q(path)); }

    QTemporaryDir tmp;
    std::string r;
    win::FileSystemObject fso;
};

TEST_F(WinFso, ExistsFindsNamesWithoutRegardToCase) {
    EXPECT_TRUE(fso.FileExists(r + "\\SUITE\\RAVOBASE.MDB"));
    EXPECT_TRUE(fso.FileExists(r + "/suite/ravobase.mdb"));
    EXPECT_FALSE(fso.FileExists(r + "/Suite/map_data"));     // a folder is no file
    EXPECT_FALSE(fso.FileExists(r + "/Suite/none.mdb"));
    EXPECT_FALSE(fso.FileExists(""));
    EXPECT_TRUE(fso.FolderExists(r + "\\suite\\MAP_DATA\\"));
    EXPECT_FALSE(fso.FolderExists(r + "/Suite/RAVOBASE.mdb"));
}

TEST_F(WinFso, CreateFolder) {
    // The returned path has the parent as spelled on disk and the new folder as spelled by the
    // caller: SUITE becomes Suite, A stays A.
    EXPECT_EQ(fso.CreateFolder(r + "\\SUITE\\A"), r + "/Suite/A");
    EXPECT_TRUE(fso.FolderExists(r + "/Suite/A"));
    // 58 means the name is taken, whether by a folder differing in case or, on the next line, by a
    // file.
    EXPECT_EQ(errorOf([&] { fso.CreateFolder(r + "/suite/a"); }), 58);
    EXPECT_EQ(errorOf([&] { fso.CreateFolder(r + "/Suite/RAVOBASE.mdb"); }), 58);
    // One level is made per call: B is missing, so bin_data below it gives 76 and B is not filled
    // in.
    EXPECT_EQ(errorOf([&] { fso.CreateFolder(r + "/Suite/B/bin_data"); }), 76);
}

TEST_F(WinFso, CopyFileShapes) {
    fso.CreateFolder(r + "/Job");
    fso.CopyFile(r + "\\Suite\\ravobase.mdb", r + "\\Job\\RAVOBASE.mdb.BAK");
    EXPECT_EQ(text(r + "/Job/RAVOBASE.mdb.BAK"), "master");

    // The trailing separator makes the target a folder. The copy takes its name from the disk,
    // Map1.BMP, not from the MAP1.bmp in the call.
    fso.CopyFile(r + "/Suite/map_data/MAP1.bmp", r + "/Job/");  // into the folder, own name
    EXPECT_EQ(text(r + "/Job/Map1.BMP"), "m1");

    // A wildcard source copies into a folder, which must exist.
    EXPECT_EQ(errorOf([&] { fso.CopyFile(r + "/Suite/map_data/*.bmp", r + "/Job/pics"); }), 76);
    fso.CreateFolder(r + "/Job/pics");
    // With a wildcard source the target is a folder even without a trailing separator, and *.BMP
    // picks up both Map1.BMP and map2.bmp.
    fso.CopyFile(r + "/Suite/map_data/*.BMP", r + "/Job/pics");
    EXPECT_EQ(text(r + "/Job/pics/Map1.BMP"), "m1");
    EXPECT_EQ(text(r + "/Job/pics/map2.bmp"), "m2");
    EXPECT_FALSE(exists(r + "/Job/pics/notes.txt"));
}

TEST_F(WinFso, CopyFileOverwriteAndErrors) {
    writeBytes(r + "/Job/RAVOBASE.mdb", "job");
    // The target is looked up without regard to case too, so the existing file is replaced and
    // keeps its spelling; a second file ravobase.MDB beside it would be a failure.
    fso.CopyFile(r + "/Suite/RAVOBASE.mdb", r + "/job/ravobase.MDB");  // replaces the existing file
    EXPECT_EQ(text(r + "/Job/RAVOBASE.mdb"), "master");
    EXPECT_FALSE(exists(r + "/Job/ravobase.MDB"));

    writeBytes(r + "/Job/RAVOBASE.mdb", "job");
    EXPECT_EQ(errorOf([&] { fso.CopyFile(r + "/Suite/RAVOBASE.mdb", r + "/Job/RAVOBASE.mdb", false); }), 58);
    EXPECT_EQ(text(r + "/Job/RAVOBASE.mdb"), "job");

    // Overwriting is the default, but it does not extend to a read-only target: that gives 70 and
    // leaves the old content.
    QFile::setPermissions(q(r + "/Job/RAVOBASE.mdb"), QFileDevice::ReadOwner);
    EXPECT_EQ(errorOf([&] { fso.CopyFile(r + "/Suite/RAVOBASE.mdb", r + "/Job/RAVOBASE.mdb"); }), 70);
    EXPECT_EQ(text(r + "/Job/RAVOBASE.mdb"), "job");

    // 53 stands for a missing source, including a wildcard that matches nothing, while 76 stands
    // for a missing target folder.
    EXPECT_EQ(errorOf([&] { fso.CopyFile(r + "/Suite/none.mdb", r + "/Job/x"); }), 53);
    EXPECT_EQ(errorOf([&] { fso.CopyFile(r + "/Suite/*.xyz", r + "/Job/"); }), 53);
    EXPECT_EQ(errorOf([&] { fso.CopyFile(r + "/Suite/RAVOBASE.mdb", r + "/Nowhere/x.mdb"); }), 76);
    // Without a trailing separator an existing folder is not taken as a place to copy into, so the
    // call is refused.
    EXPECT_EQ(errorOf([&] { fso.CopyFile(r + "/Suite/RAVOBASE.mdb", r + "/Job"); }), 70);  // a folder
    // Hidden entries are listed as well, so a leftover temporary with a dotted name would also
    // show up after the refused copies.
    EXPECT_EQ(QDir(q(r + "/Job")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"RAVOBASE.mdb"});  // no copy left behind
}

TEST_F(WinFso, CopyFolderMergesRecursively) {
    // One file that the source also has and one that it lacks: merging must replace the first and
    // leave the second.
    writeBytes(r + "/A/map_data/map2.bmp", "old");
    writeBytes(r + "/A/map_data/only_here.txt", "kept");
    fso.CopyFolder(r + "\\Suite\\MAP_DATA", r + "\\A\\map_data");
    EXPECT_EQ(text(r + "/A/map_data/Map1.BMP"), "m1");
    EXPECT_EQ(text(r + "/A/map_data/map2.bmp"), "m2");
    EXPECT_EQ(text(r + "/A/map_data/only_here.txt"), "kept");
    EXPECT_EQ(text(r + "/A/map_data/sub/deep.txt"), "d");

    // B does not exist yet, so it becomes the copy itself and sub lands at B/sub. With the
    // trailing separator below, the folder goes inside under its own name, as B/map_data/sub.
    fso.CopyFolder(r + "/Suite/map_data", r + "/B");  // a new folder of that name
    EXPECT_EQ(text(r + "/B/sub/deep.txt"), "d");
    fso.CopyFolder(r + "/Suite/map_data", r + "/B/");  // into the folder
    EXPECT_EQ(text(r + "/B/map_data/sub/deep.txt"), "d");

    EXPECT_EQ(errorOf([&] { fso.CopyFolder(r + "/Suite/map_data", r + "/B", false); }), 58);
    EXPECT_EQ(errorOf([&] { fso.CopyFolder(r + "/Suite/none", r + "/C"); }), 76);
    // A target inside the source is refused with 70.
    EXPECT_EQ(errorOf([&] { fso.CopyFolder(r + "/Suite/map_data", r + "/Suite/map_data/sub/x"); }), 70);
}

TEST_F(WinFso, MoveFolder) {
    fso.MoveFolder(r + "\\suite\\map_data", r + "\\Moved");
    EXPECT_FALSE(exists(r + "/Suite/map_data"));
    EXPECT_EQ(text(r + "/Moved/sub/deep.txt"), "d");
    fso.CreateFolder(r + "/Into");
    fso.MoveFolder(r + "/Moved", r + "/Into/");
    EXPECT_EQ(text(r + "/Into/Moved/Map1.BMP"), "m1");

    // Moved went into Into above, so as a source it is now missing.
    EXPECT_EQ(errorOf([&] { fso.MoveFolder(r + "/Moved", r + "/X"); }), 76);
    fso.CreateFolder(r + "/Other");
    // The target matches the existing Other by case-blind lookup. Unlike CopyFolder, a move does
    // not merge into an existing folder, and the source stays in place.
    EXPECT_EQ(errorOf([&] { fso.MoveFolder(r + "/Into/Moved", r + "/other"); }), 58);
    EXPECT_TRUE(exists(r + "/Into/Moved/sub/deep.txt"));
}

TEST_F(WinFso, DeleteFile) {
    fso.DeleteFile(r + "\\Suite\\MAP_DATA\\*.bmp");
    EXPECT_FALSE(exists(r + "/Suite/map_data/Map1.BMP"));
    EXPECT_FALSE(exists(r + "/Suite/map_data/map2.bmp"));
    EXPECT_TRUE(exists(r + "/Suite/map_data/notes.txt"));
    EXPECT_TRUE(exists(r + "/Suite/map_data/sub/deep.txt"));  // only the folder itself
    EXPECT_EQ(errorOf([&] { fso.DeleteFile(r + "/Suite/map_data/*.bmp"); }), 53);
    EXPECT_EQ(errorOf([&] { fso.DeleteFile(r + "/Suite/map_data/sub"); }), 53);  // a folder

    // On POSIX, removing a file depends on the folder's permissions, and the folder is still
    // writable here. The 70 therefore has to come from a look at the file's own permission, which
    // the second argument true overrides.
    QFile::setPermissions(q(r + "/Suite/map_data/notes.txt"), QFileDevice::ReadOwner);
    EXPECT_EQ(errorOf([&] { fso.DeleteFile(r + "/Suite/map_data/NOTES.TXT"); }), 70);
    EXPECT_TRUE(exists(r + "/Suite/map_data/notes.txt"));
    fso.DeleteFile(r + "/Suite/map_data/NOTES.TXT", true);
    EXPECT_FALSE(exists(r + "/Suite/map_data/notes.txt"));
}

TEST_F(WinFso, DeleteFolder) {
    // The read-only file sits one level down, yet the refusal must come before anything is
    // removed, so Map1.BMP in the top folder is checked afterwards.
    QFile::setPermissions(q(r + "/Suite/map_data/sub/deep.txt"), QFileDevice::ReadOwner);
    EXPECT_EQ(errorOf([&] { fso.DeleteFolder(r + "/Suite/MAP_DATA"); }), 70);
    EXPECT_TRUE(exists(r + "/Suite/map_data/Map1.BMP"));  // nothing deleted
    fso.DeleteFolder(r + "/Suite/MAP_DATA", true);
    EXPECT_FALSE(exists(r + "/Suite/map_data"));
    EXPECT_TRUE(exists(r + "/Suite/RAVOBASE.mdb"));
    EXPECT_EQ(errorOf([&] { fso.DeleteFolder(r + "/Suite/map_data"); }), 76);

    fso.CreateFolder(r + "/Suite/job_a");
    fso.CreateFolder(r + "/Suite/job_b");
    fso.DeleteFolder(r + "/Suite/JOB_*");
    EXPECT_FALSE(exists(r + "/Suite/job_a"));
    EXPECT_FALSE(exists(r + "/Suite/job_b"));
}

TEST(WinFsoText, ParentFolderAndFileName) {
    const struct {
        const char* path;
        const char* parent;
        const char* name;
    } cases[] = {
        {"C:\\suite\\A\\RAVOBASE.mdb", "C:\\suite\\A", "RAVOBASE.mdb"},
        {"C:\\suite\\A\\", "C:\\suite", "A"},
        {"C:\\suite", "C:\\", "suite"},
        {"C:\\", "", ""},
        {"/suite/A/RAVOBASE.mdb", "/suite/A", "RAVOBASE.mdb"},
        {"/suite", "/", "suite"},
        {"file.txt", "", "file.txt"},
        {"", "", ""},
    };
    win::FileSystemObject fso;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(fso.GetParentFolderName(c.path), c.parent);
        EXPECT_EQ(fso.GetFileName(c.path), c.name);
    }
}

// The pattern *.* also matches a name without a dot, ? needs exactly one character, so ac fails
// a?c, and square brackets are ordinary characters.
TEST(WinFsoText, Wildcards) {
    const struct {
        const char* name;
        const char* pattern;
        bool matches;
    } cases[] = {
        {"Map1.BMP", "*.bmp", true},  {"map.bmp.txt", "*.bmp", false}, {"a", "*.*", true},
        {"abc", "a?c", true},         {"ac", "a?c", false},            {"MenuEnd.tmp", "MENUEND.TMP", true},
        {"x[1].txt", "x[1].*", true}, {"aXbXc", "a*b*c", true},        {"ab", "a*b*c", false},
    };
    for (const auto& c : cases) EXPECT_EQ(win::matchesWildcard(c.name, c.pattern), c.matches) << c.name << " " << c.pattern;
}

}  // namespace

// ---- a full disk and a disk that cannot be written ----

// What a failed write says: its number and the standard text naming the file or folder.
struct Refusal {
    // Stays 0 when nothing was raised, so a call that wrongly succeeds fails the comparison with
    // the expected number.
    long number = 0;
    std::string text;
};

// Errors of other types are not caught here and fail the test through GoogleTest.
Refusal refusalOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const vb::Error& e) {
        return {e.Number, e.Description};
    }
    return {};
}

// A copy that would grow a file past what the disk holds says the disk is full, naming the
// file it was writing; the file it would replace stays whole and no part-written copy is left.
TEST_F(WinFso, ACopyOntoAFullDiskSaysSoNamingTheFile) {
    // The sources of 256 KiB are written before the 64 KiB limit is set, since the limit would
    // stop the test's own writes too.
    writeBytes(r + "/Suite/big.dat", QByteArray(256 * 1024, 'b'));
    writeBytes(r + "/Job/big.dat", "old");
    writeBytes(r + "/Suite/map_data/big.dat", QByteArray(256 * 1024, 'm'));
    ravo::test::FileSizeLimit full(64 * 1024);
    if (!full.available()) GTEST_SKIP() << "no file size limit here";
    const std::string file = r + "/Job/big.dat";
    const std::string want = "ディスクの空き容量が不足しているため、'" + file + "' に書き込めませんでした。";
    struct Case {
        const char* name;
        std::function<void()> copy;
        std::string target;
    };
    // CopyFolder is given only the folder Job, yet merging map_data into it reaches Job/big.dat,
    // so both cases must name the same file.
    const std::vector<Case> cases = {
        {"CopyFile", [&] { fso.CopyFile(r + "/Suite/big.dat", file); }, file},
        {"CopyFolder", [&] { fso.CopyFolder(r + "/Suite/map_data", r + "/Job"); }, file},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Refusal got = refusalOf(c.copy);
        EXPECT_EQ(got.number, 61);
        EXPECT_EQ(got.text, want);
        EXPECT_EQ(text(file), "old");
        EXPECT_TRUE(QDir(q(r + "/Job")).entryList(QDir::Files | QDir::Hidden).filter(".copying").isEmpty());
    }
}

// Every write into a folder or onto a disk that cannot be written says so, naming what it was
// writing, and leaves the folder as it was.
TEST_F(WinFso, WritesIntoAReadOnlyFolderSaySoNamingWhatTheyWrite) {
    writeBytes(r + "/Job/sub/x.txt", "x");
    writeBytes(r + "/Job/y.txt", "y");
    testsupport::OwnMount folder(r + "/Job");
    // Root is not held back by permission bits, so for root the folder is bound read-only as a
    // mount, and for other users the write bit is taken away. The execute bit stays, as names
    // inside could not be reached without it.
    if (::geteuid() == 0) {
        if (!folder.readOnlyBind()) GTEST_SKIP() << "cannot bind the folder read-only here (needs CAP_SYS_ADMIN)";
    } else {
        QFile::setPermissions(q(r + "/Job"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    const auto readOnly = [](const std::string& path) {
        return "'" + path + "' またはそのフォルダが読み取り専用のため、書き込めませんでした。";
    };
    struct Case {
        const char* name;
        std::function<void()> write;
        std::string named;
    };
    // Where a source and a target are involved, the message names the target: MoveFolder reports
    // moved, not sub, and CopyFolder reports the new folder maps, not a file in it.
    const std::vector<Case> cases = {
        {"CreateFolder", [&] { fso.CreateFolder(r + "/Job/New"); }, r + "/Job/New"},
        {"CopyFile", [&] { fso.CopyFile(r + "/Suite/RAVOBASE.mdb", r + "/Job/copy.mdb"); }, r + "/Job/copy.mdb"},
        {"CopyFolder", [&] { fso.CopyFolder(r + "/Suite/map_data", r + "/Job/maps"); }, r + "/Job/maps"},
        {"MoveFolder", [&] { fso.MoveFolder(r + "/Job/sub", r + "/Job/moved"); }, r + "/Job/moved"},
        {"DeleteFile", [&] { fso.DeleteFile(r + "/Job/y.txt"); }, r + "/Job/y.txt"},
        {"DeleteFolder", [&] { fso.DeleteFolder(r + "/Job/sub"); }, r + "/Job/sub"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Refusal got = refusalOf(c.write);
        EXPECT_EQ(got.number, 75);
        EXPECT_EQ(got.text, readOnly(c.named));
    }
    EXPECT_EQ(QDir(q(r + "/Job")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"sub", "y.txt"}));
    // The mount has to go first, because permissions cannot be changed on a read-only mount. The
    // write bit is then given back so that the temporary folder can be removed.
    folder.unmount();
    QFile::setPermissions(q(r + "/Job"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
