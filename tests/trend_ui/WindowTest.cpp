// RAVOTREND offscreen: the start with the job path and the menu, one window at a time,
// the preliminary report form loading and computing hand-made results, and the loads it
// refuses.

#include "WindowFixture.h"
#include "support/GridKeys.h"
#include "support/JobReadAhead.h"
#include "trend/Program.h"
#include "trend/core/Prelim.h"
#include "trend/fMain.h"
#include "trend/fPR.h"
#include "ui/ScriptedPrompter.h"
#include "vb/Conversion.h"
#include "win/Path.h"
#include "win/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <string>
#include <vector>

using namespace ravotrend;
using trend::padRoute;

namespace {

// One benchmark of a route's observed results and the interval from it.
struct Res {
    // Comes back as text in the report: benchmark n of the stretch stands in grid row 2n − 1, so
    // A, B and C are in rows 1, 3 and 5, with the interval rows 2 and 4 between them.
    std::string bench;
    std::string date;  // empty: no interval from this benchmark
    // Written as "0" when empty, unlike the date, height and mean, which become Null.
    std::string dist;
    // The table keeps sign and size in separate columns, so addRoute splits these: "-1.2332" is
    // stored as "-" and "1.2332".
    std::string run1, run2;  // signed
    // The records here give a height to the first benchmark alone; the heights further down come
    // from adding the means to it.
    std::string height, mean;
};

// Puts hand-made results into the fixture's database and drives the forms through their controls.
// Records must be added before openReportForm, because the form looks for data as it opens and
// reports a job that has none.
class TrendWindow : public trend_window_test::ProgramWindow {
protected:
    // Writes one record per benchmark in the order given, for job A and project P1. Calling it
    // again for the same route with another kind adds a second set beside the first, as the
    // starting-distance test does.
    void addRoute(const std::string& route, const std::vector<Res>& rows, const std::string& kind = "0") {
        std::vector<std::vector<vb::Variant>> out;
        // Starts again at 1 for each call, so the order counts within one route and kind.
        long order = 1;
        // A blank, not "+", marks a positive value, and an empty one gets the blank too.
        auto sign = [](const std::string& v) { return std::string(!v.empty() && v[0] == '-' ? "-" : " "); };
        auto mag = [](const std::string& v) { return !v.empty() && v[0] == '-' ? v.substr(1) : v; };
        // Makes "not observed" a database Null instead of an empty text.
        auto opt = [](const std::string& v) { return v.empty() ? vb::Variant::null() : vb::Variant(v); };
        for (const Res& r : rows)
            out.push_back({"A", "P1", padRoute(route), order++, kind, r.bench, opt(r.date),
                           r.dist.empty() ? "0" : r.dist, sign(r.run1), mag(r.run1), sign(r.run2), mag(r.run2),
                           opt(r.height), opt(r.mean), "1"});
        pf.insertRows(db, "KansokuSeikaData",
                      {"JobId", "事業番号", "路線番号", "SaveOrder", "DataKubun", "標石番号", "観測年月日", "距離",
                       "往観側符号", "往観側比高", "復観側符号", "復観側比高", "標高", "中数", "使用標尺名_分類番号"},
                      out);
    }
    // A plain route A → B → C of 100 m and 250 m.
    void plainRoute() {
        // C ends the route and so has no observation of its own. The expected figures in the tests
        // follow from these rows: distances 100 + 250 = 350, heights 10.0000, 10.1234 and 10.1000.
        addRoute("0001", {{"A", "20260501", "100", "1.2345", "-1.2332", "10.0000", "0.1234"},
                          {"B", "20260502", "250", "-0.5004", "0.5000", "", "-0.0234"},
                          {"C", "", "", "", "", "", ""}});
    }
    // The cells of grid rows 1 … last as the operator sees them.
    static std::vector<std::vector<std::string>> cells(fPR& f, int last) {
        // Copies the texts out, so a snapshot taken before a save or a clear can be compared with
        // the grid afterwards.
        std::vector<std::vector<std::string>> out;
        for (int r = 1; r <= last; ++r) {
            std::vector<std::string> row;
            for (int c = 0; c < trend::PrCols; ++c) row.push_back(f.Grid1.TextMatrix(r, c));
            out.push_back(row);
        }
        return out;
    }
    long count(const std::string& table) { return countOf("SELECT COUNT(*) FROM " + table); }
    fPR& openReportForm() {
        // EXPECT and not ASSERT, because a fatal gtest assertion can only stand in a function
        // returning void, and this one returns the form.
        EXPECT_TRUE(ravotrend::Main());
        forms::fMain->Command1[0].click();
        return *forms::fPR;
    }
    // Chooses kind, project and route on the new-data page and the start and end entries.
    static void choose(fPR& f, int kind, int start, int end) {
        // The order matters: the kind fills the project list, the project the route list, and the
        // route the benchmark lists. A failed ASSERT leaves this helper only; the test that called
        // it goes on.
        f.LstDataKubun.setListIndex(kind);
        ASSERT_GT(f.cmbJIgyoBango.ListCount(), 0);
        f.cmbJIgyoBango.setListIndex(0);
        ASSERT_GT(f.cmbRosenBango.ListCount(), 0);
        f.cmbRosenBango.setListIndex(0);
        f.cmbRosenBango_Click();  // a route chosen again starts its benchmark choice afresh
        // An index of -1 leaves the benchmark unchosen, for kind 1 or to provoke the missing-start
        // message.
        if (start >= 0) f.lstHyousekiNoI.setListIndex(start);
        if (end >= 0) f.lstHyousekiNoII.setListIndex(end);
    }
};

// Follows the path menu, report form, menu, end of program, and expects no message on the way.
TEST_F(TrendWindow, StartsWithTheJobPathAndShowsOneWindowAtATime) {
    plainRoute();
    ASSERT_TRUE(ravotrend::Main());
    fMain& menu = *forms::fMain;
    EXPECT_TRUE(menu.isVisible());
    EXPECT_EQ(menu.Caption(), "速報データ作成プログラムメニュー");
    EXPECT_EQ(Start.DbPath, db);
    EXPECT_EQ(Start.CurJobId, "A");
    EXPECT_EQ(Start.CurTokyu, 1);
    EXPECT_EQ(Start.ExeDir, pf.dir());
    EXPECT_TRUE(menu.Command1[0].isEnabled());

    menu.Command1[0].click();
    // No event loop runs in the test, so windows given to deleteLater would linger; sending the
    // deferred deletes by hand makes the closed menu really go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The menu may be gone or merely hidden. exists() comes first, so the form is looked into only
    // when there is one.
    EXPECT_FALSE(forms::fMain.exists() && forms::fMain->isVisible());
    fPR& f = *forms::fPR;
    ASSERT_TRUE(f.isVisible());
    EXPECT_EQ(f.Caption(), "速報データ");
    // The form opens on the new-data page, tab 1; a successful load turns to the report on tab 0.
    EXPECT_EQ(f.SSTab1.Tab(), 1);
    ASSERT_EQ(f.LstDataKubun.ListCount(), 5);
    EXPECT_EQ(f.LstDataKubun1.List(3), "3: 片道 検測");
    // The save entry of the menu stays off until a report is loaded. Entry 0 clears and entry 2
    // closes.
    EXPECT_FALSE(f.m1item[1].Enabled());
    // One heading row and twelve empty rows.
    EXPECT_EQ(f.Grid1.Rows(), 13);
    EXPECT_EQ(f.Grid1.Cols(), 30);
    EXPECT_EQ(f.Grid1.TextMatrix(0, 26), "観測者");
    // Zero width keeps the column in the grid but out of the operator's sight.
    EXPECT_EQ(f.Grid1.ColWidth(18), 0);
    EXPECT_EQ(f.txtSokuhouNo.tabIndex(), 1) << "the keyboard order follows the page shown";
    EXPECT_EQ(f.cmdAccPrintData.tabIndex(), 7);

    f.m1item[2].trigger();  // nothing loaded: no question, the menu comes back
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(forms::fMain.exists());
    EXPECT_TRUE(forms::fMain->isVisible());
    // Closing the report form must lead back to the menu and not end the program; only the menu's
    // last button does that.
    EXPECT_EQ(programEnds, 0);
    forms::fMain->Command1[3].click();
    EXPECT_EQ(programEnds, 1);
    EXPECT_TRUE(prompter.messages().empty()) << prompter.lastMessage();
}

// Adds no results, so the message comes from the opening of the form itself. It is a notice: the
// form stays usable with its empty grid.
TEST_F(TrendWindow, AJobWithoutResultsIsToldSoAndTheFormStillOpens) {
    fPR& f = openReportForm();
    ASSERT_EQ(messages(), std::vector<std::string>{"対象データが存在しません。テキスト編集画面にて処理を行ってください。"});
    EXPECT_EQ(prompter.messages()[0].icon, ui::vbCritical);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.Grid1.Rows(), 13);
}

TEST_F(TrendWindow, ASecondCopyEndsAtOnce) {
    {
        // Stands in for the running copy. The name has to be the one Main checks, and the lock
        // lasts to the end of this block, so both the call in this process and the separate
        // process below meet it.
        win::SingleInstance running("RAVOTREND");
        ASSERT_FALSE(running.alreadyRunning());
        EXPECT_FALSE(ravotrend::Main());
        EXPECT_FALSE(forms::fMain.exists());
        // The program itself, started with the job path while a copy runs, ends without a window.
        QProcess second;
        second.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        second.start(QString::fromUtf8(RAVOTREND_PATH), {QString::fromStdString(db)});
        ASSERT_TRUE(second.waitForStarted(10000));
        // A copy that wrongly opened its window would wait for the operator for ever; the time
        // limit and the kill turn that into a failure.
        const bool finished = second.waitForFinished(10000);
        if (!finished) second.kill();
        EXPECT_TRUE(finished);
        EXPECT_EQ(second.exitCode(), 0);
    }
    EXPECT_TRUE(prompter.messages().empty());
}

// Takes one report through loading, typing, a refused save and clearing. The steps build on each
// other, so a changed entry shifts the expected values after it.
TEST_F(TrendWindow, LoadsAndComputesTheChosenStretch) {
    plainRoute();
    fPR& f = openReportForm();
    choose(f, 0, 0, 2);
    EXPECT_EQ(f.lblStartNo.Caption(), "A");
    EXPECT_EQ(f.lblEndNo.Caption(), "C");
    f.cmdAccPrintData.click();
    // The load also says so when it succeeds, which is why other tests clear the prompter before
    // their next step.
    EXPECT_EQ(messages(), std::vector<std::string>{"読み込みました"});
    EXPECT_EQ(f.SSTab1.Tab(), 0);
    EXPECT_TRUE(f.m1item[1].Enabled());
    EXPECT_TRUE(f.PrDataUpdated);
    EXPECT_EQ(f.txtJigyobango.Text(), "P1");
    EXPECT_EQ(f.txtRosenBangou.Text(), padRoute("0001"));
    // "1" marks a stretch that begins at the first benchmark of its route; from a later benchmark
    // it is "0".
    EXPECT_EQ(f.txtRosenTop.Text(), "1");
    EXPECT_EQ(f.lblDatakubun.Caption(), "0:1往復 本作業、検測、取付");
    EXPECT_EQ(f.Grid1.Rows(), 13 + 6) << "twelve empty rows stay below the report";
    EXPECT_EQ(f.Grid1.TextMatrix(1, trend::pcDate), "2026/05/01");
    // 10.0000 + 0.1234 = 10.1234 at B, then 10.1234 − 0.0234 = 10.1000 at C.
    EXPECT_EQ(f.Grid1.TextMatrix(3, trend::pcChusu), "10.1234");
    EXPECT_EQ(f.Grid1.TextMatrix(5, trend::pcChusu), "10.1000");
    // The two runs from A to B add up to 1.2345 − 1.2332 = 0.0013, shown a thousandfold as 1.3.
    EXPECT_EQ(f.Grid1.TextMatrix(2, trend::pcOufuku), "1.3");
    EXPECT_EQ(f.Grid1.TextMatrix(5, trend::pcRuikei), "350");

    // Keys reach the remarks and, at the route's start, the starting distance only.
    f.Grid1.setRow(3);
    f.Grid1.setCol(trend::pcChusu);
    int key = '9';
    // The handler is called directly and works on the current row and column, so these must be set
    // first. The computed height refuses the digit.
    f.Grid1_KeyPress(key);
    EXPECT_EQ(f.Grid1.TextMatrix(3, trend::pcChusu), "10.1234");
    f.Grid1.setCol(trend::pcBiko);
    key = 'x';
    f.Grid1_KeyPress(key);
    EXPECT_EQ(f.Grid1.TextMatrix(3, trend::pcBiko), "x");
    // The remark box follows the remark of the current cell, and Command7 writes the box back into
    // the grid.
    EXPECT_EQ(f.txtDetBikou.Text(), "x");
    f.txtDetBikou.setText("終点");
    f.Command7.click();
    EXPECT_EQ(f.Grid1.TextMatrix(3, trend::pcBiko), "終点");
    f.txtKansokuNen.setText("26");
    // The year typed in the box goes into the heading row of the height column.
    EXPECT_EQ(f.Grid1.TextMatrix(0, trend::pcChusu), "中数(1):26");

    // At the route's start the starting distance is typed; Enter carries it down the route.
    f.Grid1.setRow(1);
    f.Grid1.setCol(trend::pcDist);
    // Backspace (8), "5", "0", then Enter (13). The running distances are recomputed on Enter: 50,
    // 50 + 100 = 150 and 150 + 250 = 400.
    for (int k : {8, int('5'), int('0'), 13}) {
        int typed = k;
        f.Grid1_KeyPress(typed);
    }
    EXPECT_EQ(f.Grid1.TextMatrix(1, trend::pcRuikei), "50");
    EXPECT_EQ(f.Grid1.TextMatrix(3, trend::pcRuikei), "150");
    EXPECT_EQ(f.Grid1.TextMatrix(5, trend::pcRuikei), "400");
    // A starting distance that is not digits stops the save with its message.
    key = 'a';
    // The cell takes the letter; it is the save that checks for digits.
    f.Grid1_KeyPress(key);
    f.txtSokuhouNo.setText("1");
    prompter.clear();
    f.m1item[1].trigger();
    EXPECT_EQ(messages(), std::vector<std::string>{"距離に数字以外が入力されています。"});
    // The refused save has written no record, and the report still counts as changed.
    EXPECT_EQ(count("KansokuData"), 0);
    EXPECT_TRUE(f.PrDataUpdated);

    // "クリア" empties the report without a question.
    f.m1item[0].trigger();
    EXPECT_FALSE(f.PrDataUpdated);
    EXPECT_FALSE(f.m1item[1].Enabled());
    EXPECT_EQ(f.Grid1.TextMatrix(1, 0), "");
    EXPECT_EQ(f.Grid1.Rows(), 13);
}

// Kind 1 offers no benchmarks to choose; the start and end lists set themselves to the first and
// last, 0 and 2. The height at C is 10.0000 + 1.0000 + 0.5000 = 11.5000.
TEST_F(TrendWindow, KindOneLoadsTheWholeRouteWithoutABenchmarkChoice) {
    addRoute("0001", {{"A", "20260501", "100", "1.0000", "-1.0000", "10.0000", "1.0000"},
                      {"B", "20260502", "200", "0.5000", "-0.5000", "", "0.5000"},
                      {"C", "", "", "", "", "", ""}},
             "1");
    fPR& f = openReportForm();
    choose(f, 1, -1, -1);
    EXPECT_EQ(f.lstHyousekiNoI.ListCount(), 0);
    EXPECT_EQ(f.lstStart.ListIndex(), 0);
    EXPECT_EQ(f.lstEnd.ListIndex(), 2);
    f.cmdAccPrintData.click();
    EXPECT_EQ(messages(), std::vector<std::string>{"読み込みました"});
    EXPECT_EQ(f.lblStartNo.Caption(), "");
    EXPECT_EQ(f.Grid1.TextMatrix(5, 0), "C");
    EXPECT_EQ(f.Grid1.TextMatrix(5, trend::pcChusu), "11.5000");
    EXPECT_EQ(f.Grid1.TextMatrix(1, trend::pcKind), "1");
}

// The starting distance can be typed only where a report of kind "0" or "2" begins at the
// first benchmark of its route.
TEST_F(TrendWindow, StartingDistanceIsTypedOnlyAtTheRouteStart) {
    // The same route is stored under kinds 0 and 1, so the cases differ in the choice made and not
    // in the route.
    plainRoute();
    addRoute("0001", {{"A", "20260501", "100", "1.0000", "-1.0000", "10.0000", "1.0000"},
                      {"B", "", "", "", "", "", ""}},
             "1");
    fPR& f = openReportForm();
    struct Case {
        const char* name;
        int kind, start, end;
        const char* rosenTop;
        bool typed;
    };
    // The last case has the route-start mark "1" and still refuses the key, so the mark alone does
    // not decide: the kind counts too.
    const Case cases[] = {
        {"kind 0 from the route start", 0, 0, 2, "1", true},
        {"kind 0 from inside the route", 0, 1, 2, "0", false},
        {"kind 1", 1, -1, -1, "1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        choose(f, c.kind, c.start, c.end);
        f.cmdAccPrintData.click();
        ASSERT_EQ(prompter.lastMessage(), "読み込みました");
        EXPECT_EQ(f.txtRosenTop.Text(), c.rosenTop);
        // Read after each load, as the load sets the cell anew. A key that is taken is appended to
        // this text.
        const std::string before = f.Grid1.TextMatrix(1, trend::pcDist);
        f.Grid1.setRow(1);
        f.Grid1.setCol(trend::pcDist);
        int key = '7';
        f.Grid1_KeyPress(key);
        EXPECT_EQ(f.Grid1.TextMatrix(1, trend::pcDist), c.typed ? before + "7" : before);
        // Otherwise the success message of this round could pass for that of the next.
        prompter.clear();
    }
}

// Main still returns true, since the start itself went through; the failure shows as the menu's
// load message and the end of the program.
TEST_F(TrendWindow, AMenuThatCannotOpenTheJobSaysWhyAndEnds) {
    setCommandLine(pf.dir() + "missing/RAVOBASE.mdb");
    ASSERT_TRUE(ravotrend::Main());
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].title, "fMain_Form_Load");
    EXPECT_EQ(prompter.messages()[0].icon, ui::vbCritical);
    EXPECT_EQ(programEnds, 1);
}

// The current job read while the fonts load leaves the loaded menu as the load alone does.
TEST_F(TrendWindow, JobReadAheadLoadsTheMenuAsWithout) {
    // What a load leaves behind. The defaulted comparison takes in each member, so a field added
    // here is compared without further work, but load must fill it in the same order.
    struct Loaded {
        std::string jobId, startJobId, appDir, exeDir;
        int grade = 0, startGrade = 0;
        std::vector<std::string> messages;
        int ends = 0;
        bool operator==(const Loaded&) const = default;
    };
    auto load = [&](bool ahead, bool& readAhead) {
        // Both runs must begin alike: windows first, then their deferred deletes, then the
        // program's state, and last the counters the run is judged by.
        ravotrend::forms::resetAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ravotrend::resetForTests();
        programEnds = 0;
        prompter.clear();
        // The message count is handed over as a function so that the helper can ask for it at the
        // moment it needs it.
        readAhead = ravo::test::markJobAndReadAhead(ahead, [&] { return prompter.messages().size(); });
        EXPECT_TRUE(ravotrend::Main());
        // What was read ahead is used up by one load; left over, it could reach the next load with
        // an outdated job.
        EXPECT_FALSE(Common::CurrentJobReadAhead()) << "taken by the load";
        return Loaded{Common::CurJobId, Start.CurJobId, Common::AppDir, Start.ExeDir,
                      Common::CurTokyu, Start.CurTokyu, messages(), programEnds};
    };
    const struct {
        const char* jobSel;  // nullptr: no JobSel.txt
        bool missingDb;      // the command line names no database
        bool readAhead;
        std::size_t messages;
        const char* jobId;
    } cases[] = {
        {"A,1", false, true, 0, "A"},
        {"B,2", false, true, 0, "B"},
        {"A,x", false, false, 1, "A"},   // no grade digit: the load tells it (the job letter is taken)
        {nullptr, false, false, 0, "C"}, // the job marked current in the job database
        {"A,1", true, true, 1, "A"},     // the database cannot be opened: the load tells it and ends
    };
    for (const auto& c : cases) {
        const std::string name = ravo::test::readAheadCaseName(c.jobSel, c.missingDb);
        // "C" is the job marked in the database. It counts only when there is no JobSel.txt, as
        // the fourth case shows.
        ravo::test::placeCurrentJob(pf, db, c.jobSel, "C", 2);
        setCommandLine(c.missingDb ? pf.path("none.mdb") : db);
        const auto [without, with, readAhead] = ravo::test::loadWithoutAndWithReadAhead(load);
        EXPECT_EQ(readAhead, c.readAhead) << name;
        // The run without reading ahead is held against fixed values first; comparing the two runs
        // alone would also pass if both were wrong in the same way.
        EXPECT_EQ(without.messages.size(), c.messages) << name;
        EXPECT_EQ(without.startJobId, c.jobId) << name;
        EXPECT_EQ(without.ends, c.missingDb ? 1 : 0) << name;
        // The whole snapshot must agree, including the texts of the messages and the number of
        // program ends.
        EXPECT_EQ(with, without) << name;
    }
}

// Loads a good report first, so that each refusal has something it could damage.
TEST_F(TrendWindow, RefusedLoadsSayWhyAndKeepTheReportShown) {
    plainRoute();
    fPR& f = openReportForm();
    choose(f, 0, 0, 2);
    f.cmdAccPrintData.click();
    ASSERT_EQ(messages(), std::vector<std::string>{"読み込みました"});
    prompter.clear();

    struct Case {
        const char* name;
        int kind, start, end;
        std::string message;
    };
    const Case cases[] = {
        {"no start benchmark", 0, -1, 2, "開始水準点が選択されていません。開始水準点を選択してください。"},
        {"start after end", 0, 2, 0, "水準点の選択が間違っています"},
        {"no data kind", -1, -1, -1, "データ形式が選択されていません。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.kind >= 0) {
            // choose starts the benchmark choice afresh, so the start entry of the load above does
            // not carry over into the case without one.
            choose(f, c.kind, c.start, c.end);
        } else {
            // Bypasses choose, which needs a kind to get a filled project list.
            f.LstDataKubun.setListIndex(-1);
        }
        f.cmdAccPrintData.click();
        ASSERT_EQ(messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(prompter.messages()[0].icon, ui::vbCritical);
        // The program's own messages carry its title; the loader's spelled-out one its name.
        EXPECT_EQ(prompter.messages()[0].title,
                  std::string(c.name) == "start after end" ? "FcPrintDataNewOpen" : ui::appTitle());
        // The report loaded before stays, still to be saved under its own key.
        EXPECT_EQ(f.Grid1.TextMatrix(5, trend::pcRuikei), "350");
        EXPECT_EQ(f.lblDatakubun.Caption(), "0:1往復 本作業、検測、取付");
        EXPECT_TRUE(f.PrDataUpdated);
        prompter.clear();
    }
}

// The map picture the paste tool leaves is taken into the job under the report's number;
// a report number that would lead out of the picture folder is refused.
TEST_F(TrendWindow, MapPictureIsNamedAfterTheReportNumber) {
    plainRoute();
    fPR& f = openReportForm();
    // The paste tool does not run here; the test makes its folder and leaves the picture itself.
    QDir().mkpath(QString::fromStdString(pf.path("map_app")));
    struct Case {
        const char* number;
        const char* picture;  // "" when refused
    };
    // The blanks around 12 are dropped from the file name.
    const Case cases[] = {{" 12 ", "A/bmp_data/速報12.bmp"}, {"/../../x", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        QFile temp(QString::fromStdString(pf.path("map_app/temp.bmp")));
        // Written anew for each case, because a picture taken over is moved away and not copied.
        ASSERT_TRUE(temp.open(QIODevice::WriteOnly));
        temp.write("BM");
        temp.close();
        prompter.clear();
        f.txtSokuhouNo.setText(c.number);
        f.cmdMap.click();
        if (*c.picture) {
            EXPECT_TRUE(QFile::exists(QString::fromStdString(pf.path(c.picture))));
            EXPECT_FALSE(temp.exists());
        } else {
            EXPECT_FALSE(prompter.messages().empty());
            EXPECT_TRUE(temp.exists()) << "the picture stays where the tool left it";
        }
        // Clears away the picture a refused case leaves; after a successful one there is nothing
        // to remove.
        QFile::remove(temp.fileName());
    }
}

// The report must come back from the database exactly as shown, remark and years included.
TEST_F(TrendWindow, SavesAndReopensTheSameReport) {
    plainRoute();
    fPR& f = openReportForm();
    f.txtSokuhouNo.setText("7");
    choose(f, 0, 0, 2);
    f.cmdAccPrintData.click();
    f.txtKansokuNen.setText("26");
    f.TxtKansokuZennen.setText("20");
    f.Grid1.setRow(3);
    f.Grid1.setCol(trend::pcBiko);
    f.txtDetBikou.setText("終点");
    f.Command7.click();
    // Taken after the last edit and before the save. Rows 1 to 6 are the two rows for each of the
    // three benchmarks.
    const auto shown = cells(f, 6);
    prompter.clear();
    f.m1item[1].trigger();
    ASSERT_EQ(messages(), std::vector<std::string>{"保存しました"});
    EXPECT_FALSE(f.PrDataUpdated);

    // Empties the grid, and the year box below, so that what is seen later can only come from the
    // saved report.
    f.m1item[0].trigger();
    EXPECT_EQ(f.Grid1.TextMatrix(1, 0), "");
    f.txtKansokuNen.setText("");
    // The saved reports are chosen step by step: kind, project, route, number. One entry in each
    // list shows that the save made just one report.
    f.LstDataKubun1.setListIndex(0);
    ASSERT_EQ(f.cmbJIgyoBango2.ListCount(), 1);
    f.cmbJIgyoBango2.setListIndex(0);
    ASSERT_EQ(f.cmbRosenBango2.ListCount(), 1);
    f.cmbRosenBango2.setListIndex(0);
    ASSERT_EQ(f.cmbSokuhouNo.ListCount(), 1);
    EXPECT_EQ(f.cmbSokuhouNo.List(0), "7");
    f.cmbSokuhouNo.setListIndex(0);
    prompter.clear();
    f.CmdPrDataOpen.click();
    EXPECT_TRUE(prompter.messages().empty()) << prompter.lastMessage();
    EXPECT_EQ(f.SSTab1.Tab(), 0);
    // A reopened report counts as changed at once, so closing it asks even though nothing was
    // edited.
    EXPECT_TRUE(f.PrDataUpdated);
    EXPECT_TRUE(f.m1item[1].Enabled());
    EXPECT_EQ(cells(f, 6), shown);
    EXPECT_EQ(f.txtKansokuNen.Text(), "26");
    EXPECT_EQ(f.TxtKansokuZennen.Text(), "20");
    EXPECT_EQ(f.txtSokuhouNo.Text(), "7");
    EXPECT_EQ(f.txtJigyobango.Text(), "P1");

    // Closing asks; No drops the changed-mark and brings the menu back.
    prompter.answerMsgBox(ui::vbNo);
    f.m1item[2].trigger();
    ASSERT_EQ(messages(), std::vector<std::string>{"データが更新されています。\r保存しますか？"});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(forms::fPR.exists());
    ASSERT_TRUE(forms::fMain.exists());
    EXPECT_TRUE(forms::fMain->isVisible());
}

// A close that answers Yes but cannot save must not lose the work: the form, its contents and the
// changed-mark stay, and the menu does not come back.
TEST_F(TrendWindow, AFailedSaveOnClosingKeepsTheFormOpenWithTheReport) {
    plainRoute();
    fPR& f = openReportForm();
    f.txtSokuhouNo.setText("7");
    choose(f, 0, 0, 2);
    f.cmdAccPrintData.click();
    // A remark longer than its column makes the save fail (and roll back).
    f.Grid1.setTextMatrix(3, trend::pcBiko, std::string(300, 'x'));
    const auto shown = cells(f, 6);
    prompter.clear();
    prompter.answerMsgBox(ui::vbYes);
    f.close();  // the close box
    // The question first, then the error of the save.
    ASSERT_EQ(prompter.messages().size(), 2u);
    EXPECT_EQ(prompter.messages()[0].text, "データが更新されています。\r保存しますか？");
    EXPECT_EQ(prompter.messages()[1].icon, ui::vbCritical);
    // Carries out pending deletes before looking, so a form already given up would be noticed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(forms::fPR.exists());
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(f.PrDataUpdated);
    EXPECT_EQ(cells(f, 6), shown);
    EXPECT_FALSE(forms::fMain.exists() && forms::fMain->isVisible());
    EXPECT_EQ(programEnds, 0);

    // Both tables are looked at: a rollback that missed one would leave a head without its rows or
    // rows without a head.
    EXPECT_EQ(count("KansokuData"), 0);
    EXPECT_EQ(count("KansokuHead"), 0);

    // Once the remark fits the same close saves and returns to the menu.
    f.Grid1.setTextMatrix(3, trend::pcBiko, "終点");
    prompter.clear();
    prompter.answerMsgBox(ui::vbYes);
    f.close();
    // Saving on the way out shows only the question, without the "保存しました" of the menu entry.
    EXPECT_EQ(messages(), std::vector<std::string>{"データが更新されています。\r保存しますか？"});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(forms::fPR.exists());
    ASSERT_TRUE(forms::fMain.exists());
    EXPECT_TRUE(forms::fMain->isVisible());
    // One record per benchmark of the route.
    EXPECT_EQ(count("KansokuData"), 3);
}

// Every key and chord in every cell of the report grid: no cell takes a control character;
// the remark takes the pastes, the starting distance the pasted digits only when typed.
TEST_F(TrendWindow, ChordsAndPastesLeaveNoControlCharacterInTheReportGrid) {
    plainRoute();
    fPR& f = openReportForm();
    choose(f, 0, 0, 2);
    f.cmdAccPrintData.click();
    const auto chords = ravo::test::gridChords();
    // Covers the rows of the report from A to C, and each column including the hidden one. Effects
    // pile up from chord to chord, as nothing is reset between them.
    for (int r = 1; r <= 5; ++r)
        for (int c = 0; c < f.Grid1.Cols(); ++c)
            for (const auto& chord : chords) ravo::test::pressChord(f.Grid1, r, c, chord);
    EXPECT_EQ(ravo::test::cellsWithControlCharacters(f.Grid1), std::vector<std::string>{});
    // The sum of what the chords leave in the remark, in their order; a change to the list of
    // chords changes this text.
    EXPECT_EQ(f.Grid1.TextMatrix(3, trend::pcBiko), "7ab58");
    // The loop ends in row 5, so the remark box has to show the remark of that row.
    EXPECT_EQ(f.txtDetBikou.Text(), f.Grid1.TextMatrix(5, trend::pcBiko));
}

// The OK buttons with a choice missing name it and leave the report shown as it was.
TEST_F(TrendWindow, OkWithAChoiceMissingSaysWhichAndKeepsTheReport) {
    plainRoute();
    fPR& f = openReportForm();
    choose(f, 0, 0, 2);
    f.cmdAccPrintData.click();
    ASSERT_EQ(messages(), std::vector<std::string>{"読み込みました"});
    struct Case {
        const char* name;
        // Takes back one choice after choose has made them all, so that exactly one is missing
        // when the button is pressed. The functions hold the form by reference and must not
        // outlive it.
        std::function<void()> unchoose;
        ui::CommandButton* button;
        const char* message;
    };
    const Case cases[] = {
        {"new data without a project", [&] { f.cmbJIgyoBango.setListIndex(-1); }, &f.cmdAccPrintData,
         "事業番号が未入力です。"},
        {"new data without a route", [&] { f.cmbRosenBango.setListIndex(-1); }, &f.cmdAccPrintData,
         "路線番号が未入力です。"},
        {"saved report without a data kind", [&] { f.LstDataKubun1.setListIndex(-1); }, &f.CmdPrDataOpen,
         "データ区分が未入力です。"},
        {"saved report without a project",
         [&] {
             // The kind is set first, since a missing kind would be named before the missing
             // project.
             f.LstDataKubun1.setListIndex(0);
             f.cmbJIgyoBango2.setListIndex(-1);
         },
         &f.CmdPrDataOpen, "事業番号が未入力です。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts back what the case before took away on the new-data page.
        choose(f, 0, 0, 2);
        c.unchoose();
        prompter.clear();
        c.button->click();
        ASSERT_EQ(messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(prompter.messages()[0].title, ui::appTitle());
        EXPECT_EQ(f.Grid1.TextMatrix(5, trend::pcRuikei), "350");
        EXPECT_EQ(f.lblDatakubun.Caption(), "0:1往復 本作業、検測、取付");
        EXPECT_TRUE(f.PrDataUpdated);
    }
}

}  // namespace
