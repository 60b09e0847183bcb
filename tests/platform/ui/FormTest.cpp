#include "ui/ScriptedPrompter.h"
#include "ui/Ui.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

using namespace ui;

namespace {

std::vector<std::string> g_log;

// A form that records its events and may refuse to unload.
class frmAsk : public Form {
public:
    frmAsk() : Form("frmAsk") {
        cmdOK.Default = true;
        cmdCancel.Cancel = true;
        cmdOK.Click = [this] { g_log.push_back("ok"); Unload(); };
        cmdCancel.Click = [] { g_log.push_back("cancel"); };
        txt.Move(0, 0, 1500, 300);
    }
    void Form_Load() override { g_log.push_back("load"); }
    void Form_QueryUnload(int& Cancel, int UnloadMode) override {
        g_log.push_back("query" + std::to_string(UnloadMode));
        if (MsgBox("終了しますか？", vbYesNo + vbQuestion) == vbNo) Cancel = 1;
    }
    void Form_Unload(int&) override { g_log.push_back("unload"); }
    void Form_KeyPress(int& KeyAscii) override {
        g_log.push_back("formkey" + std::to_string(KeyAscii));
        if (KeyAscii == 'q') KeyAscii = 0;
    }
    TextBox txt{this};
    CommandButton cmdOK{this, "OK"};
    CommandButton cmdCancel{this, "キャンセル"};
};

struct UiForm : ::testing::Test {
    ScriptedPrompter sp;
    PrompterScope scope{sp};
    void SetUp() override { g_log.clear(); }
};

}  // namespace

TEST_F(UiForm, LoadOnceAndUnloadQuestionCanKeepTheForm) {
    frmAsk f;
    f.Load();
    f.Load();
    EXPECT_EQ(g_log, (std::vector<std::string>{"load"}));
    f.Show();
    EXPECT_TRUE(f.Visible());
    EXPECT_EQ(Forms().size(), 1u);
    sp.answerMsgBox(vbNo);
    EXPECT_FALSE(f.Unload());
    EXPECT_TRUE(f.Loaded());
    EXPECT_TRUE(f.Visible());
    sp.answerMsgBox(vbYes);
    EXPECT_TRUE(f.Unload());
    EXPECT_FALSE(f.Loaded());
    EXPECT_FALSE(f.Visible());
    EXPECT_TRUE(Forms().empty());
    EXPECT_EQ(g_log, (std::vector<std::string>{"load", "query1", "query1", "unload"}));
    EXPECT_EQ(sp.messages().size(), 2u);
    EXPECT_EQ(sp.messages()[0].icon, vbQuestion);
    // Loading again raises Form_Load again.
    f.Load();
    EXPECT_EQ(g_log.back(), "load");
}

TEST_F(UiForm, CloseBoxGoesThroughTheUnloadQuestion) {
    frmAsk f;
    f.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    sp.answerMsgBox(vbNo);
    EXPECT_FALSE(f.close());
    EXPECT_TRUE(f.Loaded());
    sp.answerMsgBox(vbYes);
    EXPECT_TRUE(f.close());
    EXPECT_FALSE(f.Loaded());
    EXPECT_EQ(g_log, (std::vector<std::string>{"load", "query0", "query0", "unload"}));
}

TEST_F(UiForm, ModalShowRunsTheTestsHandler) {
    frmAsk f;
    bool visibleInHandler = false;
    sp.onModal("frmAsk", [&](QWidget* w) {
        auto* form = static_cast<frmAsk*>(w);
        visibleInHandler = form->Loaded();
        form->txt.setText("typed");
        sp.answerMsgBox(vbYes);
        form->cmdOK.click();
    });
    f.setCaption("確認");
    f.Show(vbModal);
    EXPECT_TRUE(visibleInHandler);
    EXPECT_FALSE(f.Loaded());
    ASSERT_FALSE(sp.calls().empty());
    EXPECT_EQ(sp.calls()[0].kind, PromptRecord::ShowModal);
    EXPECT_EQ(sp.calls()[0].title, "確認");
    EXPECT_EQ(g_log, (std::vector<std::string>{"load", "ok", "query1", "unload"}));
}

TEST_F(UiForm, KeyPreviewEnterAndEscape) {
    frmAsk f;
    f.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    f.KeyPreview = true;
    f.txt.SetFocus();
    QTest::keyClicks(&f.txt, "aq");
    EXPECT_EQ(f.txt.Text(), "a");  // the form swallowed q before the box saw it
    QTest::keyClick(&f.txt, Qt::Key_Escape);
    EXPECT_EQ(g_log.back(), "cancel");
    sp.answerMsgBox(vbYes);
    QTest::keyClick(&f.txt, Qt::Key_Return);
    EXPECT_FALSE(f.Loaded());
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "ok"), 1);
}

TEST_F(UiForm, FormRefReleasesOnUnloadAndMakesAFreshForm) {
    FormRef<frmAsk> ref;
    ref->txt.setText("old");
    ref->Show();
    frmAsk* first = &*ref;
    sp.answerMsgBox(vbYes);
    ref->Unload();
    EXPECT_FALSE(ref.exists());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ref->txt.Text(), "");  // a fresh instance
    (void)first;
}

TEST_F(UiForm, MenusRaiseClickAndKeepState) {
    Form f("frmMenu");
    Menu m1(f, "ファイル(&F)");
    Menu save(m1, "保存(&S)");
    Menu sep(m1, "-");
    Menu end(m1, "終了(&X)");
    int saves = 0;
    save.Click = [&] { ++saves; };
    save.trigger();
    save.action()->trigger();
    EXPECT_EQ(saves, 2);
    save.setEnabled(false);
    save.trigger();
    EXPECT_EQ(saves, 2);
    end.setChecked(true);
    EXPECT_TRUE(end.Checked());
    EXPECT_TRUE(sep.action()->isSeparator());
    EXPECT_EQ(m1.menu()->actions().size(), 3);
    // Controls sit below the menu bar.
    TextBox t(&f);
    t.Move(0, 150, 1500, 300);
    EXPECT_EQ(t.Top(), 150);
    EXPECT_GT(t.y(), 10);
}
