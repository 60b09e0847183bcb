// RAVOPREV's window offscreen: a file read into the grid (and a broken one that changes
// nothing), a second reading that replaces the first, saving under a key code, reopening a
// saved set, the question before a cleared grid deletes a saved set, and the grid's keys.

#include "hdfile/fZenaki.h"

#include "shared/Common.h"
#include "shared/mdlGrid.h"
#include "support/GridKeys.h"
#include "support/JobReadAhead.h"
#include "support/PendingLoads.h"
#include "support/ProgramFolder.h"
#include "ui/ScriptedPrompter.h"
#include "vb/Conversion.h"
#include "vb/Strings.h"
#include "win/Path.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

using ravoprev::fZenaki;
namespace forms = ravoprev::forms;

namespace {

// A 77-character record: project 1, route 1, rod 1, era date 平成30年05月12日.
std::string record(const std::string& number, const std::string& run1, const std::string& run2) {
    const std::string l = "1 1 1 1 1 4300512 L01" + number + " 00100    3 " + run1 + " " + run2 + "  20.0       ";
    EXPECT_EQ(l.size(), 77u);
    return l;
}

class PrevWindow : public ::testing::Test {
protected:
    void SetUp() override {
        Common::resetForTests();
        Common::setProgramFolderForTests(pf.dir());
        db = pf.addJob('A');
        pf.writeJobSel("A,1");
        const std::string self = QCoreApplication::applicationFilePath().toStdString();
        const char* argv[] = {self.c_str(), db.c_str()};
        win::setCommandLine(2, argv);
        ui::setAppTitle("RAVOPREV");
        ravo::test::ProgramFolder::insertRows(db, "ZenkaiData", {"JobId", "FilName", "SaveOrder", "等級標石番号", "前回中数"},
                                              {{"A", "OLD", 1, "L010000000007", "1.0000"},
                                               {"B", "OTHER", 1, "L010000000008", "2.0000"}});
        ravo::test::ProgramFolder::insertRows(db, "ComShiyouHyoushakuMeiMst",
                                              {"JobId", "使用標尺名_分類番号", "膨張係数", "膨張定数"},
                                              {{"A", "1", "0", "0"}});
    }
    void TearDown() override {
        forms::fZenaki.reset();
        ravoprev::resetForTests();
        Common::resetForTests();
    }
    fZenaki& open() {
        forms::fZenaki->Show();
        return *forms::fZenaki;
    }
    std::string file(const std::string& name, const std::vector<std::string>& records) {
        std::vector<std::string> lines = {"東地区", "1 415101", "HIKO"};
        lines.insert(lines.end(), records.begin(), records.end());
        lines.push_back("RIREKI");
        pf.writeTextFile(name, lines);
        return pf.path(name);
    }
    void read(fZenaki& f, const std::string& path) {
        prompter.answerFileDialog(path);
        f.CmdSanshou.click();
    }
    std::vector<std::string> column(const fZenaki& f, int col) const {
        std::vector<std::string> out;
        for (int r = 1; r < f.Grid1.Rows(); ++r) out.push_back(f.Grid1.TextMatrix(r, col));
        return out;
    }
    std::vector<std::string> saved(const std::string& key) {
        dao::Database d = dao::DBEngine::Workspaces(0).OpenDatabase(db);
        dao::Recordset rs = d.OpenRecordset(
            "SELECT FilName, SaveOrder, 等級標石番号, 前回中数 FROM ZenkaiData WHERE JobId = 'A' AND FilName = ? "
            "ORDER BY SaveOrder",
            dao::dbOpenSnapshot, key);
        std::vector<std::string> out;
        for (; !rs.IsEOF(); rs.MoveNext())
            out.push_back(vb::CStr(rs.Fields(0).Value()) + "|" + vb::CStr(rs.Fields(1).Value()) + "|" +
                          vb::CStr(rs.Fields(2).Value()) + "|" + vb::CStr(rs.Fields(3).Value()));
        rs.Close();
        d.Close();
        return out;
    }

    ravo::test::ProgramFolder pf;
    std::string db;
    ui::ScriptedPrompter prompter;
    ui::PrompterScope scope{prompter};
};

}  // namespace

TEST_F(PrevWindow, ReadSaveAndReopen) {
    fZenaki& f = open();
    EXPECT_EQ(f.Tab1.Tab(), 1);
    EXPECT_EQ(f.txtWarekiChk.Value(), ui::vbChecked);
    EXPECT_EQ(f.Grid1.Rows(), 2);
    EXPECT_EQ(f.Grid1.TextMatrix(0, 3), "等級標石番号");
    ASSERT_EQ(f.LstFilName.ListCount(), 1);
    EXPECT_EQ(f.LstFilName.List(0), "OLD");

    // A cancelled dialog does nothing.
    prompter.answerFileDialog(std::nullopt);
    f.CmdSanshou.click();
    EXPECT_TRUE(prompter.messages().empty());
    EXPECT_EQ(f.Tab1.Tab(), 1);

    const std::string three = file("three.txt", {record("0000000012", " 0001.0000", "-0001.0002"),
                                                 record("0000000013", "-0002.0000", " 0002.0000"),
                                                 record("0000000014", " 9999.9999", "-9999.9999")});
    read(f, three);
    EXPECT_EQ(prompter.lastMessage(), "読み込みました");
    EXPECT_EQ(prompter.messages().back().icon, 0);
    EXPECT_EQ(f.Tab1.Tab(), 0);
    EXPECT_EQ(column(f, 3), (std::vector<std::string>{"L010000000012", "", "L010000000013", "", "L010000000014", ""}));
    EXPECT_EQ(column(f, 4), (std::vector<std::string>{"2018/05/12", "", "2018/05/12", "", "2018/05/12", ""}));
    EXPECT_EQ(column(f, 7), (std::vector<std::string>{"", "1.0001", "", "-2.0000", "", ""}));

    // A shorter file replaces the grid: no row of the first reading stays below.
    read(f, file("one.txt", {record("0000000021", " 0000.5000", "-0000.5000")}));
    EXPECT_EQ(column(f, 3), (std::vector<std::string>{"L010000000021", ""}));

    // A broken file changes nothing and names its line.
    read(f, file("broken.txt", {record("0000000031", " 0000.5000", "-0000.5000"),
                                record("0000000032", " 00x0.5000", "-0000.5000")}));
    const ui::PromptRecord m = prompter.messages().back();
    EXPECT_EQ(m.title, "FcShRead");
    EXPECT_EQ(m.icon, ui::vbCritical);
    EXPECT_NE(m.text.find("5 行目"), std::string::npos) << m.text;
    EXPECT_EQ(column(f, 3), (std::vector<std::string>{"L010000000021", ""}));

    // No key code: nothing saved.
    f.m1item[1].trigger();
    EXPECT_EQ(prompter.lastMessage(), "キーコードを入力してください");
    f.txtFileName.setText(" K1 ");
    f.m1item[1].trigger();
    EXPECT_EQ(prompter.lastMessage(), "保存しました");
    EXPECT_EQ(saved("K1"), std::vector<std::string>{"K1|1|L010000000021|0.5000"});

    // Reopening the listed set replaces the grid and names the key code.
    f.LstFilName.setListIndex(0);
    EXPECT_EQ(f.LblFileName.Caption(), "OLD");
    f.CmdReopen.click();
    EXPECT_EQ(f.Tab1.Tab(), 0);
    EXPECT_EQ(f.txtFileName.Text(), "OLD");
    EXPECT_EQ(column(f, 3), (std::vector<std::string>{"L010000000007", ""}));
    EXPECT_EQ(column(f, 7), (std::vector<std::string>{"", "1.0000"}));
}

TEST_F(PrevWindow, ClearThenSaveAsksBeforeDeletingTheSavedSet) {
    fZenaki& f = open();
    f.LstFilName.setListIndex(0);
    f.CmdReopen.click();
    f.m1item[0].trigger();
    EXPECT_EQ(f.Grid1.Rows(), 2);
    EXPECT_EQ(f.txtFileName.Text(), "OLD");

    prompter.answerMsgBox(ui::vbNo);
    f.m1item[1].trigger();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].icon, ui::vbQuestion);
    EXPECT_NE(prompter.messages()[0].text.find("OLD"), std::string::npos);
    EXPECT_EQ(saved("OLD").size(), 1u);

    prompter.answerMsgBox(ui::vbYes);
    f.m1item[1].trigger();
    EXPECT_EQ(prompter.lastMessage(), "保存しました");
    EXPECT_TRUE(saved("OLD").empty());
}

TEST_F(PrevWindow, GridKeysActOnTheirCellsOnly) {
    fZenaki& f = open();
    read(f, file("two.txt", {record("0000000012", " 0001.0000", "-0001.0000"),
                             record("0000000013", " 0002.0000", "-0002.0000")}));
    f.Tab1.setTab(0);
    auto at = [&](int r, int c) {
        f.Grid1.setRow(r);
        f.Grid1.setCol(c);
    };
    // Delete empties the benchmark of a benchmark row, not the runs of an interval row.
    at(2, 5);
    QTest::keyClick(&f.Grid1, Qt::Key_Delete);
    EXPECT_EQ(f.Grid1.TextMatrix(2, 5), "1");
    at(1, 3);
    QTest::keyClick(&f.Grid1, Qt::Key_Delete);
    EXPECT_EQ(f.Grid1.TextMatrix(1, 3), "");
    // Typing appends to the mean of an interval row; Backspace takes the last character.
    at(2, 7);
    QTest::keyClicks(&f.Grid1, "9");
    EXPECT_EQ(f.Grid1.TextMatrix(2, 7), "1.00009");
    QTest::keyClick(&f.Grid1, Qt::Key_Backspace);
    EXPECT_EQ(f.Grid1.TextMatrix(2, 7), "1.0000");
    // Enter opens the edit box on any cell; its next Enter writes the cell.
    at(2, 6);
    QTest::keyClick(&f.Grid1, Qt::Key_Return);
    ASSERT_TRUE(f.txtEditBox.isVisible());
    f.txtEditBox.setText("-1.0001");
    QTest::keyClick(&f.txtEditBox, Qt::Key_Return);
    EXPECT_FALSE(f.txtEditBox.isVisible());
    EXPECT_EQ(f.Grid1.TextMatrix(2, 6), "-1.0001");
    // In the row handle Enter inserts an empty row below, Delete removes the row.
    at(3, 0);
    QTest::keyClick(&f.Grid1, Qt::Key_Return);
    EXPECT_EQ(f.Grid1.Rows(), 6);
    EXPECT_EQ(f.Grid1.TextMatrix(4, 3), "");
    EXPECT_EQ(f.Grid1.TextMatrix(5, 5), "2");
    at(4, 0);
    QTest::keyClick(&f.Grid1, Qt::Key_Delete);
    EXPECT_EQ(f.Grid1.Rows(), 5);
    EXPECT_EQ(f.Grid1.TextMatrix(4, 5), "2");
}

// The window as its start leaves it, loaded at once or, as the program starts it, once its
// first paint is done: the file page in front, the era box checked, the saved sets listed and
// the grid headed over one empty row, with nothing current but its first data row.
TEST_F(PrevWindow, StartLeavesTheSameWindowLoadedAtOnceOrAfterItsFirstPaint) {
    for (const bool deferred : {false, true}) {
        SCOPED_TRACE(deferred ? "after the first paint" : "at once");
        if (deferred) ui::deferStartLoad();
        fZenaki& f = open();
        if (deferred) {
            EXPECT_TRUE(f.LoadPending());
            ASSERT_TRUE(ravo::test::waitForPendingLoads());
        }
        EXPECT_EQ(f.Tab1.Tab(), 1);
        EXPECT_EQ(f.txtWarekiChk.Value(), ui::vbChecked);
        ASSERT_EQ(f.LstFilName.ListCount(), 1);
        EXPECT_EQ(f.LstFilName.List(0), "OLD");
        ASSERT_EQ(f.Grid1.Cols(), hdfile::core::kZenkaiCols);
        EXPECT_EQ(f.Grid1.Rows(), 2);
        EXPECT_EQ(f.Grid1.FixedRows(), 1);
        EXPECT_EQ(f.Grid1.FixedCols(), 0);
        EXPECT_EQ(f.Grid1.Row(), 1);
        EXPECT_EQ(f.Grid1.Col(), 1);
        EXPECT_EQ(f.CurRow, 0);
        EXPECT_EQ(f.CurCol, 0);
        for (int c = 0; c < hdfile::core::kZenkaiCols; ++c) {
            EXPECT_EQ(f.Grid1.TextMatrix(0, c), hdfile::core::zenkaiHeads()[static_cast<size_t>(c)].head) << c;
            EXPECT_EQ(f.Grid1.TextMatrix(1, c), "") << c;
        }
        // The widths the head gives, four of them widened to show their numbers whole.
        for (int c : {0, 5, 6, 7})
            EXPECT_NEAR(f.Grid1.ColWidth(c), hdfile::core::zenkaiHeads()[static_cast<size_t>(c)].width, 1) << c;
        for (int c : {1, 2, 3, 4})
            EXPECT_GE(f.Grid1.ColWidth(c), hdfile::core::zenkaiHeads()[static_cast<size_t>(c)].width) << c;
        EXPECT_TRUE(prompter.messages().empty());
        forms::fZenaki.reset();
    }
}

// The current job read while the fonts load leaves the loaded window as the load alone does.
TEST_F(PrevWindow, JobReadAheadLoadsTheFormAsWithout) {
    struct Loaded {
        std::string jobId, appDir;
        int grade = 0;
        std::vector<std::string> files, messages;
        bool operator==(const Loaded&) const = default;
    };
    auto load = [&](bool ahead, bool& readAhead) {
        forms::fZenaki.reset();
        prompter.clear();
        readAhead = ravo::test::markJobAndReadAhead(ahead, [&] { return prompter.messages().size(); });
        fZenaki& f = open();
        EXPECT_FALSE(Common::CurrentJobReadAhead()) << "taken by the load";
        Loaded out{Common::CurJobId, Common::AppDir, Common::CurTokyu, {}, {}};
        for (int i = 0; i < f.LstFilName.ListCount(); ++i) out.files.push_back(f.LstFilName.List(i));
        for (const auto& m : prompter.messages()) out.messages.push_back(m.text);
        return out;
    };
    const struct {
        const char* jobSel;  // nullptr: no JobSel.txt
        bool missingDb;      // the command line names no database
        bool readAhead;
        std::size_t messages;
        std::vector<std::string> files;
    } cases[] = {
        {"A,1", false, true, 0, {"OLD"}},
        {"B,2", false, true, 0, {"OTHER"}},
        {"A,x", false, false, 1, {"OLD"}},  // no grade digit: the load tells it (the job letter is taken)
        {nullptr, false, false, 0, {"OTHER"}},  // the job marked current in the job database
        {"A,1", true, true, 2, {}},  // the database cannot be opened: each step tells it
    };
    for (const auto& c : cases) {
        const std::string name = std::string(c.jobSel ? c.jobSel : "no JobSel.txt") + (c.missingDb ? ", no database" : "");
        if (c.jobSel) {
            pf.writeJobSel(c.jobSel);
        } else {
            std::filesystem::remove(pf.path("JobSel.txt"));
            ravo::test::ProgramFolder::insertRows(db, "JobData", {"JobId", "Tokyu", "JikkouFlg"}, {{"B", 2, 1}});
        }
        const std::string self = QCoreApplication::applicationFilePath().toStdString();
        const std::string path = c.missingDb ? pf.path("none.mdb") : db;
        const char* argv[] = {self.c_str(), path.c_str()};
        win::setCommandLine(2, argv);
        bool readAhead = false;
        const Loaded without = load(false, readAhead);
        const Loaded with = load(true, readAhead);
        EXPECT_EQ(readAhead, c.readAhead) << name;
        EXPECT_EQ(without.messages.size(), c.messages) << name;
        EXPECT_EQ(without.files, c.files) << name;
        EXPECT_EQ(with, without) << name;
    }
}

TEST_F(PrevWindow, ResizingStretchesTheTabsAndTheGridOnly) {
    fZenaki& f = open();
    f.setWidth(2 * 8145);
    EXPECT_EQ(f.Grid1.Width(), 15150);
    EXPECT_EQ(f.Tab1.Width(), 15630);
    EXPECT_EQ(f.txtFileName.Width(), 2415);
}

TEST_F(PrevWindow, SecondStartEndsAtOnce) {
    ASSERT_TRUE(ravoprev::Main());
    EXPECT_FALSE(ravoprev::Main());
}

// The load after the first paint leaves every control as painted: nothing is painted again.
TEST_F(PrevWindow, LoadAfterTheFirstPaintPaintsNothingAgain) {
    struct Paints : QObject {
        const fZenaki* form = nullptr;
        int beforeLoad = 0, afterLoad = 0;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint && watched->isWidgetType() && form &&
                static_cast<QWidget*>(watched)->window() == form)
                ++(form->LoadPending() ? beforeLoad : afterLoad);
            return false;
        }
    } paints;
    qApp->installEventFilter(&paints);
    ui::deferStartLoad();
    paints.form = &open();
    ASSERT_TRUE(ravo::test::waitForPendingLoads());
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    qApp->removeEventFilter(&paints);
    ASSERT_GT(paints.beforeLoad, 0);
    EXPECT_EQ(paints.afterLoad, 0);
}

// Every key and chord in every cell of the grid (the row handle aside, where keys add and
// remove rows): no cell takes a control character; the pasted letters in a mean refuse the
// save, naming the cell; the edit box takes a paste's first line without control characters.
TEST_F(PrevWindow, ChordsAndPastesLeaveNoControlCharacterInTheGrid) {
    fZenaki& f = open();
    read(f, file("two.txt", {record("0000000012", " 0001.0000", "-0001.0000"),
                             record("0000000013", " 0002.0000", "-0002.0000")}));
    f.Tab1.setTab(0);
    f.Grid1.setRow(2);
    f.Grid1.setCol(2);  // the current cell moves, so the form follows each cell set below
    ravo::test::pressEveryChord(f.Grid1, 1);
    EXPECT_EQ(ravo::test::cellsWithControlCharacters(f.Grid1), std::vector<std::string>{});
    EXPECT_EQ(f.Grid1.TextMatrix(2, 7), "1.00007ab58");
    f.txtFileName.setText("K2");
    prompter.clear();
    f.m1item[1].trigger();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_NE(prompter.messages()[0].text.find("2行目の"), std::string::npos) << prompter.messages()[0].text;
    EXPECT_NE(prompter.messages()[0].text.find("に数値にない文字があります。"), std::string::npos);
    EXPECT_TRUE(saved("K2").empty());

    // The edit box: Enter opens it, a paste types its first line, Enter writes the cell.
    f.Grid1.setRow(2);
    f.Grid1.setCol(7);
    ravo::test::pressEnter(f.Grid1);
    ASSERT_TRUE(f.txtEditBox.isVisible());
    f.txtEditBox.setText("");
    QApplication::clipboard()->setText(QStringLiteral("1.2\x10" "5\r\n9"));
    ravo::test::pressKey(&f.txtEditBox, Qt::Key_V, Qt::ControlModifier, QString(QChar(22)));
    QTest::keyClick(&f.txtEditBox, Qt::Key_Return);
    EXPECT_EQ(f.Grid1.TextMatrix(2, 7), "1.25");
}

// A mean typed into an interval row, then Enter, then save: a text of number characters that
// makes no number ("1-2", a slip for "-12") is refused with its row and column and nothing is
// stored; a number is stored as the cell shows it.
TEST_F(PrevWindow, ATypedMeanIsANumberFromTheKeyToTheTable) {
    fZenaki& f = open();
    read(f, file("two.txt", {record("0000000012", " 0001.0000", "-0001.0000"),
                             record("0000000013", " 0002.0000", "-0002.0000")}));
    f.Tab1.setTab(0);
    const int r = 2, c = 7;  // the first interval's mean
    const std::string caption = vb::Trim(f.Grid1.TextMatrix(0, c));
    for (const ravo::test::TypedNumber& t : ravo::test::typedNumbers()) {
        SCOPED_TRACE(t.text);
        // Enter opens the edit box on the cell; the text typed there, Enter writes the cell.
        f.Grid1.setRow(r);
        f.Grid1.setCol(c);
        ravo::test::pressEnter(f.Grid1);
        ASSERT_TRUE(f.txtEditBox.isVisible());
        f.txtEditBox.setText("");
        for (const char ch : std::string(t.text))
            ravo::test::pressKey(&f.txtEditBox, Qt::Key_unknown, Qt::NoModifier, QString(QChar(ch)));
        QTest::keyClick(&f.txtEditBox, Qt::Key_Return);
        ASSERT_EQ(f.Grid1.TextMatrix(r, c), t.text);
        f.txtFileName.setText("K3");
        const std::vector<std::string> before = saved("K3");
        prompter.clear();
        f.m1item[1].trigger();
        ASSERT_EQ(prompter.messages().size(), 1u);
        if (!t.number) {
            EXPECT_EQ(prompter.messages()[0].text, mdlGrid::numberCellProblem(t.text, r, c, caption));
            EXPECT_EQ(prompter.messages()[0].title, ui::appTitle());
            EXPECT_EQ(saved("K3"), before);
            continue;
        }
        EXPECT_EQ(prompter.messages()[0].text, "保存しました");
        const std::vector<std::string> rows = saved("K3");
        ASSERT_EQ(rows.size(), 2u);
        // The cell shows exactly what is stored.
        EXPECT_EQ(rows[0], "K3|1|L010000000012|" + f.Grid1.TextMatrix(r, c));
        EXPECT_EQ(f.Grid1.TextMatrix(r, c), t.text);
    }
}

