// The comment masters form offscreen: numbering, the input checks, saving, stepping,
// deleting and the call-up dialogs of each master.

#include "Support.h"
#include "mainframe/Forms.h"
#include "mainframe/Mainframe.h"
#include "mainframe/masters/Masters.h"
#include "mainframe/masters/frmComment.h"
#include "mainframe/masters/frmCommentDg.h"
#include "mainframe/masters/frmSubComDg.h"
#include "mainframe/masters/mdlDataKousin.h"
#include "schema/PrintedLengths.h"
#include "mainframe/masters/mdlNyuuryokuChk.h"
#include "shared/Common.h"
#include "support/GridKeys.h"
#include "support/ProgramFolder.h"
#include "ui/Application.h"
#include "ui/ScriptedPrompter.h"
#include "ui/Units.h"
#include "vb/Strings.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QFocusEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using masters::frmComment;
using masters_test::column;
using ravo::test::ProgramFolder;

namespace {

// n full-width digits ("１２３…").
std::string fullWidthDigits(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += std::string("０１２３４５６７８９").substr(3 * ((i + 1) % 10), 3);
    return out;
}

struct CommentForm : ::testing::Test {
    ui::ScriptedPrompter sp;
    ui::PrompterScope scope{sp};
    ProgramFolder pf;
    std::string db;
    std::unique_ptr<frmComment> f;

    void SetUp() override {
        Common::resetForTests();
        mainframe::resetForTests();
        db = pf.addJob('A');
        Common::AppDir = pf.dir();
        Common::DbPath = db;
        Common::CurJobId = "A";
        mainframe::gintTokyu = 2;
        mainframe::gstrChikumei = "ﾁｸﾒｲ";
        mainframe::gstrChikumeiKanji = "地区名漢字";
    }
    void TearDown() override {
        f.reset();
        Common::resetForTests();
        mainframe::resetForTests();
    }
    void open() {
        f = std::make_unique<frmComment>();
        f->Show();
    }
    std::vector<std::string> rows(const std::string& table, const std::string& col) {
        return column(db, "SELECT * FROM " + table + " ORDER BY JobId, " + col, col);
    }
};

// ---- Numbering of new project numbers ----

TEST_F(CommentForm, NewModeTakesTheNextProjectClassificationNumber) {
    struct Case {
        std::vector<std::string> stored;
        const char* shown;
        bool full;
    } cases[] = {{{}, "1", false}, {{"4", "2"}, "5", false}, {{"9"}, "", true}};
    for (const auto& c : cases) {
        sp.clear();
        dao::Workspace ws;
        dao::Database d = ws.OpenDatabase(db);
        d.Execute("DELETE FROM ComJigyoBangoMst");
        d.Close();
        for (const auto& a : c.stored) pf.insertRows(db, "ComJigyoBangoMst", {"JobId", "事業番号A"}, {{"A", a}});
        pf.insertRows(db, "ComJigyoBangoMst", {"JobId", "事業番号A"}, {{"B", "8"}});  // another job's row
        open();
        EXPECT_EQ(f->txt事業番号A.Text(), c.shown);
        EXPECT_FALSE(f->txt事業番号A.isEnabled());
        EXPECT_EQ(f->txt膨張べき数.Text(), "6");
        EXPECT_EQ(sp.lastMessage(), c.full ? "分類番号が既に1～9まで登録されています。" : "");
        EXPECT_TRUE(f->cmb事業番号B.isEnabled());
        EXPECT_FALSE(f->cmdDelBtn.isVisibleTo(f.get()));
        f.reset();
    }
}

TEST_F(CommentForm, GradeListFollowsTheJobsGrade) {
    open();
    ASSERT_EQ(f->cmb等級名.ListCount(), 4);
    EXPECT_EQ(f->cmb等級名.List(0), "二等");
    EXPECT_EQ(f->cmb等級名.List(3), "4級");
    EXPECT_EQ(f->lbl地区名漢字.Caption(), "地区名漢字");
    f.reset();
    mainframe::gintTokyu = 1;
    open();
    ASSERT_EQ(f->cmb等級名.ListCount(), 2);
    EXPECT_EQ(f->cmb等級名.List(1), "1級");
}

// ---- Input checks ----

TEST_F(CommentForm, InputChecksReportTheFirstBrokenRuleAndCorrectTheBox) {
    open();
    using Check = bool (*)(frmComment&);
    using namespace masters::mdlNyuuryokuChk;
    struct Case {
        ui::TextBox frmComment::*box;
        const char* typed;
        Check check;
        bool ok;
        const char* message;
        const char* after;
    } cases[] = {
        {&frmComment::txt事業番号C, "", &fnc_ChkJigyoNo, false, "数値以外の値が入力されています。", ""},
        {&frmComment::txt事業番号C, "123", &fnc_ChkJigyoNo, false, "年度の値が大きすぎます．", "12"},
        {&frmComment::txt事業番号C, "5", &fnc_ChkJigyoNo, true, "", "5"},
        {&frmComment::txt基本路線番号, "12", &fnc_ChkRosenNo, false, "基本路線分類番号は4桁です。", "12"},
        {&frmComment::txt基本路線番号, "12AB", &fnc_ChkRosenNo, false, "数値以外の値が入力されています。", ""},
        {&frmComment::txt枝番, "7", &fnc_ChkRosenNo, true, "", "07"},
        {&frmComment::txt路線_分類番号, "12", &fnc_ChkRosenNo, false, "分類番号の値が大きすぎます。", "1"},
        {&frmComment::txt使用機械番号, nullptr, &fnc_ChkKikaimei, false, "使用機械番号の値が大きすぎます。", nullptr},
        {&frmComment::txt使用機械名, "機械機械機械機械機械機械機械機械機械", &fnc_ChkKikaimei, true, "", nullptr},
        {&frmComment::txt使用標尺名, "標尺標尺標尺", &fnc_ChkHyoushaku, false, "使用標尺名の値が大きすぎます。",
         "標尺標尺標"},
        {&frmComment::txtA標尺番号, "1234567", &fnc_ChkHyoushaku, false, "A標尺番号の値が大きすぎます。", "123456"},
        {&frmComment::txt膨張定数, "123456", &fnc_ChkHyoushaku, true, "", "123456"},
        {&frmComment::txt膨張定数, "1234567", &fnc_ChkHyoushaku, false, "膨張定数の値が大きすぎます。", "12345"},
    };
    const std::string sixty(60, '9');
    for (const auto& c : cases) {
        f->sub_ItemClear();
        f->txt事業番号C.setText("5");
        f->txt事業番号F.setText("1");
        f->txt膨張べき数.setText("6");
        sp.clear();
        ui::TextBox& box = (*f).*(c.box);
        box.setText(c.typed ? c.typed : sixty);
        EXPECT_EQ(c.check(*f), c.ok) << c.message;
        EXPECT_EQ(sp.lastMessage(), c.message);
        if (c.after) {
            EXPECT_EQ(box.Text(), c.after) << c.message;
        }
    }
}

TEST_F(CommentForm, ObserverNameOverTheByteLimitIsCutToWholeCharacters) {
    open();
    // One byte, then double-byte characters to one byte over the limit (the limit is even:
    // what the printed frame holds).
    const int limit = schema::kObserverNameBytes;
    static_assert(schema::kObserverNameBytes % 2 == 0);
    std::string name = "ｱ";
    for (int i = 0; i < limit / 2; ++i) name += "観";
    f->txt観測者名.setText(name);
    EXPECT_FALSE(masters::mdlNyuuryokuChk::fnc_ChkKansokusha(*f));
    EXPECT_EQ(sp.lastMessage(), "観測者名の値が大きすぎます。");
    EXPECT_LE(Common::ByteLength(f->txt観測者名.Text()), limit);
    EXPECT_EQ(Common::ByteLength(f->txt観測者名.Text()), limit - 1);  // the half character is dropped
}

// ---- Project numbers ----

TEST_F(CommentForm, ProjectNumberIsSavedCalledUpAndDeleted) {
    open();
    f->cmb等級名.setText("二等");
    f->cmb事業番号B.setText("4 平成");
    f->txt事業番号C.setText("5");
    f->cmb事業番号D.setListIndex(1);  // "2 検測" refills the area list
    ASSERT_EQ(f->cmb事業番号E.ListCount(), 11);
    f->cmb事業番号E.setListIndex(0);
    f->txt事業番号F.setText("1");
    f->cmdJigyoSet.click();
    EXPECT_EQ(rows("ComJigyoBangoMst", "事業番号"), std::vector<std::string>{"1 4052211"});
    EXPECT_EQ(column(db, "SELECT * FROM ComJigyoBangoMst", "地区名漢字"), std::vector<std::string>{"地区名漢字"});
    EXPECT_EQ(column(db, "SELECT * FROM ComJigyoBangoMst", "事業番号C"), std::vector<std::string>{"05"});
    EXPECT_FALSE(f->txt事業番号C.isEnabled());  // saved parts are locked

    // Edit mode: call the number up, change the grade, save, delete.
    f->optHensyu.click();
    EXPECT_TRUE(f->cmdCallBtn.isVisibleTo(f.get()));
    EXPECT_EQ(f->txt事業番号C.Text(), "");
    sp.onModal("frmCommentDg", [](QWidget* w) {
        auto* dg = static_cast<masters::frmCommentDg*>(w);
        ASSERT_EQ(dg->cmb事業番号.ListCount(), 1);
        dg->cmb事業番号.setListIndex(0);
        dg->cmdOkBtn.click();
    });
    f->cmdCallBtn.click();
    EXPECT_EQ(f->cmb等級名.Text(), "二等");
    EXPECT_EQ(f->txt事業番号A.Text(), "1");
    EXPECT_EQ(f->cmb事業番号B.Text(), "4 平成");
    EXPECT_EQ(f->txt事業番号C.Text(), "05");
    EXPECT_EQ(f->cmb事業番号D.Text(), "2 検測");
    EXPECT_EQ(f->cmb事業番号E.Text(), "21 北海道");
    EXPECT_EQ(f->txt事業番号F.Text(), "1");
    f->cmb等級名.setText("3級");
    f->cmdJigyoSet.click();
    EXPECT_EQ(column(db, "SELECT * FROM ComJigyoBangoMst", "等級名"), std::vector<std::string>{"3級"});
    f->cmdDelBtn.click();
    EXPECT_TRUE(rows("ComJigyoBangoMst", "事業番号").empty());
    EXPECT_EQ(f->txt膨張べき数.Text(), "6");
}

// The call-up of a stored project number writes its parts back as the lists show them;
// an area code that is no number or lies outside the table stops after the parts before
// it have been written.
TEST_F(CommentForm, CalledUpProjectNumberIsWrittenBackPartByPart) {
    struct Case {
        const char* grade;
        const char* era;
        const char* kind;
        const char* area;
        const char* shownGrade;
        const char* shownEra;
        const char* shownKind;
        const char* shownArea;  // nullptr: the confirmation fails before the area
    } cases[] = {
        {"3級", "4", "2", "21", "3級", "4 平成", "2 検測", "21 北海道"},
        {"2級", "5", "7", "73", "2級", "5 令和", "7 本作業での検測", "73 室戸岬"},
        {"一等", "3", "3", "50", "", "3 昭和", "3 重点", "50 "},
        {"二等", "1", "3", "75", "二等", "1 明治", "3 重点", "75 "},
        {"4級", "2", "6", "00", "4級", "2 大正", "6", "00 全国"},
        {"二等", "4", "2", "A1", "二等", "4 平成", "2 検測", nullptr},
        {"二等", "4", "2", "-1", "二等", "4 平成", "2 検測", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        dao::Workspace ws;
        dao::Database d = ws.OpenDatabase(db);
        d.Execute("DELETE FROM ComJigyoBangoMst");
        d.Close();
        const std::string number = std::string("1 ") + c.era + "05" + c.kind + c.area + "1";
        pf.insertRows(db, "ComJigyoBangoMst",
                      {"JobId", "等級名", "事業番号A", "事業番号B", "事業番号C", "事業番号D", "事業番号E", "事業番号F",
                       "事業番号"},
                      {{"A", c.grade, "1", c.era, "05", c.kind, c.area, "1", number}});
        open();
        f->optHensyu.click();
        f->txt事業番号F.setText("untouched");
        sp.clear();
        bool closed = false;
        sp.onModal("frmCommentDg", [&](QWidget* w) {
            auto* dg = static_cast<masters::frmCommentDg*>(w);
            ASSERT_EQ(dg->cmb事業番号.ListCount(), 1);
            EXPECT_EQ(dg->cmb事業番号.ListIndex(), -1);
            dg->cmb事業番号.setListIndex(0);
            dg->cmdOkBtn.click();
            closed = !dg->Loaded();
        });
        f->cmdCallBtn.click();
        EXPECT_EQ(f->cmb等級名.Text(), c.shownGrade);
        EXPECT_EQ(f->txt事業番号A.Text(), "1");
        EXPECT_EQ(f->cmb事業番号B.Text(), c.shownEra);
        EXPECT_EQ(f->txt事業番号C.Text(), "05");
        EXPECT_EQ(f->cmb事業番号D.Text(), c.shownKind);
        if (c.shownArea) {
            EXPECT_TRUE(closed);
            EXPECT_TRUE(sp.messages().empty()) << sp.lastMessage();
            EXPECT_EQ(f->cmb事業番号E.Text(), c.shownArea);
            EXPECT_EQ(f->txt事業番号F.Text(), "1");
        } else {
            EXPECT_FALSE(closed);
            ASSERT_EQ(sp.messages().size(), 1u);
            EXPECT_EQ(sp.messages()[0].title, "frmCommentDgOkBtnClk");
            EXPECT_EQ(sp.messages()[0].icon, ui::vbCritical);
            EXPECT_EQ(f->txt事業番号F.Text(), "untouched");
        }
        f.reset();
    }
}

// With no project number stored the list is empty; confirming an empty text finds no
// row, closes the dialog and leaves the form as it was.
TEST_F(CommentForm, CallingUpNothingLeavesTheFormAsItWas) {
    open();
    f->optHensyu.click();
    f->cmb等級名.setListIndex(1);
    bool closed = false;
    sp.onModal("frmCommentDg", [&](QWidget* w) {
        auto* dg = static_cast<masters::frmCommentDg*>(w);
        EXPECT_EQ(dg->cmb事業番号.ListCount(), 0);
        dg->cmdOkBtn.click();
        closed = !dg->Loaded();
    });
    f->cmdCallBtn.click();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(sp.messages().empty()) << sp.lastMessage();
    EXPECT_EQ(f->cmb等級名.Text(), "2級");
    EXPECT_EQ(f->txt事業番号A.Text(), "");
}

TEST_F(CommentForm, ProjectNumberWithMissingPartsIsRefused) {
    open();
    f->cmdJigyoSet.click();
    EXPECT_EQ(sp.lastMessage(), "等級が選択されていません。");
    f->cmb等級名.setListIndex(0);
    f->cmdJigyoSet.click();
    EXPECT_EQ(sp.lastMessage(), "事業番号に未入力項目があります。");
    EXPECT_TRUE(rows("ComJigyoBangoMst", "事業番号").empty());
}

TEST_F(CommentForm, WorkKindBoxesFilterKeys) {
    open();
    f->cmb事業番号D.setFocus();
    QTest::keyClicks(&f->cmb事業番号D, "12");
    EXPECT_EQ(f->cmb事業番号D.Text(), "1");
    f->cmb事業番号D.setText("");
    QTest::keyClicks(&f->cmb事業番号D, "A");
    EXPECT_EQ(f->cmb事業番号D.Text(), "");
    QTest::keyClicks(&f->cmb事業番号E, "215");
    EXPECT_EQ(f->cmb事業番号E.Text(), "21");
}

// ---- Routes ----

TEST_F(CommentForm, RoutesAreSavedSteppedAndDeleted) {
    open();
    // Saving pads the numbers and writes them back into the boxes.
    f->txt基本路線番号.setText("12");
    f->txt枝番.setText("5");
    std::string rosenNo;
    EXPECT_TRUE(masters::mdlDataKousin::fnc_ComtSetDbRosenNoToRosenNo(*f, rosenNo));
    EXPECT_EQ(rosenNo, "1 001205");
    EXPECT_EQ(f->txt基本路線番号.Text(), "0012");
    EXPECT_EQ(f->txt枝番.Text(), "05");
    // The set button checks, saves again and moves on to an empty new record.
    f->cmdNextBtn1.click();
    EXPECT_EQ(rows("ComRosenBangoMst", "路線番号"), std::vector<std::string>{"1 001205"});
    EXPECT_EQ(rows("ComRosenBangoMst", "基本路線番号"), std::vector<std::string>{"0012"});
    EXPECT_EQ(rows("ComRosenBangoMst", "枝番"), std::vector<std::string>{"05"});
    EXPECT_EQ(f->txt路線_分類番号.Text(), "2");
    EXPECT_EQ(f->txt基本路線番号.Text(), "");

    f->txt基本路線番号.setText("0034");
    f->cmdNextBtn1.click();
    EXPECT_EQ(rows("ComRosenBangoMst", "路線番号"), (std::vector<std::string>{"1 001205", "2 0034  "}));
    EXPECT_EQ(f->txt路線_分類番号.Text(), "3");

    // Back from the empty record shows the route with the highest code, then the one before.
    f->cmdFrontBtn1.click();
    EXPECT_EQ(f->txt路線_分類番号.Text(), "2");
    EXPECT_EQ(f->txt基本路線番号.Text(), "0034");
    f->cmdFrontBtn1.click();
    EXPECT_EQ(f->txt路線_分類番号.Text(), "1");
    EXPECT_EQ(f->txt枝番.Text(), "05");
    // On code 1 the previous button saves and stays.
    f->cmdFrontBtn1.click();
    EXPECT_EQ(f->txt路線_分類番号.Text(), "1");

    // The call-up dialog lists the routes and calls one up by its code.
    sp.onModal("frmSubComRosenDg", [](QWidget* w) {
        auto* dg = static_cast<masters::frmSubComDg*>(w);
        ASSERT_EQ(dg->cmbCode.ListCount(), 2);
        EXPECT_EQ(dg->cmbCode.List(0), "1 0012 05");
        dg->cmbCode.setListIndex(1);
        dg->cmdOkBtn.click();
    });
    f->cmdCallBtn1.click();
    EXPECT_EQ(f->txt路線_分類番号.Text(), "2");
    EXPECT_EQ(f->txt枝番.Text(), "00");

    f->cmdFrontBtn1.click();  // back to route 1
    f->cmdDelBtn1.click();
    EXPECT_EQ(rows("ComRosenBangoMst", "路線_分類番号"), std::vector<std::string>{"2"});
    EXPECT_EQ(f->txt基本路線番号.Text(), "");
}

TEST_F(CommentForm, TabChangeEnablesOnlyTheShownTabsButtons) {
    open();
    EXPECT_TRUE(f->cmdNextBtn1.isEnabled());
    EXPECT_FALSE(f->cmdNextBtn3.isEnabled());
    f->SSTab1.setTab(2);
    EXPECT_FALSE(f->cmdNextBtn1.isEnabled());
    for (auto* b : {&f->cmdFrontBtn3, &f->cmdNextBtn3, &f->cmdCallBtn3, &f->cmdDelBtn3}) EXPECT_TRUE(b->isEnabled());
}

// ---- Observers, instruments, rods ----

TEST_F(CommentForm, ObserverWithoutKanjiIsStoredWithABlank) {
    open();
    f->SSTab1.setTab(1);
    f->txt観測者名.setText("ﾔﾏﾀﾞ");
    f->cmdNextBtn2.click();
    EXPECT_EQ(rows("ComKansokushameiMst", "観測者名漢字"), std::vector<std::string>{" "});
    EXPECT_EQ(f->txt観測者名_分類番号.Text(), "2");
    f->cmdFrontBtn2.click();
    EXPECT_EQ(f->txt観測者名.Text(), "ﾔﾏﾀﾞ");
    EXPECT_EQ(f->txt観測者名漢字.Text(), "");
}

TEST_F(CommentForm, InstrumentNameIsPaddedAndASkippedSaveDoesNotStep) {
    open();
    f->SSTab1.setTab(2);
    f->txt使用機械名.setText("AB");
    f->txt使用機械番号.setText("123");
    f->cmdNextBtn3.click();
    EXPECT_EQ(rows("ComShiyouKIkaimeiMst", "使用機械名"), std::vector<std::string>{"AB" + std::string(16, ' ') + " 123"});
    EXPECT_EQ(f->txt使用機械名_分類番号.Text(), "2");
    // Nothing to save: no step, the code stays.
    f->cmdNextBtn3.click();
    EXPECT_EQ(f->txt使用機械名_分類番号.Text(), "2");
    f->cmdFrontBtn3.click();
    EXPECT_EQ(f->txt使用機械名.Text(), "AB");
    EXPECT_EQ(f->txt使用機械番号.Text(), "123");
}

// An instrument number the master takes but the observed height-difference file cannot hold
// (more than 8 characters without its leading blanks): typed and left, the master warns, once
// for that number, that the file conversion will not take it; the save goes on as before and
// keeps the number as typed. A number the file holds gets no word.
TEST_F(CommentForm, InstrumentNumberTooLongForTheSurveyDataFileIsWarnedAndStillSaved) {
    open();
    f->SSTab1.setTab(2);
    auto leave = [](QWidget& w) {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(&w, &out);
    };
    const std::string warning =
        "機械番号「No.700123」は 9 文字あります。観測比高データファイルの機械番号の欄は 8 文字までのため、"
        "この使用機械名があるとファイル変換（観測比高データファイルの作成）はできません。\r"
        "ファイル変換する場合は機械番号を 8 文字以内にしてください。このまま保存することもできます。";
    EXPECT_EQ(masters::mdlNyuuryokuChk::surveyFileNumberWarning("No.700123"), warning);
    for (const char* fits : {"No.70012", "  No.70012", "１２３４５６７８", ""})
        EXPECT_EQ(masters::mdlNyuuryokuChk::surveyFileNumberWarning(fits), "") << fits;

    f->txt使用機械名.setText("レベル");
    sp.clear();
    f->txt使用機械番号.setText("No.700123");
    leave(f->txt使用機械番号);
    ASSERT_EQ(sp.messages().size(), 1u);
    EXPECT_EQ(sp.messages()[0].text, warning);
    EXPECT_EQ(sp.messages()[0].icon, ui::vbExclamation);
    EXPECT_EQ(f->txt使用機械番号.Text(), "No.700123");
    // The save takes it as typed and says nothing more about it.
    sp.clear();
    f->cmdNextBtn3.click();
    EXPECT_TRUE(sp.messages().empty()) << sp.lastMessage();
    EXPECT_EQ(rows("ComShiyouKIkaimeiMst", "使用機械番号"), std::vector<std::string>{"No.700123"});
    // A number the file holds: no word.
    f->txt使用機械名.setText("レベル2");
    f->txt使用機械番号.setText("No.70012");
    leave(f->txt使用機械番号);
    EXPECT_TRUE(sp.messages().empty()) << sp.lastMessage();
}

// The call-up lists show entries padded to columns; they are drawn in the fixed-width face,
// so the instrument numbers of a narrow and a wide name start at the same place.
TEST_F(CommentForm, CallUpListsLineUpTheirColumns) {
    open();
    f->SSTab1.setTab(2);
    for (const auto& [name, number] : {std::pair{"il1", "123"}, std::pair{"WWMMWW", "4"}}) {
        f->txt使用機械名.setText(name);
        f->txt使用機械番号.setText(number);
        f->cmdNextBtn3.click();
    }
    bool shown = false;
    sp.onModal("frmSubComKikDg", [&](QWidget* w) {
        auto* dg = static_cast<masters::frmSubComDg*>(w);
        ASSERT_EQ(dg->cmbCode.ListCount(), 2);
        const QFont font = dg->cmbCode.font();
        EXPECT_EQ(QFontInfo(font).family().toStdString(), ui::mapFontName(ui::FixedFaceName));
        const QFontMetricsF metrics(font);
        const QString a = QString::fromStdString(dg->cmbCode.List(0));
        const QString b = QString::fromStdString(dg->cmbCode.List(1));
        const qsizetype numberAt = 2 + 18 + 1;
        EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(a.left(numberAt)), metrics.horizontalAdvance(b.left(numberAt)))
            << a.toStdString() << " / " << b.toStdString();
        shown = true;
        dg->cmdCloseBtn.click();
    });
    f->cmdCallBtn3.click();
    EXPECT_TRUE(shown);
}

// The one label of the instrument tab heads both boxes: "使用機械名" is drawn over the
// name box, "機械番号" over the number box, and the caption is kept whole.
TEST_F(CommentForm, InstrumentCaptionStandsOverItsTwoBoxes) {
    open();
    f->SSTab1.setTab(2);
    const ui::Label& label = f->lbl使用機械名;
    EXPECT_EQ(label.Caption(), "使用機械名     機械番号");
    const QWidget& name = f->txt使用機械名;
    const QWidget& number = f->txt使用機械番号;
    const QFontMetrics metrics(label.font());
    const int nameAt = label.x() + label.partLeft(0);
    const int numberAt = label.x() + label.partLeft(1);
    EXPECT_EQ(nameAt, name.x());
    EXPECT_EQ(numberAt, number.x());
    EXPECT_LT(nameAt + metrics.horizontalAdvance(QStringLiteral("使用機械名")), name.x() + name.width());
    EXPECT_LE(numberAt + metrics.horizontalAdvance(QStringLiteral("機械番号")), label.x() + label.width());
    EXPECT_LT(name.x() + name.width(), number.x());
}

// Enter in a classification code box or in the expansion power does nothing: the focus
// stays and no check runs. The boxes beside them pass the focus on.
TEST_F(CommentForm, EnterStaysInCodeBoxesAndThePower) {
    open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    struct Case {
        int tab;
        ui::TextBox frmComment::*box;
        ui::TextBox frmComment::*focusAfter;  // nullptr: stays
        const char* name;
    } cases[] = {
        {0, &frmComment::txt路線_分類番号, nullptr, "route code"},
        {1, &frmComment::txt観測者名_分類番号, nullptr, "observer code"},
        {2, &frmComment::txt使用機械名_分類番号, nullptr, "instrument code"},
        {3, &frmComment::txt使用標尺名_分類番号, nullptr, "rod code"},
        {3, &frmComment::txt膨張べき数, nullptr, "expansion power"},
        {0, &frmComment::txt基本路線番号, &frmComment::txt枝番, "base route number"},
        {3, &frmComment::txt膨張係数, &frmComment::txt膨張べき数, "expansion coefficient"},
    };
    for (const auto& c : cases) {
        f->SSTab1.setTab(c.tab);
        ui::TextBox& box = (*f).*(c.box);
        // A text every one of these boxes takes (the expansion figures take numbers only).
        box.setText("7");
        box.SetFocus();
        QApplication::processEvents();
        ASSERT_TRUE(box.hasFocus()) << c.name;
        sp.clear();
        QTest::keyClick(&box, Qt::Key_Return);
        QApplication::processEvents();
        ui::TextBox& expected = c.focusAfter ? (*f).*(c.focusAfter) : box;
        EXPECT_TRUE(expected.hasFocus()) << c.name;
        EXPECT_EQ(f->SSTab1.Tab(), c.tab) << c.name;
        if (!c.focusAfter) {
            EXPECT_TRUE(sp.messages().empty()) << c.name << ": " << sp.lastMessage();
        }
    }
}

TEST_F(CommentForm, RodExpansionDefaultsDependOnTheGrade) {
    open();
    f->SSTab1.setTab(3);
    f->cmb等級名.setText("二等");
    f->txt使用標尺名.setText("ROD");
    f->txtA標尺番号.setText("11");
    f->txtB標尺番号.setText("22");
    sp.clear();
    f->cmdNextBtn4.click();
    EXPECT_TRUE(rows("ComShiyouHyoushakuMeiMst", "A標尺番号").empty());
    // Not stored, and said so: the rod stays as typed.
    EXPECT_EQ(sp.lastMessage(), "膨張係数、膨張定数が入力されていません。");
    EXPECT_EQ(f->txtA標尺番号.Text(), "11");

    f->cmb等級名.setText("4級");
    f->txt使用標尺名.setText("ROD");
    f->txtA標尺番号.setText("11");
    f->txtB標尺番号.setText("22");
    f->txt膨張係数.setText("");
    f->txt膨張定数.setText("");
    const std::string code = f->txt使用標尺名_分類番号.Text();
    f->cmdNextBtn4.click();
    EXPECT_EQ(rows("ComShiyouHyoushakuMeiMst", "膨張係数"), std::vector<std::string>{"0"});
    EXPECT_EQ(rows("ComShiyouHyoushakuMeiMst", "使用標尺名"), std::vector<std::string>{"ROD        11 22"});
    // Stepped past the end: an empty new record with the power preset.
    EXPECT_EQ(f->txt膨張べき数.Text(), "6");
    EXPECT_NE(f->txt使用標尺名_分類番号.Text(), code);

    sp.onModal("frmSubComHskDg", [code](QWidget* w) {
        auto* dg = static_cast<masters::frmSubComDg*>(w);
        ASSERT_EQ(dg->cmbCode.ListCount(), 1);
        EXPECT_EQ(dg->cmbCode.List(0), code + " ROD        11 22");
        dg->cmbCode.setListIndex(0);
        dg->cmdOkBtn.click();
    });
    f->cmdCallBtn4.click();
    EXPECT_EQ(f->txt使用標尺名.Text(), "ROD");
    EXPECT_EQ(f->txt膨張定数.Text(), "0");
    f->cmdDelBtn4.click();
    EXPECT_TRUE(rows("ComShiyouHyoushakuMeiMst", "A標尺番号").empty());
    EXPECT_EQ(f->txt膨張べき数.Text(), "6");
}

// Leaving a field: an empty or blank branch becomes "00"; a field of the observer,
// instrument or rod tab runs its tab's check, which corrects the box, and the focus
// leaves all the same.
TEST_F(CommentForm, LeavingAFieldDefaultsTheBranchAndChecksTheTab) {
    open();
    auto leave = [](QWidget& w) {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(&w, &out);
    };
    struct Branch {
        const char* typed;
        const char* after;
    } branches[] = {{"", "00"}, {"  ", "00"}, {"5", "5"}, {"12", "12"}};
    for (const auto& b : branches) {
        f->txt枝番.setText(b.typed);
        leave(f->txt枝番);
        EXPECT_EQ(f->txt枝番.Text(), b.after) << "'" << b.typed << "'";
    }
    EXPECT_TRUE(sp.messages().empty());

    struct Field {
        ui::TextBox frmComment::*box;
        std::string typed;
        const char* message;
        std::string after;
    } fields[] = {
        // The printed frames set the observer's and the instrument number's limits: the
        // narrowest frame each prints in at 6 pt.
        {&frmComment::txt観測者名漢字, std::string(250, 'k'), "観測者名漢字の値が大きすぎます。",
         std::string(schema::kObserverKanjiBytes, 'k')},
        {&frmComment::txt観測者名, std::string(78, 'n'), "観測者名の値が大きすぎます。",
         std::string(schema::kObserverNameBytes, 'n')},
        {&frmComment::txt使用機械番号, std::string(59, '9'), "使用機械番号の値が大きすぎます。",
         std::string(schema::kInstrumentNumberLength, '9')},
        // A number in full-width characters is held by its bytes, as its frames print it.
        {&frmComment::txt使用機械番号, fullWidthDigits(schema::kInstrumentNumberBytes / 2 + 1),
         "使用機械番号の値が大きすぎます。", fullWidthDigits(schema::kInstrumentNumberBytes / 2)},
        {&frmComment::txt使用機械名, std::string(19, 'm'), "使用機械名の値が大きすぎます。", std::string(18, 'm')},
        {&frmComment::txt膨張べき数, "1234", "膨張べき数の値が大きすぎます。", "123"},
    };
    for (const auto& c : fields) {
        f->sub_ItemClear();
        f->txt膨張べき数.setText("6");
        sp.clear();
        ui::TextBox& box = (*f).*(c.box);
        box.setText(c.typed);
        leave(box);
        EXPECT_EQ(sp.lastMessage(), c.message);
        EXPECT_EQ(box.Text(), c.after) << c.message;
    }
}

// Clearing in new mode starts the next new project number with the power preset; in
// edit mode it only clears. A save that is skipped still takes the next free code.
TEST_F(CommentForm, ClearingFollowsTheModeAndASkippedSaveTakesACode) {
    pf.insertRows(db, "ComJigyoBangoMst", {"JobId", "事業番号A"}, {{"A", "3"}});
    open();
    EXPECT_EQ(f->txt事業番号A.Text(), "4");
    f->txt事業番号C.setText("7");
    f->cmdClearBtn.click();
    EXPECT_EQ(f->txt事業番号A.Text(), "4");
    EXPECT_EQ(f->txt事業番号C.Text(), "");
    EXPECT_EQ(f->txt膨張べき数.Text(), "6");

    f->optHensyu.click();
    EXPECT_EQ(f->txt膨張べき数.Text(), "6");
    f->cmdClearBtn.click();
    EXPECT_EQ(f->txt膨張べき数.Text(), "");
    EXPECT_EQ(f->txt事業番号A.Text(), "");

    pf.insertRows(db, "ComShiyouHyoushakuMeiMst", {"JobId", "使用標尺名_分類番号", "A標尺番号", "B標尺番号"},
                  {{"A", "1", "1", "2"}, {"A", "2", "3", "4"}});
    std::string code = "unchanged";
    EXPECT_TRUE(masters::mdlDataKousin::fnc_ComtSetDbHyoushakuToHyoushaku(*f, code));
    EXPECT_EQ(code, "unchanged");
    EXPECT_EQ(f->txt使用標尺名_分類番号.Text(), "3");
    EXPECT_EQ(rows("ComShiyouHyoushakuMeiMst", "使用標尺名_分類番号"), (std::vector<std::string>{"1", "2"}));
}

// ---- Deleting only what the operator meant ----

TEST_F(CommentForm, DeleteBindsTheTypedCode) {
    pf.insertRows(db, "ComKansokushameiMst", {"JobId", "観測者名_分類番号", "観測者名"},
                  {{"A", "1", "ONE"}, {"A", "'", "QUOTE"}, {"B", "1", "OTHER JOB"}});
    open();
    f->SSTab1.setTab(1);
    f->txt観測者名_分類番号.setText("' OR '1'='1");
    f->cmdDelBtn2.click();
    EXPECT_EQ(rows("ComKansokushameiMst", "観測者名").size(), 3u);
    f->txt観測者名_分類番号.setText("'");
    f->cmdDelBtn2.click();
    f->txt観測者名_分類番号.setText("1");
    f->cmdDelBtn2.click();
    EXPECT_EQ(rows("ComKansokushameiMst", "観測者名"), std::vector<std::string>{"OTHER JOB"});
}

TEST_F(CommentForm, NextFreeCodeAfterTheLastOneTakesAGap) {
    pf.insertRows(db, "ComKansokushameiMst", {"JobId", "観測者名_分類番号", "観測者名"},
                  {{"A", "1", "ONE"}, {"A", "ﾝ", "LAST"}});
    open();
    f->SSTab1.setTab(1);
    f->txt観測者名.setText("NEW");
    f->cmdNextBtn2.click();
    EXPECT_EQ(rows("ComKansokushameiMst", "観測者名_分類番号"), (std::vector<std::string>{"1", "2", "ﾝ"}));
}

// With every code of the job in use nothing is handed out and the save stops, so no row
// takes an empty code (a second one would overwrite it). Another job's codes do not count.
TEST_F(CommentForm, NoFreeCodeStopsTheSave) {
    std::vector<std::vector<vb::Variant>> full;
    for (const std::string& code : masters::mdlDataKousin::codeSequence()) full.push_back({"A", code, "N" + code});
    pf.insertRows(db, "ComKansokushameiMst", {"JobId", "観測者名_分類番号", "観測者名"}, full);
    open();
    f->SSTab1.setTab(1);
    for (const char* name : {"NEW1", "NEW2"}) {
        sp.clear();
        f->txt観測者名_分類番号.setText("");
        f->txt観測者名.setText(name);
        f->cmdNextBtn2.click();
        EXPECT_EQ(sp.lastMessage(), "分類番号の空きがありません。") << name;
    }
    EXPECT_EQ(column(db, "SELECT * FROM ComKansokushameiMst WHERE 観測者名 LIKE 'NEW%'", "観測者名").size(), 0u);
    EXPECT_EQ(column(db, "SELECT * FROM ComKansokushameiMst", "観測者名").size(), 80u);
    EXPECT_TRUE(column(db, "SELECT * FROM ComKansokushameiMst WHERE 観測者名_分類番号 = ''", "観測者名").empty());
}

TEST_F(CommentForm, OpensFromTheMainMenuAndClosingShowsItAgain) {
    pf.insertRows(db, "A_ExePath", {"Exe_Path", "Exe_Dir"}, {{pf.dir() + "RAVOEXPORT.exe", pf.dir()}});
    pf.writeJobSel("A,2");
    Common::setProgramFolderForTests(pf.dir());
    masters::installHooks();
    mainframe::forms::frmMainFrm->Show();
    mainframe::forms::frmMainFrm->cmdComment.click();
    ASSERT_TRUE(masters::forms::frmComment.exists());
    frmComment& form = *masters::forms::frmComment;
    EXPECT_TRUE(form.Visible());
    EXPECT_TRUE(form.JobDb.isOpen());
    EXPECT_FALSE(mainframe::forms::frmMainFrm->Visible());
    form.txt基本路線番号.setText("0001");  // not saved: dropped on closing
    form.cmdCloseBtn.click();
    EXPECT_FALSE(masters::forms::frmComment.exists());
    EXPECT_TRUE(mainframe::forms::frmMainFrm->Visible());
    EXPECT_TRUE(rows("ComRosenBangoMst", "路線番号").empty());
    masters::forms::frmComment.reset();
}

// Every text box and drop-down of the masters under the chords and pastes an operator may
// press: none takes a control character or a second line.
TEST_F(CommentForm, ChordsAndPastesPutNoControlCharacterInAnyBox) {
    open();
    std::vector<ravo::test::KeyChord> chords;
    for (int k = 0; k < 26; ++k)
        chords.push_back({"Ctrl+letter", Qt::Key_A + k, Qt::ControlModifier, QString(QChar(k + 1)), nullptr});
    chords.push_back({"Ctrl+V control characters", Qt::Key_V, Qt::ControlModifier, QString(QChar(22)), "\x10" "1\t2"});
    chords.push_back({"Ctrl+V two lines", Qt::Key_V, Qt::ControlModifier, QString(QChar(22)), "3\r\n4"});
    chords.push_back({"Shift+Insert", Qt::Key_Insert, Qt::ShiftModifier, {}, "\x1b" "5"});
    chords.push_back({"Tab", Qt::Key_Tab, Qt::NoModifier, "\t", nullptr});
    chords.push_back({"Ctrl+Enter", Qt::Key_Return, Qt::ControlModifier, "\n", nullptr});
    int boxes = 0;
    for (ui::TextBox* box : f->findChildren<ui::TextBox*>()) {
        if (!box->isEnabled() || box->isReadOnly()) continue;
        ++boxes;
        for (const ravo::test::KeyChord& c : chords) ravo::test::sendChord(box, c);
        for (unsigned char ch : box->Text())
            EXPECT_FALSE(ch < 32 || ch == 127) << box->objectName().toStdString() << ": " << box->Text();
    }
    EXPECT_GT(boxes, 0);
    for (ui::ComboBox* box : f->findChildren<ui::ComboBox*>()) {
        if (!box->isEditable()) continue;
        for (const ravo::test::KeyChord& c : chords) ravo::test::sendChord(box, c);
        for (unsigned char ch : box->Text()) EXPECT_FALSE(ch < 32 || ch == 127) << box->Text();
    }
}

}  // namespace

// ---- Values stored under an earlier rule ----

namespace {

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// What the form says when it shows a value stored under an earlier rule.
std::string storedNotice(const std::vector<const char*>& broken) {
    std::string out;
    for (const char* m : broken) out += std::string(m) + "\r";
    return out + "以前に保存された値です。表示したとおりに残し、変更しない限りそのまま保存します。";
}

// A row each master holds from an earlier build, with values today's rules refuse: an
// observer of 28 full-width characters (the limit before) and a name over its bytes, an
// instrument number over its characters, a rod name over its bytes and a constant that is no
// number. Each is shown whole with one notice, by the call-up and by the step back, and a
// save of another field of the row keeps the stored values byte for byte; a value the
// operator types is held to today's rule.
struct OldRow {
    const char* name;
    int tab;
    const char* dialog;
    const char* table;
    std::vector<std::string> columns;
    std::vector<vb::Variant> values;                     // the stored row (code "1")
    std::vector<std::pair<ui::TextBox frmComment::*, std::string>> shown;  // boxes shown whole
    std::vector<const char*> notice;                    // the rules the stored values break
    ui::TextBox frmComment::*edited;                     // another field the operator edits
    std::string editedTo;
    std::vector<std::pair<std::string, std::string>> kept;  // columns stored unchanged
    std::pair<std::string, std::string> editedColumn;      // the edited field's column as saved
    ui::CommandButton frmComment::*front;
    ui::CommandButton frmComment::*set;
    ui::TextBox frmComment::*retyped;  // a value typed anew, refused by today's rule
    std::string retypedText;
    const char* refusal;
};

std::vector<OldRow> oldRows() {
    const std::string kanji = repeat("観", 27) + "測 ";  // 28 characters and a blank, 56 bytes
    const std::string name = std::string(30, 'n');      // 30 bytes
    const std::string number = std::string(50, '9');
    const std::string rodName = "標尺標尺標尺";            // 12 bytes
    return {
        {"observer", 1, "frmSubComKskDg", "ComKansokushameiMst", {"JobId", "観測者名_分類番号", "観測者名", "観測者名漢字"},
         {"A", "1", name, kanji},
         {{&frmComment::txt観測者名, name}, {&frmComment::txt観測者名漢字, vb::Trim(kanji)}},
         {"観測者名の値が大きすぎます。", "観測者名漢字の値が大きすぎます。"},
         &frmComment::txt観測者名, "ﾔﾏﾀﾞ",
         {{"観測者名漢字", kanji}},
         {"観測者名", "ﾔﾏﾀﾞ"},
         &frmComment::cmdFrontBtn2, &frmComment::cmdNextBtn2,
         &frmComment::txt観測者名漢字, repeat("観", 28), "観測者名漢字の値が大きすぎます。"},
        {"instrument", 2, "frmSubComKikDg", "ComShiyouKIkaimeiMst",
         {"JobId", "使用機械名_分類番号", "使用機械名", "使用機械番号"},
         {"A", "1", "AB" + std::string(16, ' ') + " " + number, number},
         {{&frmComment::txt使用機械名, "AB"}, {&frmComment::txt使用機械番号, number}},
         {"使用機械番号の値が大きすぎます。"},
         &frmComment::txt使用機械名, "CD",
         {{"使用機械番号", number}},
         {"使用機械名", "CD" + std::string(16, ' ') + " " + number},
         &frmComment::cmdFrontBtn3, &frmComment::cmdNextBtn3,
         &frmComment::txt使用機械番号, std::string(50, '8'), "使用機械番号の値が大きすぎます。"},
        {"rod", 3, "frmSubComHskDg", "ComShiyouHyoushakuMeiMst",
         {"JobId", "使用標尺名_分類番号", "使用標尺名", "A標尺番号", "B標尺番号", "膨張係数", "膨張べき数", "膨張定数"},
         {"A", "1", rodName + "     11 22", "11", "22", "0.6", "6", "1-2"},
         {{&frmComment::txt使用標尺名, rodName}, {&frmComment::txt膨張定数, "1-2"}},
         {"使用標尺名の値が大きすぎます。", "膨張定数に数値以外の値が入力されています。"},
         &frmComment::txtA標尺番号, "33",
         {{"膨張定数", "1-2"}, {"膨張係数", "0.6"}},
         {"使用標尺名", rodName + "     33 22"},
         &frmComment::cmdFrontBtn4, &frmComment::cmdNextBtn4,
         &frmComment::txt膨張定数, "1-3", "膨張定数に数値以外の値が入力されています。"},
    };
}

}  // namespace

TEST_F(CommentForm, ValuesStoredUnderAnEarlierRuleAreShownWholeAndKeptUntilChanged) {
    for (const OldRow& c : oldRows()) {
        SCOPED_TRACE(c.name);
        pf.insertRows(db, c.table, c.columns, {c.values});
        open();
        f->cmb等級名.setText("二等");
        f->SSTab1.setTab(c.tab);
        auto stored = [&](const std::string& col) { return rows(c.table, col); };
        auto expectShown = [&] {
            for (const auto& [box, text] : c.shown) EXPECT_EQ(((*f).*box).Text(), text);
        };

        // Called up: shown whole, told once, the dialog closes.
        bool closed = false;
        sp.clear();
        sp.onModal(c.dialog, [&](QWidget* w) {
            auto* dg = static_cast<masters::frmSubComDg*>(w);
            ASSERT_EQ(dg->cmbCode.ListCount(), 1);
            dg->cmbCode.setListIndex(0);
            dg->cmdOkBtn.click();
            closed = !dg->Loaded();
        });
        ((*f).*(c.front == &frmComment::cmdFrontBtn2 ? &frmComment::cmdCallBtn2
                : c.front == &frmComment::cmdFrontBtn3 ? &frmComment::cmdCallBtn3
                                                        : &frmComment::cmdCallBtn4)).click();
        EXPECT_TRUE(closed);
        expectShown();
        std::vector<std::string> texts;
        for (const auto& m : sp.messages()) texts.push_back(m.text);
        EXPECT_EQ(texts, std::vector<std::string>{storedNotice(c.notice)});
        // Checked again (leaving a box): passes, nothing more said, nothing cut.
        sp.clear();
        for (const auto& [box, text] : c.shown) {
            QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
            QApplication::sendEvent(&((*f).*box), &out);
        }
        EXPECT_TRUE(sp.messages().empty()) << sp.lastMessage();
        expectShown();

        // Another field edited and set: the stored values stay byte for byte.
        ((*f).*(c.edited)).setText(c.editedTo);
        sp.clear();
        ((*f).*(c.set)).click();
        EXPECT_TRUE(sp.messages().empty()) << sp.lastMessage();
        for (const auto& [col, value] : c.kept) EXPECT_EQ(stored(col), std::vector<std::string>{value}) << col;
        EXPECT_EQ(stored(c.editedColumn.first), std::vector<std::string>{c.editedColumn.second});

        // Stepped back to: shown whole again and told again; set unchanged, kept unchanged.
        sp.clear();
        ((*f).*(c.front)).click();
        for (const auto& [box, text] : c.shown)
            if (box != c.edited) {
                EXPECT_EQ(((*f).*box).Text(), text);
            }
        EXPECT_EQ(sp.messages().size(), 1u);
        ((*f).*(c.set)).click();
        for (const auto& [col, value] : c.kept) EXPECT_EQ(stored(col), std::vector<std::string>{value}) << col;

        // A value typed anew is held to today's rule: refused, nothing stored.
        sp.clear();
        ((*f).*(c.front)).click();
        sp.clear();
        ((*f).*(c.retyped)).setText(c.retypedText);
        ((*f).*(c.set)).click();
        ASSERT_FALSE(sp.messages().empty());
        EXPECT_EQ(sp.messages()[0].text, c.refusal);
        for (const auto& [col, value] : c.kept) EXPECT_EQ(stored(col), std::vector<std::string>{value}) << col;
        f.reset();
    }
}

// Types each character of text into the box as the input method hands it over.
void typeChars(QWidget& box, const char* text) {
    for (const QChar ch : QString::fromUtf8(text)) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(&box, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(&box, &release);
    }
}

// The number boxes of the masters fold full-width digits, signs and points typed into them,
// and the rod's expansion figures refuse a text that is no number, naming the figure.
TEST_F(CommentForm, NumberBoxesFoldFullWidthDigitsAndTheRodFiguresTakeNumbersOnly) {
    open();
    struct Fold {
        ui::TextBox frmComment::*box;
        int tab;
        const char* typed;
        const char* shown;
    } folds[] = {{&frmComment::txt基本路線番号, 0, "１２３４", "1234"},
                 {&frmComment::txt枝番, 0, "０５", "05"},
                 {&frmComment::txt膨張係数, 3, "０．６", "0.6"},
                 {&frmComment::txt膨張べき数, 3, "６", "6"},
                 {&frmComment::txt膨張定数, 3, "－１．２", "-1.2"}};
    for (const auto& c : folds) {
        SCOPED_TRACE(c.typed);
        f->SSTab1.setTab(c.tab);
        ui::TextBox& box = (*f).*(c.box);
        box.setText("");
        typeChars(box, c.typed);
        EXPECT_EQ(box.Text(), c.shown);
    }
    f->txt事業番号C.setEnabled(true);
    f->txt事業番号C.setLocked(false);
    f->txt事業番号C.setText("");
    typeChars(f->txt事業番号C, "１５");
    EXPECT_EQ(f->txt事業番号C.Text(), "15");

    // A rod with a constant that is no number is refused at its save, nothing stored.
    f->SSTab1.setTab(3);
    f->cmb等級名.setText("二等");
    for (const char* bad : {"1-2", "1.2.3", "1e3", "12-"}) {
        SCOPED_TRACE(bad);
        f->txt使用標尺名.setText("ROD");
        f->txtA標尺番号.setText("11");
        f->txtB標尺番号.setText("22");
        f->txt膨張係数.setText("0.6");
        f->txt膨張べき数.setText("6");
        f->txt膨張定数.setText(bad);
        sp.clear();
        f->cmdNextBtn4.click();
        ASSERT_FALSE(sp.messages().empty());
        EXPECT_EQ(sp.messages()[0].text, "膨張定数に数値以外の値が入力されています。");
        EXPECT_EQ(f->txt膨張定数.Text(), bad);
        EXPECT_TRUE(rows("ComShiyouHyoushakuMeiMst", "膨張定数").empty());
    }
    f->txt膨張定数.setText("-1.2");
    sp.clear();
    f->cmdNextBtn4.click();
    EXPECT_TRUE(sp.messages().empty()) << sp.lastMessage();
    EXPECT_EQ(rows("ComShiyouHyoushakuMeiMst", "膨張定数"), std::vector<std::string>{"-1.2"});
}

namespace {

// Alt and the letter of a tab open that tab and give it the focus, also C and D, which the
// buttons クリア(&C) and 事業番号の削除(&D) show as well: neither button takes the key (the
// focus never lands on the clearing button, and the deletion is never asked for).
TEST_F(CommentForm, TheTabsLettersOpenTheirTabs) {
    open();
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    f->txt事業番号C.SetFocus();
    QApplication::processEvents();
    const struct {
        Qt::Key key;
        int tab;
    } cases[] = {{Qt::Key_C, 2}, {Qt::Key_D, 3}, {Qt::Key_A, 0}, {Qt::Key_B, 1}, {Qt::Key_C, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, c.key, Qt::AltModifier);
        QApplication::processEvents();
        EXPECT_EQ(f->SSTab1.Tab(), c.tab);
        QWidget* now = QApplication::focusWidget();
        ASSERT_NE(now, nullptr);
        EXPECT_TRUE(now == &f->SSTab1 || f->SSTab1.isAncestorOf(now)) << now->metaObject()->className();
        EXPECT_NE(now, static_cast<QWidget*>(&f->cmdClearBtn));
        EXPECT_NE(now, static_cast<QWidget*>(&f->cmdDelBtn));
    }
    EXPECT_TRUE(sp.messages().empty());
}

}  // namespace

namespace {

// A prompter that notes every message box that comes up while a mouse button is held down: a
// real box then takes the press's release, and the click that raised it is lost.
struct PressWatchingPrompter : ui::ScriptedPrompter {
    std::vector<std::string> duringPress;
    int msgBox(const std::string& prompt, int buttons, const std::string& title) override {
        if (QGuiApplication::mouseButtons() != Qt::NoButton) duringPress.push_back(prompt);
        return ui::ScriptedPrompter::msgBox(prompt, buttons, title);
    }
};

// Typed into a box of a tab and then a click on the tab's 設定 or 前: whatever the tab's check
// has to say comes with the click's action, never while the button is pressed (a box then takes
// the release: nothing saved, a second click needed, the row lost to an operator who then closes
// the form). The warning about an instrument number the observed height-difference file cannot
// hold saves the row with its OK, in one click; a refusal saves nothing and keeps the box.
TEST_F(CommentForm, AClickOnASaveButtonIsNeverTakenByTheMessageItRaises) {
    PressWatchingPrompter watch;
    ui::PrompterScope watching{watch};
    open();
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    const std::string warning = masters::mdlNyuuryokuChk::surveyFileNumberWarning("No.700123");
    struct Case {
        const char* name;
        int tab;
        ui::TextBox frmComment::*typedInto;
        const char* typed;
        ui::CommandButton frmComment::*button;
        std::string message;
        const char* table;
        const char* column;
        std::vector<std::string> stored;  // the column's rows after the click
    } cases[] = {
        {"instrument warned, 設定", 2, &frmComment::txt使用機械番号, "No.700123", &frmComment::cmdNextBtn3, warning,
         "ComShiyouKIkaimeiMst", "使用機械番号", {"No.700123"}},
        {"instrument warned, 前", 2, &frmComment::txt使用機械番号, "No.700124", &frmComment::cmdFrontBtn3,
         masters::mdlNyuuryokuChk::surveyFileNumberWarning("No.700124"), "ComShiyouKIkaimeiMst", "使用機械番号",
         {"No.700124"}},
        {"rod refused, 設定", 3, &frmComment::txt膨張係数, "1-2", &frmComment::cmdNextBtn4,
         "膨張係数に数値以外の値が入力されています。", "ComShiyouHyoushakuMeiMst", "膨張係数", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f->sub_ItemClear();
        {
            dao::Workspace ws;
            dao::Database d = ws.OpenDatabase(db);
            d.Execute(std::string("DELETE FROM ") + c.table);
            d.Close();
        }
        f->SSTab1.setTab(c.tab);
        QApplication::processEvents();
        if (c.tab == 2) f->txt使用機械名.setText("レベル");
        if (c.tab == 3) {
            f->cmb等級名.setText("二等");
            f->txt使用標尺名.setText("BIS");
            f->txtA標尺番号.setText("A12345");
            f->txtB標尺番号.setText("B67890");
            f->txt膨張係数.setText("1");
            f->txt膨張べき数.setText("6");
            f->txt膨張定数.setText("1");
        }
        ui::TextBox& box = (*f).*(c.typedInto);
        box.SetFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(&box));
        box.setText(c.typed);
        watch.clear();
        watch.duringPress.clear();
        QTest::mouseClick(&((*f).*(c.button)), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_TRUE(watch.duringPress.empty()) << ::testing::PrintToString(watch.duringPress);
        ASSERT_EQ(watch.messages().size(), 1u) << watch.lastMessage();
        EXPECT_EQ(watch.messages()[0].text, c.message);
        EXPECT_EQ(rows(c.table, c.column), c.stored);
        if (c.stored.empty()) {
            EXPECT_EQ(box.Text(), c.typed);
        }
    }
}

}  // namespace

namespace {

// A record of a tab typed in part and saved (設定 or 前) without a box its row needs: the form
// says which boxes are empty, in the masters' words, stores nothing and keeps what was typed
// (no step to another record), with the focus on the first empty box. A tab with nothing typed
// still passes without a word.
TEST_F(CommentForm, APartlyTypedRecordIsKeptAndTheMissingBoxesNamed) {
    open();
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    struct Box {
        ui::TextBox frmComment::*box;
        const char* text;
    };
    struct Case {
        const char* name;
        const char* grade;
        int tab;
        std::vector<Box> typed;
        ui::CommandButton frmComment::*button;
        std::string message;  // "" for none
        ui::TextBox frmComment::*focus;
        const char* table;
    } cases[] = {
        {"rod without its expansion", "二等", 3,
         {{&frmComment::txt使用標尺名, "BIS"}, {&frmComment::txtA標尺番号, "A12345"}, {&frmComment::txtB標尺番号, "B67890"}},
         &frmComment::cmdNextBtn4, "膨張係数、膨張定数が入力されていません。", &frmComment::txt膨張係数,
         "ComShiyouHyoushakuMeiMst"},
        {"rod without its power, by 前", "二等", 3,
         {{&frmComment::txtA標尺番号, "1"}, {&frmComment::txtB標尺番号, "2"}, {&frmComment::txt膨張係数, "1"},
          {&frmComment::txt膨張べき数, ""}, {&frmComment::txt膨張定数, "3"}},
         &frmComment::cmdFrontBtn4, "膨張べき数が入力されていません。", &frmComment::txt膨張べき数, "ComShiyouHyoushakuMeiMst"},
        {"low-grade rod without rod B", "4級", 3, {{&frmComment::txt使用標尺名, "BIS"}, {&frmComment::txtA標尺番号, "A1"}},
         &frmComment::cmdNextBtn4, "B標尺番号が入力されていません。", &frmComment::txtB標尺番号, "ComShiyouHyoushakuMeiMst"},
        {"instrument without its number, by 前", "二等", 2, {{&frmComment::txt使用機械名, "レベル"}},
         &frmComment::cmdFrontBtn3, "機械番号が入力されていません。", &frmComment::txt使用機械番号, "ComShiyouKIkaimeiMst"},
        {"instrument without its name", "二等", 2, {{&frmComment::txt使用機械番号, "123"}}, &frmComment::cmdNextBtn3,
         "使用機械名が入力されていません。", &frmComment::txt使用機械名, "ComShiyouKIkaimeiMst"},
        {"observer in kanji alone", "二等", 1, {{&frmComment::txt観測者名漢字, "山田"}}, &frmComment::cmdNextBtn2,
         "観測者名が入力されていません。", &frmComment::txt観測者名, "ComKansokushameiMst"},
        {"empty rod", "二等", 3, {}, &frmComment::cmdNextBtn4, "", nullptr, "ComShiyouHyoushakuMeiMst"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f->sub_ItemClear();
        f->cmb等級名.setText(c.grade);
        f->SSTab1.setTab(c.tab);
        QApplication::processEvents();
        if (c.tab == 3) f->txt膨張べき数.setText("6");  // as a new record shows it
        for (const Box& b : c.typed) ((*f).*(b.box)).setText(b.text);
        sp.clear();
        ((*f).*(c.button)).click();
        QApplication::processEvents();
        EXPECT_TRUE(rows(c.table, "JobId").empty());
        if (c.message.empty()) {
            EXPECT_TRUE(sp.messages().empty()) << sp.lastMessage();
            continue;
        }
        ASSERT_EQ(sp.messages().size(), 1u) << sp.lastMessage();
        EXPECT_EQ(sp.messages()[0].text, c.message);
        EXPECT_EQ(sp.messages()[0].icon, 0);
        for (const Box& b : c.typed) EXPECT_EQ(((*f).*(b.box)).Text(), b.text);
        EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(&((*f).*(c.focus))));
    }
    // The rod of the first case, completed, is stored as typed.
    f->sub_ItemClear();
    f->cmb等級名.setText("二等");
    f->SSTab1.setTab(3);
    f->txt使用標尺名.setText("BIS");
    f->txtA標尺番号.setText("A12345");
    f->txtB標尺番号.setText("B67890");
    f->txt膨張係数.setText("1.5");
    f->txt膨張べき数.setText("6");
    f->txt膨張定数.setText("2");
    sp.clear();
    f->cmdNextBtn4.click();
    EXPECT_TRUE(sp.messages().empty()) << sp.lastMessage();
    EXPECT_EQ(rows("ComShiyouHyoushakuMeiMst", "A標尺番号"), std::vector<std::string>{"A12345"});
}

}  // namespace
