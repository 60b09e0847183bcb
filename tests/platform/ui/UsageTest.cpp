// The controls as the programs' forms drive them: focus refusals, focus events, keys
// sent to the focused control, and the print dialogs through the prompter.
#include "support/ErrorOf.h"
#include "ui/Ui.h"
#include "ui/ScriptedPrompter.h"
#include "vb/Error.h"

#include <QApplication>
#include <QFileDialog>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace ui;

namespace {

using ravo::test::errorOf;


// A form with a text box, a grid of one heading row, a frame holding a box, a tab
// control with a box on its second page, and the other focusable controls.
class frmUse : public Form {
public:
    frmUse() : Form("frmUse") {
        resize(600, 500);
        txt1.Move(0, 0, 1500, 300);
        Grid1.Move(0, 400, 4500, 2400);
        Grid1.setCols(3);
        Grid1.setRows(4);
        Grid1.setFixedCols(0);
        for (int r = 1; r < 4; ++r) Grid1.setTextMatrix(r, 0, "No" + std::to_string(r));
        txt2.Move(1600, 0, 1500, 300);
        fra1.Move(0, 3000, 2000, 900);
        txtInFrame.Move(100, 300, 1500, 300);
        tab1.Move(2100, 3000, 3000, 2000);
        cmbEdit.Move(4700, 0, 1500, 300);
        cmbList.Move(4700, 400, 1500, 300);
        cmbList.AddItem("A");
        lst1.Move(4700, 800, 1500, 900);
        lst1.AddItem("x");
        opt1.Move(4700, 1800, 1500, 300);
        cmd1.Move(4700, 2200, 1500, 300);
    }
    TextBox txt1{this};
    FlexGrid Grid1{this};
    TextBox txt2{this};
    Frame fra1{this, "fra"};
    TextBox txtInFrame{&fra1};
    SSTab tab1{this, 2};
    TextBox txtOnPage1{tab1.page(1)};
    ComboBox cmbEdit{this, ComboBox::vbComboDropdown};
    ComboBox cmbList{this, ComboBox::vbComboDropdownList};
    ListBox lst1{this};
    OptionButton opt1{this, "opt"};
    CommandButton cmd1{this, "OK"};
};

struct UiUsage : ::testing::Test {
    frmUse f;
    std::vector<std::string> events;
    void SetUp() override {
        f.Show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        f.txt1.SetFocus();
        QApplication::processEvents();
    }
};

}  // namespace

// A control that is hidden or disabled, itself or through its container, refuses the
// focus with error 5; a control on a tab page that is not showing takes it.
TEST_F(UiUsage, SetFocusRefusedByHiddenOrDisabledControls) {
    struct Case {
        const char* name;
        std::function<void(frmUse&)> prepare;
        std::function<void(frmUse&)> focus;
        long error;
    };
    const Case cases[] = {
        {"shown grid", [](frmUse&) {}, [](frmUse& f) { f.Grid1.SetFocus(); }, 0},
        {"hidden grid", [](frmUse& f) { f.Grid1.setVisible(false); }, [](frmUse& f) { f.Grid1.SetFocus(); }, 5},
        {"disabled grid", [](frmUse& f) { f.Grid1.setEnabled(false); }, [](frmUse& f) { f.Grid1.SetFocus(); }, 5},
        {"box in a hidden frame", [](frmUse& f) { f.fra1.setVisible(false); }, [](frmUse& f) { f.txtInFrame.SetFocus(); }, 5},
        {"box in a disabled frame", [](frmUse& f) { f.fra1.setEnabled(false); }, [](frmUse& f) { f.txtInFrame.SetFocus(); }, 5},
        {"box on a page not showing", [](frmUse& f) { f.tab1.setTab(0); }, [](frmUse& f) { f.txtOnPage1.SetFocus(); }, 0},
        {"box on a disabled tab", [](frmUse& f) { f.tab1.setTabEnabled(1, false); }, [](frmUse& f) { f.txtOnPage1.SetFocus(); }, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.txt1.SetFocus();
        c.prepare(f);
        EXPECT_EQ(errorOf([&] { c.focus(f); }), c.error);
        if (c.error != 0) {
            EXPECT_EQ(f.ActiveControl(), &f.txt1);  // the focus stayed where it was
        }
        for (QWidget* w : std::initializer_list<QWidget*>{&f.Grid1, &f.fra1}) {
            w->setVisible(true);
            w->setEnabled(true);
        }
        f.tab1.setTabEnabled(1, true);
    }
}

// The control that gives up the focus raises LostFocus before the next one raises
// GotFocus, for every kind of control whose focus events the forms handle.
TEST_F(UiUsage, FocusEventsOfEachControlKind) {
    auto watch = [this](auto& control, const std::string& name) {
        control.GotFocus = [this, name] { events.push_back(name + " got"); };
        control.LostFocus = [this, name] { events.push_back(name + " lost"); };
    };
    watch(f.Grid1, "grid");
    watch(f.cmbEdit, "combo");
    watch(f.cmbList, "list combo");
    watch(f.lst1, "list");
    watch(f.opt1, "option");
    watch(f.txt2, "box");
    const std::vector<std::pair<std::function<void()>, std::string>> steps = {
        {[this] { f.Grid1.SetFocus(); }, "grid"},    {[this] { f.cmbEdit.SetFocus(); }, "combo"},
        {[this] { f.cmbList.SetFocus(); }, "list combo"}, {[this] { f.lst1.SetFocus(); }, "list"},
        {[this] { f.opt1.SetFocus(); }, "option"},   {[this] { f.txt2.SetFocus(); }, "box"},
    };
    std::string previous;
    for (const auto& [focus, name] : steps) {
        SCOPED_TRACE(name);
        events.clear();
        focus();
        QApplication::processEvents();
        std::vector<std::string> expected;
        if (!previous.empty()) expected.push_back(previous + " lost");
        expected.push_back(name + " got");
        EXPECT_EQ(events, expected);
        previous = name;
    }
}

// Setting Row to the row above a found row and sending the Down key, waiting for it,
// lets the grid move onto the found row with its own cell events.
TEST_F(UiUsage, SendKeysDownWithWaitMovesTheGridItself) {
    f.Grid1.setCol(0);
    f.Grid1.SetFocus();
    for (int found : {1, 3}) {
        SCOPED_TRACE(found);
        f.Grid1.setRow(found - 1);  // row 0, the heading row, for the first data row
        events.clear();
        f.Grid1.LeaveCell = [this] { events.push_back("Leave" + std::to_string(f.Grid1.Row())); };
        f.Grid1.EnterCell = [this] { events.push_back("Enter" + std::to_string(f.Grid1.Row())); };
        f.Grid1.RowColChange = [this] { events.push_back("RowCol"); };
        SendKeys("{DOWN}", true);
        EXPECT_EQ(f.Grid1.Row(), found);
        EXPECT_EQ(f.Grid1.RowSel(), found);
        const std::vector<std::string> expected = {"Leave" + std::to_string(found - 1),
                                                   "Enter" + std::to_string(found), "RowCol"};
        EXPECT_EQ(events, expected);
    }
}

// Without waiting, the keys are handled once control returns to the event loop, by the
// control that has the focus then: a Tab sent from a combo's KeyDown moves the focus on
// after the handler has finished.
TEST_F(UiUsage, SendKeysWithoutWaitRunsAfterTheHandler) {
    f.cmbEdit.setTabIndex(0);
    f.txt2.setTabIndex(1);
    f.cmbEdit.SetFocus();
    QApplication::processEvents();
    bool stillInCombo = false;
    f.cmbEdit.KeyDown = [&](int& KeyCode, int) {
        if (KeyCode == vbKeyReturn) {
            SendKeys("{TAB}");
            stillInCombo = f.ActiveControl() == &f.cmbEdit;
        }
    };
    QTest::keyClick(&f.cmbEdit, Qt::Key_Return);
    EXPECT_TRUE(stillInCombo);
    DoEvents();
    EXPECT_EQ(f.ActiveControl(), &f.txt2);
}

// Characters and editing keys reach a text box as if typed, through its key events;
// an unknown key name raises error 5 and sends nothing.
TEST_F(UiUsage, SendKeysTypesIntoTheFocusedBox) {
    struct Case {
        const char* keys;
        const char* text;
        long error;
    };
    const Case cases[] = {
        {"ab{BS}c", "ac", 0},
        {"12{LEFT}3", "132", 0},
        {"x{+}y", "x+y", 0},
        {"ab{NOSUCHKEY}", "", 5},
        {"a+b", "", 5},
    };
    int presses = 0;
    f.txt2.KeyPress = [&](int&) { ++presses; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        f.txt2.setText("");
        f.txt2.SetFocus();
        QApplication::processEvents();
        EXPECT_EQ(errorOf([&] { SendKeys(c.keys, true); }), c.error);
        EXPECT_EQ(f.txt2.Text(), c.text);
    }
    EXPECT_GT(presses, 0);
}

// The print dialog and the printer set-up go through the prompter: a test sees what was
// proposed and gives the choice; unanswered, the print dialog is cancelled and the
// set-up keeps the printer; in strict mode either one unanswered is a test failure.
TEST(UiPrintDialogs, ScriptedAnswersAndRecords) {
    ScriptedPrompter sp;
    PrompterScope scope(sp);
    PrintDialogRequest req;
    req.printer = "LBP";
    req.maxPage = 5;
    req.toPage = 5;
    PrintDialogAnswer range{"Other", false, 2, 3, 2};
    sp.answerPrintDialog(range);
    sp.answerPrintDialog(std::nullopt);
    sp.answerPrinterSetup("Acrobat Distiller");

    const auto a = prompter().printDialog(req);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->printer, "Other");
    EXPECT_FALSE(a->allPages);
    EXPECT_EQ(a->fromPage, 2);
    EXPECT_EQ(a->toPage, 3);
    EXPECT_EQ(a->copies, 2);
    EXPECT_FALSE(prompter().printDialog(req).has_value());
    EXPECT_EQ(prompter().printerSetup("LBP"), "Acrobat Distiller");
    EXPECT_FALSE(sp.unansweredLeft());
    EXPECT_FALSE(prompter().printDialog(req).has_value());
    EXPECT_EQ(prompter().printerSetup("LBP"), "LBP");

    ASSERT_EQ(sp.calls().size(), 5u);
    EXPECT_EQ(sp.calls()[0].kind, PromptRecord::PrintDialog);
    EXPECT_EQ(sp.calls()[0].print.printer, "LBP");
    EXPECT_EQ(sp.calls()[0].print.maxPage, 5);
    EXPECT_EQ(sp.calls()[2].kind, PromptRecord::PrinterSetup);
    EXPECT_EQ(sp.calls()[2].text, "LBP");
    EXPECT_TRUE(sp.messages().empty());

    sp.setStrict(true);
    EXPECT_THROW(prompter().printDialog(req), ScriptedPrompter::Unexpected);
    EXPECT_THROW(prompter().printerSetup("LBP"), ScriptedPrompter::Unexpected);
}

// The dialog flags that the programs set decide how the real file dialog behaves: a save
// dialog asks before overwriting only with the overwrite prompt and takes only existing
// files with "file must exist"; an open dialog always takes existing files only.
TEST(UiFileDialogs, FlagsShapeTheRealDialog) {
    struct Case {
        const char* name;
        bool save;
        int flags;
        QFileDialog::FileMode mode;
        bool confirmOverwrite;
    };
    const Case cases[] = {
        {"open", false, 0, QFileDialog::ExistingFile, false},
        {"open, must exist", false, cdlOFNFileMustExist, QFileDialog::ExistingFile, false},
        {"save", true, 0, QFileDialog::AnyFile, false},
        {"save, overwrite prompt", true, cdlOFNOverwritePrompt | cdlOFNHideReadOnly, QFileDialog::AnyFile, true},
        {"save, 0x1006", true, 0x1006, QFileDialog::ExistingFile, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileDialogRequest r;
        r.save = c.save;
        r.flags = c.flags;
        r.title = "t";
        r.filter = "テキスト(*.txt)|*.txt|CSV(*.csv)|*.csv|すべて(*.*)|*.*";
        r.filterIndex = 2;
        QFileDialog dlg;
        setUpFileDialog(dlg, r);
        EXPECT_EQ(dlg.acceptMode(), c.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        EXPECT_EQ(dlg.fileMode(), c.mode);
        EXPECT_EQ(!dlg.testOption(QFileDialog::DontConfirmOverwrite), c.confirmOverwrite);
        EXPECT_EQ(dlg.nameFilters().size(), 3);
        EXPECT_EQ(dlg.selectedNameFilter(), "CSV(*.csv)");
        EXPECT_EQ(dlg.windowTitle(), "t");
    }
}

// A date box is emptied by taking its mask away, emptying the text and setting the mask
// again; a stored date fills it, and a partly typed date keeps its prompts.
TEST(UiMaskedDates, RemoveEmptyAndResetTheMask) {
    Form f("frmMask");
    MaskEdBox med(&f);
    med.setMask("####/##/##");
    med.setText("2012/01/25");
    EXPECT_EQ(med.Text(), "2012/01/25");
    med.setMask("");
    med.setText("");
    med.setMask("####/##/##");
    EXPECT_EQ(med.Text(), "____/__/__");
    EXPECT_EQ(med.ClipText(), "");
    med.setText("20240101");
    EXPECT_EQ(med.Text(), "2024/01/01");
    EXPECT_EQ(errorOf([&] { med.setText("2024-01-01"); }), 380);
    EXPECT_EQ(med.Text(), "2024/01/01");  // a refused text leaves the box as it was
    f.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    med.setText("");
    med.SetFocus();
    med.setSelStart(0);
    QTest::keyClicks(&med, "2011");
    EXPECT_EQ(med.Text(), "2011/__/__");
    EXPECT_NE(med.Text().find('_'), std::string::npos);
}

// Enter in a box that has no Enter handling of its own stays in the box: the frame or tab
// control holding the box raises no key event and does not move the focus for it, even
// when its own Enter moves on. The form's Default button still takes the key.
TEST_F(UiUsage, EnterInABoxWithoutHandlingStaysInTheBox) {
    f.tab1.setTab(1);
    f.tab1.EnterMovesFocus = true;
    f.fra1.EnterMovesFocus = true;
    int containerKeys = 0;
    f.tab1.KeyDown = [&](int&, int) { ++containerKeys; };
    f.fra1.KeyDown = [&](int&, int) { ++containerKeys; };
    for (TextBox* box : {&f.txtOnPage1, &f.txtInFrame}) {
        box->SetFocus();
        QApplication::processEvents();
        ASSERT_TRUE(box->hasFocus());
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_TRUE(box->hasFocus()) << box->objectName().toStdString();
    }
    EXPECT_EQ(containerKeys, 0);

    int clicks = 0;
    f.cmd1.Click = [&] { ++clicks; };
    f.cmd1.setDefaultButton(true);
    f.txtOnPage1.SetFocus();
    QApplication::processEvents();
    QTest::keyClick(&f.txtOnPage1, Qt::Key_Return);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(containerKeys, 0);
}
