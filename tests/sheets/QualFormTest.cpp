// RAVOQUAL offscreen: the header typed through the key filters and the masked dates,
// registered, the program closed and started again, the checks before registering, the
// re-measurement rate and the map picture.

#include "Support.h"
#include "fakes/FakePrograms.h"
#include "support/PendingLoads.h"
#include "support/JobReadAhead.h"
#include "sheets/QualForm.h"
#include "ui/Application.h"

#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QInputMethodEvent>
#include <QStyle>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

using ravoqual::frmMain;
namespace forms = ravoqual::forms;

namespace {

class QualProgram : public sheets_test::JobFolder {
protected:
    void SetUp() override {
        JobFolder::SetUp();
        pf.insertRows(db, "ComKansokushameiMst", {"JobId", "観測者名_分類番号", "観測者名漢字"},
                      {{"A", "2", "鈴木"}, {"A", "1", "山田"}, {"B", "0", "他"}});
        pf.insertRows(db, "ComShiyouKIkaimeiMst", {"JobId", "使用機械名_分類番号", "使用機械名"},
                      {{"A", "1", "レベル 1234"}});
    }
    void TearDown() override {
        forms::frmMain.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        JobFolder::TearDown();
    }
    frmMain& start() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ravoqual::Main();
        return *forms::frmMain;
    }
    // Types keys into a box as the operator does.
    static void type(QWidget& box, const char* keys) { QTest::keyClicks(&box, QString::fromUtf8(keys)); }
    // A character committed by the input method (full-width input).
    static void commit(QWidget& box, const char* text) {
        QInputMethodEvent e;
        e.setCommitString(QString::fromUtf8(text));
        QCoreApplication::sendEvent(&box, &e);
    }
    std::vector<std::string> registerHeader(frmMain& f, int answer = ui::vbOK) {
        prompter.clear();
        prompter.answerMsgBox(answer);
        f.cmdProc.click();
        return messageTexts();
    }
};

}  // namespace

TEST_F(QualProgram, HeaderIsTypedRegisteredAndShownAgainAfterARestart) {
    frmMain& f = start();
    EXPECT_EQ(f.Caption(), "精度管理表作成");
    EXPECT_EQ(f.cmbJigyoNo.ListCount(), 4);
    EXPECT_FALSE(f.txtKeiken[0].isEnabled());
    EXPECT_EQ(f.medSokuken[0].Text(), "____/__/__");

    f.cmbJigyoNo.setListIndex(2);
    EXPECT_EQ(f.lblKansoku[0].Caption(), "山田");
    EXPECT_EQ(f.lblKansoku[1].Caption(), "鈴木");
    EXPECT_EQ(f.lblKansoku[2].Caption(), "");
    EXPECT_TRUE(f.txtKeiken[1].isEnabled());
    EXPECT_FALSE(f.txtKeiken[2].isEnabled());
    EXPECT_EQ(f.lblSokuki[0].Caption(), "レベル 1234");
    EXPECT_TRUE(f.medSokuken[0].isEnabled());
    EXPECT_FALSE(f.medSokuken[1].isEnabled());
    EXPECT_FALSE(f.medHyouken[0].isEnabled());

    // The key filters: what each box keeps of the keys typed.
    struct Typed {
        ui::TextBox* box;
        const char* keys;
        const char* kept;
    } typed[] = {{&f.txtHeigousa, ".-3a.2.-", "-3.2"}, {&f.txtKyoyou, "7.0", "7.0"},
                 {&f.txtSoukyori, "12.345", "12.345"}, {&f.txtMaihyouten, "1.2", "12"},
                 {&f.txtSaisoku, "1", "1"},            {&f.txtSousoku, "3", "3"},
                 {&f.txtHeikin, "0.8mm", "0.8"},      {&f.txtKouten, "-", "-"},
                 {&f.txtKeiken[0], "1x-2", "12"},     {&f.txtSagyoumei, "ab'c", "ab'c"}};
    for (const auto& t : typed) {
        type(*t.box, t.keys);
        EXPECT_EQ(t.box->Text(), t.kept) << t.keys;
    }
    commit(f.txtKeiken[1], "５");
    EXPECT_EQ(f.txtKeiken[1].Text(), "５");
    type(f.medSokuken[0], "20120401");
    EXPECT_EQ(f.medSokuken[0].Text(), "2012/04/01");
    f.txtTekiyou.setText("摘要'です");

    EXPECT_EQ(registerHeader(f), (std::vector<std::string>{"登録します。よろしいですか？", "登録しました"}));
    // The form is left with no project chosen.
    EXPECT_EQ(f.cmbJigyoNo.ListIndex(), 0);
    EXPECT_EQ(f.txtHeigousa.Text(), "");
    EXPECT_FALSE(f.txtKeiken[0].isEnabled());
    const std::vector<std::string> expected = {
        "A",  "1 415101", "ab'c", "",     "",  "",   "",   "-3.2", "7.0", "12.345", "摘要'です",
        "1",  "12",       "2",    "５",   "",  "",   "1",  "2012/04/01", "", "",  "",
        "",   "",         "",     "12",   "",  "",   "1",  "3",    "33.33", "0.8", "-"};
    EXPECT_EQ(rows("wSeidoKanri"), std::vector<std::vector<std::string>>{expected});

    f.mItem1.trigger();
    EXPECT_EQ(programEnds, 1);

    // Started again with an observer added before the others: each experience year stays
    // beside the observer it was entered for.
    pf.insertRows(db, "ComKansokushameiMst", {"JobId", "観測者名_分類番号", "観測者名漢字"}, {{"A", "0", "田中"}});
    frmMain& again = start();
    again.cmbJigyoNo.setListIndex(2);
    EXPECT_EQ(again.txtHeigousa.Text(), "-3.2");
    EXPECT_EQ(again.txtTekiyou.Text(), "摘要'です");
    EXPECT_EQ(again.txtKouten.Text(), "-");
    const std::pair<const char*, const char*> observers[] = {{"田中", ""}, {"山田", "12"}, {"鈴木", "５"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(again.lblKansoku[i].Caption(), observers[i].first);
        EXPECT_EQ(again.txtKeiken[i].Text(), observers[i].second);
        EXPECT_TRUE(again.txtKeiken[i].isEnabled());
    }
    EXPECT_EQ(again.medSokuken[0].Text(), "2012/04/01");
    EXPECT_EQ(again.medSokuken[1].Text(), "____/__/__");
    // A project without a header empties the boxes and still lists the masters.
    again.cmbJigyoNo.setListIndex(3);
    EXPECT_EQ(again.txtHeigousa.Text(), "");
    EXPECT_EQ(again.txtKeiken[1].Text(), "");
    EXPECT_EQ(again.lblKansoku[1].Caption(), "山田");
    EXPECT_EQ(again.medSokuken[0].Text(), "____/__/__");
}

// The rows' boxes emptied and closed by choosing no project are as the form starts, made or
// loaded: the same text, state, cursor and nothing to undo, whether they were empty or filled
// before.
TEST_F(QualProgram, ClearedRowBoxesAreAsTheFormStarts) {
    frmMain& f = start();
    // What a box shows and keeps, in words.
    auto of = [](const QLineEdit& box) {
        return box.text().toStdString() + (box.isEnabled() ? " enabled" : " closed") +
               (box.hasSelectedText() ? " selected" : "") + (box.isUndoAvailable() ? " undo" : "") +
               (box.isModified() ? " modified" : "") + " cursor " + std::to_string(box.cursorPosition());
    };
    QLineEdit* boxes[] = {&f.txtKeiken[0],  &f.txtKeiken[1],  &f.txtKeiken[2], &f.medSokuken[0],
                          &f.medSokuken[1], &f.medHyouken[0], &f.medHyouken[1]};
    std::vector<std::string> atStart;
    for (QLineEdit* b : boxes) atStart.push_back(of(*b));
    EXPECT_EQ(atStart[3], "____/__/__ closed cursor 0");
    // A form not loaded yet, as its first paint draws it, shows the date boxes so already.
    {
        frmMain made;
        const QLineEdit* madeBoxes[] = {&made.medSokuken[0], &made.medSokuken[1], &made.medHyouken[0],
                                        &made.medHyouken[1]};
        for (std::size_t i = 0; i < std::size(madeBoxes); ++i)
            EXPECT_EQ(of(*madeBoxes[i]), atStart[3 + i]) << "made, date box " << i;
    }
    const struct {
        const char* name;
        std::function<void()> fill;  // done with project 2 chosen
    } cases[] = {
        {"offered, left empty", [] {}},
        {"typed into", [&] {
             type(f.txtKeiken[0], "12");
             type(f.medSokuken[0], "2012");
         }},
        {"a date set, the cursor at its start", [&] {
             f.medSokuken[0].setText("2012/04/01");
             f.medSokuken[0].setSelStart(0);
         }},
        {"a whole date, selected", [&] {
             type(f.medSokuken[0], "20120401");
             f.medSokuken[0].selectAll();
         }},
    };
    for (const auto& c : cases) {
        f.cmbJigyoNo.setListIndex(2);
        ASSERT_TRUE(f.medSokuken[0].isEnabled()) << c.name;
        c.fill();
        f.cmbJigyoNo.setListIndex(0);
        for (std::size_t i = 0; i < std::size(boxes); ++i) EXPECT_EQ(of(*boxes[i]), atStart[i]) << c.name << ", box " << i;
    }
}

// The load after the first paint paints again only what it changes: the list of project numbers
// and the experience boxes it closes, on their frame (the date boxes are made closed).
TEST_F(QualProgram, LoadAfterTheFirstPaintPaintsOnlyWhatItChanges) {
    struct Paints : QObject {
        const frmMain* form = nullptr;
        int beforeLoad = 0;
        std::vector<std::string> afterLoad;
        bool changedByLoad(const QWidget* w) const {
            return w == form || w == &form->cmbJigyoNo || w == &form->fraKansoku || w == &form->txtKeiken[0] ||
                   w == &form->txtKeiken[1] || w == &form->txtKeiken[2];
        }
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() != QEvent::Paint || !watched->isWidgetType() || !form) return false;
            const auto* w = static_cast<QWidget*>(watched);
            if (w->window() != form) return false;
            if (form->LoadPending())
                ++beforeLoad;
            else if (!changedByLoad(w))
                afterLoad.push_back(w->metaObject()->className());
            return false;
        }
    } paints;
    qApp->installEventFilter(&paints);
    ui::deferStartLoad();
    paints.form = &start();
    ASSERT_TRUE(ravo::test::waitForPendingLoads());
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    qApp->removeEventFilter(&paints);
    ASSERT_GT(paints.beforeLoad, 0);
    EXPECT_EQ(paints.afterLoad, std::vector<std::string>{});
    EXPECT_EQ(paints.form->cmbJigyoNo.ListCount(), 4);
}

TEST_F(QualProgram, ChecksBeforeRegisteringLeaveTheStoredHeaderAlone) {
    frmMain& f = start();
    EXPECT_EQ(registerHeader(f), std::vector<std::string>{"事業番号を選択してください"});

    f.cmbJigyoNo.setListIndex(2);
    type(f.txtSagyoumei, "first");
    EXPECT_EQ(registerHeader(f).back(), "登録しました");

    struct Case {
        const char* date;
        const char* saisoku;
        const char* sousoku;
        std::vector<std::string> shown;
    } cases[] = {
        {"20121301", "", "", {"測器１検定年月日入力に誤りがあります"}},
        {"201204", "", "", {"測器１検定年月日入力に誤りがあります"}},
        {"20120432", "", "", {"測器１検定年月日入力に誤りがあります"}},
        {"", "1", "40000",
         {"登録します。よろしいですか？", "再測量と総測点数は -32768 から 32767 までの数で入力してください。"}},
        // Number characters that make no number: not its leading 1.
        {"", "1-2", "10",
         {"登録します。よろしいですか？", "再測量と総測点数は -32768 から 32767 までの数で入力してください。"}},
        {"", "1", "3", {"登録します。よろしいですか？"}},  // cancelled
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        f.cmbJigyoNo.setListIndex(0);
        f.cmbJigyoNo.setListIndex(2);
        f.txtSagyoumei.setText("second");
        type(f.medSokuken[0], c.date);
        f.txtSaisoku.setText(c.saisoku);
        f.txtSousoku.setText(c.sousoku);
        const bool cancel = std::string(c.sousoku) == "3";
        EXPECT_EQ(registerHeader(f, cancel ? ui::vbCancel : ui::vbOK), c.shown);
        const auto stored = rows("wSeidoKanri");
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0][2], "first");
    }
    // A valid date passes even when the day does not exist in its month.
    f.cmbJigyoNo.setListIndex(0);
    f.cmbJigyoNo.setListIndex(2);
    type(f.medSokuken[0], "20120230");
    EXPECT_EQ(registerHeader(f).back(), "登録しました");
    EXPECT_EQ(rows("wSeidoKanri").at(0).at(18), "2012/02/30");
}

TEST_F(QualProgram, MapPictureAndStartFailure) {
    fakes::installFake(pf.path("map_app"), "Fotolay", "write \"" + pf.path("map_app/temp.bmp") + "\" picture\n");
    frmMain& f = start();
    f.cmdMap.click();
    EXPECT_TRUE(prompter.messages().empty());
    EXPECT_TRUE(exists("A/bmp_data/精度管理表.bmp"));
    // Without the tool and without a picture to take in: the installation hint alone.
    QFile::remove(QString::fromStdString(pf.path("map_app/Fotolay" RAVO_EXE_SUFFIX)));
    f.cmdMap.click();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].text, "オプション「画像貼付ツール」をインストールしてください");
    prompter.clear();
    f.mItem1.trigger();
    EXPECT_EQ(programEnds, 1);

    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    const std::string missing = pf.path("A/none.mdb");
    const char* argv[] = {self.c_str(), missing.c_str()};
    win::setCommandLine(2, argv);
    start();
    EXPECT_EQ(programEnds, 2);
    EXPECT_EQ(prompter.messages().size(), 1u);
}

// The form's frames read the style's frame picture themselves; they look exactly as the style
// draws a frame, under Qt's style and the suite's, with the dialog font, with and without a
// caption, enabled or not.
TEST(QualFrame, LooksExactlyAsTheStyleDrawsIt) {
    const std::unique_ptr<QStyle> suite(ui::makeSuiteStyle());
    for (QStyle* style : {static_cast<QStyle*>(nullptr), suite.get()})
        for (const char* caption : {"作業責任者名", "観測者", "Frame", ""})
            for (const QSize size : {QSize(340, 100), QSize(367, 71), QSize(101, 57), QSize(613, 419), QSize(30, 20)})
                for (const bool enabled : {true, false}) {
                    ui::Frame plain(nullptr, caption);
                    ravoqual::Frame ours(nullptr, caption);
                    for (QWidget* w : {static_cast<QWidget*>(&plain), static_cast<QWidget*>(&ours)}) {
                        if (style) w->setStyle(style);
                        w->setFont(ui::dialogFont());
                        w->resize(size);
                        w->setEnabled(enabled);
                    }
                    EXPECT_TRUE(plain.grab().toImage() == ours.grab().toImage())
                        << (style ? "suite style, " : "Qt's style, ") << caption << ", " << size.width() << "x"
                        << size.height() << (enabled ? "" : ", disabled");
                }
}

// On the form, where a frame lies straight on the form's ground, its faint middle is filled at
// once with the shade it leaves on that ground: the frame still looks exactly as the style
// draws it there, and where another control lies beneath it (which shows through the shade).
TEST(QualFrame, OnTheFormLooksExactlyAsTheStyleDrawsIt) {
    const std::unique_ptr<QStyle> suite(ui::makeSuiteStyle());
    for (QStyle* style : {static_cast<QStyle*>(nullptr), suite.get()})
        for (const char* caption : {"観測者", "Frame"})
            for (const bool beneath : {false, true}) {
                frmMain form;
                form.resize(form.width(), form.height() + 300);
                const int top = form.height() - 260;
                ui::Frame plain(&form, caption);
                ravoqual::Frame ours(&form, caption);
                std::vector<std::unique_ptr<QLabel>> under;
                const QRect places[] = {QRect(20, top, 340, 100), QRect(420, top, 340, 100)};
                for (int i = 0; i < 2; ++i) {
                    QWidget& frame = i == 0 ? static_cast<QWidget&>(plain) : ours;
                    if (style) frame.setStyle(style);
                    frame.setFont(ui::dialogFont());
                    frame.setGeometry(places[i]);
                    if (!beneath) continue;
                    under.push_back(std::make_unique<QLabel>(QStringLiteral("■■■■■■■■"), &form));
                    under.back()->setGeometry(places[i].adjusted(40, 40, -100, -20));
                    under.back()->lower();  // drawn before the frame, beneath it
                }
                const QImage shot = form.grab().toImage();
                EXPECT_TRUE(shot.copy(places[0]) == shot.copy(places[1]))
                    << (style ? "suite style, " : "Qt's style, ") << caption << (beneath ? ", over a label" : "");
            }
}

// Each row of the instrument and rod frames shows its number, the name as long as it is
// shown (an instrument's first 18 characters, a rod's first 10) whole, the caption and the
// date box, side by side.
TEST_F(QualProgram, FrameRowsShowNumberWholeNameCaptionAndBox) {
    execute("DELETE FROM ComShiyouKIkaimeiMst");
    pf.insertRows(db, "ComShiyouKIkaimeiMst", {"JobId", "使用機械名_分類番号", "使用機械名"},
                  {{"A", "1", "測測測測測測測測測測測測測測測測測測 700123"}});
    pf.insertRows(db, "ComShiyouHyoushakuMeiMst", {"JobId", "使用標尺名_分類番号", "使用標尺名"},
                  {{"A", "1", "標標標標標標標標標標 1001 1002"}});
    frmMain& f = start();
    f.QWidget::show();
    f.cmbJigyoNo.setListIndex(2);
    struct Row {
        ui::Label& number;
        ui::Label& name;
        ui::Label& caption;
        QWidget& box;
        const char* shown;
    } rows[] = {
        {f.lblSokukiNo[0], f.lblSokuki[0], f.lblSokuken[0], f.medSokuken[0], "測測測測測測測測測測測測測測測測測測"},
        {f.lblHyousyakuNo[0], f.lblHyousyaku[0], f.lblHyouken[0], f.medHyouken[0], "標標標標標標標標標標"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.name.Caption(), r.shown);
        EXPECT_EQ(r.number.Caption(), "１");
        EXPECT_EQ(r.caption.Caption(), "検定年月日");
        const QFontMetrics fm(r.name.font());
        EXPECT_LE(fm.horizontalAdvance(r.name.text()), r.name.contentsRect().width()) << r.shown;
        EXPECT_LE(QFontMetrics(r.caption.font()).horizontalAdvance(r.caption.text()), r.caption.contentsRect().width());
        // Left to right without overlap: number, name, caption, box.
        EXPECT_LE(r.number.geometry().right(), r.name.geometry().left());
        EXPECT_LE(r.name.geometry().right(), r.caption.geometry().left());
        EXPECT_LE(r.caption.geometry().right(), r.box.geometry().left());
        EXPECT_LE(r.box.geometry().right(), r.box.parentWidget()->contentsRect().right());
    }
}

// The current job read ahead at start (while the fonts are still being read): the form's load
// takes it only where it was found without a message, once; otherwise nothing of it is kept
// and no message is shown ahead. Either way the form loads as it does without the read ahead:
// the same current job, project numbers and messages.
TEST_F(QualProgram, JobReadAheadLoadsTheFormAsWithout) {
    struct Loaded {
        std::string jobId, appDir;
        std::vector<std::string> numbers, messages;
        int ends = 0;
    };
    auto load = [&](bool ahead, bool& readAhead) {
        forms::frmMain.reset();
        Common::JobDb = dao::Database{};
        programEnds = 0;
        prompter.clear();
        readAhead = ravo::test::markJobAndReadAhead(ahead, [&] { return prompter.messages().size(); }, ravoqual::readAhead);
        frmMain& f = start();
        EXPECT_FALSE(Common::CurrentJobReadAhead()) << "taken by the load";
        Loaded out{Common::CurJobId, Common::AppDir, {}, messageTexts(), programEnds};
        for (int i = 0; i < f.cmbJigyoNo.ListCount(); ++i) out.numbers.push_back(f.cmbJigyoNo.List(i));
        return out;
    };
    const struct {
        const char* jobSel;  // nullptr: no JobSel.txt
        bool readAhead;
        std::size_t messages;
    } cases[] = {
        {"A,1", true, 0},
        {"B,2", true, 0},
        {"A,x", false, 1},   // no grade digit: the load tells it
        {nullptr, false, 0}, // the job marked current in the job database
    };
    for (const auto& c : cases) {
        const std::string name = c.jobSel ? c.jobSel : "no JobSel.txt";
        if (c.jobSel)
            pf.writeJobSel(c.jobSel);
        else
            QFile::remove(QString::fromStdString(pf.path("JobSel.txt")));
        bool readAhead = false;
        const Loaded without = load(false, readAhead);
        const Loaded with = load(true, readAhead);
        EXPECT_EQ(readAhead, c.readAhead) << name;
        EXPECT_EQ(without.messages.size(), c.messages) << name;
        EXPECT_EQ(with.messages, without.messages) << name;
        EXPECT_EQ(with.jobId, without.jobId) << name;
        EXPECT_EQ(with.appDir, without.appDir) << name;
        EXPECT_EQ(with.numbers, without.numbers) << name;
        EXPECT_EQ(with.ends, without.ends) << name;
    }
    // A job read ahead serves one load: the next form reads the job JobSel.txt names then.
    forms::frmMain.reset();
    pf.writeJobSel("A,1");
    ravoqual::readAhead();
    ASSERT_TRUE(Common::CurrentJobReadAhead());
    start().Unload();
    forms::frmMain.reset();
    pf.writeJobSel("B,1");
    EXPECT_EQ(start().cmbJigyoNo.ListCount(), 2);
    EXPECT_EQ(Common::CurJobId, "B");
}
