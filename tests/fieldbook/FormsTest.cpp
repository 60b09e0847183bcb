// The program's windows, thinly: the receive from the menu with the outside receive
// program, the file intake with the outside converter and checker, and the stored pages
// read into the section editor and saved.

#include "fakes/FakePrograms.h"

#include "fieldbook/Forms.h"
#include "fieldbook/core/ReceivedImport.h"

#include "dao/Dao.h"
#include "shared/Common.h"
#include "support/JobReadAhead.h"
#include "support/ProgramFolder.h"
#include "ui/ScriptedPrompter.h"
#include "vb/Conversion.h"
#include "vb/TextFile.h"
#include "win/Path.h"
#include "win/SingleInstance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <filesystem>
#include <fstream>

using namespace fieldbook;

namespace {

std::string fixture(const std::string& name) { return std::string(RAVO_SOURCE_DIR) + "/tests/fixtures/fieldbook/" + name; }

class FieldbookForms : public ::testing::Test {
protected:
    void SetUp() override {
        jobDb = pf.addJob('A');
        pf.writeJobSel("A,1");
        Common::resetForTests();
        Common::setProgramFolderForTests(pf.dir());
        Common::setProgramEnd([this] { ++ends; });
        fieldbook::resetForTests();
        waits = Waits{};
        waits.answerPollMs = 10;
        waits.answerPollLimit = 300;
        waits.handOverLimitMs = 2000;
        const std::string program = pf.dir() + "RAVOBOOK";
        const char* argv[] = {program.c_str(), jobDb.c_str()};
        win::setCommandLine(2, argv);
    }
    void TearDown() override {
        // A form's unload may show another one (the editor shows the menu again): unload
        // until none is left, so that the next case starts with no window of this one.
        for (int pass = 0; pass < 5 && !ui::Forms().empty(); ++pass) {
            for (ui::Form* f : ui::Forms()) f->Unload();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_TRUE(ui::Forms().empty()) << "a window of this case is still loaded";
        Common::resetForTests();
        // The intake makes the chosen folder the current one; leave it before it goes.
        std::filesystem::current_path(RAVO_BINARY_DIR);
    }

    long rows(const std::string& table) {
        dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(jobDb);
        dao::Recordset rs = db.OpenRecordset("SELECT COUNT(*) AS N FROM " + table, dao::dbOpenSnapshot);
        const long n = vb::CLng(rs["N"].Value());
        rs.Close();
        db.Close();
        return n;
    }
    static long storedLines(const std::string& name) {
        vb::TextFile f;
        f.openInput(fixture(name));
        std::vector<std::string> lines;
        while (!f.eof()) lines.push_back(f.lineInput());
        std::vector<StoredLine> out;
        cutListing(lines, out, nullptr);
        return static_cast<long>(out.size());
    }
    // Runs the event loop until the menu's poll has stopped (bounded).
    void waitForPollEnd() {
        QElapsedTimer t;
        t.start();
        while (forms::fMain->Timer1.Interval() != 0 && t.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(2);
        }
        ASSERT_EQ(forms::fMain->Timer1.Interval(), 0);
    }
    void writeText(const std::string& relative, const std::vector<std::string>& lines) {
        vb::TextFile f;
        f.openOutput(pf.path(relative));
        for (const std::string& l : lines) f.print(l);
    }

    ravo::test::ProgramFolder pf;
    std::string jobDb;
    ui::ScriptedPrompter prompter;
    ui::PrompterScope scope{prompter};
    int ends = 0;
};

TEST_F(FieldbookForms, ReceiveImportsTheListingTheReceiveProgramLeaves) {
    fakes::installFake(pf.dir(), "Dorvane",
                       "copy \"" + fixture("second_grade1.txt") + "\" \"${DIR}/temp.dat\"\nwrite \"${DIR}/syubortn.txt\" OK\\r\\n\n");
    forms::fMain->Show();
    ASSERT_TRUE(forms::fMain->Loaded());
    forms::fMain->Command1[0]->click();
    waitForPollEnd();
    EXPECT_TRUE(prompter.messages().empty()) << prompter.lastMessage();
    EXPECT_EQ(rows("ShuboData"), storedLines("second_grade1.txt"));
    EXPECT_TRUE(forms::fMain->isVisible());
}

TEST_F(FieldbookForms, AStaleOkFromAnEarlierReceiveLetsNothingIn) {
    // An earlier run left its answer and listing; this run's receive program leaves none.
    writeText("syubortn.txt", {"OK"});
    std::filesystem::copy_file(fixture("second_grade1.txt"), pf.path("temp.dat"));
    fakes::installFake(pf.dir(), "Dorvane", "exit 0\n");
    waits.answerPollLimit = 20;
    forms::fMain->Show();
    forms::fMain->Command1[0]->click();
    waitForPollEnd();
    EXPECT_EQ(rows("ShuboData"), 0);
    EXPECT_FALSE(std::filesystem::exists(pf.path("syubortn.txt")));
}

TEST_F(FieldbookForms, ASecondStartEndsAtOnce) {
    // This process holds the one copy's lock: by this guard, or by the guard of a start an
    // earlier case ran in the same process (the start keeps it for the process's life).
    win::SingleInstance running("RAVOBOOK");
    (void)running.alreadyRunning();
    QProcess second;
    second.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    second.start(QString::fromUtf8(RAVOBOOK_PATH), {QString::fromStdString(jobDb)});
    ASSERT_TRUE(second.waitForStarted(20000));
    const bool finished = second.waitForFinished(60000);
    if (!finished) second.kill();
    EXPECT_TRUE(finished);
    EXPECT_EQ(second.exitCode(), 0);
}

TEST_F(FieldbookForms, AJobThatCannotBeReadEndsTheMenu) {
    std::filesystem::remove(pf.path("JobSel.txt"));
    forms::fMain->Show();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].text, "ジョブ管理テーブルの設定に誤りがあります。画面を終了します");
    EXPECT_FALSE(forms::fMain.exists() && forms::fMain->Loaded());
}

// The start's steps run while the fonts load (the job read ahead among them) leave the program
// started as the start alone does: the same job, messages and menu, and a killed write's
// temporary swept either way.
TEST_F(FieldbookForms, StartStepsAheadStartTheMenuAsWithout) {
    const std::string stale = pf.path(".JobSel.txt.999999999-1.tmp");
    struct Started {
        bool main = false, loaded = false, staleLeft = false;
        std::string jobId, appDir, dbPath;
        int grade = 0;
        std::vector<std::string> messages;
        bool operator==(const Started&) const = default;
    };
    auto start = [&](bool ahead, bool& readAhead) {
        for (ui::Form* f : ui::Forms()) f->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        forms::fMain.reset();
        prompter.clear();
        std::ofstream(stale) << "part";
        // As at a start: no program folder known yet, the job marked with values no read leaves.
        Common::AppDir.clear();
        Common::CurJobId = "Z";
        Common::CurTokyu = 9;
        Common::DbPath.clear();
        if (ahead) fieldbook::prepareStart();
        readAhead = Common::CurrentJobReadAhead();
        EXPECT_TRUE(prompter.messages().empty()) << "a message shown ahead";
        Started s;
        s.main = fieldbook::Main();
        EXPECT_FALSE(Common::CurrentJobReadAhead()) << "taken by the load";
        s.loaded = forms::fMain.exists() && forms::fMain->Loaded();
        s.staleLeft = std::filesystem::exists(stale);
        s.jobId = Common::CurJobId;
        s.appDir = Common::AppDir;
        s.dbPath = Common::DbPath;
        s.grade = Common::CurTokyu;
        for (const auto& m : prompter.messages()) s.messages.push_back(m.text);
        return s;
    };
    const struct {
        const char* jobSel;  // nullptr: no JobSel.txt
        bool readAhead;
        bool started;
        std::size_t messages;
        const char* jobId;
        int grade;
    } cases[] = {
        {"A,1", true, true, 0, "A", 1},
        {"B,2", true, true, 0, "B", 2},
        {"A,x", false, false, 2, "A", 9},   // no grade digit: the load tells it and the menu ends
        {nullptr, false, true, 0, "C", 2},  // the job marked current in the job database
    };
    for (const auto& c : cases) {
        const std::string name = ravo::test::readAheadCaseName(c.jobSel);
        ravo::test::placeCurrentJob(pf, jobDb, c.jobSel, "C", 2);
        const auto [without, with, readAhead] = ravo::test::loadWithoutAndWithReadAhead(start);
        EXPECT_EQ(readAhead, c.readAhead) << name;
        EXPECT_EQ(without.main, c.started) << name;
        EXPECT_EQ(without.loaded, c.started) << name;
        EXPECT_EQ(without.messages.size(), c.messages) << name;
        EXPECT_EQ(without.jobId, c.jobId) << name;
        EXPECT_EQ(without.grade, c.grade) << name;
        EXPECT_FALSE(without.staleLeft) << name;
        EXPECT_EQ(with, without) << name;
    }
}

class FileIntake : public FieldbookForms {
protected:
    void openIntake() {
        Common::ReadCurrentJob();
        Common::DbPath = jobDb;
        forms::fShubo->Show();
        prompter.clear();
    }
    void choose(const std::string& folder, const std::string& name) {
        forms::fShubo->Dir1.setPath(folder);
        forms::fShubo->Text1.setText(name);
        forms::fShubo->Command1.click();
    }
};

TEST_F(FileIntake, ACheckedTextFileIsReadAndSavedAndAStaleAnswerCountsForNothing) {
    std::filesystem::create_directories(pf.path("books"));
    std::filesystem::copy_file(fixture("file_kindA.txt"), pf.path("books/O'Neil book.txt"));
    fakes::installFake(pf.dir(), "Hobrisk", "record \"${DIR}/checked.txt\"\nwrite \"${DIR}/SyuboRtn.txt\" OK\\r\\n\n");
    openIntake();
    choose(pf.path("books"), "O'Neil book.txt");
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].text, pf.path("books/O'Neil book.txt") + "を読み込みました");
    EXPECT_EQ(forms::fShubo->Grid1.TextMatrix(2, pcFile), "O'Neil book.txt");
    QFile checked(QString::fromStdString(pf.path("checked.txt")));
    ASSERT_TRUE(checked.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(checked.readAll()).trimmed().toStdString(), pf.path("books/O'Neil book.txt"));
    forms::fShubo->m1item[1]->Click();
    EXPECT_EQ(rows("ShuboData"), static_cast<long>(forms::fShubo->pages.Rows()) - 2);

    // The checker now refuses, and leaves its answer only after an earlier "OK" was there.
    fakes::installFake(pf.dir(), "Hobrisk", "write \"${DIR}/SyuboRtn.txt\" NG\\r\\n\n");
    writeText("SyuboRtn.txt", {"OK"});
    prompter.clear();
    const int before = forms::fShubo->Grid1.Rows();
    choose(pf.path("books"), "O'Neil book.txt");
    EXPECT_EQ(prompter.lastMessage(), "不正データを発見しました\r読み込みを中止します");
    EXPECT_EQ(forms::fShubo->Grid1.Rows(), before);

    // A checker that answers nothing: the earlier "OK" is gone and nothing is read.
    fakes::installFake(pf.dir(), "Hobrisk", "exit 0\n");
    writeText("SyuboRtn.txt", {"OK"});
    prompter.clear();
    choose(pf.path("books"), "O'Neil book.txt");
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(forms::fShubo->Grid1.Rows(), before);
}

TEST_F(FileIntake, ACollectorFileGoesThroughTheConverter) {
    std::filesystem::create_directories(pf.path("books"));
    {
        QFile bin(QString::fromStdString(pf.path("books/book.dat")));
        ASSERT_TRUE(bin.open(QIODevice::WriteOnly));
        bin.write("\x1b" "binary");
    }
    fakes::installFake(pf.dir(), "Quellix", "copy \"" + fixture("converted.txt") + "\" \"" + pf.path("books/book.txt") + "\"\n");
    fakes::installFake(pf.dir(), "Hobrisk", "record \"${DIR}/checked.txt\"\nwrite \"${DIR}/SyuboRtn.txt\" OK\\r\\n\n");
    openIntake();
    choose(pf.path("books"), "book.dat");
    EXPECT_EQ(prompter.lastMessage(), pf.path("books/book.txt") + "を読み込みました");
    EXPECT_TRUE(std::filesystem::exists(pf.path("books/DataFileName.Tmp")));
    EXPECT_EQ(forms::fShubo->Grid1.TextMatrix(1, pcFile), "book.dat");
    EXPECT_EQ(forms::fShubo->Grid1.TextMatrix(1, pcDate), "2005/03/01");
}

TEST_F(FileIntake, AnOldListingIsNotRead) {
    std::filesystem::create_directories(pf.path("books"));
    std::filesystem::copy_file(fixture("old_listing.txt"), pf.path("books/old.txt"));
    fakes::installFake(pf.dir(), "Hobrisk", "write \"${DIR}/SyuboRtn.txt\" OK\\r\\n\n");
    openIntake();
    choose(pf.path("books"), "old.txt");
    EXPECT_TRUE(prompter.messages().empty()) << prompter.lastMessage();
    EXPECT_EQ(forms::fShubo->Grid1.Rows(), 2);
    EXPECT_EQ(forms::fShubo->Grid1.Row(), 1);
}

// A chosen file with nothing in it, or only blank lines, is refused in words on the read
// button; the grid and the store stay as they were.
TEST_F(FileIntake, AnEmptyOrBlankFileIsRefusedInWords) {
    std::filesystem::create_directories(pf.path("books"));
    fakes::installFake(pf.dir(), "Hobrisk", "write \"${DIR}/SyuboRtn.txt\" OK\\r\\n\n");
    openIntake();
    for (const char* bytes : {"", "\r\n  \r\n\f\r\n"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
        {
            std::ofstream f(pf.path("books/empty.txt"), std::ios::binary | std::ios::trunc);
            f << bytes;
        }
        prompter.clear();
        choose(pf.path("books"), "empty.txt");
        ASSERT_EQ(prompter.messages().size(), 1u);
        EXPECT_EQ(prompter.messages()[0].text, "手簿データに誤りがあります。読み込みを中止します。\r" +
                                                   pf.path("books/empty.txt") + "\rファイルが空です。");
        EXPECT_EQ(forms::fShubo->Grid1.Rows(), 2);
        EXPECT_EQ(rows("ShuboData"), 0);
    }
}

// The buttons that need a choice say which one is missing, with the program's title, and
// read or save nothing: the stored-page reader's OK without a date, the editor's save of a
// grid without a section.
TEST_F(FieldbookForms, ButtonsWithAChoiceMissingSayWhichAndChangeNothing) {
    ravo::test::ProgramFolder::insertRows(jobDb, "ShuboData", {"JobId", "FilName", "Fil観測日", "FilPAGE", "FilData", "SaveOrder"},
                                          {{"A", "", "2020/04/01", "1", "PAGE", 1}, {"A", "", "2020/04/02", "1", "PAGE", 2}});
    ravo::test::ProgramFolder::insertRows(jobDb, "EditData", {"JobId", "鎖部No", "GroupCount"}, {{"A", "0001-001", 1}});
    forms::fMain->Show();
    forms::fMain->Command1[1]->click();
    ASSERT_TRUE(forms::fEdit.exists());
    // The stored section was loaded; the grid is then emptied to its heading and one empty row.
    forms::fEdit->Grid1.setRows(2);
    for (int c = 0; c < forms::fEdit->Grid1.Cols(); ++c) forms::fEdit->Grid1.setTextMatrix(1, c, "");
    const struct {
        const char* name;
        int from, to;  // list index, -1 none
        const char* message;
    } cases[] = {
        {"no dates", -1, -1, "開始日が未入力です。"},
        {"no end date", 0, -1, "終了日が未入力です。"},
        {"no start date", -1, 1, "開始日が未入力です。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool stillOpen = false;
        prompter.onModal("fShuboRead", [&](QWidget* w) {
            auto* f = static_cast<fShuboRead*>(w);
            if (c.from >= 0) f->LstDateFrom.setListIndex(c.from);
            if (c.to >= 0) f->LstDateTo.setListIndex(c.to);
            prompter.clear();
            f->CmdOk.click();
            stillOpen = f->Loaded();
            EXPECT_EQ(prompter.messages().size(), 1u);
            if (!prompter.messages().empty()) {
                EXPECT_EQ(prompter.messages()[0].text, c.message);
                EXPECT_EQ(prompter.messages()[0].title, ui::appTitle());
            }
            f->Command1.click();
        });
        forms::fEdit->m1item[2]->Click();
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(forms::fEdit->Grid1.Rows(), 2);
    }
    // The save of a grid without a section says so and keeps the stored section.
    prompter.clear();
    forms::fEdit->m1item[1]->Click();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].text, "保存する区間がありません。");
    EXPECT_EQ(prompter.messages()[0].title, ui::appTitle());
    EXPECT_EQ(rows("EditData"), 1);

    // Leaving the editor brings the menu back; the case ends with the menu's own end.
    forms::fEdit->m1item[5]->Click();
    ASSERT_TRUE(forms::fMain.exists());
    EXPECT_FALSE(forms::fEdit.exists());
}

TEST_F(FieldbookForms, StoredPagesReadIntoTheEditorAreSaved) {
    std::vector<std::string> lines;
    {
        vb::TextFile f;
        f.openInput(fixture("second_grade1.txt"));
        while (!f.eof()) lines.push_back(f.lineInput());
    }
    std::vector<StoredLine> stored;
    ASSERT_TRUE(cutListing(lines, stored, nullptr));
    std::vector<std::vector<vb::Variant>> values;
    int order = 0;
    for (const StoredLine& s : stored) values.push_back({"A", "", s.date, s.page, s.data, ++order});
    ravo::test::ProgramFolder::insertRows(jobDb, "ShuboData", {"JobId", "FilName", "Fil観測日", "FilPAGE", "FilData", "SaveOrder"}, values);

    forms::fMain->Show();
    forms::fMain->Command1[1]->click();
    ASSERT_TRUE(forms::fEdit.exists());
    prompter.onModal("fShuboRead", [](QWidget* w) {
        auto* f = static_cast<fShuboRead*>(w);
        ASSERT_EQ(f->LstDateFrom.ListCount(), 2);
        f->LstDateFrom.setListIndex(0);
        f->LstDateTo.setListIndex(1);
        f->CmdOk.click();
    });
    forms::fEdit->m1item[2]->Click();
    ui::FlexGrid& g = forms::fEdit->Grid1;
    EXPECT_EQ(g.TextMatrix(2, colLabel), "0001-001");
    EXPECT_EQ(g.TextMatrix(4, colDist), "0241");
    // Sections read from field books get their project and route numbers by the buttons.
    g.setRow(1);
    g.setRowSel(g.Rows() - 1);
    forms::fEdit->txtJigyobango.setText("P1");
    forms::fEdit->cmdSetGrid[0]->click();
    forms::fEdit->txtRosenBangou.setText("R1");
    forms::fEdit->cmdSetGrid[1]->click();
    forms::fEdit->m1item[1]->Click();
    EXPECT_EQ(prompter.lastMessage(), "保存しました");
    EXPECT_EQ(rows("EditData"), 5);

    // Leaving the editor brings the menu back, on the same job, with the counters reset.
    forms::fEdit->m1item[5]->Click();
    ASSERT_TRUE(forms::fMain.exists());
    EXPECT_TRUE(forms::fMain->isVisible());
    EXPECT_EQ(Common::CurJobId, "A");
    EXPECT_EQ(Common::DbPath, jobDb);
    EXPECT_EQ(SectionGroupNo, 0);
}

}  // namespace
