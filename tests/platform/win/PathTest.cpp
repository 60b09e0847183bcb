/*
 * Checks how Windows-style paths become native ones and what the program reports about its command
 * line and folder. The nativePath cases are plain text conversions from a table, while the
 * resolvePath tests create files and expect their on-disk spelling back. Drive root, current
 * directory and command line belong to the whole process, so the tests that change them leave a
 * known value behind.
 */
#include "TestFiles.h"
#include "support/CaseNames.h"
#include "win/Path.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

using namespace testfiles;

namespace {

struct NativeCase {
    const char* input;
    const char* expected;
};

// GoogleTest finds this through the type's namespace and shows the input path in its messages
// instead of a raw dump of the struct.
void PrintTo(const NativeCase& c, std::ostream* os) { *os << '"' << c.input << '"'; }

class WinNativePath : public ::testing::TestWithParam<NativeCase> {
protected:
    // The root ends in a separator on purpose: C:\dir.tmp must still give /drive/c/dir.tmp with a
    // single slash at the join.
    void SetUp() override { win::setDriveRoot('C', "/drive/c/"); }
    void TearDown() override { win::setDriveRoot('C', "/drive/c"); }
};

TEST_P(WinNativePath, ConvertsSeparatorsAndDrive) {
    EXPECT_EQ(win::nativePath(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(WinPaths, WinNativePath, ::testing::Values(
    NativeCase{"/suite/RAVOinf.ini", "/suite/RAVOinf.ini"},
    NativeCase{"/suite\\RAVOinf.ini", "/suite/RAVOinf.ini"},
    NativeCase{"/suite/\\RAVOinf.ini", "/suite/RAVOinf.ini"},       // AppDir ending in "/" & "\x"
    NativeCase{"/suite/A\\bmp_data\\", "/suite/A/bmp_data/"},         // trailing separator kept
    NativeCase{"map_app\\temp.bmp", "map_app/temp.bmp"},              // relative stays relative
    NativeCase{"C:\\dir.tmp", "/drive/c/dir.tmp"},
    NativeCase{"c:\\Path_DIR.tmp", "/drive/c/Path_DIR.tmp"},
    NativeCase{"C:", "/drive/c/"},
    NativeCase{"/data/it's a file.txt", "/data/it's a file.txt"},
    NativeCase{"", ""}),
    [](const ::testing::TestParamInfo<NativeCase>& info) { return testsupport::caseName(info.index, info.param.input); });

TEST(WinResolvePath, FindsEachComponentWithoutRegardToCase) {
    QTemporaryDir tmp;
    const std::string root = tmp.path().toStdString();
    writeBytes(root + "/Suite/A/RAVOBASE.mdb", "x");
    writeBytes(root + "/Suite/map_data/m.txt", "x");

    EXPECT_EQ(win::resolvePath(root + "\\SUITE\\a\\ravobase.MDB"), root + "/Suite/A/RAVOBASE.mdb");
    EXPECT_EQ(win::resolvePath(root + "/suite/MAP_DATA/"), root + "/Suite/map_data/");
    // Missing components keep the caller's spelling, found ones are still mapped.
    EXPECT_EQ(win::resolvePath(root + "/SUITE/New Folder/File.TXT"), root + "/Suite/New Folder/File.TXT");
}

TEST(WinResolvePath, PrefersTheExactName) {
    QTemporaryDir tmp;
    const std::string root = tmp.path().toStdString();
    // Two names differing only in case need a case-sensitive file system. A purely case-blind
    // search could return either file for both calls.
    writeBytes(root + "/temp.dat", "lower");
    writeBytes(root + "/TEMP.DAT", "upper");
    EXPECT_EQ(win::resolvePath(root + "/TEMP.DAT"), root + "/TEMP.DAT");
    EXPECT_EQ(win::resolvePath(root + "/temp.dat"), root + "/temp.dat");
}

TEST(WinResolvePath, RelativePathsStartAtTheCurrentDirectory) {
    QTemporaryDir tmp;
    writeBytes(tmp.path().toStdString() + "/Map_App/Temp.bmp", "x");
    const QString old = QDir::currentPath();
    QDir::setCurrent(tmp.path());
    // The result is kept and the old directory restored before the check, so later tests do not
    // start in a folder that is about to be removed. The answer stays relative.
    const std::string r = win::resolvePath("map_app\\TEMP.BMP");
    QDir::setCurrent(old);
    EXPECT_EQ(r, "Map_App/Temp.bmp");
}

TEST(WinEnvironment, CommandLineJoinsTheArgumentsAfterTheProgramName) {
    // A path with a blank has arrived as two arguments; joining with one blank restores /jobs/A/my
    // db.mdb.
    const char* argv[] = {"/suite/RAVOBOOK", "/jobs/A/my", "db.mdb"};
    win::setCommandLine(3, argv);
    EXPECT_EQ(win::CommandLine(), "/jobs/A/my db.mdb");
    const char* none[] = {"/suite/RAVOBOOK"};
    // A count of 1 leaves just the program name, which must clear the earlier text, not keep it.
    win::setCommandLine(1, none);
    EXPECT_EQ(win::CommandLine(), "");
}

TEST(WinEnvironment, AppPathIsTheProgramFolderWithoutTrailingSeparator) {
    EXPECT_EQ(win::AppPath(), QCoreApplication::applicationDirPath().toStdString());
    EXPECT_NE(win::AppPath().back(), '/');
}

}  // namespace
