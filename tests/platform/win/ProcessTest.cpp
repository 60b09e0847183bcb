#include "TestFiles.h"
#include "support/CaseNames.h"
#include "fakes/FakePrograms.h"
#include "vb/Error.h"
#include "win/Process.h"
#include "win/WaitLimit.h"

#include <QDeadlineTimer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>

using namespace testfiles;

namespace {

class WinProcess : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path().toStdString();
    }
    // Places a fake under folder/name with script; returns its path.
    std::string fake(const std::string& folder, const std::string& name, const std::string& script) {
        return fakes::installFake(root + "/" + folder, name, script);
    }
    std::string readText(const std::string& path) { return readBytes(path).toStdString(); }

    QTemporaryDir tmp;
    std::string root;
};

struct CommandCase {
    const char* folder;     // folder of the fake under the test folder
    const char* name;       // the fake's file name
    const char* written;    // how the command line names the program, with {R} for the test folder
    bool quoted;
    const char* argument;   // text after the blank
};

void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.written << " " << c.argument; }

class WinCommandLine : public WinProcess, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(WinCommandLine, ArgumentArrivesWholeAndExitCodeReturns) {
    const CommandCase& c = GetParam();
    fake(c.folder, c.name, "record ${DIR}/args.txt\nexit 7\n");
    std::string program = c.written;
    program.replace(program.find("{R}"), 3, root);
    const std::string line = (c.quoted ? "\"" + program + "\"" : program) + " " + c.argument;

    EXPECT_EQ(win::ShellAndWait(line), 7);
    EXPECT_EQ(readText(root + "/" + c.folder + "/args.txt"), std::string(c.argument) + "\n");
}

INSTANTIATE_TEST_SUITE_P(WinShapes, WinCommandLine, ::testing::Values(
    CommandCase{"suite dir", "RAVOBOOK", "{R}/suite dir/RAVOBOOK", true, "/jobs/A/it's my job/RAVOBASE.mdb"},
    CommandCase{"suite", "RAVOBOOK", "{R}\\suite\\RAVOBOOK", true, "/jobs/A/RAVOBASE.mdb"},
    CommandCase{"suite", "Hobrisk", "{R}/suite/Hobrisk.exe", false, "/data/field book 1.txt"},
    CommandCase{"suite", "Hobrisk", "{R}/SUITE/hobrisk.EXE", false, "x  y"},
    // Unquoted path with a blank: the first blank does not end an existing program.
    CommandCase{"my suite", "Pellaro", "{R}/my suite/Pellaro", false, "arg one"}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return testsupport::caseName(info.index, info.param.written, info.param.quoted ? "quoted" : "plain"); });

TEST_F(WinProcess, NoArgumentWhenNothingFollowsTheProgram) {
    const std::string prog = fake("s", "P", "record ${DIR}/args.txt\n");
    EXPECT_EQ(win::ShellAndWait("\"" + prog + "\""), 0);
    EXPECT_EQ(readText(root + "/s/args.txt"), "");
    EXPECT_EQ(win::ShellAndWait("\"" + prog + "\"   "), 0);
    EXPECT_EQ(readText(root + "/s/args.txt"), "");
}

TEST_F(WinProcess, EventLoopRunsWhileWaiting) {
    // The fake ends only after a timer of the waiting program has fired.
    const std::string prog = fake("s", "Child", "waitfor ${DIR}/go\nexit 3\n");
    int fired = 0;
    QTimer::singleShot(20, [&] {
        ++fired;
        writeBytes(root + "/s/go", "");
    });
    EXPECT_EQ(win::ShellAndWait("\"" + prog + "\" x"), 3);
    EXPECT_EQ(fired, 1);
}

TEST_F(WinProcess, StartFailuresRaiseErrors) {
    fake("s", "Plain", "");
    writeBytes(root + "/s/notes.txt", "not a program");
    QFile::setPermissions(q(root + "/s/notes.txt"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const struct {
        std::string line;
        std::string workingDirectory;
        long number;
    } cases[] = {
        {"\"" + root + "/s/Missing.exe\" /a b", "", 53},
        {root + "/nowhere/Missing /a", "", 53},
        {"\"" + root + "/s\" x", "", 53},                 // a folder is no program
        {"\"" + root + "/s/notes.txt\" x", "", 70},        // not executable
        {"\"" + root + "/s/Plain\" x", root + "/no such dir", 76},
        {"   ", "", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        try {
            win::ShellAndWait(c.line, win::WindowStyle::NormalFocus, c.workingDirectory);
            ADD_FAILURE() << "no error";
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.Number, c.number);
            EXPECT_FALSE(e.Description.empty());
        }
        EXPECT_THROW(win::Shell(c.line, win::WindowStyle::Hide, c.workingDirectory), vb::Error);
    }
}

TEST_F(WinProcess, StartWithoutWaitingThenPoll) {
    const std::string prog = fake("s", "Child", "waitfor ${DIR}/go\nexit 5\n");
    const std::int64_t id = win::Shell("\"" + prog + "\" a b", win::WindowStyle::Hide);
    ASSERT_GT(id, 0);
    EXPECT_EQ(win::GetExitCodeProcess(id), win::STILL_ACTIVE);
    EXPECT_TRUE(win::IsProcessActive(id));

    writeBytes(root + "/s/go", "");
    long code = win::STILL_ACTIVE;
    for (QDeadlineTimer limit(10000); (code = win::GetExitCodeProcess(id)) == win::STILL_ACTIVE && !limit.hasExpired();)
        QThread::msleep(5);
    EXPECT_EQ(code, 5);
    EXPECT_EQ(win::GetExitCodeProcess(id), 5);  // reads the same again
    EXPECT_FALSE(win::IsProcessActive(id));
}

TEST_F(WinProcess, UnknownProcessReadsAsEnded) {
    EXPECT_EQ(win::GetExitCodeProcess(-12345), 0);
    EXPECT_FALSE(win::IsProcessActive(-12345));
}

TEST_F(WinProcess, CrashedProgramReadsMinusOne) {
    const std::string prog = fake("s", "Child", "crash\n");
    EXPECT_EQ(win::ShellAndWait("\"" + prog + "\""), -1);
}

TEST_F(WinProcess, WorkingDirectoryIsChosenOrInherited) {
    const std::string prog = fake("s", "Child", "recordcwd ${DIR}/cwd.txt\nwrite here.txt OK\n");
    QDir().mkpath(q(root + "/Work"));
    EXPECT_EQ(win::ShellAndWait("\"" + prog + "\"", win::WindowStyle::Hide, root + "\\WORK"), 0);
    EXPECT_EQ(readText(root + "/s/cwd.txt"), root + "/Work\n");
    EXPECT_EQ(readText(root + "/Work/here.txt"), "OK");

    const QString old = QDir::currentPath();
    QDir::setCurrent(tmp.path());
    const long code = win::ShellAndWait("\"" + prog + "\"");
    QDir::setCurrent(old);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(readText(root + "/s/cwd.txt"), root + "\n");
}

TEST_F(WinProcess, SplitCommandLine) {
    fake("a b", "Prog", "");
    const struct {
        std::string line;
        std::string program;
        std::vector<std::string> arguments;
    } cases[] = {
        {"\"C:\\x y\\P.exe\" D:\\j k\\db.mdb", "C:\\x y\\P.exe", {"D:\\j k\\db.mdb"}},
        {"\"/p\"/db", "/p", {"/db"}},
        {"/nowhere/P /a b", "/nowhere/P", {"/a b"}},
        {"  /nowhere/P", "/nowhere/P", {}},
        {root + "/a b/Prog x y", root + "/a b/Prog", {"x y"}},
        {root + "/a b/Prog", root + "/a b/Prog", {}},
        {"\"/unclosed path", "/unclosed path", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const win::CommandLineParts parts = win::splitCommandLine(c.line);
        EXPECT_EQ(parts.program, c.program);
        EXPECT_EQ(parts.arguments, c.arguments);
    }
}

TEST_F(WinProcess, ProgramKeepsRunningWhenTheApplicationQuitsDuringTheWait) {
    // A child copy of this test program quits its application while it waits for the
    // fake; the fake must survive and finish its work afterwards.
    const std::string prog = fake("s", "Child", "waitfor ${DIR}/go\nwrite ${DIR}/done yes\n");
    QProcess waiter;
    waiter.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--wait-and-quit"), q("\"" + prog + "\"")});
    ASSERT_TRUE(waiter.waitForFinished(10000));
    EXPECT_EQ(waiter.exitCode(), 0);  // the wait answered STILL_ACTIVE
    writeBytes(root + "/s/go", "");
    // The file appears before its text is written: wait for the text.
    for (int i = 0; i < 2000 && readText(root + "/s/done") != "yes"; ++i) QThread::msleep(10);
    EXPECT_EQ(readText(root + "/s/done"), "yes");
}

// Under a wait limit a program that does not end is stopped when the limit runs out, with or
// without an application, so that a test fails instead of hanging.
TEST_F(WinProcess, WaitForAProgramEndsAtTheWaitLimit) {
    const std::string prog = fake("s", "Child", "waitfor ${DIR}/never\nwrite ${DIR}/after yes\n");
    win::setWaitLimitForTests(std::chrono::milliseconds(300));
    EXPECT_EQ(win::ShellAndWait("\"" + prog + "\""), win::STILL_ACTIVE);
    win::setWaitLimitForTests(std::nullopt);
    // The program was stopped: it never goes on to its next line.
    writeBytes(root + "/s/never", "");
    QThread::msleep(200);
    EXPECT_FALSE(QFileInfo::exists(q(root + "/s/after")));
    // A program that ends within the limit gives its exit code as always.
    const std::string quick = fake("q", "Quick", "exit 4\n");
    win::setWaitLimitForTests(std::chrono::milliseconds(10000));
    EXPECT_EQ(win::ShellAndWait("\"" + quick + "\""), 4);
    win::setWaitLimitForTests(std::nullopt);
}

TEST_F(WinProcess, FakeProgramRunsTheScriptOfTheEnvironment) {
    // A receive chain as the field-book intake expects it: temp.dat and the answer "OK".
    writeBytes(root + "/chain.fake",
               "mkdir ${ARG1}/out\n"
               "write \"${ARG1}/out/temp.dat\" 1行目\\r\\n\n"
               "append ${ARG1}/out/temp.dat 2\n"
               "copy ${ARG1}/out/temp.dat ${ARG1}/out/copy.dat\n"
               "write ${ARG1}/out/syubortn.txt OK\n"
               "delete ${ARG1}/out/copy.dat\n"
               "exit 2\n");
    qputenv("RAVO_FAKE_SCRIPT", QByteArray::fromStdString(root + "/chain.fake"));
    const long code = win::ShellAndWait("\"" + fakes::fakePath("fake_program") + "\" " + root);
    qunsetenv("RAVO_FAKE_SCRIPT");
    EXPECT_EQ(code, 2);
    EXPECT_EQ(readBytes(root + "/out/temp.dat"), toShiftJis("1行目\r\n2"));
    EXPECT_EQ(readText(root + "/out/syubortn.txt"), "OK");
    EXPECT_FALSE(QFileInfo::exists(q(root + "/out/copy.dat")));
}

}  // namespace
