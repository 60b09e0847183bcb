/*
 * Tests the prompts of the ui layer along two paths. Under a PrompterScope, MsgBox, InputBox and
 * the calls on prompter() reach a ScriptedPrompter, which hands out queued answers and keeps a
 * record of each prompt. With no prompter installed, a real message box runs and a ModalCatcher
 * inspects it, while file dialogs are filled by setUpFileDialog and read directly. The installed
 * prompter outlives a single call, so each scope has to restore it, and the real-box test first
 * asserts that none is left.
 */
#include "support/ModalCatcher.h"
#include "ui/ScriptedPrompter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QAbstractProxyModel>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QTest>
#include <QMessageBox>
#include <gtest/gtest.h>

using namespace ui;

namespace {

// scope keeps sp installed, so sp is declared first: it is built before the scope and destroyed
// after it. The title is set per test and emptied again, which gives untitled prompts a known
// title here.
struct UiScripted : ::testing::Test {
    ScriptedPrompter sp;
    PrompterScope scope{sp};
    void SetUp() override { setAppTitle("RAVOTEST"); }
    void TearDown() override { setAppTitle({}); }
};

}  // namespace

TEST_F(UiScripted, RecordsTextTitleButtonsIconAndDefault) {
    sp.answerMsgBox(vbNo);
    // One style number carries three choices: 4 + 32 + 256 = 292 is recorded below as buttons
    // vbYesNo, icon vbQuestion and default button 2. This box uses up the only queued answer, so
    // the next one gets its default, vbOK.
    EXPECT_EQ(MsgBox("削除しますか？", vbYesNo + vbQuestion + vbDefaultButton2, "確認"), vbNo);
    EXPECT_EQ(MsgBox("完了しました。"), vbOK);
    ASSERT_EQ(sp.calls().size(), 2u);
    const auto& a = sp.calls()[0];
    EXPECT_EQ(a.kind, PromptRecord::MsgBox);
    EXPECT_EQ(a.text, "削除しますか？");
    EXPECT_EQ(a.title, "確認");
    EXPECT_EQ(a.buttons, vbYesNo);
    EXPECT_EQ(a.icon, vbQuestion);
    EXPECT_EQ(a.defaultButton, 2);
    // No title of its own: the application's title.
    EXPECT_EQ(sp.calls()[1].title, "RAVOTEST");
    EXPECT_EQ(sp.calls()[1].icon, 0);
    EXPECT_EQ(sp.lastMessage(), "完了しました。");
}

// With nothing queued and strict mode off, the answer is found by position among the buttons of
// the style: the third of Yes, No, Cancel is vbCancel, the second of Abort, Retry, Ignore is
// vbRetry.
TEST_F(UiScripted, UnscriptedBoxAnswersItsDefaultButton) {
    struct Case { int style; int answer; } cases[] = {
        {vbOKOnly, vbOK},
        {vbOKCancel + vbDefaultButton2, vbCancel},
        {vbYesNo, vbYes},
        {vbYesNo + vbDefaultButton2, vbNo},
        {vbYesNoCancel + vbDefaultButton3, vbCancel},
        {vbAbortRetryIgnore + vbDefaultButton2, vbRetry},
        {vbRetryCancel + vbCritical, vbRetry},
        {vbOKOnly + vbDefaultButton3, vbOK},  // no third button: the first is the default
    };
    for (const auto& c : cases) EXPECT_EQ(MsgBox("x", c.style), c.answer) << c.style;
}

TEST_F(UiScripted, StrictModeThrowsOnUnscriptedPrompts) {
    sp.setStrict(true);
    sp.answerMsgBox(vbOK);
    EXPECT_EQ(MsgBox("first"), vbOK);
    EXPECT_THROW(MsgBox("second"), ScriptedPrompter::Unexpected);
    EXPECT_THROW(InputBox("name?"), ScriptedPrompter::Unexpected);
    EXPECT_THROW(prompter().fileDialog({}), ScriptedPrompter::Unexpected);
    EXPECT_THROW(prompter().showModal(nullptr, [] {}), ScriptedPrompter::Unexpected);
    // The unexpected box is still on record, so the test can say what it was.
    EXPECT_EQ(sp.messages().back().text, "second");
}

TEST_F(UiScripted, InputAndFileDialogAnswersInOrder) {
    sp.answerInputBox("abc");
    sp.answerFileDialog(std::string("/tmp/x.txt"));
    // An empty optional is an answer too: it takes its place in the queue and must be used up
    // before unansweredLeft() turns false.
    sp.answerFileDialog(std::nullopt);
    EXPECT_EQ(InputBox("名前", "", "def"), "abc");
    EXPECT_EQ(InputBox("名前", "", "def"), "def");  // unscripted: the default text
    FileDialogRequest r;
    r.title = "開く";
    r.filter = "Text (*.txt)|*.txt";
    EXPECT_EQ(prompter().fileDialog(r), std::optional<std::string>("/tmp/x.txt"));
    EXPECT_EQ(prompter().fileDialog(r), std::nullopt);
    // Records of all kinds share one list in call order: the two input boxes are 0 and 1, so the
    // first file dialog is 2.
    EXPECT_EQ(sp.calls()[2].file.filter, "Text (*.txt)|*.txt");
    EXPECT_EQ(sp.calls()[0].title, "RAVOTEST");
    EXPECT_FALSE(sp.unansweredLeft());
}

// Scopes nest like a stack: the end of sb brings back a, the end of sa brings back the state
// before both, which is no prompter.
TEST(UiPrompterScope, RestoresThePreviousPrompter) {
    ScriptedPrompter a, b;
    {
        PrompterScope sa(a);
        {
            PrompterScope sb(b);
            EXPECT_EQ(&prompter(), &b);
        }
        EXPECT_EQ(&prompter(), &a);
    }
    EXPECT_EQ(installedPrompter(), nullptr);
}

// Parts alternate between description and pattern. Semicolons in a pattern become blanks, entries
// are joined by ";;", and a pattern is added in parentheses unless the description already ends
// with it.
TEST(UiFileFilter, TranslatesTheOriginalSyntax) {
    struct Case { const char* in; const char* out; } cases[] = {
        {"Text (*.txt)|*.txt", "Text (*.txt)"},
        {"テキスト|*.txt", "テキスト (*.txt)"},
        {"Data|*.txt;*.dat|All (*.*)|*.*", "Data (*.txt *.dat);;All (*.*)"},
        {"CSV(*.csv)|*.csv", "CSV(*.csv)"},
        {"", ""},
        // A pattern without its description filters by itself.
        {"*.txt", "*.txt (*.txt)"},
        {"*.lzh;*.txt|*.lzh;*.txt", "*.lzh *.txt (*.lzh *.txt)"},
        {"テキスト|*.txt|*.dat", "テキスト (*.txt);;*.dat (*.dat)"},
    };
    for (const auto& c : cases) EXPECT_EQ(qtFileFilter(c.in), c.out) << c.in;
}

// The real message box: as wide as its title needs, also with an empty text (the title
// bar would clip it otherwise), and the programs' CR or CR LF break its lines.
TEST(UiRealPrompter, BoxShowsItsWholeTitleAndBreaksLines) {
    // A prompter left installed would answer the call itself, and no real box would open.
    ASSERT_EQ(installedPrompter(), nullptr);
    const struct {
        std::string text;
        std::string title;
        QString shown;
    } cases[] = {
        {"", "cmdPrintMenyu_Clk", ""},
        {"", "ＶａｎｄｒｅｌデータＶａｎｄｒｅｌデータ処理プログラム", ""},
        {"53ファイルが見つかりません。\r\"/p/RAVOQUAL.EXE\" /p/A/RAVOBASE.mdb", "RAVOHOME",
         QStringLiteral("53ファイルが見つかりません。\n\"/p/RAVOQUAL.EXE\" /p/A/RAVOBASE.mdb")},
        {"一行目\r\n二行目 <b>", "t", QStringLiteral("一行目\n二行目 <b>")},
    };
    for (const auto& c : cases) {
        QString shown;
        int width = 0;
        int needed = 0;
        // The catcher has to exist before msgBox is called, since that call returns only once the
        // box is closed. The values are copied out while the box is open. A failed ASSERT leaves
        // just this lambda, not the test.
        ravo::test::ModalCatcher catcher([&](QDialog* d) {
            auto* box = qobject_cast<QMessageBox*>(d);
            ASSERT_NE(box, nullptr);
            shown = box->text();
            width = box->width();
            needed = msgBoxMinimumWidth(c.title, box->font());
            EXPECT_EQ(box->windowTitle().toStdString(), c.title);
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
        });
        prompter().msgBox(c.text, vbCritical, c.title);
        // Without this count a box that never opened could pass: width and needed would both stay
        // 0, and shown would equal an empty expected text.
        EXPECT_EQ(catcher.caught(), 1) << c.title;
        EXPECT_EQ(shown, c.shown) << c.title;
        EXPECT_GE(width, needed) << c.title;
    }
}

// A file dialog opens in the folder asked for when it exists, else in the program's folder.
TEST(UiRealPrompter, FileDialogOpensInAnExistingFolder) {
    EXPECT_EQ(fileDialogFolder(QDir::tempPath().toStdString()), QDir::tempPath().toStdString());
    const std::string programFolder = QCoreApplication::applicationDirPath().toStdString();
    EXPECT_EQ(fileDialogFolder(""), programFolder);
    EXPECT_EQ(fileDialogFolder("/no/such/folder/here"), programFolder);
}

// The file dialog speaks Japanese: its title, its column heads, the kind and date of each
// entry; it opens wide enough for its columns and filters by a bare pattern.
TEST(UiFileDialog, JapaneseTitleColumnsAndBarePatternFilter) {
    struct Case { bool save; bool folder; const char* title; const char* shown; } cases[] = {
        {false, false, "", "ファイルを開く"},
        {true, false, "", "名前を付けて保存"},
        {false, true, "", "フォルダーの参照"},
        {false, false, "手簿データを選択してください", "手簿データを選択してください"},
    };
    for (const Case& c : cases) {
        FileDialogRequest r;
        r.save = c.save;
        r.folderOnly = c.folder;
        r.title = c.title;
        r.filter = "*.txt";
        QFileDialog dlg;
        setUpFileDialog(dlg, r);
        EXPECT_EQ(dlg.windowTitle().toStdString(), c.shown);
        // A folder dialog is checked for its title only; the filter, width and column checks are
        // for choosing files.
        if (c.folder) continue;
        EXPECT_EQ(dlg.nameFilters(), QStringList{"*.txt (*.txt)"});
        EXPECT_GE(dlg.width(), 760);
        ASSERT_NE(dlg.proxyModel(), nullptr);
        QStringList heads;
        for (int col = 0; col < 4; ++col)
            heads << dlg.proxyModel()->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString();
        EXPECT_EQ(heads, (QStringList{"名前", "サイズ", "種類", "更新日時"}));
    }
    EXPECT_EQ(fileDialogKindText(true, ""), "ファイル フォルダー");
    EXPECT_EQ(fileDialogKindText(false, "txt"), "TXT ファイル");
    EXPECT_EQ(fileDialogKindText(false, ""), "ファイル");
    // Month and day are padded to two digits, the hour is not: 9:07, not 09:07.
    EXPECT_EQ(fileDialogDateText(QDateTime(QDate(2024, 1, 5), QTime(9, 7))), "2024/01/05 9:07");
}

// Shown, the file dialog underlines the access keys of its labels (no "&" drawn) and shows
// every place of its side bar whole ("コンピュータ" unelided).
TEST(UiFileDialog, AccessKeysUnderlinedAndSideBarWhole) {
    for (const bool save : {false, true}) {
        FileDialogRequest r;
        r.save = save;
        r.filter = "DAT(*.dat)|*.dat";
        QFileDialog dlg;
        setUpFileDialog(dlg, r);
        dlg.show();
        // Visibility and widths mean something only after the window is laid out on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        int withKeys = 0;
        for (const QLabel* l : dlg.findChildren<QLabel*>()) {
            // A QLabel treats "&" as an access key only when it has a buddy; without one it draws
            // the character.
            if (!l->isVisible() || !l->text().contains(QLatin1Char('&'))) continue;
            ++withKeys;
            EXPECT_NE(l->buddy(), nullptr) << l->text().toStdString() << " draws its '&'";
        }
        // The exact count keeps the loop from passing when it finds no label with a key.
        EXPECT_EQ(withKeys, 3);
        auto* side = dlg.findChild<QListView*>(QStringLiteral("sidebar"));
        ASSERT_NE(side, nullptr);
        ASSERT_GT(side->model()->rowCount(), 0);
        // The size hint is the width the widest entry asks for, so a viewport at least that wide
        // elides nothing. The row check above keeps an empty list from passing.
        EXPECT_GE(side->viewport()->width(), side->sizeHintForColumn(0));
        dlg.hide();
    }
}
