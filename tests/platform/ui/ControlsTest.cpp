#include "support/GridKeys.h"
#include "ui/Ui.h"
#include "ui/ScriptedPrompter.h"
#include "vb/Error.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace ui;

namespace {

// A shown form with a few controls, so that focus and keys behave as on screen.
struct UiControls : ::testing::Test {
    Form form{"frmTest"};
    TextBox txt1{&form};
    TextBox txt2{&form};
    ComboBox cmb{&form, ComboBox::vbComboDropdownList};
    void SetUp() override {
        txt1.Move(0, 0, 1500, 300);
        txt2.Move(0, 400, 1500, 300);
        cmb.Move(0, 800, 1500, 300);
        form.Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        txt1.SetFocus();
        QApplication::processEvents();
    }
};

}  // namespace

TEST_F(UiControls, TextByCodeRaisesChange) {
    int changes = 0;
    txt1.Change = [&] { ++changes; };
    txt1.setText("abc");
    EXPECT_EQ(changes, 1);
    txt1.setText("abc");  // unchanged: no event
    EXPECT_EQ(changes, 1);
    QTest::keyClicks(&txt1, "d");
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(txt1.Text(), "abcd");
}

// Setting the text a box already shows resets the box as setting any text does: its selection
// and its undo steps go, the caret goes to the end and the box counts as unmodified.
TEST_F(UiControls, SameTextByCodeResetsTheBoxAsAnyText) {
    struct Case {
        const char* what;
        std::function<void(TextBox&)> leave;  // leaves "abc" in the box with something to reset
    };
    const Case cases[] = {
        {"a selection",
         [](TextBox& b) {
             b.setSelStart(1);
             b.setSelLength(2);
         }},
        {"the caret inside", [](TextBox& b) { b.setSelStart(1); }},
        {"an undo step",
         [](TextBox& b) {
             b.setText("ab");
             b.setSelStart(2);
             b.setSelText("c");
             b.setModified(false);  // the undo step alone
         }},
        {"modified", [](TextBox& b) { b.setModified(true); }},
        {"nothing to reset", [](TextBox&) {}},
    };
    for (const Case& c : cases) {
        txt2.setText("abc");
        c.leave(txt2);
        ASSERT_EQ(txt2.Text(), "abc") << c.what;
        int changes = 0;
        txt2.Change = [&] { ++changes; };
        txt2.setText("abc");
        txt2.Change = nullptr;
        EXPECT_EQ(txt2.Text(), "abc") << c.what;
        EXPECT_FALSE(txt2.hasSelectedText()) << c.what;
        EXPECT_EQ(txt2.cursorPosition(), 3) << c.what;
        EXPECT_FALSE(txt2.isUndoAvailable()) << c.what;
        EXPECT_FALSE(txt2.isModified()) << c.what;
        EXPECT_EQ(changes, 0) << c.what;
    }
}

TEST_F(UiControls, KeyPressCanSwallowOrReplaceTheKey) {
    txt1.KeyPress = [](int& k) {
        if (k == 'x') k = 0;
        if (k == 'a') k = 'A';
    };
    QTest::keyClicks(&txt1, "axbx");
    EXPECT_EQ(txt1.Text(), "Ab");
}

TEST_F(UiControls, FullWidthCharactersArriveAsShiftJisCodes) {
    EXPECT_EQ(keyAsciiOfText("０"), -32177);
    EXPECT_EQ(keyAsciiOfText("９"), -32168);
    EXPECT_EQ(keyAsciiOfText("ｱ"), 177);
    EXPECT_EQ(keyAsciiOfText("A"), 65);
    EXPECT_EQ(textOfKeyAscii(-32177), "０");
    EXPECT_EQ(textOfKeyAscii(177), "ｱ");
    std::vector<int> seen;
    txt1.KeyPress = [&](int& k) { seen.push_back(k); };
    QInputMethodEvent im;
    im.setCommitString(QStringLiteral("５"));
    QApplication::sendEvent(&txt1, &im);
    EXPECT_EQ(seen, (std::vector<int>{-32172}));
    EXPECT_EQ(txt1.Text(), "５");
}

TEST_F(UiControls, EnterMovesFocusToNextControl) {
    txt1.EnterMovesFocus = true;
    QTest::keyClick(&txt1, Qt::Key_Return);
    EXPECT_TRUE(txt2.hasFocus());
    // SendTab from code does the same.
    SendTab(&txt2);
    EXPECT_TRUE(cmb.hasFocus());
}

TEST_F(UiControls, MaxLengthLimitsTypingOnly) {
    txt1.setMaxLength(3);
    QTest::keyClicks(&txt1, "abcd");
    EXPECT_EQ(txt1.Text(), "abc");
    txt1.setText("longer text");
    EXPECT_EQ(txt1.Text(), "longer text");
}

// What the operator pastes, drops or commits through the input method is held to the
// box's length as typing is: the characters that fit are kept, the text around the caret
// stays, and Change sees only the held text. Text set by code is kept whole.
TEST_F(UiControls, MaxLengthHoldsPastedText) {
    struct Case {
        const char* label;
        int maxLength;
        const char* before;
        int selStart, selLength;
        const char* pasted;
        const char* after;
        int caret;
    } cases[] = {
        {"25 into an empty box of 20", 20, "", 0, 0, "ABCDEFGHIJKLMNOPQRSTUVWXY", "ABCDEFGHIJKLMNOPQRST", 20},
        {"into the middle", 6, "abcd", 2, 0, "XYZ", "abXYcd", 4},
        {"over a selection", 5, "abcde", 1, 3, "WXYZ", "aWXYe", 4},
        {"full box", 3, "abc", 3, 0, "d", "abc", 3},
        {"fits whole", 10, "ab", 2, 0, "cd", "abcd", 4},
        {"full-width characters count one each", 4, "測量", 2, 0, "水準点番号", "測量水準", 4},
        {"no limit", 0, "a", 1, 0, "bcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvwxyz", 26},
    };
    for (const auto& c : cases) {
        for (const char* how : {"Ctrl+V", "Shift+Insert", "menu", "input method"}) {
            SCOPED_TRACE(std::string(c.label) + " by " + how);
            txt1.setMaxLength(c.maxLength);
            txt1.setText(c.before);
            txt1.setSelStart(c.selStart);
            txt1.setSelLength(c.selLength);
            std::vector<std::string> changes;
            txt1.Change = [&] { changes.push_back(txt1.Text()); };
            QApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
            if (std::string(how) == "Ctrl+V") {
                QTest::keyClick(&txt1, Qt::Key_V, Qt::ControlModifier);
            } else if (std::string(how) == "Shift+Insert") {
                QTest::keyClick(&txt1, Qt::Key_Insert, Qt::ShiftModifier);
            } else if (std::string(how) == "menu") {
                txt1.paste();
            } else {
                QInputMethodEvent im;
                im.setCommitString(QString::fromUtf8(c.pasted));
                QApplication::sendEvent(&txt1, &im);
            }
            txt1.Change = nullptr;
            EXPECT_EQ(txt1.Text(), c.after);
            EXPECT_EQ(txt1.SelStart(), c.caret);
            for (const std::string& seen : changes) EXPECT_EQ(seen, c.after);
        }
    }
    // Code still sets any length; typing into such a box adds nothing.
    txt1.setMaxLength(3);
    txt1.setText("longer text");
    EXPECT_EQ(txt1.Text(), "longer text");
    txt1.setSelStart(11);
    QApplication::clipboard()->setText(QStringLiteral("x"));
    txt1.paste();
    EXPECT_EQ(txt1.Text(), "longer text");
    txt1.setSelStart(0);
    txt1.setSelLength(6);
    txt1.paste();
    EXPECT_EQ(txt1.Text(), " text");
}

// Chords type nothing into a box, and what is pasted (by keys or the menu) or dropped keeps
// its first field (up to a Tab or line break) without control characters; a drop-down
// combo's typed text likewise.
TEST_F(UiControls, ChordsAndPastesPutNoControlCharacterInABox) {
    ComboBox combo{&form, ComboBox::vbComboDropdown};
    combo.Move(0, 1200, 1500, 300);
    combo.show();
    MaskEdBox plain{&form};  // a masked-edit box without a mask pastes as a text box does
    plain.Move(0, 1600, 1500, 300);
    plain.show();
    struct Case {
        ravo::test::KeyChord chord;
        const char* after;
    };
    const QString ctrlV(QChar(22));
    const std::vector<Case> cases = {
        {{"Ctrl+P", Qt::Key_P, Qt::ControlModifier, QString(QChar(16)), nullptr}, "ab"},
        {{"Ctrl+Enter", Qt::Key_Return, Qt::ControlModifier, "\n", nullptr}, "ab"},
        {{"Escape", Qt::Key_Escape, Qt::NoModifier, QString(QChar(27)), nullptr}, "ab"},
        {{"Ctrl+V control characters", Qt::Key_V, Qt::ControlModifier, ctrlV, "\x10" "3\t4"}, "ab3"},
        {{"Ctrl+V two lines", Qt::Key_V, Qt::ControlModifier, ctrlV, "5\r\n6"}, "ab5"},
        {{"Ctrl+V a carriage return", Qt::Key_V, Qt::ControlModifier, ctrlV, "8\r9"}, "ab8"},
        {{"Ctrl+V a leading line break", Qt::Key_V, Qt::ControlModifier, ctrlV, "\n9"}, "ab"},
        {{"Shift+Insert", Qt::Key_Insert, Qt::ShiftModifier, {}, "\x01" "7"}, "ab7"},
    };
    for (const Case& c : cases) {
        for (QWidget* w : {static_cast<QWidget*>(&txt1), static_cast<QWidget*>(&combo), static_cast<QWidget*>(&plain)}) {
            SCOPED_TRACE(std::string(c.chord.name) + (w == &txt1 ? " in a box" : w == &combo ? " in a combo" : " unmasked"));
            txt1.setText("ab");
            combo.setText("ab");
            plain.setText("ab");
            txt1.setSelStart(2);
            combo.setSelStart(2);
            plain.setCursorPosition(2);
            int presses = 0;
            txt1.KeyPress = combo.KeyPress = plain.KeyPress = [&](int& k) {
                ++presses;
                EXPECT_FALSE(isControlCode(k)) << k;
            };
            ravo::test::sendChord(w, c.chord);
            EXPECT_EQ(w == &txt1 ? txt1.Text() : w == &combo ? combo.Text() : plain.text().toStdString(), c.after);
            EXPECT_EQ(presses, 0);
        }
    }
    // The menu's paste and a drop pass the same hold.
    txt1.setText("");
    QApplication::clipboard()->setText(QStringLiteral("1\x02" "2\n3"));
    txt1.paste();
    EXPECT_EQ(txt1.Text(), "12");
    // Text set by code is kept as it is.
    txt1.setText("a\tb");
    EXPECT_EQ(txt1.Text(), "a\tb");
    txt1.KeyPress = nullptr;
}

TEST_F(UiControls, NumericKeyFilterTable) {
    struct Case {
        int key;
        const char* text;
        int caret;
        bool minus, point;
        bool taken;
    } cases[] = {
        {'5', "", 0, true, true, true},
        {8, "12", 2, true, true, true},
        {13, "12", 2, false, false, true},
        {'-', "12", 0, true, true, true},
        {'-', "12", 1, true, true, false},
        {'-', "-12", 0, true, true, false},
        {'-', "", 0, false, false, false},
        {'.', "", 0, true, true, false},
        {'.', "1", 1, true, true, true},
        {'.', "1.2", 3, true, true, false},
        {'.', "1", 1, true, false, false},
        {'a', "", 0, true, true, false},
        {22, "", 0, true, true, false},  // Ctrl+V
    };
    for (const auto& c : cases) {
        int k = c.key;
        numericKey(k, c.text, c.caret, c.minus, c.point);
        EXPECT_EQ(k != 0, c.taken) << c.key << " in \"" << c.text << "\" at " << c.caret;
    }
    int k = '7';
    digitsOnly(k);
    EXPECT_EQ(k, '7');
    k = '-';
    digitsOnly(k);
    EXPECT_EQ(k, 0);
    // The rule on a box, typed as a person would.
    txt1.setKeyRule(TextBox::KeyRule::Decimal);
    QTest::keyClicks(&txt1, ".-1.2.3a-");
    EXPECT_EQ(txt1.Text(), "-1.23");
}

TEST_F(UiControls, ComboListIndexByCodeRaisesClick) {
    int clicks = 0;
    cmb.Click = [&] { ++clicks; };
    cmb.AddItem("one");
    cmb.AddItem("two");
    EXPECT_EQ(cmb.ListIndex(), -1);  // adding chooses nothing
    EXPECT_EQ(clicks, 0);
    cmb.setListIndex(1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(cmb.Text(), "two");
    cmb.setText("one");
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(cmb.ListIndex(), 0);
    EXPECT_THROW(cmb.setText("three"), vb::Error);
    cmb.setListIndex(-1);
    EXPECT_EQ(cmb.Text(), "");
    cmb.Clear();
    EXPECT_EQ(cmb.ListCount(), 0);
    EXPECT_THROW(cmb.setListIndex(0), vb::Error);
}

// An editable combo box keeps what was typed, as the original control does: typing "1"
// among items "10" and "12" leaves "1", not the first item that starts with it, and focus
// leaving the box does not change it either.
TEST_F(UiControls, EditableComboKeepsWhatWasTyped) {
    ComboBox edit{&form, ComboBox::vbComboDropdown};
    edit.Move(0, 1200, 1500, 300);
    edit.show();
    edit.AddItem("10");
    edit.AddItem("12");
    int changes = 0;
    edit.Change = [&] { ++changes; };
    edit.SetFocus();
    QApplication::processEvents();
    QTest::keyClicks(edit.lineEdit(), "1");
    EXPECT_EQ(edit.Text(), "1");
    EXPECT_EQ(changes, 1);
    txt1.SetFocus();
    QApplication::processEvents();
    EXPECT_EQ(edit.Text(), "1");
    EXPECT_EQ(edit.ListIndex(), -1);
    // Choosing from the list still works as before.
    edit.setListIndex(1);
    EXPECT_EQ(edit.Text(), "12");
}

namespace {

// A combo box with its items, choice and typed text as a case has them before adding.
void prepareCombo(ComboBox& box, bool sorted, const std::vector<std::string>& before, int chosen, const char* typed) {
    box.setSorted(sorted);
    for (const std::string& s : before) box.AddItem(s);
    if (chosen >= 0) box.setListIndex(chosen);
    if (*typed) QTest::keyClicks(box.lineEdit(), typed);
}

std::vector<std::string> comboItems(const ComboBox& box) {
    std::vector<std::string> items;
    for (int i = 0; i < box.ListCount(); ++i) items.push_back(box.List(i));
    return items;
}

}  // namespace

// A list filled in one go ends as one filled item by item: the same items, choice, text and
// last new index, and no more Click or Change events.
TEST(UiComboBox, AddItemsEndsAsAddItemForEach) {
    struct Case {
        const char* name;
        int style;
        bool sorted;
        std::vector<std::string> before;  // items already there
        int chosen;                       // ListIndex before the fill
        const char* typed;                // text typed into an editable box before the fill
        std::vector<std::string> items;
    };
    const Case cases[] = {
        {"empty list", ComboBox::vbComboDropdownList, false, {}, -1, "", {"1:明治", "2:大正", "3:昭和"}},
        {"empty combo", ComboBox::vbComboDropdown, false, {}, -1, "", {"一等", "二等", "", "二等"}},
        {"combo keeps typed text", ComboBox::vbComboDropdown, false, {}, -1, "12", {"10", "12", "3"}},
        {"list keeps its choice", ComboBox::vbComboDropdownList, false, {"a", "b"}, 1, "", {"c", "d"}},
        {"combo keeps its choice", ComboBox::vbComboDropdown, false, {"a", "b"}, 0, "", {"c"}},
        {"unchosen list grows", ComboBox::vbComboDropdownList, false, {"a"}, -1, "", {"b", "c"}},
        {"sorted", ComboBox::vbComboDropdownList, true, {"m"}, 0, "", {"z", "b", "n", "a"}},
        {"nothing added", ComboBox::vbComboDropdownList, false, {"a"}, 0, "", {}},
    };
    struct Seen {
        std::vector<std::string> items;
        int listIndex, newIndex, clicks, changes;
        std::string text;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto fill = [&c](bool batch) {
            Form form{"frmTest"};
            ComboBox box{&form, c.style};
            prepareCombo(box, c.sorted, c.before, c.chosen, c.typed);
            Seen seen{};
            box.Click = [&seen] { ++seen.clicks; };
            box.Change = [&seen] { ++seen.changes; };
            if (batch) {
                box.AddItems(c.items);
            } else {
                for (const std::string& s : c.items) box.AddItem(s);
            }
            seen.items = comboItems(box);
            seen.listIndex = box.ListIndex();
            seen.newIndex = box.NewIndex();
            seen.text = box.Text();
            return seen;
        };
        const Seen one = fill(false), all = fill(true);
        EXPECT_EQ(all.items, one.items);
        EXPECT_EQ(all.listIndex, one.listIndex);
        EXPECT_EQ(all.newIndex, one.newIndex);
        EXPECT_EQ(all.text, one.text);
        EXPECT_EQ(all.clicks, one.clicks);
        EXPECT_EQ(all.changes, one.changes);
    }
}

// Adding, one item at a place or many at the end, chooses nothing, keeps the choice with its
// item and the text typed into an editable box, raises no event, and NewIndex is the place of
// the last item added.
TEST(UiComboBox, AddingKeepsChoiceAndTypedTextQuietly) {
    struct Case {
        const char* name;
        int style;
        bool sorted;
        std::vector<std::string> before;  // items already there
        int chosen;                       // ListIndex before adding
        const char* typed;                // typed into an editable box before adding
        std::function<void(ComboBox&)> add;
        std::vector<std::string> items;  // after adding
        int listIndex;
        int newIndex;
        const char* text;
    };
    const auto one = [](std::string s, int at = -1) { return [s, at](ComboBox& b) { b.AddItem(s, at); }; };
    const auto many = [](std::vector<std::string> v) { return [v](ComboBox& b) { b.AddItems(v); }; };
    const Case cases[] = {
        {"first item of a list", ComboBox::vbComboDropdownList, false, {}, -1, "", one("a"), {"a"}, -1, 0, ""},
        {"typed text stays", ComboBox::vbComboDropdown, false, {}, -1, "12", one("10"), {"10"}, -1, 0, "12"},
        {"typed text stays, many", ComboBox::vbComboDropdown, false, {}, -1, "1", many({"10", "12"}), {"10", "12"},
         -1, 1, "1"},
        {"in front of the choice", ComboBox::vbComboDropdownList, false, {"a", "b"}, 1, "", one("x", 0),
         {"x", "a", "b"}, 2, 0, "b"},
        {"after the choice, many", ComboBox::vbComboDropdown, false, {"a"}, 0, "", many({"c", "d"}), {"a", "c", "d"},
         0, 2, "a"},
        {"sorted place", ComboBox::vbComboDropdownList, true, {"a", "c"}, -1, "", one("b"), {"a", "b", "c"}, -1, 1, ""},
        {"sorted, many", ComboBox::vbComboDropdownList, true, {"m"}, 0, "", many({"z", "a"}), {"a", "m", "z"}, 1, 0,
         "m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Form form{"frmTest"};
        ComboBox box{&form, c.style};
        prepareCombo(box, c.sorted, c.before, c.chosen, c.typed);
        int events = 0;
        box.Click = [&events] { ++events; };
        box.Change = [&events] { ++events; };
        c.add(box);
        EXPECT_EQ(comboItems(box), c.items);
        EXPECT_EQ(box.ListIndex(), c.listIndex);
        EXPECT_EQ(box.NewIndex(), c.newIndex);
        EXPECT_EQ(box.Text(), c.text);
        EXPECT_EQ(events, 0);
    }
}

// A list filled while empty shows every item in its drop-down, whether the drop-down was made
// before the fill, is open during it or is made after it, filled again after a Clear, and
// chooses nothing on the way.
TEST(UiComboBox, DropDownShowsItemsFilledIntoAnEmptyBox) {
    struct Case {
        const char* name;
        int style;
        bool dropDownFirst;  // the drop-down made (opened and closed) before the fill
        bool openDuring;     // the drop-down open while the list is filled
    };
    const Case cases[] = {
        {"list", ComboBox::vbComboDropdownList, false, false},
        {"combo", ComboBox::vbComboDropdown, false, false},
        {"list, drop-down made first", ComboBox::vbComboDropdownList, true, false},
        {"combo, drop-down made first", ComboBox::vbComboDropdown, true, false},
        {"list, drop-down open", ComboBox::vbComboDropdownList, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Form form{"frmTest"};
        ComboBox box{&form, c.style};
        box.setGeometry(10, 10, 120, 22);
        form.Show();
        int clicks = 0;
        box.Click = [&clicks] { ++clicks; };
        if (c.dropDownFirst) {
            static_cast<QComboBox&>(box).showPopup();
            if (!c.openDuring) box.hidePopup();
        }
        const std::vector<std::vector<std::string>> fills = {{"1:明治", "2:大正", "3:昭和"}, {"a", "b"}};
        for (const auto& items : fills) {
            box.Clear();
            box.AddItems(items);
            EXPECT_EQ(box.ListIndex(), -1);
            EXPECT_EQ(box.Text(), "");
            if (!c.openDuring) static_cast<QComboBox&>(box).showPopup();
            QAbstractItemView* view = box.view();
            ASSERT_EQ(view->model()->rowCount(), static_cast<int>(items.size()));
            for (int i = 0; i < static_cast<int>(items.size()); ++i) {
                const QModelIndex at = view->model()->index(i, 0);
                EXPECT_FALSE(view->visualRect(at).isEmpty()) << i;
                EXPECT_EQ(view->indexAt(view->visualRect(at).center()), at) << i;
            }
            if (!c.openDuring) box.hidePopup();
            box.setListIndex(static_cast<int>(items.size()) - 1);
            EXPECT_EQ(box.Text(), items.back());
        }
        box.hidePopup();
        EXPECT_EQ(clicks, static_cast<int>(fills.size()));
    }
}

// Clear empties the list and the edit, its undo included, raising no event, also where the
// list is already empty.
TEST(UiComboBox, ClearEmptiesListAndEditQuietly) {
    struct Case {
        const char* name;
        int style;
        std::vector<std::string> before;
        const char* typed;    // typed into the edit before Clear
        bool erase;           // the typed text erased again by keys before Clear
    };
    const Case cases[] = {
        {"empty list", ComboBox::vbComboDropdownList, {}, "", false},
        {"list", ComboBox::vbComboDropdownList, {"a", "b"}, "", false},
        {"empty combo", ComboBox::vbComboDropdown, {}, "", false},
        {"empty combo, typed", ComboBox::vbComboDropdown, {}, "12", false},
        {"empty combo, typed and erased", ComboBox::vbComboDropdown, {}, "12", true},
        {"combo, typed", ComboBox::vbComboDropdown, {"a"}, "3", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Form form{"frmTest"};
        ComboBox box{&form, c.style};
        box.AddItems(c.before);
        if (*c.typed) QTest::keyClicks(box.lineEdit(), c.typed);
        if (c.erase)
            for (const char* t = c.typed; *t; ++t) QTest::keyClick(box.lineEdit(), Qt::Key_Backspace);
        int events = 0;
        box.Click = [&events] { ++events; };
        box.Change = [&events] { ++events; };
        box.Clear();
        EXPECT_EQ(box.ListCount(), 0);
        EXPECT_EQ(box.ListIndex(), -1);
        EXPECT_EQ(box.NewIndex(), -1);
        EXPECT_EQ(box.Text(), "");
        if (box.lineEdit()) {
            EXPECT_FALSE(box.lineEdit()->isUndoAvailable());
            EXPECT_FALSE(box.lineEdit()->isRedoAvailable());
        }
        EXPECT_EQ(events, 0);
    }
}

TEST(UiListBox, ListIndexSortedItemDataAndMultiSelect) {
    ListBox lst(nullptr);
    int clicks = 0;
    lst.Click = [&] { ++clicks; };
    lst.setSorted(true);
    lst.AddItem("b");
    lst.AddItem("C");
    lst.AddItem("a");
    EXPECT_EQ(lst.List(0), "a");
    EXPECT_EQ(lst.List(2), "C");
    EXPECT_EQ(lst.NewIndex(), 0);
    lst.setItemData(1, 42);
    EXPECT_EQ(lst.ItemData(1), 42);
    lst.setListIndex(1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(lst.Text(), "b");
    EXPECT_TRUE(lst.Selected(1));
    lst.RemoveItem(1);
    EXPECT_EQ(lst.ListIndex(), -1);
    EXPECT_EQ(lst.ListCount(), 2);

    ListBox multi(nullptr, 1);
    multi.AddItem("x");
    multi.AddItem("y");
    multi.setSelected(0, true);
    multi.setSelected(1, true);
    EXPECT_EQ(multi.SelCount(), 2);
}

TEST(UiButtons, OptionGroupCheckBoxAndCommandValue) {
    Form f("frmOpt");
    OptionButton a(&f, "A"), b(&f, "B");
    Frame other(&f, "other");
    OptionButton c(&other, "C");
    std::vector<std::string> clicks;
    a.Click = [&] { clicks.push_back("a"); };
    b.Click = [&] { clicks.push_back("b"); };
    a.setValue(true);
    c.setValue(true);
    b.setValue(true);
    EXPECT_FALSE(a.Value());
    EXPECT_TRUE(b.Value());
    EXPECT_TRUE(c.Value());  // another container: its own group
    EXPECT_EQ(clicks, (std::vector<std::string>{"a", "b"}));

    CheckBox chk(&f, "chk");
    int chkClicks = 0;
    chk.Click = [&] { ++chkClicks; };
    chk.setValue(vbChecked);
    chk.setValue(vbGrayed);
    EXPECT_EQ(chk.Value(), vbGrayed);
    chk.setValue(vbUnchecked);
    EXPECT_EQ(chkClicks, 3);

    CommandButton cmd(&f, "OK");
    int cmdClicks = 0;
    cmd.Click = [&] { ++cmdClicks; };
    cmd.setValue(true);
    EXPECT_EQ(cmdClicks, 1);
}

// A check box set by code to the value it has: no Click and no painting again; any other value
// raises Click and paints it.
TEST(UiButtons, CheckBoxSetToItsOwnValuePaintsNothing) {
    struct Paints : QObject {
        int n = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) ++n;
            return false;
        }
    };
    const int values[] = {vbUnchecked, vbChecked, vbGrayed};
    for (int from : values)
        for (int to : values) {
            SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to));
            Form f("frmChk");
            CheckBox chk(&f, "chk");
            chk.setValue(from);
            f.show();
            for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
            int clicks = 0;
            chk.Click = [&] { ++clicks; };
            Paints paints;
            chk.installEventFilter(&paints);
            chk.setValue(to);
            for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
            EXPECT_EQ(chk.Value(), to);
            EXPECT_EQ(clicks, from == to ? 0 : 1);
            if (from == to)
                EXPECT_EQ(paints.n, 0);
            else
                EXPECT_GT(paints.n, 0);
            chk.removeEventFilter(&paints);
        }
}

TEST(UiTabControl, ClickCarriesThePreviousTab) {
    SSTab tab(nullptr, 3);
    std::vector<int> previous;
    tab.Click = [&](int p) { previous.push_back(p); };
    tab.setTabCaption(1, "ジョブ");
    tab.setTab(2);
    tab.setTab(1);
    EXPECT_EQ(previous, (std::vector<int>{0, 2}));
    EXPECT_EQ(tab.Tab(), 1);
    EXPECT_EQ(tab.TabCaption(1), "ジョブ");
    tab.setTabEnabled(2, false);
    EXPECT_FALSE(tab.TabEnabled(2));
    EXPECT_NE(tab.page(0), tab.page(1));
    EXPECT_THROW(tab.setTab(3), vb::Error);
}

TEST(UiMaskEdBox, DateMaskTextAndClipText) {
    Form f("frmMask");
    MaskEdBox med(&f);
    med.setMask("####/##/##");
    EXPECT_EQ(med.Text(), "____/__/__");
    EXPECT_EQ(med.ClipText(), "");
    f.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    med.SetFocus();
    med.setSelStart(0);
    QTest::keyClicks(&med, "2012a05");
    EXPECT_EQ(med.Text(), "2012/05/__");
    EXPECT_EQ(med.ClipText(), "201205");
    QTest::keyClick(&med, Qt::Key_Backspace);
    EXPECT_EQ(med.Text(), "2012/0_/__");
    med.setText("2024/12/31");
    EXPECT_EQ(med.ClipText(), "20241231");
    med.setText("20240101");
    EXPECT_EQ(med.Text(), "2024/01/01");
    med.setText("");
    EXPECT_EQ(med.Text(), "____/__/__");
    EXPECT_THROW(med.setText("2024-01-01"), vb::Error);
    // Removing and setting the mask again empties the box.
    med.setText("2024/01/01");
    med.setMask("");
    med.setText("");
    med.setMask("####/##/##");
    EXPECT_EQ(med.Text(), "____/__/__");
}

TEST(UiFileLists, PatternFilterAndFolderEntries) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* n : {"b.txt", "A.TXT", "c.dat", "d.csv"}) {
        QFile f(dir.filePath(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QDir(dir.path()).mkdir("sub");
    FileListBox files(nullptr);
    int pathChanges = 0;
    files.PathChange = [&] { ++pathChanges; };
    files.setPath(dir.path().toStdString());
    EXPECT_EQ(pathChanges, 1);
    EXPECT_EQ(files.ListCount(), 4);
    files.setPattern("*.txt;*.dat");
    ASSERT_EQ(files.ListCount(), 3);
    EXPECT_EQ(files.List(0), "A.TXT");
    EXPECT_EQ(files.List(1), "b.txt");
    EXPECT_EQ(files.List(2), "c.dat");
    files.setListIndex(1);
    EXPECT_EQ(files.FileName(), "b.txt");
    EXPECT_THROW(files.setPath(dir.filePath("missing").toStdString()), vb::Error);

    DirListBox dirs(nullptr);
    int changes = 0;
    dirs.Change = [&] { ++changes; };
    dirs.setPath(dir.path().toStdString());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(dirs.List(-1), QDir(dir.path()).absolutePath().toStdString());
    ASSERT_EQ(dirs.ListCount(), 1);
    EXPECT_EQ(dirs.List(0), QDir(dir.path()).filePath("sub").toStdString());
    EXPECT_EQ(dirs.ListIndex(), -1);

    DriveListBox drives(nullptr);
    EXPECT_EQ(drives.List(0), "/");
    EXPECT_THROW(drives.setDrive("/no/such/volume"), vb::Error);
}

TEST_F(UiControls, TabStopClearedTwiceComesBackWithItsOwnPolicy) {
    // Forms clear every tab stop before each new tab order, so a control can be cleared
    // several times before it is given its tab stop back.
    ASSERT_TRUE(txt2.TabStop());
    const Qt::FocusPolicy own = txt2.focusPolicy();
    txt2.setTabStop(false);
    txt2.setTabStop(false);
    EXPECT_FALSE(txt2.TabStop());
    EXPECT_EQ(txt2.focusPolicy(), Qt::ClickFocus);
    txt2.setTabStop(true);
    EXPECT_TRUE(txt2.TabStop());
    EXPECT_EQ(txt2.focusPolicy(), own);
}

TEST(UiUnits, TwipsFontsAndPointer) {
    EXPECT_EQ(twipsToPixels(1500), 100);
    EXPECT_EQ(twipsToPixels(850.5), 57);
    EXPECT_EQ(pixelsToTwips(100), 1500);
    EXPECT_EQ(mapFontName("ＭＳ ゴシック"), "IPAGothic");
    EXPECT_EQ(mapFontName("ＭＳ Ｐゴシック"), "IPAPGothic");
    EXPECT_EQ(mapFontName("ＭＳ 明朝"), "IPAMincho");
    EXPECT_EQ(mapFontName("ＭＳ Ｐ明朝"), "IPAPMincho");
    EXPECT_EQ(mapFontName("Arial"), "Arial");
    setMousePointer(vbHourglass);
    EXPECT_EQ(mousePointer(), vbHourglass);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    setMousePointer(vbDefault);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(UiControlArray, IndexLoadAndEventsWithIndex) {
    Form f("frmArr");
    ControlArray<CommandButton> cmdSetGrid([&f](int) { return std::make_unique<CommandButton>(&f); });
    for (int i = 0; i < 4; ++i) cmdSetGrid.Load(i);
    std::vector<int> clicked;
    cmdSetGrid.wire([&](CommandButton& b, int i) { b.Click = [&clicked, i] { clicked.push_back(i); }; });
    cmdSetGrid(2).setValue(true);
    cmdSetGrid.Load(6).setValue(true);  // loaded later: wired too
    EXPECT_EQ(clicked, (std::vector<int>{2, 6}));
    EXPECT_EQ(cmdSetGrid.UBound(), 6);
    EXPECT_EQ(cmdSetGrid(6).Index, 6);
    try {
        cmdSetGrid(5);
        FAIL();
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number, 340);
    }
    EXPECT_THROW(cmdSetGrid.Load(2), vb::Error);
}
