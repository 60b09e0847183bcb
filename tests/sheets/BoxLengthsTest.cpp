// The entry boxes of RAVOQUAL and RAVOSHEET against what their columns and their own limits
// allow, each written out here (not taken from the constants the forms use): a box takes
// exactly its limit of typed characters, the column is at least that long, and a registered
// row keeps the whole text.

#include "Support.h"
#include "sheets/QualForm.h"
#include "sheets/SheetForms.h"
#include "sheets/core/SheetData.h"

#include <QInputMethodEvent>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

namespace {

// One entry box: where it is, its limit in characters (0: none) and its column with the
// column's text size in the table catalogue.
template <class Form>
struct Box {
    const char* name;
    std::function<ui::TextBox&(Form&)> box;
    int limit;
    const char* column;
    int columnSize;
    char key;  // a key the box accepts
};

// The first n characters of the repeated pattern "測a…" (letters) or of the key (others).
QString typedText(char key, int n) {
    QString s;
    for (int i = 0; i < n; ++i)
        s += key == 'a' ? (i % 2 == 0 ? QStringLiteral("測") : QStringLiteral("a")) : QString(QChar::fromLatin1(key));
    return s;
}

// Types a text as the operator does: Latin characters as keys, the others committed by the
// input method one at a time.
void type(QWidget& box, const QString& text) {
    for (QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(&box, c.toLatin1());
            continue;
        }
        QInputMethodEvent e;
        e.setCommitString(QString(c));
        QCoreApplication::sendEvent(&box, &e);
    }
}

class BoxLengths : public sheets_test::JobFolder {
protected:
    void TearDown() override {
        ravoqual::forms::frmMain.reset();
        ravosheet::forms::resetAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ravosheet::resetForTests();
        JobFolder::TearDown();
    }
    // The text size of a column of the job database.
    long columnSize(const std::string& table, const std::string& column) const {
        dao::Workspace ws;
        dao::Database d = ws.OpenDatabase(db);
        dao::Recordset rs = d.OpenRecordset("SELECT " + column + " FROM " + table, dao::dbOpenSnapshot);
        const long size = rs.Fields(0).Size();
        rs.Close();
        d.Close();
        return size;
    }
    // The value stored in a column of job A's row of a project number.
    std::string stored(const std::string& table, const std::string& column, const std::string& jigyoNo) const {
        dao::Workspace ws;
        dao::Database d = ws.OpenDatabase(db);
        dao::Recordset rs = d.OpenRecordset("SELECT " + column + " FROM " + table + " WHERE JobId = 'A' AND 事業番号 = ?",
                                            dao::dbOpenSnapshot, jigyoNo);
        const std::string value = rs.IsEOF() ? "<no row>" : vb::CStr(rs.Fields(0).Value());
        rs.Close();
        d.Close();
        return value;
    }
    // Types limit + 2 characters into each box (a box without limit: 60) and checks what it
    // keeps; registers; checks what the row keeps.
    template <class Form>
    void check(Form& f, const std::vector<Box<Form>>& boxes, const std::string& table, const std::string& jigyoNo,
               ui::CommandButton& registerButton) {
        std::vector<QString> kept;
        for (const Box<Form>& b : boxes) {
            SCOPED_TRACE(b.name);
            // The catalogue's column holds what the box takes.
            EXPECT_EQ(columnSize(table, b.column), b.columnSize) << b.column;
            EXPECT_LE(b.limit, b.columnSize) << b.column;
            ui::TextBox& box = b.box(f);
            ASSERT_TRUE(box.isEnabled());
            box.setText("");
            const int typed = b.limit > 0 ? b.limit + 2 : 60;
            type(box, typedText(b.key, typed));
            const QString want = typedText(b.key, b.limit > 0 ? b.limit : typed);
            EXPECT_EQ(box.text().toStdString(), want.toStdString()) << "kept " << box.text().size() << " characters";
            kept.push_back(want);
        }
        prompter.clear();
        prompter.answerMsgBox(ui::vbOK);
        registerButton.click();
        EXPECT_EQ(messageTexts(), (std::vector<std::string>{"登録します。よろしいですか？", "登録しました"}));
        for (std::size_t i = 0; i < boxes.size(); ++i)
            EXPECT_EQ(stored(table, boxes[i].column, jigyoNo), kept[i].toStdString()) << boxes[i].name;
    }
};

template <class Form, class Member>
std::function<ui::TextBox&(Form&)> at(Member member) {
    return [member](Form& f) -> ui::TextBox& { return f.*member; };
}

}  // namespace

TEST_F(BoxLengths, AccuracyControlBoxesTakeTheirLimitAndTheRowKeepsIt) {
    pf.insertRows(db, "ComKansokushameiMst", {"JobId", "観測者名_分類番号", "観測者名漢字"}, {{"A", "1", "山田"}});
    using F = ravoqual::frmMain;
    const std::vector<Box<F>> boxes = {
        {"作業名", at<F>(&F::txtSagyoumei), 20, "作業名", 255, 'a'},
        {"作業計画機関名", at<F>(&F::txtSagyouKikan), 20, "作業計画機関名", 255, 'a'},
        {"主任技術者", at<F>(&F::txtSyunin), 10, "主任技術者", 255, 'a'},
        {"作業班長", at<F>(&F::txtHantyou), 10, "作業班長", 255, 'a'},
        {"点検者", at<F>(&F::txtTenken), 10, "点検者", 255, 'a'},
        {"摘要", at<F>(&F::txtTekiyou), 50, "摘要", 255, 'a'},
        {"閉合差ｍｍ", at<F>(&F::txtHeigousa), 10, "閉合差", 255, '1'},
        {"許容範囲", at<F>(&F::txtKyoyou), 10, "許容範囲", 255, '2'},
        {"総距離", at<F>(&F::txtSoukyori), 10, "総距離", 255, '3'},
        {"経験年数", [](F& f) -> ui::TextBox& { return f.txtKeiken[0]; }, 2, "経験年数１", 255, '4'},
        {"埋標点数", at<F>(&F::txtMaihyouten), 10, "埋標点数", 255, '5'},
        {"標石", at<F>(&F::txtHyouseki), 10, "標石", 255, '6'},
        {"金属標", at<F>(&F::txtKinzoku), 10, "金属標", 255, '7'},
        {"再測量", at<F>(&F::txtSaisoku), 10, "再測量", 255, '0'},
        {"総測点数", at<F>(&F::txtSousoku), 10, "総測点数", 255, '0'},
        {"平均計算による１ｋｍ当りの標準偏差", at<F>(&F::txtHeikin), 10, "１ｋｍ当りの標準偏差", 255, '8'},
        {"交点の標準偏差", at<F>(&F::txtKouten), 10, "交点の標準偏差", 255, '9'},
    };
    ravoqual::Main();
    F& f = *ravoqual::forms::frmMain;
    f.cmbJigyoNo.setListIndex(2);
    ASSERT_EQ(f.cmbJigyoNo.Text(), "1 415101");
    check(f, boxes, "wSeidoKanri", "1 415101", f.cmdProc);
}

TEST_F(BoxLengths, SheetBoxesTakeTheirLimitAndTheRowKeepsIt) {
    ravosheet::resetForTests();
    auto open = [](int index) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!ravosheet::forms::frmMain.exists() || !ravosheet::forms::frmMain->isVisible())
            ravosheet::forms::frmMain->Show();
        ravosheet::forms::frmMain->Command1[index].click();
    };
    {
        SCOPED_TRACE("観測手簿の表紙");
        using F = ravosheet::frmShubo;
        open(0);
        F& f = *ravosheet::forms::frmShubo;
        f.cmbJigyoNo.setListIndex(2);
        // No limit of its own: the column's 255 characters.
        EXPECT_EQ(f.txtKeihi.MaxLength(), 0);
        check<F>(f, {{"作業経費", at<F>(&F::txtKeihi), 0, "作業経費", 255, 'a'}}, "wShuboHyousi", "1 415101", f.cmdProc);
        f.mItem1.trigger();
    }
    {
        SCOPED_TRACE("観測成果表の表紙");
        using F = ravosheet::frmSeikaOmote;
        open(2);
        F& f = *ravosheet::forms::frmSeikaOmote;
        f.cmbJigyoNo.setListIndex(2);
        check<F>(f, {{"作業経費", at<F>(&F::txtKeihi), 20, "作業経費", 255, 'a'}}, "wSeikahyouHyousi", "1 415101",
                 f.cmdProc);
        f.mItem1.trigger();
    }
    {
        SCOPED_TRACE("観測成果表の表紙裏側");
        using F = ravosheet::frmSeikaUra;
        open(3);
        F& f = *ravosheet::forms::frmSeikaUra;
        f.cmbJigyoNo.setListIndex(2);
        check<F>(f,
                 {{"縮尺", at<F>(&F::txtSyukusayku), 10, "縮尺", 255, '5'},
                  {"作業経費", at<F>(&F::txtKeihi), 20, "作業経費", 255, 'a'},
                  {"作業結果", at<F>(&F::txtKekka), 40, "作業結果", 255, 'a'}},
                 "wSeikahyouUra", "1 415101", f.cmdProc);
        f.mItem1.trigger();
    }
    {
        SCOPED_TRACE("速報別紙");
        using F = ravosheet::frmSokuBessi;
        open(1);
        F& f = *ravosheet::forms::frmSokuBessi;
        f.cmbJigyoNo.setListIndex(2);
        // The printed frame sets the limit: the attachment's C4:H4 holds 140 characters whole
        // and legible, fewer than the column's 255.
        EXPECT_EQ(f.txtHudouten.MaxLength(), sheets::core::kFixedPointLength);
        check<F>(f, {{"不動点名", at<F>(&F::txtHudouten), sheets::core::kFixedPointLength, "不動点名", 255, 'a'}},
                 "wSokuhouBessi", "1 415101",
                 f.cmdProc);
        f.mItem1.trigger();
    }
}
