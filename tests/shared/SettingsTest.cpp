// Reading and writing the settings files RAVOinf.ini and RAVOver.ini.

#include "SharedFixture.h"

#include <QFile>

#include <string>

namespace {

// Checks how settings are read from and written to the ini files in the folder that SharedFixture
// points Common at. A test lays down the file's lines through pf, calls the read or write
// function, then compares the returned flag and the output string, and for some writes the raw
// bytes. The scripted prompter and the programEnds counter tell a quiet false apart from a failure
// that shows a message and ends the program.
class SharedSettings : public SharedFixture {};

TEST_F(SharedSettings, ReadsValuesAsTheProfileBufferShowsThem) {
    const struct {
        const char* name;
        std::string line;
        // Expected return value; a key with nothing after the equals sign counts as not found,
        // just like a missing key.
        bool found;
        std::string value;
    } cases[] = {
        {"semicolon reads as empty", "User=;", true, ""},
        {"leading blanks dropped", "User=   テスト測量", true, "テスト測量"},
        {"trailing blanks dropped", "User=ABC   ", true, "ABC"},
        {"130 characters read as 127", "User=" + std::string(130, 'x'), true, std::string(127, 'x')},
        {"127 characters whole", "User=" + std::string(127, 'y'), true, std::string(127, 'y')},
        {"empty value", "User=", false, "kept"},
        {"missing key", "Other=1", false, "kept"},
        {"semicolon inside stays", "User=a;b", true, "a;b"},
        {"quoted blanks: leading dropped, trailing kept", "User=\"  abc  \"", true, "abc  "},
        {"quoted semicolon reads as empty", "User=\";\"", true, ""},
    };
    for (const auto& c : cases) {
        pf.writeTextFile("RAVOinf.ini", {"[RAVO]", c.line});
        // Set afresh for each case, so that a read returning false can be seen to leave the
        // caller's string untouched.
        std::string value = "kept";
        EXPECT_EQ(Common::fnc_GetSysteminfo("RAVO", "User", value, 0), c.found) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
    }
    EXPECT_TRUE(prompter.calls().empty());
}

TEST_F(SharedSettings, ModeOneReadsTheVersionFile) {
    pf.writeTextFile("RAVOver.ini", {"[RAVO]", "Ver=Ver 2.10"});
    // The same key stands in both files with different values, so a read from the wrong one shows
    // up in the result.
    pf.writeTextFile("RAVOinf.ini", {"[RAVO]", "Ver=wrong file"});
    std::string value;
    EXPECT_TRUE(Common::fnc_GetSysteminfo("RAVO", "Ver", value, 1));
    EXPECT_EQ(value, "Ver 2.10");
    // Any other mode reads RAVOinf.ini.
    EXPECT_TRUE(Common::fnc_GetSysteminfo("RAVO", "Ver", value, 2));
    EXPECT_EQ(value, "wrong file");
}

TEST_F(SharedSettings, MissingFileGivesFalseWithoutMessage) {
    // QFile::remove returns false for an absent file, so this also proves that the folder starts
    // out with one.
    ASSERT_TRUE(QFile::remove(q(pf.path("RAVOver.ini"))));
    std::string value = "before";
    EXPECT_FALSE(Common::fnc_GetSysteminfo("RAVO", "Ver", value, 1));
    EXPECT_EQ(value, "before");
    EXPECT_TRUE(prompter.calls().empty());
}

TEST_F(SharedSettings, WriteCreatesTheFileAndReadsBack) {
    ASSERT_TRUE(QFile::remove(q(pf.path("RAVOinf.ini"))));
    EXPECT_TRUE(Common::fnc_PutSyteminfo("RAVO", "User", "株式会社テスト"));
    std::string value;
    EXPECT_TRUE(Common::fnc_GetSysteminfo("RAVO", "User", value, 0));
    EXPECT_EQ(value, "株式会社テスト");
    // Written in Shift-JIS: 7 full-width characters are 14 bytes.
    EXPECT_TRUE(bytes("RAVOinf.ini").contains(QByteArray("User=") + QByteArray::fromHex("8a948eae89ef8ED0836583588367")));
    EXPECT_EQ(programEnds, 0);
    EXPECT_TRUE(prompter.calls().empty());
}

TEST_F(SharedSettings, WriteReplacesTheValueAndKeepsTheRest) {
    pf.writeTextFile("RAVOinf.ini", {"[RAVO]", "User=old", "Other=1"});
    EXPECT_TRUE(Common::fnc_PutSyteminfo("RAVO", "User", "new"));
    std::string value;
    EXPECT_TRUE(Common::fnc_GetSysteminfo("RAVO", "User", value, 0));
    EXPECT_EQ(value, "new");
    EXPECT_TRUE(Common::fnc_GetSysteminfo("RAVO", "Other", value, 0));
    EXPECT_EQ(value, "1");
}

TEST_F(SharedSettings, ReadOnlyFileShowsTheMessageAndEndsTheProgram) {
    pf.writeTextFile("RAVOinf.ini", {"[RAVO]", "User=kept"});
    // Bytes rather than a parsed value, so that even a partial write or a changed line end would
    // be noticed.
    const QByteArray before = bytes("RAVOinf.ini");
    QFile::setPermissions(q(pf.path("RAVOinf.ini")), QFileDevice::ReadOwner);
    EXPECT_FALSE(Common::fnc_PutSyteminfo("RAVO", "User", "lost"));
    // Must stop the test on a mismatch, since front() on an empty list is undefined.
    ASSERT_EQ(prompter.messages().size(), 1u);
    const auto m = prompter.messages().front();
    EXPECT_EQ(m.text, "RAVOinf.iniファイルへの出力に失敗しました。システムを終了します。");
    EXPECT_EQ(m.title, "fnc_PutSyteminfo");
    EXPECT_EQ(m.icon, ui::vbCritical);
    // The fixture's callback only counts, so control comes back here and the call can still return
    // false.
    EXPECT_EQ(programEnds, 1);
    EXPECT_EQ(bytes("RAVOinf.ini"), before);
    QFile::setPermissions(q(pf.path("RAVOinf.ini")), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

}  // namespace
