// The display programs' rules without a window: start, id list and id lines of both models,
// the check hand-over with a fake check program, text pages and their print jobs, the
// second and third kinds, the list files and the lists of the selection windows.

#include "Support.h"
#include "bookview/core/BookView.h"
#include "bookview/core/Check.h"
#include "bookview/core/Pages.h"
#include "fakes/FakePrograms.h"
#include "support/CaseNames.h"
#include "vb/Error.h"
#include "win/WaitLimit.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

namespace bc = bookview::core;
using bookview_test::idLine;
using bookview_test::WorkFolder;

// Runs the core functions on files inside a WorkFolder and compares the exact bytes, list entries
// or message text that come out. Folder points the core at that tree and sets the wait limit
// before each test; both settings live outside the fixture, so TearDown puts them back. Check adds
// an id line and a fake check program whose script writes the result file that CheckProc then
// reads. The parameterised tables hold one row per case, and errorOf turns a thrown exception into
// its message, so that errors compare like other values.
std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return bc::errorMessage(e);
    }
    // A marker and not a message: a test that expects an error fails with this text when f returns
    // normally.
    return "<none>";
}

class Folder : public ::testing::Test {
protected:
    WorkFolder wf;
    void SetUp() override {
        bc::setRootFolder(wf.root);
        // A wait that nobody answers ends after one second here, so a test of the missing answer
        // stays short.
        win::setWaitLimitForTests(std::chrono::milliseconds(1000));
    }
    void TearDown() override {
        // The empty folder and the nullopt withdraw what SetUp set; left in place, the next test
        // would run with a folder that belongs to this one.
        bc::setRootFolder({});
        win::setWaitLimitForTests(std::nullopt);
    }
};

// ------------------------------------------------------------------ id lines

struct IdCase {
    std::string name;
    bool second;
    // Raw column contents that idLine places in the line. start and end are four characters wide
    // and may hold blanks or letters; tail is what follows the file name.
    std::string kind, start, end, file, tail;
    // What ReadIdLine has to make of those columns.
    int kindWanted, startWanted, endWanted;
    std::string fileWanted;
};

class IdLines : public ::testing::TestWithParam<IdCase> {};

// A round trip: idLine builds the line with the same model that ReadIdLine then reads it with, so
// a column that one of them moves shows up as a wrong value.
TEST_P(IdLines, ColumnsReadAsTheModelPlacesThem) {
    const IdCase& c = GetParam();
    const bc::Model& m = c.second ? bc::secondModel() : bc::firstModel();
    const bc::IdInfo info = bc::ReadIdLine(m, idLine(m, c.kind, c.start, c.end, c.file, c.tail));
    // In the first model's rows the lead byte of the kind field decides: 0x88 and 0x82 give 1,
    // 0x83 gives 3 and 0x8E gives 2. After 0x93 the second byte counts too: F1 gives 1, E0 gives
    // 2. The second model's rows leave the field empty and still want 1.
    EXPECT_EQ(info.DataKind, c.kindWanted);
    // A character that is no digit counts as 0 in its place and is not skipped: "12  " reads as
    // 1200, " 1 2" as 102 and "x9y9" as 909, while "  12" and "0012" are both 12.
    EXPECT_EQ(info.StartPage, c.startWanted);
    EXPECT_EQ(info.EndPage, c.endWanted);
    // Both end pages count: 0001 to 0003 is three pages, 0001 to 0001 is one.
    EXPECT_EQ(info.PageCount, c.endWanted - c.startWanted + 1);
    // The name is cut by width and not trimmed, so "B.TXT" keeps its seven blanks. The first model
    // takes a 13th byte when that column is not blank (E00000001.TXT); the second model stops at
    // 12, so M0000002.TXTX loses its last X. A line that ends early gives the shorter name, F.TX.
    EXPECT_EQ(info.fileName, c.fileWanted);
}

INSTANTIATE_TEST_SUITE_P(
    BothModels, IdLines,
    ::testing::Values(
        IdCase{"first_kanji_88_text", false, "\x88\xEA", "0001", "0003", "A0000001.TXT", "", 1, 1, 3, "A0000001.TXT"},
        IdCase{"first_93_F1_text", false, "\x93\xF1", "  12", "0012", "A0000002.TXT", "", 1, 12, 12, "A0000002.TXT"},
        IdCase{"first_93_other_second_kind", false, "\x93\xE0", "12  ", "1300", "A0000003.TXT", "", 2, 1200, 1300,
               "A0000003.TXT"},
        IdCase{"first_82_text", false, "\x82\xA0", "0001", "0001", "B.TXT       ", "", 1, 1, 1, "B.TXT       "},
        IdCase{"first_83_third_kind", false, "\x83\x41", "0001", "0001", "C0000001.TXT", " ", 3, 1, 1, "C0000001.TXT"},
        IdCase{"first_other_byte_second_kind", false, "\x8E\x4F", " 1 2", "x9y9", "D0000001.TXT", "", 2, 102, 909,
               "D0000001.TXT"},
        IdCase{"first_column70_not_blank_13_bytes", false, "\x88\xEA", "0001", "0002", "E00000001.TXT", " tail", 1, 1,
               2, "E00000001.TXT"},
        IdCase{"first_short_line_missing_bytes_blank", false, "\x88\xEA", "0001", "0002", "F.TX", "", 1, 1, 2, "F.TX"},
        IdCase{"second_kind_always_text", true, "", "0002", "0005", "M0000001.TXT", "X", 1, 2, 5, "M0000001.TXT"},
        IdCase{"second_always_12_bytes", true, "", "  10", "  11", "M0000002.TXTX", "", 1, 10, 11, "M0000002.TXT"}),
    [](const auto& info) { return testsupport::caseName(info.index, info.param.name); });

// A line of eight characters ends before the page columns. It has to read as zeros and an empty
// name; an exception would fail the test.
TEST(IdLineParts, ShortLineReadsNoPagesAndNoName) {
    const bc::IdInfo info = bc::ReadIdLine(bc::firstModel(), "20261213");
    EXPECT_EQ(info.StartPage, 0);
    EXPECT_EQ(info.EndPage, 0);
    EXPECT_EQ(info.fileName, "");
    // The folder goes into the path as given, mixed slashes included, then the model's own
    // subfolder, then the name with its padding blanks.
    EXPECT_EQ(bc::dataFilePath(bc::secondModel(), "/cur\\A", idLine(bc::secondModel(), "", "0001", "0001", "N.TXT       ")),
              "/cur\\A\\datmorvik\\N.TXT       ");
}

// Both sides of the boundary are pinned: 23 lines is the last narrow count and 24 the first wide
// one. The first model grows by 15, the second by 16.
TEST(ListWidth, NarrowBelow24LinesWideFrom24) {
    EXPECT_EQ(bc::firstModel().listWidth(23), 345);
    EXPECT_EQ(bc::firstModel().listWidth(24), 360);
    EXPECT_EQ(bc::secondModel().listWidth(23), 273);
    EXPECT_EQ(bc::secondModel().listWidth(24), 289);
}

// ------------------------------------------------------------------ start and data list

TEST_F(Folder, StartReadsDirTmpAndWritesBothPathFilesIntoTheRootFolder) {
    bc::State st;
    bc::startUp(st, wf.cur);
    EXPECT_EQ(st.CurDir, wf.cur);
    // DataDir is the working folder with the line of dir.tmp appended as it stands, so the
    // backslash stays. Path_DIR.tmp names the same folder with a forward slash.
    EXPECT_EQ(st.DataDir, wf.cur + "\\JOB");
    EXPECT_EQ(wf.readBytes("root/Path.tmp"), wf.cur + "\r\n");
    EXPECT_EQ(wf.readBytes("root/Path_DIR.tmp"), wf.cur + "/JOB\r\n");
}

// A start leaves a path file alone when it already holds the folder (not replaced: the same
// file), and writes it whole when it is missing, holds another folder, more lines or the line
// without its CR LF.
TEST_F(Folder, StartRewritesAPathFileOnlyWhenItsBytesDiffer) {
    struct Case {
        const char* held;  // nullptr: no file
        bool rewritten;
    };
    const std::string line = wf.cur + "\r\n";
    const std::string other = wf.cur + "X\r\n";
    const std::string more = line + line;
    const std::string bare = wf.cur;
    // The cases hold pointers into the strings above. Those have to live as long as the array and
    // stay unchanged; a temporary here would leave a dangling pointer.
    const Case cases[] = {{line.c_str(), false}, {nullptr, true}, {other.c_str(), true}, {more.c_str(), true},
                          {bare.c_str(), true}};
    for (const Case& c : cases) {
        // Clears what the case before left, so that the nullptr case really starts without a file.
        QFile::remove(QString::fromStdString(wf.path("root/Path.tmp")));
        if (c.held) wf.writeBytes("root/Path.tmp", c.held);
        struct stat held {};
        // Without a file, held stays zeroed and means nothing; existed keeps it out of the inode
        // comparison below.
        const bool existed = ::stat(wf.path("root/Path.tmp").c_str(), &held) == 0;
        bc::State st;
        bc::startUp(st, wf.cur);
        EXPECT_EQ(wf.readBytes("root/Path.tmp"), line) << (c.held ? c.held : "(none)");
        struct stat now {};
        ASSERT_EQ(::stat(wf.path("root/Path.tmp").c_str(), &now), 0);
        // Replacing writes a new file and renames it over the old: another inode.
        const bool same = existed && now.st_ino == held.st_ino;
        // A file that was not there before counts as rewritten, because same is false then.
        EXPECT_EQ(!same, c.rewritten) << (c.held ? c.held : "(none)");
    }
}

TEST_F(Folder, StartWithEmptyOrMissingDirTmp) {
    // An empty first line is allowed and adds nothing, which makes the working folder itself the
    // data folder.
    wf.writeText("dir.tmp", {""});
    bc::State st;
    bc::startUp(st, wf.cur);
    EXPECT_EQ(st.DataDir, wf.cur);

    QFile::remove(QString::fromStdString(wf.path("dir.tmp")));
    // The first start has written Path.tmp. It has to go, or the last check could not tell that
    // the failed start wrote none.
    QFile::remove(QString::fromStdString(wf.path("root/Path.tmp")));
    bc::State missing;
    EXPECT_EQ(errorOf([&] { bc::startUp(missing, wf.cur); }), "ファイルが見つかりません。\r" + wf.path("dir.tmp"));
    EXPECT_EQ(missing.DataDir, "");
    EXPECT_EQ(wf.readBytes("root/Path.tmp"), "<missing>");
}

// Started alone (no dir.tmp, or one refused): "ＯＫ" does not look for the id list below the file
// system's root; it says that the data folder is not known and where dir.tmp was looked for, and
// the list and check.tmp stay as they were.
TEST_F(Folder, OkWithoutADataFolderNamesTheWorkingFolder) {
    // The cast gives both list elements the type const char*; a bare nullptr beside a string
    // literal would not let the compiler deduce the list's type.
    for (const char* line : {static_cast<const char*>(nullptr), "\\..\\x"}) {
        SCOPED_TRACE(line ? line : "no dir.tmp");
        if (line) wf.writeText("dir.tmp", {line});
        else QFile::remove(QString::fromStdString(wf.path("dir.tmp")));
        // A successful load sets this flag to 0, so a 1 that survives shows that loadDataList
        // stopped before it touched the file.
        wf.writeText("check.tmp", {"1"});
        for (const bc::Model* m : {&bc::firstModel(), &bc::secondModel()}) {
            bc::State st;
            // The start is meant to fail here and its message is tested elsewhere. Only the empty
            // DataDir that it leaves in st matters.
            errorOf([&] { bc::startUp(st, wf.cur); });
            // An entry that has to survive: the refusal must come before the list is cleared.
            st.dataList = {"kept"};
            EXPECT_EQ(errorOf([&] { bc::loadDataList(*m, st); }),
                      "データフォルダが分からないため、データの一覧を読み込めません。\r"
                      "データフォルダを指定する dir.tmp を作業フォルダ " +
                          wf.cur + " で読めませんでした。手簿の表示プログラムから起動してください。");
            EXPECT_EQ(st.dataList, std::vector<std::string>{"kept"});
            EXPECT_EQ(wf.readBytes("check.tmp"), "1\r\n");
        }
    }
}

// The first line of dir.tmp names one folder inside the working folder; a line that would lead
// elsewhere is told, and the start then goes on as after a missing dir.tmp: DataDir empty and
// neither path file written.
TEST_F(Folder, DirTmpThatLeadsOutOfTheWorkingFolderIsRefused) {
    // Refused are lines with a "." or ".." part, with more than one folder level, with nothing but
    // a separator, with a drive letter or with two leading backslashes. "/JOB/../x" is refused for
    // its form, although it would end inside the working folder.
    for (const std::string line : {"\\..", "..", "\\JOB\\..\\..", "/JOB/../x", "\\A\\B", "JOB/sub", "\\",
                                   "C:\\JOB", "\\.", "\\\\server"}) {
        SCOPED_TRACE(line);
        wf.writeText("dir.tmp", {line});
        QFile::remove(QString::fromStdString(wf.path("root/Path.tmp")));
        QFile::remove(QString::fromStdString(wf.path("root/Path_DIR.tmp")));
        bc::State st;
        EXPECT_EQ(errorOf([&] { bc::startUp(st, wf.cur); }),
                  "dir.tmp の1行目「" + line + "」は作業フォルダの中のフォルダ名ではありません。");
        // CurDir is set before dir.tmp is judged; loadDataList needs it later to name the working
        // folder in its own message.
        EXPECT_EQ(st.CurDir, wf.cur);
        EXPECT_EQ(st.DataDir, "");
        EXPECT_EQ(wf.readBytes("root/Path.tmp"), "<missing>");
        EXPECT_EQ(wf.readBytes("root/Path_DIR.tmp"), "<missing>");
    }
    // Two dots inside a longer name are no step upwards: "ジョブ..A" passes, so a plain search for
    // ".." in the line would refuse too much.
    for (const std::string line : {"\\JOB", "/JOB", "JOB", "\\ジョブ..A"}) {
        wf.writeText("dir.tmp", {line});
        bc::State st;
        bc::startUp(st, wf.cur);
        EXPECT_EQ(st.DataDir, wf.cur + line);
    }
}

TEST_F(Folder, DataListSkipsEmptyLinesAndASecondOkDoesNotListSetsTwice) {
    for (const bc::Model* m : {&bc::firstModel(), &bc::secondModel()}) {
        SCOPED_TRACE(m->program);
        wf.writeIdList(*m, {"line one", "", "line two", "  ", ""});
        wf.writeText("check.tmp", {"1"});
        bc::State st;
        bc::startUp(st, wf.cur);
        bc::loadDataList(*m, st);
        // Only lines of length zero are dropped. The line of two blanks stays an entry, which
        // makes three out of five.
        EXPECT_EQ(st.dataList, (std::vector<std::string>{"line one", "line two", "  "}));
        // The second load replaces the list. If it appended, the count below would be 6.
        bc::loadDataList(*m, st);
        EXPECT_EQ(st.DataCount(), 3);
        // Loading the list turns the checks on again: 0 in check.tmp makes CheckProc start the
        // check program.
        EXPECT_EQ(wf.readBytes("check.tmp"), "0\r\n");
    }
}

TEST_F(Folder, MissingIdListLeavesListAndCheckFlag) {
    wf.writeText("check.tmp", {"1"});
    bc::State st;
    bc::startUp(st, wf.cur);
    st.dataList = {"kept"};
    const std::string shown = errorOf([&] { bc::loadDataList(bc::firstModel(), st); });
    // rfind with position 0 tests for a prefix: the message and the working folder are compared,
    // the rest of the path is left open.
    EXPECT_EQ(shown.rfind("ファイルが見つかりません。\r" + wf.cur, 0), 0u) << shown;
    EXPECT_EQ(st.dataList, std::vector<std::string>{"kept"});
    EXPECT_EQ(wf.readBytes("check.tmp"), "1\r\n");
}

TEST(ErrorMessages, FileErrorsReadAsTheProgramShowsThem) {
    // With an empty description the error number alone picks the text; with kOwnMessage the
    // description is the text.
    auto text = [](long n, const std::string& d = {}) { return bc::errorMessage(vb::Error(n, d)); };
    EXPECT_EQ(text(53), "ファイルが見つかりません。");
    EXPECT_EQ(text(76), "不正なファイル名です。");
    EXPECT_EQ(text(75), "ファイルへのアクセスが拒否されました。");
    EXPECT_EQ(text(62), "ファイルの末尾以降を読み込みました。");
    EXPECT_EQ(text(61), "ディスクがいっぱいです。");
    // A number without a sentence of its own falls back to the general text with the number in
    // brackets.
    EXPECT_EQ(text(57), "I/O エラー (57)");
    // The full stop is added only where it is missing; the next line already ends in one and gets
    // no second.
    EXPECT_EQ(text(bc::kOwnMessage, "\\Pelquist.exeを起動できません"), "\\Pelquist.exeを起動できません。");
    EXPECT_EQ(text(bc::kOwnMessage, "ファイル a.bmp は開けません。"), "ファイル a.bmp は開けません。");
    // The file that a failed opening was for follows on a line of its own.
    EXPECT_EQ(bc::errorMessage(vb::Error(53, "", "/data/A/dir.tmp")), "ファイルが見つかりません。\r/data/A/dir.tmp");
}

// ------------------------------------------------------------------ check hand-over

class Check : public Folder {
protected:
    // A fake check program that answers waits no bound: under a sanitizer on a busy machine it
    // may take over a second to start. The case that tests the bound sets its own.
    void SetUp() override {
        // The base has to run first, since it sets the limit to one second and would otherwise
        // undo the longer one.
        Folder::SetUp();
        win::setWaitLimitForTests(std::chrono::milliseconds(20000));
    }
    // Has to stand before line: members are initialised in the order of their declaration, and
    // line is built with m.
    const bc::Model& m = bc::firstModel();
    std::string line = idLine(m, "\x88\xEA", "0001", "0002", "A0000001.TXT");
    void fakeCheck(const std::string& script) { fakes::installFake(wf.cur, "Pelquist", script); }
};

struct CheckCase {
    // flag is the content of check.tmp, script is what the fake does after copying the hand-over
    // file, and wanted is the text that CheckProc returns.
    std::string name, flag, script, wanted;
    bool started;
    bool endsAtTheBound = false;  // the fake never answers: the wait ends at its bound
};

class CheckResults : public Check, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(CheckResults, ResultOfTheCheckProgram) {
    const CheckCase& c = GetParam();
    // This case waits for the whole bound, which would be 20 seconds with the fixture's setting.
    if (c.endsAtTheBound) win::setWaitLimitForTests(std::chrono::milliseconds(1000));
    wf.writeText("check.tmp", {c.flag});
    // The copy made by the fake serves twice: it shows what was handed over, and its absence shows
    // that the program never ran.
    fakeCheck("copy CheckName.Tmp seen.tmp\n" + c.script);
    std::vector<std::string> steps;
    bc::CheckHooks hooks{[&] { steps.push_back("leave"); }, [&] { steps.push_back("return"); }};
    const auto result = bc::CheckProc(m, wf.cur, line, hooks);
    // Stops the test here, because reading an empty optional in the next line would be undefined.
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, c.wanted);
    if (c.started) {
        EXPECT_EQ(wf.readBytes("seen.tmp"), vb::toSjis(line) + "\r\n");
        // The hooks enclose the wait, each called once. When no program is started, neither is
        // called.
        EXPECT_EQ(steps, (std::vector<std::string>{"leave", "return"}));
    } else {
        EXPECT_EQ(wf.readBytes("seen.tmp"), "<missing>");
        EXPECT_TRUE(steps.empty());
    }
}

// With flag 0 the first line of CheckEnd.Tmp is the result, with or without a line end, and an
// empty file gives an empty result. A fake that writes nothing leaves the 0 that CheckProc put
// there beforehand. The flags 1, x and empty give "1" without a start, even though the fake would
// have answered 2.
INSTANTIATE_TEST_SUITE_P(
    Flags, CheckResults,
    ::testing::Values(CheckCase{"passed", "0", "write CheckEnd.Tmp 1\\r\\n", "1", true},
                      CheckCase{"failed_2", "0", "write CheckEnd.Tmp 2\\r\\n", "2", true},
                      CheckCase{"failed_empty", "0", "write CheckEnd.Tmp", "", true},
                      CheckCase{"result_without_line_end", "0", "write CheckEnd.Tmp 1", "1", true},
                      CheckCase{"no_result_ends_failed_after_the_bound", "0", "exit 0", "0", true, true},
                      CheckCase{"flag_1_no_check", "1", "write CheckEnd.Tmp 2", "1", false},
                      CheckCase{"flag_other_no_check", "x", "write CheckEnd.Tmp 2", "1", false},
                      CheckCase{"flag_empty_no_check", "", "write CheckEnd.Tmp 2", "1", false}),
    [](const auto& info) { return testsupport::caseName(info.index, info.param.name); });

TEST_F(Check, ASecondCheckCannotStartWhileOneRuns) {
    wf.writeText("check.tmp", {"0"});
    fakeCheck("write CheckEnd.Tmp 1\\r\\n");
    const std::string other = idLine(m, "\x88\xEA", "0001", "0001", "B0000002.TXT");
    // Starts with a value, so the test also fails if the hook is never called.
    std::optional<std::string> inner = "unset";
    std::string nameDuringInner;
    bc::CheckHooks hooks{[&] {
                             // A button pressed while the first check waits.
                             inner = bc::CheckProc(m, wf.cur, other);
                             nameDuringInner = wf.readBytes("CheckName.Tmp");
                         },
                         {}};
    const auto first = bc::CheckProc(m, wf.cur, line, hooks);
    EXPECT_FALSE(inner.has_value());
    // The refused call must not touch the hand-over file, which still has to name the first data
    // set while its check is under way.
    EXPECT_EQ(nameDuringInner, vb::toSjis(line) + "\r\n");
    EXPECT_EQ(first, std::optional<std::string>("1"));
    EXPECT_FALSE(bc::checkRunning());
    // Once it is over, the next check runs.
    EXPECT_EQ(bc::CheckProc(m, wf.cur, other), std::optional<std::string>("1"));
    EXPECT_EQ(wf.readBytes("CheckName.Tmp"), vb::toSjis(other) + "\r\n");
}

TEST_F(Check, MissingCheckProgramOrFlagFile) {
    wf.writeText("check.tmp", {"0"});
    EXPECT_EQ(errorOf([&] { bc::CheckProc(bc::secondModel(), wf.cur, line); }), "\\Pelquor.exeを起動できません。");
    // The 0 is written before the program is started, so a failed start cannot leave an older pass
    // in the file.
    EXPECT_EQ(wf.readBytes("CheckEnd.Tmp"), "0\r\n");
    // The running mark has to fall on the error path too; if it stayed, later checks would be
    // refused.
    EXPECT_FALSE(bc::checkRunning());
    QFile::remove(QString::fromStdString(wf.path("check.tmp")));
    // A missing flag file is an error and is not taken for either answer.
    EXPECT_EQ(errorOf([&] { bc::CheckProc(m, wf.cur, line); }), "ファイルが見つかりません。\r" + wf.path("check.tmp"));
}

// ------------------------------------------------------------------ outside programs and list files

TEST_F(Folder, OutsideProgramGetsNoArgumentsAndTheWorkingFolder) {
    fakes::installFake(wf.cur, "Folvant", "record args.txt\nrecordcwd cwd.txt\n");
    // The second entry would act as a command if it reached a shell. The entries travel only in
    // the list file, and the empty args.txt shows that nothing is passed on the command line.
    bc::writeListFile(wf.path("save_file_name.tmp"), {wf.cur + "\\JOB\\dattarvik\\観測1.TXT", "b; rm -rf x"});
    bc::runOutsideProgram(wf.cur, "Folvant.exe");
    EXPECT_EQ(wf.readBytes("args.txt"), "");
    // Both sides are resolved, so a temporary folder reached through a symbolic link still
    // compares equal. trimmed takes off the line end that the fake may write.
    EXPECT_EQ(QDir(QString::fromStdString(wf.readBytes("cwd.txt")).trimmed()).canonicalPath(),
              QDir(QString::fromStdString(wf.cur)).canonicalPath());
    EXPECT_EQ(wf.readBytes("save_file_name.tmp"),
              vb::toSjis(wf.cur + "\\JOB\\dattarvik\\観測1.TXT") + "\r\nb; rm -rf x\r\n");
    EXPECT_EQ(errorOf([&] { bc::runOutsideProgram(wf.cur, "Wendrax.exe"); }), "\\Wendrax.exeを起動できません。");
}

// ------------------------------------------------------------------ selection lists

TEST(PickLists, ChoosingTwiceAndNearDuplicates) {
    const bc::Model& m = bc::firstModel();
    // 66 characters is exactly the length that the first model compares, so the digit appended
    // below lies just outside it.
    std::string a(66, 'a'), b(66, 'b');
    bc::PickLists l;
    l.received = {a + "1", a + "2", b, "short"};
    bc::addChosen(m, l, {0, 2});
    bc::addChosen(m, l, {0, 2});
    EXPECT_EQ(l.chosen, (std::vector<std::string>{a + "1", b}));
    bc::addChosen(m, l, {1, 3});  // a + "2" agrees with a + "1" in its first 66 bytes
    // "short" has fewer than 66 bytes and still has to be accepted; the comparison must not read
    // past its end.
    EXPECT_EQ(l.chosen, (std::vector<std::string>{a + "1", b, "short"}));
    // The positions mean the list as it was before the call. Removing entry 0 first and then
    // counting anew would miss "short" at position 2.
    bc::removeChosen(l, {0, 2});
    EXPECT_EQ(l.chosen, std::vector<std::string>{b});
    bc::chooseAll(l);
    // chooseAll copies the received list whole and skips the comparison of beginnings, so both
    // entries that start with a are in it.
    EXPECT_EQ(l.chosen, l.received);
    // The second model compares 65 bytes.
    bc::PickLists l2;
    l2.received = {std::string(65, 'c') + "1", std::string(65, 'c') + "2"};
    bc::addChosen(bc::secondModel(), l2, {0, 1});
    EXPECT_EQ(l2.chosen.size(), 1u);
}

TEST(PickLists, MovingToTheDeleteListAndBack) {
    std::vector<std::string> recv{"1", "2", "3", "4", "5"}, del;
    // Positions again refer to the list before the move: 1 and 3 are "2" and "4", and they arrive
    // in that order.
    bc::moveEntries(recv, del, {1, 3});
    EXPECT_EQ(recv, (std::vector<std::string>{"1", "3", "5"}));
    EXPECT_EQ(del, (std::vector<std::string>{"2", "4"}));
    bc::moveEntries(del, recv, {0});
    // An entry that comes back goes to the end and not to its old place.
    EXPECT_EQ(recv, (std::vector<std::string>{"1", "3", "5", "2"}));
    // The whole name has to agree, capitals included; the two lines below miss by case and by a
    // suffix.
    EXPECT_TRUE(bc::isRefusedPrinter("Acrobat Distiller"));
    EXPECT_FALSE(bc::isRefusedPrinter("acrobat distiller"));
    EXPECT_FALSE(bc::isRefusedPrinter("Acrobat Distiller 9"));
}

}  // namespace
