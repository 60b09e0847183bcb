// RAVODEV offscreen: the menu and the one-window-at-a-time road, the whole-line screen from
// choosing an interval to saving and reopening it, the per-observer screen with its number
// checks, save and reopen, and an unopenable database reported by the lists.

#include "Fixture.h"
#include "deviation/Forms.h"
#include "shared/Common.h"
#include "shared/mdlGrid.h"
#include "support/GridKeys.h"
#include "support/JobReadAhead.h"
#include "support/ProgramFolder.h"
#include "support/StoredControlCharacters.h"
#include "ui/ScriptedPrompter.h"
#include "vb/Conversion.h"
#include "vb/NumberText.h"
#include "vb/Strings.h"
#include "win/Path.h"

#include <QCoreApplication>
#include <QImage>
#include <QTest>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <gtest/gtest.h>

using namespace ravodev;
using deviation_test::Cells;

namespace {

// Gives each test a program folder with one job database, holding a route of three sections and
// one observer, and drives the forms by the clicks, menu triggers and key handlers a user would
// cause. The forms and the program state are globals, so SetUp and TearDown both reset them and a
// reference to a form holds only until that form is unloaded. Work runs in a fixed order: the
// menu, a screen opened from it, the choices from the top down, the open button, then compute and
// save. Results are read from the controls, from the scripted prompter and from the database over
// a separate connection.
class Ravodev : public ::testing::Test {
protected:
    void SetUp() override {
        Common::resetForTests();
        ravodev::resetForTests();
        Common::setProgramFolderForTests(pf.dir());
        // Ending the program is only counted here, so a test can go on after it and check how
        // often it happened. The lambda holds this and is valid only while the fixture object
        // lives.
        Common::setProgramEnd([this] { ++programEnds; });
        db = pf.addJob('A');
        // The line carries the job letter and the grade digit; after the menu has loaded they
        // appear as CurJobId "A" and CurTokyu 1.
        pf.writeJobSel("A,1");
        setCommandLine(db);
        std::vector<std::vector<vb::Variant>> rows;
        // Four rows are stored for three sections: the last row, benchmark D, has an empty date
        // and Null distance and runs, and only closes the section from C. The route is stored in
        // the form route8 gives, while the screens list it as "R1".
        for (const auto& r : deviation_test::threeSections())
            rows.push_back({r.recno, "A", r.project, deviation::core::route8(r.route), r.observer, r.instrument,
                            r.rod, r.date, r.bm, r.metres, r.run1, r.run2, r.kind});
        // Names and values pair by position, so a column added here needs its value at the same
        // place in the rows built above.
        pf.insertRows(db, "EditTextData",
                      {"RECNO", "JobId", "事業番号", "路線番号", "観測者", "使用測器", "使用標尺", "観測日", "水準点",
                       "距離", "比高Ⅰ", "比高Ⅱ", "DataKubun"},
                      rows);
        // Every height row names observer 1, so one master entry is enough for the observer lists.
        // The instrument master stays empty here; the test that saves in the second mode fills it
        // for itself.
        pf.insertRows(db, "ComKansokushameiMst", {"JobId", "観測者名_分類番号", "観測者名", "観測者名漢字"},
                      {{"A", "1", "YAMADA", "山田"}});
    }
    void TearDown() override {
        // The forms go first, while the state they use is still in place. No event loop runs
        // between the tests, so their deferred deletions must be sent by hand before the program
        // state is reset.
        forms::resetAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ravodev::resetForTests();
        Common::resetForTests();
    }
    static void setCommandLine(const std::string& path) {
        const std::string self = QCoreApplication::applicationFilePath().toStdString();
        const char* argv[] = {self.c_str(), path.c_str()};
        // The count of 2 includes the program's own path, which puts the database in the place of
        // the first argument. It must be set before a screen that reads the database is opened.
        win::setCommandLine(2, argv);
    }
    // Reads over its own connection, so a check sees what a save has written to the database and
    // not what a form still holds. Rows and columns come in the order of the statement; Null gets
    // no text of its own here, unlike in the JobDb fixture.
    Cells rows(const std::string& sql) const {
        dao::Workspace ws;
        dao::Database d = ws.OpenDatabase(db);
        dao::Recordset rs = d.OpenRecordset(sql, dao::dbOpenSnapshot);
        Cells out;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            std::vector<std::string> r;
            for (int i = 0; i < rs.Fields().Count(); ++i) r.push_back(vb::CStr(rs.Fields(i).Value()));
            out.push_back(r);
        }
        rs.Close();
        d.Close();
        return out;
    }
    // Gives the texts in the order shown since the prompter was last cleared. Tests compare the
    // whole list, so an unexpected extra message fails them too; clear the prompter before the
    // step to be checked.
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& m : prompter.messages()) out.push_back(m.text);
        return out;
    }
    void openMenu() {
        // Windows already closed are deleted first, so the test for an existing menu is not
        // answered by one on its way out. A menu that is already visible is left as it is.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!forms::frmHensaMenu.exists() || !forms::frmHensaMenu->isVisible()) forms::frmHensaMenu->Show();
    }
    // The whole-line screen with A to D of R1 read.
    frmZensen& openWholeLine() {
        openMenu();
        forms::frmHensaMenu->CmdZensenOpen.click();
        frmZensen& f = *forms::frmZensen;
        // The order matters: choosing the data kind fills the projects, and the route and
        // benchmark lists follow from the choices before them. Index 3 is D, the last of the four
        // benchmarks A, B, C and D.
        f.LstDataKubun.setListIndex(0);
        f.CmbJigyoBango1.setListIndex(0);
        f.CmbRosenBango1.setListIndex(0);
        f.LstJISuiJunTen.setListIndex(0);
        f.LstItaruSuiJunTen.setListIndex(3);
        f.CmdOpen.click();
        return f;
    }
    // The per-observer screen as the menu opens it.
    frmKansoku& perObserverScreen() {
        // Kept apart from readTable12 so that a test can switch the mode on the opened screen
        // before anything is read.
        openMenu();
        forms::frmHensaMenu->CmdKanoskuOpen.click();
        return *forms::frmKansoku;
    }
    // A to C of the first observer, project and route read as table 12.
    void readTable12(frmKansoku& f) {
        f.LstKansokushaBango1.setListIndex(0);
        f.LstDataKubun.setListIndex(0);
        f.CmbJigyoBango1.setListIndex(0);
        f.CmbRosenBango1.setListIndex(0);
        f.LstJISuiJunTen.setListIndex(0);
        // The end is looked up by its text. The rows of A, B and C are taken, each a section to
        // the next benchmark, so the table gets three rows and the third ends at D.
        f.LstItaruSuiJunTen.setListIndex(indexOf(f.LstItaruSuiJunTen, "C"));
        f.txtNo.setText("12");
        f.CmdOpen.click();
    }
    // The per-observer screen with A to C read as table 12.
    frmKansoku& openPerObserver() {
        frmKansoku& f = perObserverScreen();
        readTable12(f);
        return f;
    }
    // The values of saved tables holding a control character.
    std::vector<std::string> savedControlCharacters(std::initializer_list<const char*> tables) const {
        // One list gathers the finds of all the tables given, so an empty result means that none
        // of them holds such a value.
        std::vector<std::string> out;
        dao::Workspace ws;
        dao::Database d = ws.OpenDatabase(db);
        for (const char* t : tables) ravo::test::addControlCharacterValues(d, t, out);
        d.Close();
        return out;
    }
    static std::vector<std::string> cells(const ui::FlexGrid& g) { return ravo::test::gridCells(g); }
    static int indexOf(ui::ListBox& l, const std::string& text) {
        for (int i = 0; i < l.ListCount(); ++i)
            if (l.List(i) == text) return i;
        // An absent text gives -1, which setListIndex takes as no choice; the open button then
        // complains instead of a wrong entry being read.
        return -1;
    }

    ravo::test::ProgramFolder pf;
    std::string db;
    ui::ScriptedPrompter prompter;
    // Declared after the prompter because members are destroyed in reverse order: the scope ends
    // while the prompter it refers to still exists. It is also in force before SetUp runs, so
    // messages raised there are caught as well.
    ui::PrompterScope scope{prompter};
    int programEnds = 0;
};

TEST_F(Ravodev, MenuShowsOneWindowAtATime) {
    openMenu();
    EXPECT_EQ(forms::frmHensaMenu->Caption(), "偏差表データ作成");
    EXPECT_EQ(Start.DbPath, db);
    EXPECT_EQ(Start.CurJobId, "A");
    EXPECT_EQ(Start.CurTokyu, 1);

    forms::frmHensaMenu->CmdZensenOpen.click();
    ASSERT_TRUE(forms::frmZensen->isVisible());
    EXPECT_FALSE(forms::frmHensaMenu.exists() && forms::frmHensaMenu->isVisible());
    // TableNames is shared by both screens: slot 2 is HensaZensenDet after this one opens and
    // ComKansokushameiMst after the per-observer one. Code that reads it depends on which screen
    // was opened last.
    EXPECT_EQ(deviation::core::TableNames[2], "HensaZensenDet");
    EXPECT_EQ(forms::frmZensen->SSTab1.Tab(), 1);
    EXPECT_EQ(forms::frmZensen->LstDataKubun.ListCount(), 3);
    forms::frmZensen->close();  // the close box returns to the menu
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(forms::frmHensaMenu->isVisible());

    forms::frmHensaMenu->CmdKanoskuOpen.click();
    ASSERT_TRUE(forms::frmKansoku->isVisible());
    EXPECT_EQ(deviation::core::TableNames[2], "ComKansokushameiMst");
    EXPECT_EQ(forms::frmKansoku->lblList.Caption(), "観測者:  番号  観測者名      　  漢字");
    EXPECT_EQ(forms::frmKansoku->LstKansokushaBango1.ListCount(), 1);
    forms::frmKansoku->m0item0[2].trigger();
    ASSERT_TRUE(forms::frmHensaMenu->isVisible());
    // Leaving a screen, by its close box or by its menu item, goes back to the menu without ending
    // the program. Only Command2 on the menu itself raises the count to 1.
    EXPECT_EQ(programEnds, 0);
    forms::frmHensaMenu->Command2.click();
    EXPECT_EQ(programEnds, 1);
    EXPECT_TRUE(prompter.messages().empty()) << prompter.lastMessage();
}

// The menu's panel behind its two rows is grey (#c0c0c0) over its whole area, and the form
// around it is not.
TEST_F(Ravodev, MenuPanelIsGreyToItsEdges) {
    openMenu();
    frmHensaMenu& m = *forms::frmHensaMenu;
    const QImage panel = m.Label1.grab().toImage();
    ASSERT_FALSE(panel.isNull());
    const QColor grey(0xc0, 0xc0, 0xc0);
    const struct {
        const char* where;
        QPoint at;
    } points[] = {
        {"top left", {0, 0}},
        {"top right", {panel.width() - 1, 0}},
        {"bottom left", {0, panel.height() - 1}},
        {"bottom right", {panel.width() - 1, panel.height() - 1}},
        {"middle", {panel.width() / 2, panel.height() / 2}},
    };
    // Pixels run from 0 to width - 1 and height - 1, so the corner points are the outermost ones
    // and a border or an unpainted edge of a single pixel there would fail.
    for (const auto& p : points) EXPECT_EQ(panel.pixelColor(p.at), grey) << p.where;
    const QImage form = m.grab().toImage();
    // QRect's bottom is top + height - 1. For a panel at y 10 with height 20 it is 29, the first
    // row outside is 30 and the row probed is 31. Widget coordinates are used as image pixels,
    // which holds at a device pixel ratio of 1.
    const QPoint outside = m.Label1.geometry().bottomLeft() + QPoint(0, 2);
    EXPECT_NE(form.pixelColor(outside), grey) << "below the panel";
    EXPECT_EQ(form.pixelColor(m.Label1.geometry().topLeft()), grey) << "the panel within the form";
}

// The current job read while the fonts load leaves the loaded menu as the load alone does.
TEST_F(Ravodev, JobReadAheadLoadsTheMenuAsWithout) {
    struct Loaded {
        std::string jobId, startJobId, startDbPath, dbPath, appDir;
        int grade = 0, startGrade = 0;
        std::vector<std::string> messages;
        int ends = 0;
        bool shown = false;
        // The defaulted comparison covers every member, so a field added to Loaded is compared
        // between the two loads without further code, provided load fills it.
        bool operator==(const Loaded&) const = default;
    };
    // Each load starts from nothing: forms deleted, program state reset, end count and messages
    // cleared. Without that the second load would inherit from the first and the comparison would
    // prove little. Whether a job was read ahead goes back through the reference parameter.
    auto load = [&](bool ahead, bool& readAhead) {
        forms::resetAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ravodev::resetForTests();
        programEnds = 0;
        prompter.clear();
        readAhead = ravo::test::markJobAndReadAhead(ahead, [&] { return prompter.messages().size(); });
        EXPECT_TRUE(ravodev::Main());
        EXPECT_FALSE(Common::CurrentJobReadAhead()) << "taken by the load";
        return Loaded{Common::CurJobId, Start.CurJobId,  Start.DbPath, Common::DbPath, Common::AppDir,
                      Common::CurTokyu, Start.CurTokyu, messages(),   programEnds,    forms::frmHensaMenu->isVisible()};
    };
    // The readAhead column tells whether the early read is expected to yield a job. It does not
    // for a file without a grade digit or for no file at all, and the load must then reach the
    // same state by its ordinary road.
    const struct {
        const char* jobSel;  // nullptr: no JobSel.txt
        bool missingDb;      // the command line names no database
        bool readAhead;
        std::size_t messages;
        const char* jobId;
        int grade;
    } cases[] = {
        {"A,1", false, true, 0, "A", 1},
        {"B,2", false, true, 0, "B", 2},
        {"A,x", false, false, 1, "A", 9},   // no grade digit: the load tells it (the job letter is taken)
        {nullptr, false, false, 0, "C", 2}, // the job marked current in the job database
        {"A,1", true, true, 0, "A", 1},     // the menu's load opens no database
    };
    for (const auto& c : cases) {
        const std::string name = ravo::test::readAheadCaseName(c.jobSel, c.missingDb);
        // Job C with grade 2 is passed for every case but expected only in the one without
        // JobSel.txt; with the file present its own job letter must come out.
        ravo::test::placeCurrentJob(pf, db, c.jobSel, "C", 2);
        setCommandLine(c.missingDb ? pf.path("none.mdb") : db);
        const auto [without, with, readAhead] = ravo::test::loadWithoutAndWithReadAhead(load);
        EXPECT_EQ(readAhead, c.readAhead) << name;
        // The plain load is checked against the table and the other load only against the plain
        // one, so a failure in the last line alone points to the read-ahead.
        EXPECT_EQ(without.messages.size(), c.messages) << name;
        EXPECT_EQ(without.startJobId, c.jobId) << name;
        EXPECT_EQ(without.startGrade, c.grade) << name;
        EXPECT_TRUE(without.shown) << name;
        EXPECT_EQ(with, without) << name;
    }
}

TEST_F(Ravodev, WholeLineReadsComputesSavesAndReopens) {
    openMenu();
    forms::frmHensaMenu->CmdZensenOpen.click();
    frmZensen& f = *forms::frmZensen;
    f.LstDataKubun.setListIndex(0);
    ASSERT_EQ(f.CmbJigyoBango1.ListCount(), 1);
    f.CmbJigyoBango1.setListIndex(0);
    ASSERT_EQ(f.CmbRosenBango1.ListCount(), 1);
    EXPECT_EQ(f.CmbRosenBango1.List(0), "R1");
    f.CmbRosenBango1.setListIndex(0);
    ASSERT_EQ(f.LstJISuiJunTen.ListCount(), 4);
    f.LstJISuiJunTen.setListIndex(0);
    f.LstItaruSuiJunTen.setListIndex(3);
    EXPECT_EQ(f.lblItaruSuiJunTen.Caption(), "D");
    f.CmdOpen.click();
    EXPECT_EQ(f.SSTab1.Tab(), 0);
    EXPECT_EQ(f.Grid1.tabIndex(), 1) << "the keyboard order follows the tab shown";
    EXPECT_EQ(f.Grid2.tabIndex(), 4);
    EXPECT_EQ(f.lblJigyoBango.Caption(), "P1");
    // The whole line becomes one row: 1000 + 2000 + 500 m gives 3.500 km. The third grid keeps the
    // single sections, its third row ending at D.
    EXPECT_EQ(f.Grid1.TextMatrix(1, 2), "3.500");
    EXPECT_EQ(f.Grid3.TextMatrix(3, 2), "D");

    // Keys reach the remark only.
    f.Grid1.setRow(1);
    f.Grid1.setCol(0);
    int key = 'x';
    f.Grid1_KeyPress(key);
    EXPECT_EQ(f.Grid1.TextMatrix(1, 0), "A");
    f.Grid1.setCol(8);
    // The key is set anew so that the second press does not depend on what the first call left in
    // the variable. Column 0 must refuse a key and column 8, the remark, take it.
    key = 'm';
    f.Grid1_KeyPress(key);
    f.CmdHensa.click();
    // The value agrees with the differences of 0.3, -1.5 and 0 mm: 0.09 / 1 + 2.25 / 2 + 0 / 0.5 =
    // 1.215, divided by 4 times 3 sections is 0.10125, and its square root is 0.318.
    EXPECT_EQ(f.Grid2.TextMatrix(1, 6), "0.32");
    f.m0Item1[1].trigger();
    EXPECT_EQ(messages(), std::vector<std::string>{"保存しました"});
    EXPECT_EQ(rows("SELECT 事業番号, 距離, 備考 FROM HensaZensenDet"), (Cells{{"P1", "3.500", "m"}}));

    // The screen is emptied before the reopen, so the remark and the total found afterwards come
    // from the database and are not left over from the work above.
    f.m0Item1[0].trigger();
    EXPECT_EQ(f.Grid1.TextMatrix(1, 0), "");
    ASSERT_EQ(f.CmbJigyoBango2.ListCount(), 1) << "what was saved is listed in the same window";
    f.CmbJigyoBango2.setListIndex(0);
    f.CmdReOpen.click();
    EXPECT_EQ(f.Grid1.TextMatrix(1, 8), "m");
    EXPECT_EQ(f.Grid2.TextMatrix(1, 6), "0.32");
    EXPECT_EQ(f.lblDatakubun.Caption(), "0:1往復 本作業、検測、取付");
}

TEST_F(Ravodev, PerObserverChecksTheNumberSavesAndReopens) {
    openMenu();
    forms::frmHensaMenu->CmdKanoskuOpen.click();
    frmKansoku& f = *forms::frmKansoku;
    f.LstKansokushaBango1.setListIndex(0);
    EXPECT_EQ(f.lblKansokushaBunruiBango1.Caption(), "1");
    f.LstDataKubun.setListIndex(0);
    f.CmbJigyoBango1.setListIndex(0);
    f.CmbRosenBango1.setListIndex(0);
    ASSERT_EQ(f.LstJISuiJunTen.ListCount(), 4);
    f.LstJISuiJunTen.setListIndex(0);
    f.LstItaruSuiJunTen.setListIndex(indexOf(f.LstItaruSuiJunTen, "C"));
    // A number with a letter in it must stop the open before any row is read, hence the check that
    // the grid is still empty. The other choices survive the refusal: only the number is corrected
    // before the next click.
    f.txtNo.setText("12a");
    f.CmdOpen.click();
    EXPECT_EQ(messages(), std::vector<std::string>{"No.は数字を入力してください。"});
    EXPECT_EQ(f.Grid1.TextMatrix(1, 0), "");
    f.txtNo.setText("12");
    f.CmdOpen.click();
    EXPECT_EQ(f.SSTab1.Tab(), 0);
    EXPECT_EQ(f.Grid1.TextMatrix(3, 2), "D");
    EXPECT_EQ(f.lblNo.Caption(), "12");
    EXPECT_EQ(f.lblKikanFrom.Caption(), "2024/05/01");
    f.CmdHensa.click();
    EXPECT_EQ(f.Grid2.TextMatrix(1, 0), "3");
    f.m0item0[1].trigger();
    EXPECT_EQ(messages().back(), "保存しました");
    EXPECT_EQ(rows("SELECT 偏差表No, 処理区分 FROM HensaKansokuHead"), (Cells{{"12", "0"}}));

    f.m0item0[0].trigger();
    ASSERT_EQ(f.CmbJigyoBango2.ListCount(), 1) << "what was saved is listed in the same window";
    f.CmbJigyoBango2.setListIndex(0);
    ASSERT_EQ(f.LstKansokushaBango2.ListCount(), 1);
    f.LstKansokushaBango2.setListIndex(0);
    // The saved table numbers are listed when the observer list loses the focus. Choosing an entry
    // in code moves no focus, so the handler is called directly; without it the number list would
    // have nothing to choose.
    f.LstKansokushaBango2_LostFocus();
    ASSERT_EQ(f.CmbHensahyouNo.ListCount(), 1);
    f.CmbHensahyouNo.setListIndex(0);
    f.CmdReOpen.click();
    EXPECT_EQ(f.Grid1.TextMatrix(3, 0), "3");
    EXPECT_EQ(f.Grid2.TextMatrix(1, 0), "3");
    EXPECT_EQ(f.lblKansokushaMei2.Caption(), "YAMADA");
}

// A save lists what it saved on the saved-data tab of the same window: the whole-line table's
// project number, and on the per-observer screen the project, the observer and every table
// number saved, the choices made there kept (both modes).
TEST_F(Ravodev, ASaveListsWhatItSavedInTheSameWindow) {
    // The second mode lists instruments instead of observers, so the master needs the instrument 5
    // that the height rows name.
    pf.insertRows(db, "ComShiyouKIkaimeiMst", {"JobId", "使用機械名_分類番号", "使用機械名", "使用機械番号"},
                  {{"A", "5", "LEVEL", "N1"}});
    {
        frmZensen& f = openWholeLine();
        ASSERT_EQ(f.CmbJigyoBango2.ListCount(), 0);
        f.CmdHensa.click();
        f.m0Item1[1].trigger();
        ASSERT_EQ(messages(), std::vector<std::string>{"保存しました"});
        ASSERT_EQ(f.CmbJigyoBango2.ListCount(), 1);
        EXPECT_EQ(f.CmbJigyoBango2.List(0), "P1");
        f.CmbJigyoBango2.setListIndex(0);
        // Clearing the screen must leave the choice on the saved-data tab alone, since the reopen
        // below relies on it without choosing again.
        f.m0Item1[0].trigger();
        f.CmdReOpen.click();
        EXPECT_EQ(f.lblJigyoBango.Caption(), "P1");
        EXPECT_EQ(f.Grid1.TextMatrix(1, 2), "3.500");
        f.m0Item1[1].trigger();  // saved again: listed once, still chosen
        ASSERT_EQ(f.CmbJigyoBango2.ListCount(), 1);
        EXPECT_EQ(f.CmbJigyoBango2.ListIndex(), 0);
        EXPECT_EQ(messages(), (std::vector<std::string>{"保存しました", "保存しました"}));
        f.m0Item1[2].trigger();
    }
    // Mode 0 works by observer and mode 1 by instrument, which is why the chosen number is "1" in
    // one round and "5" in the other.
    for (int m : {0, 1}) {
        prompter.clear();
        frmKansoku& f = perObserverScreen();
        // Setting the button's value is followed by explicit calls of the handlers: one for the
        // mode of the tab that reads, one for the mode of the saved-data tab. Both tabs must stand
        // on the same mode, or the save would not show up in the list.
        f.optSyori[m].setValue(true);
        f.optSyori_Click(m);
        f.optSyori2_GotFocus(m);
        // Taken before the save and checked after it. In the second round project P1 already has a
        // table saved in mode 0, so a count of 0 also shows that the list holds only the tables of
        // its own mode.
        const int before = f.CmbJigyoBango2.ListCount();
        readTable12(f);
        f.CmdHensa.click();
        f.m0item0[1].trigger();
        ASSERT_EQ(messages(), std::vector<std::string>{"保存しました"}) << "mode " << m;
        EXPECT_EQ(before, 0) << "mode " << m;
        ASSERT_EQ(f.CmbJigyoBango2.ListCount(), 1) << "mode " << m;
        f.CmbJigyoBango2.setListIndex(0);
        ASSERT_EQ(f.LstKansokushaBango2.ListCount(), 1) << "mode " << m;
        f.LstKansokushaBango2.setListIndex(0);
        f.LstKansokushaBango2_LostFocus();
        ASSERT_EQ(f.CmbHensahyouNo.ListCount(), 1) << "mode " << m;
        f.CmbHensahyouNo.setListIndex(0);
        // The same sections saved as table 13: listed beside 12, the choices kept.
        f.txtNo.setText("13");
        f.m0item0[0].trigger();
        f.CmdOpen.click();
        f.m0item0[1].trigger();
        ASSERT_EQ(f.CmbHensahyouNo.ListCount(), 2) << "mode " << m;
        EXPECT_EQ(f.CmbHensahyouNo.List(1), "13");
        EXPECT_EQ(f.CmbHensahyouNo.Text(), "12");
        EXPECT_EQ(f.CmbJigyoBango2.Text(), "P1");
        EXPECT_EQ(f.lblKansokushaBunruiBango3.Caption(), m == 0 ? "1" : "5");
        prompter.clear();
        // Table 13 was the last one read and saved, yet the reopen must bring back 12, because the
        // choice on the saved-data tab decides.
        f.CmdReOpen.click();
        EXPECT_EQ(messages(), std::vector<std::string>{}) << "mode " << m;
        EXPECT_EQ(f.lblNo.Caption(), "12");
        EXPECT_EQ(f.Grid1.TextMatrix(3, 0), "3");
        f.m0item0[2].trigger();
    }
}

TEST_F(Ravodev, UnopenableDatabaseIsReportedByTheLists) {
    // The folder does not exist, so no database can be opened. The menu and the screen still come
    // up; the first read happens when a data kind is chosen and the project list has to be filled.
    setCommandLine(pf.dir() + "missing/RAVOBASE.mdb");
    openMenu();
    forms::frmHensaMenu->CmdZensenOpen.click();
    frmZensen& f = *forms::frmZensen;
    f.LstDataKubun.setListIndex(0);
    const auto ms = prompter.messages();
    ASSERT_FALSE(ms.empty());
    // The title carries the name of the routine that failed, which tells the list at fault apart
    // from the others. Only the last message is checked, so earlier ones are allowed.
    EXPECT_EQ(ms.back().title, "FcZenSetCmbJigyoBango");
    EXPECT_EQ(ms.back().icon, ui::vbCritical);
}

}  // namespace

namespace {

// Every key and chord in every cell of both screens' key-edited grid: no cell and no saved
// value takes a control character; the pastes type the clipboard's first line.
TEST_F(Ravodev, ChordsAndPastesLeaveNoControlCharacterInTheGrids) {
    const auto chords = ravo::test::gridChords();
    // The screens are described by functions because each is opened twice and must be looked up
    // afresh each time. The table list only points to an array that lives as long as the screens
    // array below, so a Screen must not be copied out to outlive it.
    struct Screen {
        const char* name;
        std::function<ui::FlexGrid&()> open;
        std::function<void()> save;
        std::initializer_list<const char*> tables;
        int remark;  // the remark column
        std::function<void()> clear;
    };
    const Screen screens[] = {
        {"whole line", [this]() -> ui::FlexGrid& { return openWholeLine().Grid1; },
         [] { forms::frmZensen->m0Item1[1].trigger(); }, {"HensaZensenDet", "HensaZensenFoot"}, 8,
         [] { forms::frmZensen->m0Item1[0].trigger(); }},
        {"per observer", [this]() -> ui::FlexGrid& { return openPerObserver().Grid1; },
         [] { forms::frmKansoku->m0item0[1].trigger(); }, {"HensaKansokuHead", "HensaKansokuDet", "HensaKansokuFoot"},
         7, [] { forms::frmKansoku->m0item0[0].trigger(); }},
    };
    for (const Screen& s : screens) {
        SCOPED_TRACE(s.name);
        ui::FlexGrid& g = s.open();
        ASSERT_GT(g.Rows(), 1);
        ravo::test::pressEveryChord(g);
        EXPECT_EQ(ravo::test::cellsWithControlCharacters(g), std::vector<std::string>{});
        const auto shown = cells(g);
        // The pasted text must be found in at least one cell. Otherwise the check above would also
        // pass if the chords had never reached the grid.
        EXPECT_NE(std::find_if(shown.begin(), shown.end(),
                               [](const std::string& t) { return t.find("7ab58") != std::string::npos; }),
                  shown.end());
        // Read again (the per-observer grid takes text in every column, which its table
        // cannot hold) and saved with the chords pressed in a remark.
        s.clear();
        // From here on the new reference is used, as opening the screen again need not give the
        // same grid object.
        ui::FlexGrid& again = s.open();
        for (const auto& chord : chords) ravo::test::pressChord(again, 1, s.remark, chord);
        // The last chord must leave the pasted text at the end of the remark. A remark shorter
        // than five characters makes the start position wrap round and substr throw, which fails
        // the test as well.
        EXPECT_EQ(again.TextMatrix(1, s.remark).substr(again.TextMatrix(1, s.remark).size() - 5), "7ab58");
        prompter.clear();
        s.save();
        EXPECT_EQ(messages(), std::vector<std::string>{"保存しました"});
        EXPECT_EQ(savedControlCharacters(s.tables), std::vector<std::string>{});
    }
}

// A round-trip difference typed into the per-observer grid: a text of number characters that
// makes no number ("1-1") stops 計算 with the totals as they were and is refused at the save
// with its row and column, nothing stored; a number is stored as typed and the totals count
// the same value the save stores.
TEST_F(Ravodev, ATypedRoundTripDifferenceIsANumberFromTheKeyToTheTable) {
    namespace k = deviation::core::kansoku;
    struct Case {
        const char* typed;
        bool number;
    };
    // All these texts consist of digits, signs and points, so the grid accepts each key and only
    // the finished text can be judged. "12." and ".5" count as numbers; a sign after a digit, two
    // signs, two points, or a lone sign or point do not.
    const Case cases[] = {{"1-1", false}, {"0.7224-", false}, {"--1", false}, {"1.2.3", false}, {"+", false},
                          {".", false},   {"-12", true},      {"+0.5", true}, {".5", true},     {"12.", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        frmKansoku& f = openPerObserver();
        // A good table is computed and saved first. Its stored rows and its totals are the state
        // that a refused text must leave untouched.
        f.CmdHensa.click();
        f.m0item0[1].trigger();
        const Cells saved = rows("SELECT * FROM HensaKansokuDet ORDER BY 鎖部数");
        std::vector<std::string> totals;
        for (int col = 0; col < f.Grid2.Cols(); ++col) totals.push_back(f.Grid2.TextMatrix(1, col));
        // The cell is emptied before typing, so that it ends up holding the typed text alone and
        // not the value read with the new text added.
        f.Grid1.setTextMatrix(1, k::U, "");
        ravo::test::typeInto(f.Grid1, 1, k::U, c.typed);
        EXPECT_EQ(f.Grid1.TextMatrix(1, k::U), c.typed);
        prompter.clear();
        f.CmdHensa.click();
        std::vector<std::string> after;
        for (int col = 0; col < f.Grid2.Cols(); ++col) after.push_back(f.Grid2.TextMatrix(1, col));
        // 計算 names the row and column as the save does (never the bare type mismatch).
        const std::vector<std::string> computed = messages();
        if (!c.number) {
            // The compute message is built with false as the last argument and the save message
            // further down without it, so each step is held to its own wording.
            EXPECT_EQ(computed, std::vector<std::string>{mdlGrid::numberShapeMessage(
                                    1, k::U, vb::Trim(f.Grid1.TextMatrix(0, k::U)), c.typed, false)});
            ASSERT_FALSE(prompter.messages().empty());
            EXPECT_EQ(prompter.messages()[0].title, ui::appTitle());
        } else {
            EXPECT_TRUE(computed.empty());
        }
        prompter.clear();
        f.m0item0[1].trigger();
        if (!c.number) {
            EXPECT_EQ(after, totals);
            EXPECT_EQ(messages(), std::vector<std::string>{mdlGrid::numberShapeMessage(
                                      1, k::U, vb::Trim(f.Grid1.TextMatrix(0, k::U)), c.typed)});
            // All columns of all rows are compared, in a fixed order, so a save that wrote part of
            // the table before refusing would show here.
            EXPECT_EQ(rows("SELECT * FROM HensaKansokuDet ORDER BY 鎖部数"), saved);
        } else {
            EXPECT_EQ(messages(), std::vector<std::string>{"保存しました"});
            const Cells stored = rows("SELECT 往復差 FROM HensaKansokuDet WHERE 鎖部数 = '1'");
            // Each round saves table 12 again, so a single row for the first section shows that a
            // save replaces the earlier table instead of adding to it.
            ASSERT_EQ(stored.size(), 1u);
            // Compared as numbers because the stored text may be written differently from the
            // typed one: "+0.5" and "0.5" are the same value.
            EXPECT_DOUBLE_EQ(vb::numberValue(stored[0][0]), vb::numberValue(c.typed));
            // The totals stored are those the screen computed.
            const Cells foot = rows("SELECT 往復差の総和 FROM HensaKansokuFoot");
            ASSERT_EQ(foot.size(), 1u);
            EXPECT_DOUBLE_EQ(vb::numberValue(foot[0][0]), vb::numberValue(after[k::U_SUM]));
        }
        f.m0item0[0].trigger();
    }
}

// A cell holding a control character refuses the save with its row and column named.
TEST_F(Ravodev, SaveRefusesACellHoldingAControlCharacter) {
    frmZensen& f = openWholeLine();
    // The text is put into the cell directly. Typed keys leave no control character behind, so
    // this is how the check made by the save itself can be reached.
    f.Grid1.setTextMatrix(1, 8, std::string("\x10") + "m");
    prompter.clear();
    f.m0Item1[1].trigger();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].text, mdlGrid::controlCellMessage(1, 8, vb::Trim(f.Grid1.TextMatrix(0, 8))));
    EXPECT_EQ(prompter.messages()[0].title, ui::appTitle());
    EXPECT_EQ(rows("SELECT COUNT(*) FROM HensaZensenDet"), (Cells{{"0"}}));
}

// An open button with a choice missing names it and leaves the screen as it was.
TEST_F(Ravodev, OpenWithAChoiceMissingSaysWhichAndChangesNothing) {
    struct Case {
        const char* name;
        std::function<void()> unchoose;
        std::function<void()> click;
        std::function<const ui::FlexGrid&()> grid;
        const char* message;
    };
    // The lambdas below capture these pointers by reference, so the cases can be listed before a
    // screen exists. The loop must set the right one before it calls a function of the case.
    frmZensen* z = nullptr;
    frmKansoku* k = nullptr;
    // Benchmarks and the observer are unchosen by emptying their labels, not the lists: the open
    // button judges by what the labels show.
    const std::vector<Case> cases = {
        {"whole line without a data kind", [&] { z->LstDataKubun.setListIndex(-1); }, [&] { z->CmdOpen.click(); },
         [&]() -> const ui::FlexGrid& { return z->Grid1; }, "データ区分が未入力です。"},
        {"whole line without a project", [&] { z->CmbJigyoBango1.setListIndex(-1); }, [&] { z->CmdOpen.click(); },
         [&]() -> const ui::FlexGrid& { return z->Grid1; }, "事業番号が未入力です。"},
        {"whole line without a route", [&] { z->CmbRosenBango1.setListIndex(-1); }, [&] { z->CmdOpen.click(); },
         [&]() -> const ui::FlexGrid& { return z->Grid1; }, "路線番号が未入力です。"},
        {"whole line without its first point", [&] { z->lblJISuiJunTen.setCaption(""); },
         [&] { z->CmdOpen.click(); }, [&]() -> const ui::FlexGrid& { return z->Grid1; }, "自水準点が未入力です。"},
        {"whole line without its last point", [&] { z->lblItaruSuiJunTen.setCaption(""); },
         [&] { z->CmdOpen.click(); }, [&]() -> const ui::FlexGrid& { return z->Grid1; }, "至水準点が未入力です。"},
        {"whole line reopen without a project", [&] { z->CmbJigyoBango2.setListIndex(-1); },
         [&] { z->CmdReOpen.click(); }, [&]() -> const ui::FlexGrid& { return z->Grid1; }, "事業番号が未入力です。"},
        {"per observer without an observer", [&] { k->lblKansokushaBunruiBango1.setCaption(""); },
         [&] { k->CmdOpen.click(); }, [&]() -> const ui::FlexGrid& { return k->Grid1; },
         "観測者名分類番号が未入力です。"},
        {"per observer without a route", [&] { k->CmbRosenBango1.setListIndex(-1); }, [&] { k->CmdOpen.click(); },
         [&]() -> const ui::FlexGrid& { return k->Grid1; }, "路線番号が未入力です。"},
        {"per observer reopen without a project", [&] { k->CmbJigyoBango2.setListIndex(-1); },
         [&] { k->CmdReOpen.click(); }, [&]() -> const ui::FlexGrid& { return k->Grid1; }, "事業番号が未入力です。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The start of the name decides which screen is opened and unloaded, so the name of a new
        // case for the whole-line screen must begin with "whole".
        const bool whole = std::string(c.name).rfind("whole", 0) == 0;
        if (whole) {
            z = &openWholeLine();
            z->CmdOpen.click();  // the chosen stretch read once more: every choice made
        } else {
            k = &openPerObserver();
        }
        const auto before = cells(c.grid());
        c.unchoose();
        prompter.clear();
        c.click();
        EXPECT_EQ(messages(), std::vector<std::string>{c.message});
        ASSERT_FALSE(prompter.messages().empty());
        EXPECT_EQ(prompter.messages()[0].title, ui::appTitle());
        EXPECT_EQ(cells(c.grid()), before);
        // The screen is unloaded and its deletion carried out, so the next case starts on a new
        // form with no choice removed. The pointer set above is stale from here until the next
        // round sets it again.
        if (whole)
            forms::frmZensen->Unload();
        else
            forms::frmKansoku->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The per-observer totals grid shows its heading and its data row whole.
TEST_F(Ravodev, PerObserverTotalsRowShowsWhole) {
    frmKansoku& f = openPerObserver();
    f.CmdHensa.click();
    // Positions inside the grid are measured only once the window has been shown and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    ASSERT_EQ(f.Grid2.Rows(), 2);
    const QRect row = f.Grid2.visualRect(f.Grid2.model()->index(0, 0));
    ASSERT_TRUE(row.isValid());
    EXPECT_GE(row.top(), 0);
    // QRect's bottom is the last row of pixels inside it, so a viewport of 20 pixels holds rows 0
    // to 19 and the limit is height - 1.
    EXPECT_LE(row.bottom(), f.Grid2.viewport()->height() - 1) << "row " << row.height() << "px, room "
                                                               << f.Grid2.viewport()->height() << "px";
}

}  // namespace

namespace {

// An observer the master holds from an earlier build, longer than today's entry limits (28
// full-width characters in kanji, the limit before): the per-observer screen shows the names
// whole, the save stores them whole, the reopen shows them whole and a save after editing a
// remark keeps them byte for byte.
TEST_F(Ravodev, AnObserverStoredUnderAnEarlierLimitIsShownAndSavedWhole) {
    std::string kanji;
    // The 28th character differs from the 27 before it, so a name cut by even one character no
    // longer compares equal.
    for (int i = 0; i < 27; ++i) kanji += "観";
    kanji += "測";
    const std::string name(30, 'N');
    {
        dao::Workspace ws;
        dao::Database d = ws.OpenDatabase(db);
        // No condition is needed as the fixture stores one observer. The connection is closed
        // before the screen opens, so the observer list reads the long names from the start.
        d.Execute("UPDATE ComKansokushameiMst SET 観測者名 = ?, 観測者名漢字 = ?", {vb::Variant(name), vb::Variant(kanji)});
        d.Close();
    }
    frmKansoku& f = openPerObserver();
    EXPECT_EQ(f.lblKansokushaMei1.Caption(), name);
    EXPECT_EQ(f.lblKansokushaMeiKanji1.Caption(), kanji);
    f.CmdHensa.click();
    f.m0item0[1].trigger();
    EXPECT_EQ(messages().back(), "保存しました");
    const std::string head = "SELECT 観測者名, 観測者名漢字 FROM HensaKansokuHead";
    EXPECT_EQ(rows(head), (Cells{{name, kanji}}));

    f.m0item0[0].trigger();
    ASSERT_EQ(f.CmbJigyoBango2.ListCount(), 1) << "what was saved is listed in the same window";
    f.CmbJigyoBango2.setListIndex(0);
    ASSERT_EQ(f.LstKansokushaBango2.ListCount(), 1);
    f.LstKansokushaBango2.setListIndex(0);
    f.LstKansokushaBango2_LostFocus();
    ASSERT_EQ(f.CmbHensahyouNo.ListCount(), 1);
    f.CmbHensahyouNo.setListIndex(0);
    f.CmdReOpen.click();
    EXPECT_EQ(f.lblKansokushaMei2.Caption(), name);
    EXPECT_EQ(f.lblKansokushaMeiKanji2.Caption(), kanji);
    // The edit follows the reopen, so the second save works from the names read back from the
    // saved table, and a cut in either direction would show in the last comparison.
    ravo::test::typeInto(f.Grid1, 1, deviation::core::kansoku::BIKOU, "x");
    prompter.clear();
    f.m0item0[1].trigger();
    EXPECT_EQ(messages().back(), "保存しました");
    EXPECT_EQ(rows(head), (Cells{{name, kanji}}));
}

}  // namespace

namespace {

// A whole-line table an earlier build saved with a number column holding no number ("1-2"):
// reopened, its 計算 names the row and column instead of the bare type mismatch and computes
// nothing.
TEST_F(Ravodev, AWholeLineTableSavedWithANonNumberNamesItsCellOnCompute) {
    openMenu();
    forms::frmHensaMenu->CmdZensenOpen.click();
    frmZensen& f = *forms::frmZensen;
    f.LstDataKubun.setListIndex(0);
    f.CmbJigyoBango1.setListIndex(0);
    f.CmbRosenBango1.setListIndex(0);
    f.LstJISuiJunTen.setListIndex(0);
    f.LstItaruSuiJunTen.setListIndex(3);
    f.CmdOpen.click();
    f.CmdHensa.click();
    f.m0Item1[1].trigger();
    ASSERT_EQ(messages(), std::vector<std::string>{"保存しました"});
    {
        dao::Workspace ws;
        dao::Database d = ws.OpenDatabase(db);
        // A whole-line table is stored as one row, so the update needs no condition. Writing to
        // the table directly puts in a text that is there before the reopen reads it.
        d.Execute("UPDATE HensaZensenDet SET UUperS = '1-2'");
        d.Close();
    }
    f.m0Item1[0].trigger();
    ASSERT_EQ(f.CmbJigyoBango2.ListCount(), 1) << "what was saved is listed in the same window";
    f.CmbJigyoBango2.setListIndex(0);
    f.CmdReOpen.click();
    // The reopen shows the stored text as it is; the compute step is the one that judges it. The
    // test stops here if the text is not in the grid, since the message below would then mean
    // nothing.
    ASSERT_EQ(f.Grid1.TextMatrix(1, deviation::core::zensen::UUS), "1-2");
    // Taken after the reopen and before the compute, so the last check shows that a refused
    // compute leaves the earlier total on the screen.
    const std::string total = f.Grid2.TextMatrix(1, 6);
    prompter.clear();
    f.CmdHensa.click();
    EXPECT_EQ(messages(), std::vector<std::string>{mdlGrid::numberShapeMessage(
                              1, deviation::core::zensen::UUS,
                              vb::Trim(f.Grid1.TextMatrix(0, deviation::core::zensen::UUS)), "1-2", false)});
    EXPECT_EQ(f.Grid2.TextMatrix(1, 6), total);
}

}  // namespace
