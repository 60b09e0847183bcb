/*
 * Puts small ini files in a temporary folder and checks what the profile read and write calls make
 * of them. The tests keep most file contents as UTF-8 text with LF; iniBytes turns them into the
 * Shift-JIS bytes with CR LF that go to disk or are compared with it, while values passed to the
 * calls stay UTF-8. One table drives the reads against a single sample, another the writes as
 * before and after texts. The single tests cover file names, line ends, characters without a code
 * and failing writes.
 */
#include "TestFiles.h"
#include "support/CaseNames.h"
#include "win/Profile.h"
#include "support/FileSizeLimit.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

#include <optional>

using namespace testfiles;

namespace {

// Lines joined with CR LF and stored in Shift-JIS, as the files are.
QByteArray iniBytes(const std::string& lfText) {
    QString t = q(lfText);
    // The text must hold bare LF: a CR LF already in it would come out as CR CR LF.
    t.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    return toShiftJis(t.toStdString());
}

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Odd lines for the read cases: blanks after a value, both kinds of quotes, an empty value, a bare
// semicolon, and 130 characters that overrun a size of 128. A lookup of User in RAVO must stop at
// the first section and not reach the second one of that name.
const std::string kSample =
    "; settings of the suite\n"
    "[RAVO]\n"
    "User = 株式会社 テスト  \n"
    "Ver=\"Ver 1.0\"\n"
    "Quoted='  a  '\n"
    "Empty=\n"
    "Semi=;\n"
    "Long=" + repeat("漢", 130) + "\n"
    "\n"
    "[other]\n"
    "User=other\n"
    "[ravo]\n"
    "User=second section of the same name\n";

// size counts characters, not bytes, and includes the closing null: size 4 leaves the three
// characters "株式会", which take 6 bytes in the file.
struct ReadCase {
    const char* section;
    const char* key;
    std::string defaultValue;
    int size;
    std::string expected;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << "[" << c.section << "] " << c.key << " size " << c.size;
}

class WinProfileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(WinProfileRead, FollowsThePlatformRules) {
    QTemporaryDir tmp;
    const std::string file = tmp.path().toStdString() + "/RAVOinf.ini";
    writeBytes(file, iniBytes(kSample));
    const ReadCase& c = GetParam();
    EXPECT_EQ(win::GetPrivateProfileString(c.section, c.key, c.defaultValue, c.size, file), c.expected);
}

// A key that is present but empty gives "" and not the default "def". The default is treated like
// a value: trailing blanks go ("xyz   " gives "xyz", 128 blanks give "") and it is cut to the size
// ("abcdef" with 4 gives "abc"). Sizes 0 and 1 leave no room for a character.
INSTANTIATE_TEST_SUITE_P(WinCases, WinProfileRead, ::testing::Values(
    ReadCase{"RAVO", "User", "", 128, "株式会社 テスト"},
    ReadCase{"ravo", "USER", "", 128, "株式会社 テスト"},
    ReadCase{" RAVO ", "User", "", 128, "株式会社 テスト"},
    ReadCase{"RAVO", "Ver", "", 128, "Ver 1.0"},
    ReadCase{"RAVO", "Quoted", "", 128, "  a  "},
    ReadCase{"RAVO", "Empty", "def", 128, ""},
    ReadCase{"RAVO", "Semi", "", 128, ";"},
    ReadCase{"RAVO", "Long", "", 128, repeat("漢", 127)},
    ReadCase{"RAVO", "User", "", 4, "株式会"},
    ReadCase{"RAVO", "User", "", 1, ""},
    ReadCase{"RAVO", "User", "", 0, ""},
    ReadCase{"RAVO", "Missing", "xyz   ", 128, "xyz"},
    ReadCase{"RAVO", "Missing", std::string(128, ' '), 128, ""},
    ReadCase{"RAVO", "Missing", "abcdef", 4, "abc"},
    ReadCase{"Nope", "User", "d", 128, "d"},
    ReadCase{"other", "User", "", 128, "other"},
    ReadCase{"RAVO", "; settings of the suite", "d", 128, "d"}),
    [](const ::testing::TestParamInfo<ReadCase>& info) {
        // gtest needs unique names, and Missing with size 128 occurs twice, so the index is passed
        // too.
        return testsupport::caseName(info.index, info.param.section, info.param.key, "size", info.param.size);
    });

TEST(WinProfileReadFile, MissingFileGivesTheDefault) {
    QTemporaryDir tmp;
    EXPECT_EQ(win::GetPrivateProfileString("RAVO", "Ver", "none", 128, tmp.path().toStdString() + "/RAVOver.ini"),
              "none");
}

TEST(WinProfileReadFile, FileNameComparesWithoutRegardToCaseAndBackslashes) {
    QTemporaryDir tmp;
    writeBytes(tmp.path().toStdString() + "/RAVOver.ini", iniBytes("[RAVO]\nVer=Ver 2.1\n"));
    // The last separator and the case both differ from the stored name, so a case-sensitive file
    // system would not find it by a plain open.
    EXPECT_EQ(win::GetPrivateProfileString("RAVO", "Ver", "", 128, tmp.path().toStdString() + "\\ravover.INI"),
              "Ver 2.1");
}

// A nullopt value removes the key and a nullopt key the whole section, while an empty value is
// stored, as in "K=".
struct WriteCase {
    const char* name;
    std::optional<std::string> initial;  // nullopt: no file
    std::string section;
    std::optional<std::string> key;
    std::optional<std::string> value;
    std::string expected;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class WinProfileWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WinProfileWrite, ChangesOnlyWhatItShould) {
    QTemporaryDir tmp;
    const std::string file = tmp.path().toStdString() + "/RAVOinf.ini";
    const WriteCase& c = GetParam();
    if (c.initial) writeBytes(file, iniBytes(*c.initial));
    EXPECT_TRUE(win::WritePrivateProfileString(c.section, c.key, c.value, file));
    // Compared as bytes, so encoding and line ends count too; the decoded text is there to make a
    // failure readable.
    EXPECT_EQ(readBytes(file), iniBytes(c.expected)) << fromShiftJis(readBytes(file));
}

// The blanks in the user line tell a rewritten line from an untouched one. The empty line shows
// where a new key goes: after Last and before the gap.
const std::string kBefore =
    "; company\n"
    "[RAVO]\n"
    "Other=1\n"
    "  user = old  \n"
    "Last=2\n"
    "\n"
    "[Next]\n"
    "A=b\n";

// A replaced line keeps the key as the file spells it but loses its blanks: USER on "  user = old
// " gives "user=" and the new value. Removing Next leaves the empty line above its header.
INSTANTIATE_TEST_SUITE_P(WinCases, WinProfileWrite, ::testing::Values(
    WriteCase{"CreatesFile", std::nullopt, "RAVO", "User", "株式会社①", "[RAVO]\nUser=株式会社①\n"},
    WriteCase{"ReplacesInPlace", kBefore, "ravo", "USER", "新しい会社",
              "; company\n[RAVO]\nOther=1\nuser=新しい会社\nLast=2\n\n[Next]\nA=b\n"},
    WriteCase{"AppendsKeyToItsSection", kBefore, "RAVO", "New", "v",
              "; company\n[RAVO]\nOther=1\n  user = old  \nLast=2\nNew=v\n\n[Next]\nA=b\n"},
    WriteCase{"AppendsSection", kBefore, "Added", "K", "",
              kBefore + "[Added]\nK=\n"},
    WriteCase{"RemovesKey", kBefore, "RAVO", "User", std::nullopt,
              "; company\n[RAVO]\nOther=1\nLast=2\n\n[Next]\nA=b\n"},
    WriteCase{"RemovesSection", kBefore, "Next", std::nullopt, std::nullopt,
              "; company\n[RAVO]\nOther=1\n  user = old  \nLast=2\n\n"},
    WriteCase{"RemovingMissingKeyKeepsFile", kBefore, "RAVO", "Nope", std::nullopt, kBefore}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WinProfileWriteFile, ShiftJisRoundTrip) {
    QTemporaryDir tmp;
    const std::string file = tmp.path().toStdString() + "/RAVOinf.ini";
    const std::string company = "株式会社　測量①～ﾃｽﾄ";
    ASSERT_TRUE(win::WritePrivateProfileString("RAVO", "User", company, file));
    EXPECT_EQ(readBytes(file), "[RAVO]\r\nUser=" + toShiftJis(company) + "\r\n");
    EXPECT_EQ(win::GetPrivateProfileString("RAVO", "User", "", 128, file), company);
}

TEST(WinProfileWriteFile, FileWithLfLineEndsIsReadAndWrittenWithCrLf) {
    QTemporaryDir tmp;
    const std::string file = tmp.path().toStdString() + "/RAVOinf.ini";
    writeBytes(file, "[RAVO]\nUser=a\nVer=1\n");
    EXPECT_EQ(win::GetPrivateProfileString("RAVO", "User", "", 128, file), "a");
    ASSERT_TRUE(win::WritePrivateProfileString("RAVO", "User", "b", file));
    // Changing one key rewrites the whole file: the untouched Ver line gets CR LF as well.
    EXPECT_EQ(readBytes(file), QByteArray("[RAVO]\r\nUser=b\r\nVer=1\r\n"));
}

TEST(WinProfileWriteFile, CharacterWithoutShiftJisCodeBecomesQuestionMark) {
    QTemporaryDir tmp;
    const std::string file = tmp.path().toStdString() + "/RAVOinf.ini";
    ASSERT_TRUE(win::WritePrivateProfileString("RAVO", "User", "a😀b", file));
    // The emoji is two UTF-16 units but gives a single question mark, and the write still reports
    // success.
    EXPECT_EQ(readBytes(file), QByteArray("[RAVO]\r\nUser=a?b\r\n"));
}

TEST(WinProfileWriteFile, ReadOnlyFileOrMissingFolderFailsAndKeepsTheFile) {
    QTemporaryDir tmp;
    const std::string file = tmp.path().toStdString() + "/RAVOinf.ini";
    writeBytes(file, iniBytes("[RAVO]\nUser=kept\n"));
    QFile::setPermissions(q(file), QFileDevice::ReadOwner);
    EXPECT_FALSE(win::WritePrivateProfileString("RAVO", "User", "lost", file));
    EXPECT_EQ(readBytes(file), iniBytes("[RAVO]\nUser=kept\n"));

    EXPECT_FALSE(win::WritePrivateProfileString("RAVO", "User", "x", tmp.path().toStdString() + "/no/RAVOinf.ini"));
}

// A write that fails part-way (a full disk) reports false and leaves the file as it was.
TEST(WinProfileWriteFile, FailedWriteKeepsTheFileWhole) {
    QTemporaryDir tmp;
    const std::string file = tmp.path().toStdString() + "/RAVOinf.ini";
    const QByteArray before = iniBytes("[RAVO]\nUser=kept\n");
    writeBytes(file, before);
    {
        // The inner block ends this object's life before the last write, which has to succeed. The
        // refused content would be 215 bytes: 8 for the header line and 207 for User.
        ravo::test::FileSizeLimit full(16);
        if (!full.available()) GTEST_SKIP() << "no file size limit on this system";
        EXPECT_FALSE(win::WritePrivateProfileString("RAVO", "User", std::string(200, 'x'), file));
    }
    EXPECT_EQ(readBytes(file), before);
    // A temporary file left by the failed write would show up here, even a hidden one.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"RAVOinf.ini"});
    EXPECT_TRUE(win::WritePrivateProfileString("RAVO", "User", "new", file));
    EXPECT_EQ(readBytes(file), iniBytes("[RAVO]\nUser=new\n"));
}

}  // namespace
