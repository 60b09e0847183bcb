// The comment masters form: layout, modes of the project number, the tab buttons,
// deletions and key handling.

#include "frmComment.h"

#include "frmCommentDg.h"
#include "frmSubComDg.h"
#include "mainframe/Forms.h"
#include "mainframe/Mainframe.h"
#include "mdlDataKousin.h"
#include "mdlNyuuryokuChk.h"
#include "shared/Common.h"
#include "vb/Conversion.h"
#include "vb/NumberText.h"
#include "vb/Strings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QTabBar>

namespace masters {

// Watches the tab bar of SSTab1; layout() installs it there. It adds only the focus change and
// leaves the event itself alone.
bool TabKeyFocus::eventFilter(QObject* watched, QEvent* event) {
    // A tab chosen by its access key takes the focus, as a tab chosen with the mouse does.
    if (event->type() == QEvent::Shortcut)
        if (auto* bar = qobject_cast<QTabBar*>(watched)) bar->setFocus(Qt::ShortcutFocusReason);
    // False passes the event on to the tab bar, which does the switch to the chosen tab. Returning
    // true would swallow the access key and the tab would stay where it was.
    return false;
}

using namespace mdlDataKousin;
using namespace mdlNyuuryokuChk;

// Builds the window only. The database is opened in Form_Load, so nothing called from here may use
// JobDb.
frmComment::frmComment() : ui::Form("frmComment") {
    setCaption("コメント");
    layout();
    wireEvents();
    setTabOrder();
}

// Places the controls and sets captions, input methods and length limits. The four tabs reuse the
// same coordinates, because just one of them is seen at a time.
void frmComment::layout() {
    setWidth(9600);
    setHeight(7400);
    lbl事業番号.Move(240, 120, 1200, 300);
    fraMode.Move(240, 420, 2400, 600);
    optSinki.Move(120, 240, 1000, 300);
    optHensyu.Move(1200, 240, 1000, 300);
    cmdClearBtn.Move(2880, 540, 1300, 420);
    cmdCallBtn.Move(4300, 540, 1300, 420);
    cmdCloseBtn.Move(8000, 540, 1300, 420);
    lbl等級.Move(240, 1200, 700, 300);
    cmb等級名.Move(1000, 1160, 1400, 360);
    lbl地区名見出し.Move(2700, 1200, 800, 300);
    lbl地区名.Move(3500, 1200, 2600, 300);
    lbl地区名漢字.Move(6200, 1200, 3100, 300);
    lbl事業番号A.Move(240, 1700, 900, 300);
    txt事業番号A.Move(240, 2000, 900, 360);
    lbl事業番号B.Move(1240, 1700, 1200, 300);
    cmb事業番号B.Move(1240, 2000, 1200, 360);
    lbl事業番号C.Move(2540, 1700, 700, 300);
    txt事業番号C.Move(2540, 2000, 700, 360);
    lbl事業番号D.Move(3340, 1700, 1900, 300);
    cmb事業番号D.Move(3340, 2000, 1900, 360);
    lbl事業番号E.Move(5340, 1700, 2000, 300);
    cmb事業番号E.Move(5340, 2000, 2000, 360);
    lbl事業番号F.Move(7440, 1700, 700, 300);
    txt事業番号F.Move(7440, 2000, 700, 360);
    cmdJigyoSet.Move(5600, 2520, 1500, 420);
    cmdDelBtn.Move(7200, 2520, 2100, 420);

    SSTab1.Move(240, 3100, 9060, 3800);
    SSTab1.setTabCaption(0, "路線番号(&A)");
    SSTab1.setTabCaption(1, "観測者名(&B)");
    SSTab1.setTabCaption(2, "使用機械名(&C)");
    SSTab1.setTabCaption(3, "使用標尺名(&D)");
    // Alt+C and Alt+D open the instrument and rod tabs, as their captions say. The buttons
    // クリア(&C) and 事業番号の削除(&D) show the same letters; they give the keys up to the
    // tabs (a key shared between a tab and a button only moved the focus to the button, and
    // Alt+D must never reach the deletion) and are reached with Tab or the mouse.
    for (ui::CommandButton* b : {&cmdClearBtn, &cmdDelBtn}) b->setShortcut(QKeySequence());
    // findChild gives null when the tab control has no QTabBar, hence the test. The filter is a
    // member of the form, so the bar does not own it.
    if (QTabBar* bar = SSTab1.findChild<QTabBar*>()) bar->installEventFilter(&tabKeys_);

    // Puts the four buttons at the same places on each tab. The parameter order differs from the
    // order on screen: set comes first here but stands second, to the right of prev. Callers pass
    // the "Next" button as set and the "Front" button as prev.
    auto placeButtons = [](ui::CommandButton& set, ui::CommandButton& prev, ui::CommandButton& call,
                           ui::CommandButton& del) {
        prev.Move(240, 2400, 1200, 420);
        set.Move(1560, 2400, 1200, 420);
        call.Move(2880, 2400, 1200, 420);
        del.Move(5800, 2400, 2600, 420);
    };
    lbl路線_分類番号.Move(240, 300, 1000, 300);
    txt路線_分類番号.Move(240, 600, 800, 360);
    lbl基本路線番号.Move(1300, 300, 1600, 300);
    txt基本路線番号.Move(1300, 600, 1200, 360);
    lbl枝番.Move(2700, 300, 800, 300);
    txt枝番.Move(2700, 600, 700, 360);
    placeButtons(cmdNextBtn1, cmdFrontBtn1, cmdCallBtn1, cmdDelBtn1);

    lbl観測者名_分類番号.Move(240, 300, 1000, 300);
    txt観測者名_分類番号.Move(240, 600, 800, 360);
    lbl観測者名.Move(1300, 300, 1600, 300);
    txt観測者名.Move(1300, 600, 3600, 360);
    txt観測者名漢字.Move(1300, 1100, 7400, 360);
    placeButtons(cmdNextBtn2, cmdFrontBtn2, cmdCallBtn2, cmdDelBtn2);

    lbl使用機械名_分類番号.Move(240, 300, 1000, 300);
    txt使用機械名_分類番号.Move(240, 600, 800, 360);
    // Wide enough to head two boxes: it runs from 1300 to 8600, past the right edge of the number
    // box at 3400 + 4400 = 7800.
    lbl使用機械名.Move(1300, 300, 7300, 300);
    txt使用機械名.Move(1300, 600, 2000, 360);
    txt使用機械番号.Move(3400, 600, 4400, 360);
    // The one label heads both boxes: "使用機械名" over the name, "機械番号" over the number.
    lbl使用機械名.setPartLefts({0, 3400 - 1300});
    placeButtons(cmdNextBtn3, cmdFrontBtn3, cmdCallBtn3, cmdDelBtn3);

    lbl使用標尺名_分類番号.Move(240, 300, 1000, 300);
    txt使用標尺名_分類番号.Move(240, 600, 800, 360);
    lbl使用標尺名.Move(1300, 300, 1600, 300);
    txt使用標尺名.Move(1300, 600, 1800, 360);
    txtA標尺番号.Move(3200, 600, 1200, 360);
    txtB標尺番号.Move(4500, 600, 1200, 360);
    lbl膨張係数.Move(240, 1400, 1000, 300);
    txt膨張係数.Move(1300, 1360, 900, 360);
    lbl膨張べき数前.Move(2300, 1400, 600, 300);
    lbl膨張べき数符号.Move(2900, 1400, 300, 300);
    txt膨張べき数.Move(3200, 1360, 600, 360);
    lbl膨張定数前.Move(3900, 1400, 700, 300);
    txt膨張定数.Move(4600, 1360, 1000, 360);
    lbl膨張定数後.Move(5700, 1400, 2000, 300);
    placeButtons(cmdNextBtn4, cmdFrontBtn4, cmdCallBtn4, cmdDelBtn4);

    // The boxes that take a number: full-width digits, signs and points typed or pasted
    // arrive half-width, as in every other number box of the suite.
    for (ui::TextBox* t : {&txt事業番号C, &txt事業番号F, &txt基本路線番号, &txt枝番, &txt膨張係数, &txt膨張べき数,
                           &txt膨張定数})
        t->setNumberEntry(true);

    // Length limits of the boxes themselves.
    txt事業番号C.setMaxLength(2);
    txt事業番号F.setMaxLength(1);
    // Four digits here and two in the branch box: the two texts are joined without a separator to
    // form the route number.
    txt基本路線番号.setMaxLength(4);
    txt枝番.setMaxLength(2);

    // Input method per box.
    for (ui::TextBox* t : {&txt事業番号C, &txt事業番号F, &txt使用機械名, &txt使用機械番号, &txt膨張係数,
                           &txt膨張べき数, &txt膨張定数})
        t->setIMEMode(vbIMEDisable);
    for (ui::TextBox* t : {&txt基本路線番号, &txt枝番}) t->setIMEMode(vbIMEOff);
    for (ui::TextBox* t : {&txt観測者名, &txt使用標尺名, &txtA標尺番号, &txtB標尺番号}) t->setIMEMode(vbIMEAlpha);
    txt観測者名漢字.setIMEMode(vbIMEHiragana);
}

// Connects the controls to the form's methods, and sets which of them pass the focus on with Enter
// and which check their tab when left.
void frmComment::wireEvents() {
    // The control hands over the tab that was left. SSTab1_Click ignores it and asks the control
    // for the current one.
    SSTab1.Click = [this](int prev) { SSTab1_Click(prev); };
    optSinki.Click = [this] { optSinki_Click(); };
    optHensyu.Click = [this] { optHensyu_Click(); };
    cmdCallBtn.Click = [this] { cmdCallBtn_Click(); };
    cmdJigyoSet.Click = [this] { cmdJigyoSet_Click(); };
    cmdDelBtn.Click = [this] { cmdDelBtn_Click(); };
    cmdClearBtn.Click = [this] { cmdClearBtn_Click(); };
    cmdCloseBtn.Click = [this] { cmdCloseBtn_Click(); };
    cmdFrontBtn1.Click = [this] { cmdFrontBtn1_Click(); };
    cmdNextBtn1.Click = [this] { cmdNextBtn1_Click(); };
    cmdFrontBtn2.Click = [this] { cmdFrontBtn2_Click(); };
    cmdNextBtn2.Click = [this] { cmdNextBtn2_Click(); };
    cmdFrontBtn3.Click = [this] { cmdFrontBtn3_Click(); };
    cmdNextBtn3.Click = [this] { cmdNextBtn3_Click(); };
    cmdFrontBtn4.Click = [this] { cmdFrontBtn4_Click(); };
    cmdNextBtn4.Click = [this] { cmdNextBtn4_Click(); };
    cmdCallBtn1.Click = [this] { cmdCallBtn1_Click(); };
    cmdCallBtn2.Click = [this] { cmdCallBtn2_Click(); };
    cmdCallBtn3.Click = [this] { cmdCallBtn3_Click(); };
    cmdCallBtn4.Click = [this] { cmdCallBtn4_Click(); };
    cmdDelBtn1.Click = [this] { cmdDelBtn1_Click(); };
    cmdDelBtn2.Click = [this] { cmdDelBtn2_Click(); };
    cmdDelBtn3.Click = [this] { cmdDelBtn3_Click(); };
    cmdDelBtn4.Click = [this] { cmdDelBtn4_Click(); };
    cmb事業番号D.Change = [this] { cmb事業番号D_Change(); };
    cmb事業番号D.Click = [this] { cmb事業番号D_Click(); };
    cmb事業番号D.KeyPress = [this](int& k) { cmb事業番号D_KeyPress(k); };
    cmb事業番号E.KeyPress = [this](int& k) { cmb事業番号E_KeyPress(k); };
    txt枝番.LostFocus = [this] { txt枝番_LostFocus(); };

    // Enter moves on to the next control. The classification code boxes and the expansion
    // power have no Enter handling: Enter leaves the focus where it is.
    for (ui::TextBox* t : {&txt事業番号A, &txt事業番号C, &txt事業番号F, &txt基本路線番号, &txt枝番, &txt観測者名,
                           &txt観測者名漢字, &txt使用機械名, &txt使用機械番号, &txt使用標尺名, &txtA標尺番号,
                           &txtB標尺番号, &txt膨張係数, &txt膨張定数})
        t->EnterMovesFocus = true;
    for (ui::ComboBox* c : {&cmb事業番号B, &cmb事業番号D, &cmb事業番号E, &cmb等級名}) c->EnterMovesFocus = true;
    cmdClearBtn.EnterMovesFocus = true;
    SSTab1.EnterMovesFocus = true;

    // Leaving a field of the observer, instrument or rod tab runs the tab's check; its
    // answer does not hold the focus. A press on one of the form's buttons that takes the
    // focus from the box leaves the check to the button: a message shown now would take the
    // press's release, and the click would be lost (a save that asks for a second click, or
    // none at all when the operator then closes the form). The button's own action runs the
    // tab's check and shows its words (a save, which goes on after a warning's OK), or replaces
    // what the boxes hold (call-up, delete, clear).
    auto validateWith = [this](std::initializer_list<ui::TextBox*> boxes, bool (*check)(frmComment&)) {
        // The check is copied into the handler because the parameter is gone once validateWith
        // returns. The bool that could hold the focus is left unnamed and untouched, so the focus
        // moves on whatever the check answers.
        for (ui::TextBox* t : boxes)
            t->Validate = [this, check](bool&) {
                if (!pressTakesFocusToButton()) check(*this);
            };
    };
    // The route tab has no list here. Its check, fnc_ChkRosenNo, runs in cmdFrontBtn1_Click and
    // cmdNextBtn1_Click before they save.
    validateWith({&txt観測者名_分類番号, &txt観測者名, &txt観測者名漢字}, &fnc_ChkKansokusha);
    validateWith({&txt使用機械名_分類番号, &txt使用機械名, &txt使用機械番号}, &fnc_ChkKikaimei);
    validateWith({&txt使用標尺名_分類番号, &txt使用標尺名, &txtA標尺番号, &txtB標尺番号, &txt膨張係数,
                  &txt膨張べき数, &txt膨張定数},
                 &fnc_ChkHyoushaku);
}

// Tells whether a box is being left because of a mouse press on a button of this form. It relies
// on the focus having already moved when Validate runs, so that the focus widget is the new one.
// Leaving a box with Tab or Enter holds no mouse button, gives false, and the check runs at once.
bool frmComment::pressTakesFocusToButton() const {
    if (QGuiApplication::mouseButtons() == Qt::NoButton) return false;
    // The cast gives null both for no focus widget at all and for one that is not a button.
    // Comparing the windows leaves out buttons of other windows.
    const auto* button = qobject_cast<const QAbstractButton*>(QApplication::focusWidget());
    return button && button->window() == window();
}

// One counter numbers the controls, so the order of these lines is the Tab order. A new control
// goes in at its place and the ones after it move up by one. On each tab the "Next" button comes
// before the "Front" button, although it stands to its right.
void frmComment::setTabOrder() {
    int i = 0;
    auto next = [&i](auto& control) { control.setTabIndex(i++); };
    next(optSinki);
    next(optHensyu);
    next(cmdClearBtn);
    next(cmdCallBtn);
    next(cmdCloseBtn);
    next(cmb等級名);
    next(txt事業番号A);
    next(cmb事業番号B);
    next(txt事業番号C);
    next(cmb事業番号D);
    next(cmb事業番号E);
    next(txt事業番号F);
    next(cmdJigyoSet);
    next(cmdDelBtn);
    next(SSTab1);
    next(txt路線_分類番号);
    next(txt基本路線番号);
    next(txt枝番);
    next(cmdNextBtn1);
    next(cmdFrontBtn1);
    next(cmdCallBtn1);
    next(cmdDelBtn1);
    next(txt観測者名_分類番号);
    next(txt観測者名);
    next(txt観測者名漢字);
    next(cmdNextBtn2);
    next(cmdFrontBtn2);
    next(cmdCallBtn2);
    next(cmdDelBtn2);
    next(txt使用機械名_分類番号);
    next(txt使用機械名);
    next(txt使用機械番号);
    next(cmdNextBtn3);
    next(cmdFrontBtn3);
    next(cmdCallBtn3);
    next(cmdDelBtn3);
    next(txt使用標尺名_分類番号);
    next(txt使用標尺名);
    next(txtA標尺番号);
    next(txtB標尺番号);
    next(txt膨張係数);
    next(txt膨張べき数);
    next(txt膨張定数);
    next(cmdNextBtn4);
    next(cmdFrontBtn4);
    next(cmdCallBtn4);
    next(cmdDelBtn4);
}

// ---- Opening and closing ----

void frmComment::Form_Load() {
    // ConnectState tells sub_OpenCloseDB what to do: 0 opens the job database, 1 closes it. It
    // must be set before each call.
    ConnectState = 0;
    SSTab1.setTab(0);
    // Called directly so that the buttons of the hidden tabs are disabled from the start, whether
    // or not setTab raised a Click.
    SSTab1_Click(0);
    // Must come before the new mode is started below, since that looks up the next classification
    // number in JobDb.
    sub_OpenCloseDB();
    lbl地区名.setCaption(mainframe::gstrChikumei);
    lbl地区名漢字.setCaption(mainframe::gstrChikumeiKanji);
    sub_ListSet();
    // The form starts in new mode either way. If the option is already on, setting it again would
    // be no change to react to, so its handler is called directly.
    if (optSinki.Value())
        optSinki_Click();
    else
        optSinki.setValue(true);
}

// Closes the database before the main menu comes back. The menu hid itself when it opened this
// form, so without the Show it would stay hidden.
void frmComment::Form_Unload(int&) {
    ConnectState = 1;
    sub_OpenCloseDB();
    mainframe::forms::frmMainFrm->Show();
}

void frmComment::cmdCloseBtn_Click() {
    Unload();
}

// Opens or closes JobDb as ConnectState says. A failure is told in a message and goes no further,
// so the form stays up even when the open failed.
void frmComment::sub_OpenCloseDB() {
    try {
        if (ConnectState == 0) {
            JobDb = dao::DBEngine::Workspaces(0).OpenDatabase(Common::DbPath);
        } else if (ConnectState == 1) {
            // The test lets the form close normally after an open that failed. The empty Database
            // assigned next drops the old handle.
            if (JobDb.isOpen()) JobDb.Close();
            JobDb = dao::Database{};
        }
    } catch (const std::exception& e) {
        ui::MsgBox(errorMessage(e), ui::vbOKOnly);
    }
}

// Fills the choice lists anew. The grades offered depend on the grade of the current job: 2 gives
// four grades, any other value gives the two first-order ones.
void frmComment::sub_ListSet() {
    cmb等級名.Clear();
    if (mainframe::gintTokyu == 2) {
        for (const char* g : {"二等", "2級", "3級", "4級"}) cmb等級名.AddItem(g);
    } else {
        for (const char* g : {"一等", "1級"}) cmb等級名.AddItem(g);
    }
    cmb事業番号B.Clear();
    // The code in front of each item is what goes into the project number; cmdDelBtn_Click cuts it
    // off with Left. An item added here must start with its code.
    for (const char* e : {"1 明治", "2 大正", "3 昭和", "4 平成", "5 令和"}) cmb事業番号B.AddItem(e);
    cmb事業番号D.Clear();
    // The code is not the place in the list: there is no 6, so the sixth item has code 7. Take the
    // code from the text, not from ListIndex.
    for (const char* k : {"1 改測", "2 検測", "3 重点", "4 地盤沈下", "5 単独再設", "7 本作業での検測"})
        cmb事業番号D.AddItem(k);
}

// ---- Values shown from their stored rows ----

void frmComment::showStored(ui::TextBox& box, const std::string& stored, const std::string& shown) {
    // The text is read back below because the box may cut it. Remembering a value next to a cut
    // text would let valueToSave give back something the operator does not see.
    box.setText(shown);
    // A box that cannot show the whole value (a length of its own) holds no stored value.
    if (box.Text() == shown) storedValues_[&box] = StoredValue{stored, shown};
    else storedValues_.erase(&box);
}

// From here on valueToSave takes the box's own text. Clearing the text alone would not do: typing
// the old text again would bring the old stored value back.
void frmComment::forgetStored(const ui::TextBox& box) { storedValues_.erase(&box); }

// Goes by the text, not by whether the box was touched: a value changed and then typed back counts
// as stored again. A box without an entry gives false.
bool frmComment::showsStored(const ui::TextBox& box) const {
    const auto it = storedValues_.find(&box);
    return it != storedValues_.end() && box.Text() == it->second.shown;
}

// Keeps an untouched value exactly as its row has it, even when the box shows it in another form.
// If a row holds 1.50 and the box shows 1.5, saving writes 1.50; once the operator types 1.6, the
// box's text 1.6 is written.
std::string frmComment::valueToSave(const ui::TextBox& box) const {
    const auto it = storedValues_.find(&box);
    if (it != storedValues_.end() && box.Text() == it->second.shown) return it->second.stored;
    return box.Text();
}

// Gives true on the first call for a shown value and false after that, or when the box has no
// entry. It does not look at the text, so a caller that cares must ask showsStored too.
bool frmComment::tellStoredOnce(const ui::TextBox& box) {
    const auto it = storedValues_.find(&box);
    if (it == storedValues_.end() || it->second.told) return false;
    it->second.told = true;
    return true;
}

// Gives true when the box has not yet been warned about this text. Only the last text is kept: A,
// then A again, gives true and false, while A, B, A gives true three times.
bool frmComment::warnOnce(const ui::TextBox& box, const std::string& text) {
    // try_emplace leaves an existing entry as it is, so the next line still compares with the text
    // of the last warning.
    auto [it, added] = warned_.try_emplace(&box, text);
    if (!added && it->second == text) return false;
    it->second = text;
    return true;
}

// ---- Modes of the project number ----

void frmComment::sub_ItemClear() {
    // Empties the text boxes and choice lists. Each control has its own try, so one that fails
    // does not leave the others filled. The expansion power is emptied as well; callers that want
    // its default of 6 must set it afterwards.
    for (ui::TextBox* t :
         {&txt事業番号A, &txt事業番号C, &txt事業番号F, &txt路線_分類番号, &txt基本路線番号, &txt枝番,
          &txt観測者名_分類番号, &txt観測者名, &txt観測者名漢字, &txt使用機械名_分類番号, &txt使用機械名,
          &txt使用機械番号, &txt使用標尺名_分類番号, &txt使用標尺名, &txtA標尺番号, &txtB標尺番号, &txt膨張係数,
          &txt膨張べき数, &txt膨張定数}) {
        forgetStored(*t);
        try {
            t->setText("");
        } catch (const std::exception&) {
        }
    }
    for (ui::ComboBox* c : {&cmb等級名, &cmb事業番号B, &cmb事業番号D, &cmb事業番号E}) {
        try {
            c->setListIndex(-1);
            // A plain drop-down list takes no free text, so for it the index of -1 alone clears
            // the choice.
            if (c->Style() != ui::ComboBox::vbComboDropdownList) c->setText("");
        } catch (const std::exception&) {
        }
    }
}

// Sets which parts of the project number can be edited. Mode 1 is a new number, with its parts
// open. Mode 2 is editing, with the parts locked and the call-up and delete buttons shown. Mode 3
// follows a number that was set: the parts are locked and the two buttons stay as the mode before
// left them.
void frmComment::sub_ModeSet(int mode) {
    auto lock = [](auto& control, bool on) {
        control.setEnabled(!on);
        control.setLocked(on);
    };
    if (mode == 1) {
        cmdDelBtn.setVisible(false);
        cmdCallBtn.setVisible(false);
    } else if (mode == 2) {
        cmdDelBtn.setVisible(true);
        cmdCallBtn.setVisible(true);
    }
    // The classification number is locked in each mode, as the program gives it out itself.
    // sub_SinkiJigyoNo opens the box for a moment to write it.
    lock(txt事業番号A, true);
    const bool locked = mode != 1;
    lock(cmb事業番号B, locked);
    lock(txt事業番号C, locked);
    lock(cmb事業番号D, locked);
    lock(cmb事業番号E, locked);
    lock(txt事業番号F, locked);
    if (mode == 2) cmdJigyoSet.SetFocus();
}

// Fetches the next classification number into NextJigyoBunrui, where sub_SinkiJigyoNo picks it up.
// The answer is given twice, in result and as the return value; a database error is told and
// counts as false.
bool frmComment::fnc_blnNextJigyoBunrui(bool& result) {
    result = false;
    try {
        NextJigyoBunrui = mainframe::core::nextProjectClassification(JobDb, Common::CurJobId);
        // The numbers run from 1 to 9. With 9 as the next one a new project number can still be
        // made; with 10 the answer is false.
        result = NextJigyoBunrui <= 9;
    } catch (const std::exception& e) {
        ui::MsgBox(errorMessage(e), ui::vbOKOnly);
        result = false;
    }
    return result;
}

// Starts an empty form with the number held in NextJigyoBunrui, so fnc_blnNextJigyoBunrui must
// have succeeded before. sub_ModeSet(1) has locked the box, which is why it is opened for the
// write and locked again after it.
void frmComment::sub_SinkiJigyoNo() {
    try {
        sub_ItemClear();
        txt事業番号A.setEnabled(true);
        txt事業番号A.setLocked(false);
        txt事業番号A.setText("");
        txt事業番号A.setText(vb::Trim(std::to_string(NextJigyoBunrui)));
        txt事業番号A.setEnabled(false);
        txt事業番号A.setLocked(true);
    } catch (const std::exception& e) {
        ui::MsgBox(errorMessage(e), ui::vbOKOnly);
    }
}

// Starts a new project number: opens the parts, looks up the next classification number and shows
// it. When none is free the box is left empty and the other fields keep their contents.
void frmComment::newModeStart() {
    sub_ModeSet(1);
    bool ok = false;
    fnc_blnNextJigyoBunrui(ok);
    if (ok) {
        sub_SinkiJigyoNo();
    } else {
        txt事業番号A.setText("");
        ui::MsgBox("分類番号が既に1～9まで登録されています。", ui::vbOKOnly);
    }
    // Must stay last: sub_SinkiJigyoNo clears the boxes, this one included.
    txt膨張べき数.setText("6");
}

void frmComment::optSinki_Click() {
    newModeStart();
}

// Starts editing with an empty form. The default power is set after the clearing, which would wipe
// it.
void frmComment::optHensyu_Click() {
    sub_ModeSet(2);
    sub_ItemClear();
    txt膨張べき数.setText("6");
}

void frmComment::cmdClearBtn_Click() {
    sub_ItemClear();
    // In new mode the start is run again: it looks up the number afresh and reopens the parts that
    // a set number had locked. In edit mode the mode and its locks stay as they are.
    if (!optHensyu.Value()) newModeStart();
}

void frmComment::cmdJigyoSet_Click() {
    std::string jigyoNo;
    // Once the number is saved its parts are locked, so it cannot change while the tabs are filled
    // in. If the save answers false they stay open to be corrected.
    if (fnc_ComtSetDbJIgyoNoToJIgyoNo(*this, jigyoNo)) sub_ModeSet(3);
}

void frmComment::cmdDelBtn_Click() {
    // Each step that fails is passed over and the next one runs.
    std::string number;
    try {
        // The number is the classification, a space, then the parts without separators, with just
        // the leading codes of the lists. For example 3, "5 令和", 06, "1 改測", an item starting with
        // 01, and 2 give "3 5061012". An empty part makes the number shorter; nothing is filled in
        // for it.
        number = txt事業番号A.Text() + " " + vb::Left(cmb事業番号B.Text(), 1) + txt事業番号C.Text() +
                 vb::Left(cmb事業番号D.Text(), 1) + vb::Left(cmb事業番号E.Text(), 2) + txt事業番号F.Text();
    } catch (const std::exception&) {
    }
    try {
        mainframe::core::deleteProjectNumber(JobDb, Common::CurJobId, number);
    } catch (const std::exception&) {
    }
    sub_ItemClear();
    txt膨張べき数.setText("6");
}

// ---- Tabs ----

void frmComment::SSTab1_Click(int) {
    // The rows follow the order of the tabs. Another tab needs a row here and a higher count in
    // the loop.
    ui::CommandButton* buttons[4][4] = {
        {&cmdFrontBtn1, &cmdNextBtn1, &cmdCallBtn1, &cmdDelBtn1},
        {&cmdFrontBtn2, &cmdNextBtn2, &cmdCallBtn2, &cmdDelBtn2},
        {&cmdFrontBtn3, &cmdNextBtn3, &cmdCallBtn3, &cmdDelBtn3},
        {&cmdFrontBtn4, &cmdNextBtn4, &cmdCallBtn4, &cmdDelBtn4},
    };
    const int shown = SSTab1.Tab();
    for (int t = 0; t < 4; ++t)
        for (ui::CommandButton* b : buttons[t]) b->setEnabled(t == shown);
}

namespace {

// True when the box holds the number 1 by the suite's one rule ("1-2" is no number).
bool readsAsOne(const std::string& text) {
    double d = 0;
    // Text that cannot be read as a number counts as not 1, so the "Front" buttons still try to
    // step back from it.
    return vb::readNumberText(text, d) && d == 1.0;
}

}  // namespace

// Checks and saves the shown route, then steps back to the one before. Each false ends the
// handler, so a record that could not be saved stays on screen. Number 1 is saved too, but has
// nothing before it to step to.
void frmComment::cmdFrontBtn1_Click() {
    try {
        if (!fnc_ChkRosenNo(*this)) return;
        std::string rosenNo;
        if (!fnc_ComtSetDbRosenNoToRosenNo(*this, rosenNo)) return;
        if (!readsAsOne(txt路線_分類番号.Text())) fnc_ComtSetDbComRosenBangoMstTofrm(*this, rosenNo, "Desc");
    } catch (const std::exception& e) {
        ui::MsgBox(errorMessage(e), ui::vbCritical, "SubComRosenFrontClk");
    }
}

void frmComment::cmdNextBtn1_Click() {
    try {
        if (!fnc_ChkRosenNo(*this)) return;
        std::string rosenNo;
        if (!fnc_ComtSetDbRosenNoToRosenNo(*this, rosenNo)) return;
        // The save can succeed and still leave the number empty. Then there is no record to step
        // on from, and only the focus moves, ready for input.
        if (!rosenNo.empty()) fnc_ComtSetDbComRosenBangoMstTofrm(*this, rosenNo, "Asc");
        txt基本路線番号.SetFocus();
    } catch (const std::exception& e) {
        ui::MsgBox(errorMessage(e), ui::vbCritical, "cmdNextBtn1_Click");
    }
}

// Same path as the route tab, but without a check of its own here: the saving call answers false
// when the handler must stop.
void frmComment::cmdFrontBtn2_Click() {
    try {
        std::string code;
        if (!fnc_ComtSetDbKansokushaTokansokusha(*this, code)) return;
        if (!readsAsOne(txt観測者名_分類番号.Text())) fnc_ComtSetDbComKansokushameiMstTofrm(*this, "Desc");
    } catch (const std::exception& e) {
        ui::MsgBox(errorMessage(e), ui::vbCritical, "cmdFrontBtn2_Click");
    }
}

void frmComment::cmdNextBtn2_Click() {
    try {
        std::string code;
        if (!fnc_ComtSetDbKansokushaTokansokusha(*this, code)) return;
        // Steps on whatever the save put into code, where the route and instrument tabs first test
        // for an empty one.
        fnc_ComtSetDbComKansokushameiMstTofrm(*this, "Asc");
        txt観測者名.SetFocus();
    } catch (const std::exception& e) {
        ui::MsgBox(errorMessage(e), ui::vbCritical, "cmdNextBtn2_Click");
    }
}

void frmComment::cmdFrontBtn3_Click() {
    try {
        std::string code;
        if (!fnc_ComtSetDbKikaimeiToKikaimei(*this, code)) return;
        if (!readsAsOne(txt使用機械名_分類番号.Text())) fnc_ComtSetDbKikaimeiTofrm(*this, "Desc");
    } catch (const std::exception& e) {
        ui::MsgBox(errorMessage(e), ui::vbCritical, "cmdFrontBtn3_Click");
    }
}

void frmComment::cmdNextBtn3_Click() {
    try {
        std::string code;
        if (!fnc_ComtSetDbKikaimeiToKikaimei(*this, code)) return;
        // As on the route tab, an empty code means no step; the focus still goes to the name box.
        if (!code.empty()) fnc_ComtSetDbKikaimeiTofrm(*this, "Asc");
        txt使用機械名.SetFocus();
    } catch (const std::exception& e) {
        ui::MsgBox(errorMessage(e), ui::vbCritical, "SubComKikBackClk");
    }
}

void frmComment::cmdFrontBtn4_Click() {
    // The previous button of the rod tab traps nothing of its own: the saving and
    // stepping operations report their failures.
    std::string code;
    if (!fnc_ComtSetDbHyoushakuToHyoushaku(*this, code)) return;
    if (!readsAsOne(txt使用標尺名_分類番号.Text())) fnc_ComtSetDbComShiyouHyoushakuMeiMstTofrm(*this, "Desc");
}

void frmComment::cmdNextBtn4_Click() {
    try {
        std::string code;
        if (!fnc_ComtSetDbHyoushakuToHyoushaku(*this, code)) return;
        fnc_ComtSetDbComShiyouHyoushakuMeiMstTofrm(*this, "Asc");
        txt使用標尺名.SetFocus();
    } catch (const std::exception& e) {
        ui::MsgBox(errorMessage(e), ui::vbCritical, "cmdNextBtn4_Click");
    }
}

// ---- Call-up dialogs ----

void frmComment::cmdCallBtn_Click() {
    // The dialog gets this form by reference and lives only in this method. It has to be modal, so
    // that Show returns after it is closed and not while it is still in use.
    frmCommentDg dlg(*this);
    dlg.Show(ui::vbModal);
}

void frmComment::cmdCallBtn1_Click() {
    // The second argument picks the master whose records the shared dialog offers; the other three
    // tabs differ only in that.
    frmSubComDg dlg(*this, frmSubComDg::Rosen);
    dlg.Show(ui::vbModal);
}

void frmComment::cmdCallBtn2_Click() {
    frmSubComDg dlg(*this, frmSubComDg::Ksk);
    dlg.Show(ui::vbModal);
}

void frmComment::cmdCallBtn3_Click() {
    frmSubComDg dlg(*this, frmSubComDg::Kik);
    dlg.Show(ui::vbModal);
}

void frmComment::cmdCallBtn4_Click() {
    frmSubComDg dlg(*this, frmSubComDg::Hsk);
    dlg.Show(ui::vbModal);
}

// ---- Deleting a tab's record ----

void frmComment::cmdDelBtn1_Click() {
    try {
        // Builds the route's key from the boxes: 1, 0012 and 00 give "1 001200". The other three
        // masters are deleted by their classification code alone.
        const std::string rosenNo = txt路線_分類番号.Text() + " " + txt基本路線番号.Text() + txt枝番.Text();
        mainframe::core::deleteRoute(JobDb, Common::CurJobId, rosenNo);
    } catch (const std::exception& e) {
        ui::MsgBox(errorMessage(e), ui::vbCritical, "cmdDelBtn1_Click");
    }
    // Outside the try, so the boxes are emptied after a failed delete too.
    txt路線_分類番号.setText("");
    txt基本路線番号.setText("");
    txt枝番.setText("");
}

void frmComment::cmdDelBtn2_Click() {
    try {
        mainframe::core::deleteMasterRow(JobDb, Common::CurJobId, mainframe::core::CommentMaster::Observer,
                                         txt観測者名_分類番号.Text());
    } catch (const std::exception& e) {
        ui::MsgBox(errorMessage(e), ui::vbCritical, "cmdDelBtn2_Click");
    }
    txt観測者名_分類番号.setText("");
    txt観測者名.setText("");
    txt観測者名漢字.setText("");
}

void frmComment::cmdDelBtn3_Click() {
    try {
        mainframe::core::deleteMasterRow(JobDb, Common::CurJobId, mainframe::core::CommentMaster::Instrument,
                                         txt使用機械名_分類番号.Text());
    } catch (const std::exception& e) {
        ui::MsgBox(errorMessage(e), ui::vbCritical, "cmdDelBtn3_Click");
    }
    txt使用機械名_分類番号.setText("");
    txt使用機械名.setText("");
    txt使用機械番号.setText("");
}

void frmComment::cmdDelBtn4_Click() {
    try {
        mainframe::core::deleteMasterRow(JobDb, Common::CurJobId, mainframe::core::CommentMaster::Rod,
                                         txt使用標尺名_分類番号.Text());
        // On this tab the clearing is inside the try: if the delete fails, the values stay on
        // screen. The expansion power is not in the list because it goes back to its default of 6.
        for (ui::TextBox* t : {&txt使用標尺名_分類番号, &txt使用標尺名, &txtA標尺番号, &txtB標尺番号, &txt膨張係数,
                               &txt膨張定数})
            t->setText("");
        txt膨張べき数.setText("6");
    } catch (const std::exception& e) {
        ui::MsgBox(errorMessage(e), ui::vbCritical, "cmdDelBtn4_Click");
    }
}

// ---- Project-number fields ----

void frmComment::cmb事業番号D_Change() {
    // Change and Click both lead to sub_Sagyoushurui, so it runs for typed text and for a choice
    // from the list. The test skips the empty text that clearing the form leaves.
    if (!cmb事業番号D.Text().empty()) sub_Sagyoushurui(*this);
}

void frmComment::cmb事業番号D_Click() {
    if (!cmb事業番号D.Text().empty()) sub_Sagyoushurui(*this);
}

namespace {

// Enter and Backspace pass; any other key is refused once the box holds `limit`
// characters, or when its code lies above that of "9".
void limitKey(int& KeyAscii, const std::string& text, int limit) {
    if (KeyAscii == ui::vbKeyReturn || KeyAscii == ui::vbKeyBack) return;
    // Setting the code to 0 drops the key. The length is taken before the key is added, so with a
    // limit of 2 a box holding 07 takes no third character. A chosen item such as "1 改測" is
    // already over the limit and must be shortened with Backspace before typing.
    if (vb::Len(text) >= limit || KeyAscii > '9') KeyAscii = 0;
}

}  // namespace

void frmComment::cmb事業番号D_KeyPress(int& KeyAscii) {
    // One character, the length of the code that cmdDelBtn_Click cuts from this list; the list
    // below uses two.
    limitKey(KeyAscii, cmb事業番号D.Text(), 1);
}

void frmComment::cmb事業番号E_KeyPress(int& KeyAscii) {
    limitKey(KeyAscii, cmb事業番号E.Text(), 2);
}

void frmComment::txt枝番_LostFocus() {
    // An empty branch becomes 00, so the route number keeps its last two digits: base 0012 gives
    // 001200. Other input is left as typed, so 1 is not filled up to 01 here.
    if (vb::Trim(txt枝番.Text()).empty()) txt枝番.setText("00");
}

}  // namespace masters
