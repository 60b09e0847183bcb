// RAVOSHEET offscreen: the menu, each sheet form filled, registered, closed and opened
// again from the menu, the checks before registering, and the map pictures.

#include "Support.h"
#include "fakes/FakePrograms.h"
#include "sheets/SheetForms.h"
#include "support/JobReadAhead.h"
#include "win/SingleInstance.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <filesystem>

using namespace ravosheet;

namespace {

// Each test starts on job A's folder with fresh program state, reaches a sheet through the menu as
// a user does, and judges it by its captions, the scripted messages and the rows read back from
// the database.
class SheetProgram : public sheets_test::JobFolder {
protected:
    // The base goes first, since it lays out the folder and database rows that the program reads
    // once its own state is reset.
    void SetUp() override {
        JobFolder::SetUp();
        ravosheet::resetForTests();
    }
    // Runs in the reverse order of SetUp: forms go before the program state and the job folder
    // they work on.
    void TearDown() override {
        forms::resetAll();
        // No event loop runs between tests, so objects waiting on deleteLater stay alive until
        // their deletion events are sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ravosheet::resetForTests();
        JobFolder::TearDown();
    }
    // Opens the menu (when it is not showing) and presses the button of a sheet.
    void openSheet(int index) {
        // Carries out the deletions left pending by a form closed earlier, so the sheet opened
        // next does not meet its predecessor.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!forms::frmMain.exists() || !forms::frmMain->isVisible()) forms::frmMain->Show();
        // The index is that of the menu button: 0 and 2 are the two covers, 1 the attachment, 3
        // the back of the results cover; 4 ends the program.
        forms::frmMain->Command1[index].click();
    }
    // Takes the menu's button number, not a running count: anything but 0 gives the results cover,
    // so pass only 0 or 2.
    CoverForm& cover(int index) {
        return index == 0 ? static_cast<CoverForm&>(*forms::frmShubo) : static_cast<CoverForm&>(*forms::frmSeikaOmote);
    }
    // Registers with OK at the question; returns the messages shown.
    std::vector<std::string> registerSheet(SheetForm& f, int answer = ui::vbOK) {
        // Earlier messages are dropped so that the result holds this click's alone. The answer is
        // set before the click because the question comes up while the click is being handled.
        prompter.clear();
        prompter.answerMsgBox(answer);
        f.cmdProc.click();
        return messageTexts();
    }
    // Leaves through the sheet's own menu item; the main menu must be showing again afterwards,
    // which the next openSheet builds on.
    void close(SheetForm& f) {
        f.mItem1.trigger();
        EXPECT_TRUE(forms::frmMain->isVisible());
    }
};

// The question, then the confirmation. Tests compare the whole list, so a message too many fails
// as well as one missing.
const std::vector<std::string> kRegistered = {"登録します。よろしいですか？", "登録しました"};

}  // namespace

TEST_F(SheetProgram, CoversAreFilledRegisteredClosedAndReopened) {
    // Both costs hold an apostrophe, which must survive being written to the database, and the
    // first also has outer blanks to tell stored text from shown text.
    struct Case {
        int button;
        const char* table;
        const char* caption;
        const char* cost;
    } cases[] = {{0, "wShuboHyousi", "観測手簿の表紙", " 経費 O'Neil 1 "}, {2, "wSeikahyouHyousi", "観測成果表の表紙", "表紙'経費"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        openSheet(c.button);
        CoverForm& f = cover(c.button);
        EXPECT_EQ(f.Caption(), c.caption);
        EXPECT_FALSE(forms::frmMain.exists() && forms::frmMain->isVisible());
        // One empty entry plus the three project numbers of job A; job B's row with the same
        // number 1 415101 must not add a fifth.
        EXPECT_EQ(f.cmbJigyoNo.ListCount(), 4);
        EXPECT_EQ(f.cmbJigyoNo.List(0), "");
        EXPECT_EQ(f.lblUserName.Caption(), "テスト測量株式会社");
        EXPECT_EQ(f.lblKikanFrom.Caption(), "");

        // The second project number: its own district and grade, not the first row's.
        f.cmbJigyoNo.setListIndex(3);
        // The list runs by number, not by order of insertion: 1 is 1 400377, 2 is 1 415101 and 3
        // is 1 503202.
        EXPECT_EQ(f.lblTikuName.Caption(), "西地区");
        EXPECT_EQ(f.lblTokyu.Caption(), "二等");
        // The year is given in the Japanese era with full-width digits: 2021 is Reiwa 3, as 2021 -
        // 2018 = 3.
        EXPECT_EQ(f.lblNendo.Caption(), "令和３年度");
        EXPECT_EQ(f.lblKikanFrom.Caption(), "2021/05/06");
        // This project has a single edited section, so its one date is both start and end of the
        // period.
        EXPECT_EQ(f.lblKikanTo.Caption(), "2021/05/06");
        f.txtKeihi.setText(c.cost);
        EXPECT_EQ(registerSheet(f), kRegistered);
        f.txtKeihi.setText("second");
        EXPECT_EQ(registerSheet(f), kRegistered);
        f.txtKeihi.setText(c.cost);
        EXPECT_EQ(registerSheet(f), kRegistered);
        // Three registrations leave one row, so registering again replaces the project's row. The
        // cost is stored with its outer blanks.
        EXPECT_EQ(rows(c.table), (std::vector<std::vector<std::string>>{
                                     {"A", "1 503202", "西地区", "二等", "テスト測量株式会社", c.cost, "令和３年度",
                                      "2021/05/06", "2021/05/06"}}));
        close(f);

        openSheet(c.button);
        CoverForm& again = cover(c.button);
        again.cmbJigyoNo.setListIndex(2);
        EXPECT_EQ(again.lblTikuName.Caption(), "東地区");
        // 2003 is Heisei 15, as 2003 - 1988 = 15. The period below spans the project's two
        // sections, from the earlier date to the later.
        EXPECT_EQ(again.lblNendo.Caption(), "平成１５年度");
        EXPECT_EQ(again.lblKikanFrom.Caption(), "2003/11/02");
        EXPECT_EQ(again.lblKikanTo.Caption(), "2003/12/12");
        // Nothing has been registered for this project, so the cost of the other one must not show
        // through.
        EXPECT_EQ(again.txtKeihi.Text(), "");
        again.cmbJigyoNo.setListIndex(3);
        // The blanks kept in the row are trimmed on the way back: " 経費 O'Neil 1 " is shown as "経費
        // O'Neil 1".
        EXPECT_EQ(again.txtKeihi.Text(), vb::Trim(c.cost));
        // The empty entry empties year, period and names but keeps the typed cost.
        again.txtKeihi.setText("typed");
        again.cmbJigyoNo.setListIndex(0);
        EXPECT_EQ(again.lblNendo.Caption(), "");
        EXPECT_EQ(again.lblKikanTo.Caption(), "");
        EXPECT_EQ(again.lblTikuName.Caption(), "");
        EXPECT_EQ(again.txtKeihi.Text(), "typed");
        // The refusal comes alone: the check on the project number runs before the question is
        // asked.
        EXPECT_EQ(registerSheet(again), std::vector<std::string>{"事業番号を選択してください"});
        close(again);
    }
    // Each cover has its own row.
    EXPECT_EQ(rows("wShuboHyousi").at(0).at(5), cases[0].cost);
    // Had both covers written to one table, the second case would have replaced the cost of the
    // first.
    EXPECT_EQ(rows("wSeikahyouHyousi").at(0).at(5), cases[1].cost);
    EXPECT_EQ(programEnds, 0);
}

TEST_F(SheetProgram, CoverChecksBeforeRegistering) {
    openSheet(0);
    frmShubo& f = *forms::frmShubo;
    f.cmbJigyoNo.setListIndex(2);
    f.txtKeihi.setText("kept");
    // Puts a known row in the table, against which the refused registrations below are measured at
    // the end.
    EXPECT_EQ(registerSheet(f), kRegistered);

    // A Null district of the chosen project is told; the program goes on.
    prompter.clear();
    f.cmbJigyoNo.setListIndex(1);
    // The message comes from choosing the entry, before any registering. Only the missing district
    // is left blank; the grade is still shown.
    EXPECT_EQ(messageTexts(), std::vector<std::string>{
                                  "事業番号 1 400377 の地区名漢字または等級名が登録されていません。コメント入力で登録してください。"});
    EXPECT_EQ(f.lblTikuName.Caption(), "");
    EXPECT_EQ(f.lblTokyu.Caption(), "一等");
    EXPECT_EQ(f.lblNendo.Caption(), "平成年度");
    EXPECT_EQ(programEnds, 0);

    // Both period captions of 8 characters: told twice, nothing written.
    EXPECT_EQ(f.lblKikanFrom.Caption(), "2003/1/2");
    // The project's only date, 2003/1/2, fills both captions, so each fails the check. The
    // question is not among the messages, as the check comes first.
    EXPECT_EQ(registerSheet(f), (std::vector<std::string>{"観測期間が異常です", "観測期間が異常です"}));
    // Cancel writes nothing either.
    f.cmbJigyoNo.setListIndex(2);
    // A text of its own, so that a cancelled write would show up in the final look at the row.
    f.txtKeihi.setText("cancelled");
    EXPECT_EQ(registerSheet(f, ui::vbCancel), std::vector<std::string>{"登録します。よろしいですか？"});
    // A cost too long for its column is refused with its column named; the row stays.
    f.txtKeihi.setText(std::string(256, 'x'));
    const auto shown = registerSheet(f);
    // Stops here if the refusal is missing, because the next line reads the second message. The
    // first is the question, answered with OK.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[1].find("作業経費"), std::string::npos) << shown[1];
    const auto stored = rows("wShuboHyousi");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0][1], "1 415101");
    // Column 5 is the cost. It still holds the first registration after the period check, the
    // cancel and the refused long text.
    EXPECT_EQ(stored[0][5], "kept");
}

TEST_F(SheetProgram, ResultsCoverFrontTakesTwentyCharactersOfCost) {
    openSheet(2);
    frmSeikaOmote& f = *forms::frmSeikaOmote;
    f.Show();
    f.txtKeihi.setFocus();
    // Types 21 digits; the last one, the second "1" after the "0", must be dropped.
    QTest::keyClicks(&f.txtKeihi, "123456789012345678901");
    EXPECT_EQ(f.txtKeihi.Text(), "12345678901234567890");
}

// A cost pasted into the box is held to its twenty characters as a typed one is, and the
// held text is what is registered.
TEST_F(SheetProgram, ResultsCoverFrontHoldsAPastedCostToTwentyCharacters) {
    openSheet(2);
    frmSeikaOmote& f = *forms::frmSeikaOmote;
    f.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    // A project has to be chosen for the registration further down; with the empty entry it would
    // be refused.
    f.cmbJigyoNo.setListIndex(3);
    f.txtKeihi.setFocus();
    QApplication::clipboard()->setText(QStringLiteral("1234567890123456789012345"));
    QTest::keyClick(&f.txtKeihi, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f.txtKeihi.Text(), "12345678901234567890");
    EXPECT_EQ(registerSheet(f), kRegistered);
    EXPECT_EQ(rows("wSeikahyouHyousi").at(0).at(5), "12345678901234567890");
}

TEST_F(SheetProgram, AttachmentKeepsTheLeadingZeroAndTrimsTheFixedPoint) {
    openSheet(1);
    frmSokuBessi& f = *forms::frmSokuBessi;
    EXPECT_EQ(f.Caption(), "速報別紙");
    f.cmbJigyoNo.setListIndex(3);
    EXPECT_EQ(f.lblTikuName.Caption(), "西地区");
    // Here the year stands alone with two full-width digits, Reiwa 3 as "０３", where the covers
    // show "令和３年度".
    EXPECT_EQ(f.lblNendo.Caption(), "０３");
    f.txtHudouten.setText("  不動点'A  ");
    EXPECT_EQ(registerSheet(f), kRegistered);
    // Unlike the cost on the covers, this text loses its outer blanks before it is stored.
    EXPECT_EQ(rows("wSokuhouBessi"),
              (std::vector<std::vector<std::string>>{{"A", "1 503202", "西地区", "０３", "不動点'A"}}));
    close(f);

    openSheet(1);
    frmSokuBessi& again = *forms::frmSokuBessi;
    again.cmbJigyoNo.setListIndex(3);
    EXPECT_EQ(again.txtHudouten.Text(), "不動点'A");
    again.cmbJigyoNo.setListIndex(0);
    EXPECT_EQ(again.lblNendo.Caption(), "");
    EXPECT_EQ(again.txtHudouten.Text(), "不動点'A");
}

TEST_F(SheetProgram, ResultsCoverBackProposesTheLoopClosureUntilARowIsSaved) {
    // Three situations for the proposal: 1 415101 has closure values, 1 503202 has a row of Nulls,
    // and 1 400377 has no row at all.
    pf.insertRows(db, "wSeidoKanri", {"JobId", "事業番号", "総距離", "閉合差", "許容範囲"},
                  {{"A", "1 415101", "12.345", "3.2", "7.0"}, {"A", "1 503202", vb::Null, vb::Null, vb::Null}});
    openSheet(3);
    frmSeikaUra& f = *forms::frmSeikaUra;
    EXPECT_EQ(f.Caption(), "観測成果表の表紙裏側");
    struct Case {
        int index;
        const char* purpose;
        const char* result;
    } cases[] = {{2, "改測", "環閉合(12.345km)　3.2mm　(許容範囲 7.0mm)"},
                 {3, "検測", "環閉合(km)　mm　(許容範囲 mm)"},
                 {1, "特定", ""}};
    // The project without a row comes last on purpose of the check: its empty result shows that
    // the proposal of the project before it was cleared.
    for (const auto& c : cases) {
        f.cmbJigyoNo.setListIndex(c.index);
        EXPECT_EQ(f.lblMokuteki.Caption(), c.purpose);
        EXPECT_EQ(f.txtKekka.Text(), c.result);
        EXPECT_EQ(f.txtSyukusayku.Text(), "");
    }
    f.cmbJigyoNo.setListIndex(2);
    f.txtSyukusayku.setText(" 25000 ");
    f.txtKeihi.setText(" 費用'A ");
    f.txtKekka.setText(" 良好 ");
    EXPECT_EQ(registerSheet(f), kRegistered);
    // All three typed texts are stored trimmed, and the typed result takes the place of the
    // proposed one.
    EXPECT_EQ(rows("wSeikahyouUra"),
              (std::vector<std::vector<std::string>>{{"A", "1 415101", "費用'A", "改測", "良好", "25000"}}));
    close(f);

    // The saved result is shown even after the header changed.
    execute("UPDATE wSeidoKanri SET 閉合差 = '9.9'");
    openSheet(3);
    frmSeikaUra& again = *forms::frmSeikaUra;
    again.cmbJigyoNo.setListIndex(2);
    // The proposal built from the changed header would carry 9.9mm; the saved text wins over it.
    EXPECT_EQ(again.txtKekka.Text(), "良好");
    EXPECT_EQ(again.txtSyukusayku.Text(), "25000");
    // The empty entry leaves the texts; registering is refused.
    again.cmbJigyoNo.setListIndex(0);
    EXPECT_EQ(again.txtKekka.Text(), "良好");
    EXPECT_EQ(registerSheet(again), std::vector<std::string>{"事業番号を選択してください"});
}

TEST_F(SheetProgram, PicturesLandInTheJobsPictureFolder) {
    const char* names[] = {"手簿表紙.bmp", "速報別紙.bmp", "成果表表紙.bmp", "成果表表紙裏.bmp"};
    for (int i = 0; i < 4; ++i) {
        fakes::installFake(pf.path("map_app"), "Fotolay",
                           "write \"" + pf.path("map_app/temp.bmp") + "\" picture " + std::to_string(i) + "\n");
        openSheet(i);
        SheetForm& f = i == 0 ? static_cast<SheetForm&>(*forms::frmShubo)
                       : i == 1 ? static_cast<SheetForm&>(*forms::frmSokuBessi)
                       : i == 2 ? static_cast<SheetForm&>(*forms::frmSeikaOmote)
                                : static_cast<SheetForm&>(*forms::frmSeikaUra);
        prompter.clear();
        f.cmdMap.click();
        EXPECT_TRUE(prompter.messages().empty());
        // The picture is moved, not copied: it appears under the sheet's own name in the job's
        // folder and temp.bmp is gone.
        EXPECT_TRUE(exists(std::string("A/bmp_data/") + names[i])) << names[i];
        EXPECT_FALSE(exists("map_app/temp.bmp"));
        close(f);
    }

    // Without the tool: the installation hint alone, nothing taken in.
    QFile::remove(QString::fromStdString(pf.path("map_app/Fotolay" RAVO_EXE_SUFFIX)));
    // The loop above already left this picture, so it is removed; otherwise the check that nothing
    // was taken in could not hold.
    QFile::remove(QString::fromStdString(pf.path("A/bmp_data/手簿表紙.bmp")));
    openSheet(0);
    prompter.clear();
    forms::frmShubo->cmdMap.click();
    const auto shown = prompter.messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "オプション「画像貼付ツール」をインストールしてください");
    EXPECT_EQ(shown[0].icon, ui::vbInformation);
    EXPECT_FALSE(exists("A/bmp_data/手簿表紙.bmp"));
    EXPECT_TRUE(forms::frmShubo->isVisible());
    close(*forms::frmShubo);

    // A picture placed by other means is still taken in, after the hint.
    {
        // The block ends the life of the file object, which closes and flushes it before the sheet
        // moves the picture.
        QFile placed(QString::fromStdString(pf.path("map_app/temp.bmp")));
        ASSERT_TRUE(placed.open(QIODevice::WriteOnly));
        placed.write("picture");
    }
    openSheet(0);
    prompter.clear();
    forms::frmShubo->cmdMap.click();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].text, "オプション「画像貼付ツール」をインストールしてください");
    EXPECT_TRUE(exists("A/bmp_data/手簿表紙.bmp"));
    EXPECT_FALSE(exists("map_app/temp.bmp"));
}

TEST_F(SheetProgram, ProgramStartsOnceAndEndsFromTheMenu) {
    {
        // Holds the program's instance name for this block only. Main must give up without
        // creating the menu, and succeeds once the block has released the name.
        win::SingleInstance other("RAVOSHEET");
        ASSERT_FALSE(other.alreadyRunning());
        EXPECT_FALSE(ravosheet::Main());
        EXPECT_FALSE(forms::frmMain.exists());
    }
    EXPECT_TRUE(ravosheet::Main());
    EXPECT_TRUE(forms::frmMain->isVisible());
    // The folder comes from the A_ExePath row that the fixture wrote.
    EXPECT_EQ(Common::ExeDir, pf.dir());
    forms::frmMain->Command1[4].click();
    EXPECT_EQ(programEnds, 1);

    // The menu's close box ends the program too.
    forms::resetAll();
    forms::frmMain->Show();
    forms::frmMain->close();
    // The count runs on from the menu button's end above, so 2 means exactly one more.
    EXPECT_EQ(programEnds, 2);
    EXPECT_TRUE(prompter.messages().empty());
}

// The current job read while the fonts load leaves the loaded menu as the load alone does.
TEST_F(SheetProgram, JobReadAheadLoadsTheMenuAsWithout) {
    struct Loaded {
        std::string jobId, appDir, exeDir;
        int grade = 0;
        std::vector<std::string> messages;
        int ends = 0;
        // Compares every field, so the two loads must agree in message texts and ends as well as
        // in the job.
        bool operator==(const Loaded&) const = default;
    };
    // One complete start from a clean state. It runs both with and without reading ahead, so
    // everything the earlier run left must be reset first.
    auto load = [&](bool ahead, bool& readAhead) {
        forms::resetAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ravosheet::resetForTests();
        // A marker value: if a load leaves the folder unset, that shows in the comparison instead
        // of passing on the earlier run's value.
        Common::ExeDir = "unread/";
        programEnds = 0;
        prompter.clear();
        readAhead = ravo::test::markJobAndReadAhead(ahead, [&] { return prompter.messages().size(); });
        EXPECT_TRUE(ravosheet::Main());
        EXPECT_FALSE(Common::CurrentJobReadAhead()) << "taken by the load";
        return Loaded{Common::CurJobId, Common::AppDir, Common::ExeDir, Common::CurTokyu, messageTexts(), programEnds};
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
        // Job C is marked in the database in every case, but only the case without JobSel.txt
        // expects it; otherwise the letter in the file decides.
        ravo::test::placeCurrentJob(pf, db, c.jobSel, "C", 2);
        setCommandLine(c.missingDb ? pf.path("A/none.mdb") : db);
        const auto [without, with, readAhead] = ravo::test::loadWithoutAndWithReadAhead(load);
        EXPECT_EQ(readAhead, c.readAhead) << name;
        EXPECT_EQ(without.messages.size(), c.messages) << name;
        EXPECT_EQ(without.jobId, c.jobId) << name;
        EXPECT_EQ(without.ends, c.missingDb ? 1 : 0) << name;
        // The checks above pin down the plain load; this one carries them over to the load with
        // reading ahead.
        EXPECT_EQ(with, without) << name;
    }
}

TEST_F(SheetProgram, ADatabaseThatCannotBeOpenedEndsTheProgram) {
    // The strings are named so that the pointers in argv stay valid through the call.
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    const std::string missing = pf.path("A/none.mdb");
    const char* argv[] = {self.c_str(), missing.c_str()};
    win::setCommandLine(2, argv);
    // Showing the menu does the load, so the failure is met here without going through Main.
    forms::frmMain->Show();
    EXPECT_EQ(programEnds, 1);
    ASSERT_FALSE(prompter.messages().empty());
    EXPECT_EQ(prompter.messages().back().icon, 0);
}
