#pragma once
// The controls the forms are built from, with the properties and events the programs
// use. Events are std::function members that the form assigns (`cmdOK.Click = [this] {
// cmdOK_Click(); };`); controls raise them when the operator acts and when code changes
// them as the original did (setting ListIndex raises Click, setting Text raises Change).
// Positions and sizes are in twips.

#include "Keys.h"
#include "Units.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QValidator>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;

namespace ui {

class Form;

// What every control carries besides its widget: its index in a control array, its tag
// and its place in the tab order.
class ControlTag {
public:
    virtual ~ControlTag() = default;
    int Index = -1;   // index in its control array, -1 when it is in none
    std::string Tag;
    int tabIndex() const { return tabIndex_; }
    // True when the control takes a number where the operator types now (a number box, a
    // grid's number column): full-width digits, signs and points typed, pasted or committed
    // there arrive as their half-width characters.
    virtual bool entersNumber() const { return false; }

protected:
    int tabIndex_ = -1;
};

// A control's place in twips inside its parent's client area (below a form's menu bar; on a
// tab page counted from the tab control's corner).
int controlTopTwips(const QWidget* w);
int controlLeftTwips(const QWidget* w);

namespace detail {
void placeTwips(QWidget* w, int left, int top, int width, int height);
// A validator for a line of text an operator fills: what is put in (typed, pasted, dropped)
// keeps its first field (firstPastedField) and no control character; in a control that takes
// a number (its parent's ControlTag::entersNumber), full-width number characters turn
// half-width.
QValidator* typedTextValidator(QObject* parent);
// The property holding the twips place of a control on a tab page (placed anew when the
// tab control's strip changes).
inline constexpr const char* kTwipsPlace = "ravoTwipsPlace";
void reapplyTabOrder(QWidget* w);
// Raises error 5 when `w` cannot take the focus: it, or a container it sits in, is
// hidden or disabled. (Pages of a tab control that are not showing count as shown.)
void checkCanFocus(const QWidget* w);
// True when the control that has the focus is another control placed inside `w` (on a
// frame, a tab page): a key it leaves unhandled passes `w` by, on to the form, and raises
// none of w's key events.
bool focusInNestedControl(const QWidget* w);
}  // namespace detail

// Properties and key/focus events common to all controls.
template <class W>
class Control : public W, public ControlTag {
public:
    explicit Control(QWidget* parent = nullptr) : W(parent) {}

    std::function<void()> GotFocus;
    std::function<void()> LostFocus;
    KeyDownHandler KeyDown;
    KeyDownHandler KeyUp;
    KeyPressHandler KeyPress;
    // Enter moves the focus on to the next control in tab order (after KeyPress).
    bool EnterMovesFocus = false;

    bool Enabled() const { return W::isEnabled(); }
    bool Visible() const { return W::isVisibleTo(W::parentWidget()); }
    // A hidden or disabled control refuses the focus with error 5.
    void SetFocus() {
        detail::checkCanFocus(this);
        W::setFocus(Qt::OtherFocusReason);
    }

    bool TabStop() const { return (W::focusPolicy() & Qt::TabFocus) != 0; }
    void setTabStop(bool on) {
        if (on) {
            if (savedPolicy_ != Qt::NoFocus) W::setFocusPolicy(savedPolicy_);
        } else if (TabStop()) {
            // Only a control that still takes the tab keeps its policy: clearing the tab stop
            // twice must not overwrite the saved policy with the click-only one.
            savedPolicy_ = W::focusPolicy();
            W::setFocusPolicy(Qt::ClickFocus);
        }
    }
    int TabIndex() const { return tabIndex_; }
    void setTabIndex(int i) {
        tabIndex_ = i;
        detail::reapplyTabOrder(this);
    }

    int Left() const { return controlLeftTwips(this); }
    int Top() const;
    int Width() const { return static_cast<int>(pixelsToTwips(W::width())); }
    int Height() const { return static_cast<int>(pixelsToTwips(W::height())); }
    void setLeft(int t) { Move(t, Top(), Width(), Height()); }
    void setTop(int t) { Move(Left(), t, Width(), Height()); }
    void setWidth(int t) { Move(Left(), Top(), t, Height()); }
    void setHeight(int t) { Move(Left(), Top(), Width(), t); }
    void Move(int left, int top, int width = -1, int height = -1) {
        detail::placeTwips(this, left, top, width < 0 ? Width() : width, height < 0 ? Height() : height);
    }

    void setFontName(const std::string& name) {
        QFont f = W::font();
        f.setFamily(QString::fromStdString(mapFontName(name)));
        W::setFont(f);
    }
    void setFontSize(double points) {
        QFont f = W::font();
        f.setPointSizeF(points);
        W::setFont(f);
    }
    void setFontBold(bool bold) {
        QFont f = W::font();
        f.setBold(bold);
        W::setFont(f);
    }
    void setMousePointer(int pointer) { ui::setMousePointer(this, pointer); }
    void setToolTipText(const std::string& s) { W::setToolTip(QString::fromStdString(s)); }

protected:
    // The control's own key rules, after KeyPress (set KeyAscii to 0 to refuse).
    virtual void filterKey(int& KeyAscii) {
        if (EnterMovesFocus && KeyAscii == 13) {
            KeyAscii = 0;
            SendTab(this);
        }
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (detail::focusInNestedControl(this)) {
            e->ignore();
            return;
        }
        detail::dispatchKey(this, e, KeyDown, KeyPress, [this](int& a) { filterKey(a); },
                            [this](QKeyEvent* ev) { W::keyPressEvent(ev); });
    }
    void keyReleaseEvent(QKeyEvent* e) override {
        if (detail::focusInNestedControl(this)) {
            e->ignore();
            return;
        }
        detail::dispatchKeyUp(this, e, KeyUp, [this](QKeyEvent* ev) { W::keyReleaseEvent(ev); });
    }
    void inputMethodEvent(QInputMethodEvent* e) override {
        detail::dispatchInputMethod(this, e, KeyPress, [this](int& a) { filterKey(a); },
                                    [this](QInputMethodEvent* ev) { W::inputMethodEvent(ev); });
    }
    void focusInEvent(QFocusEvent* e) override {
        W::focusInEvent(e);
        if (GotFocus) GotFocus();
    }
    void focusOutEvent(QFocusEvent* e) override {
        W::focusOutEvent(e);
        if (e->reason() == Qt::PopupFocusReason) return;  // own drop-down opened
        if (LostFocus) LostFocus();
    }

private:
    Qt::FocusPolicy savedPolicy_ = Qt::NoFocus;
};

template <class W>
int Control<W>::Top() const {
    return controlTopTwips(this);
}

// Alignment of text boxes and labels.
enum AlignmentConstants : int { vbLeftJustify = 0, vbRightJustify = 1, vbCenter = 2 };

// Text box. Typing goes through KeyPress; MaxLength counts characters and limits what the
// operator enters (typed keys, pasted or dropped text, input-method strings): a pasted text
// longer than the room left keeps its first characters. Text set by code is kept whole.
class TextBox : public Control<QLineEdit> {
public:
    enum class KeyRule { Any, Digits, Integer, Decimal };

    explicit TextBox(QWidget* parent = nullptr);

    std::function<void()> Change;
    std::function<void()> DblClick;
    // Raised when the focus leaves; setting Cancel keeps the focus in the box.
    std::function<void(bool& Cancel)> Validate;

    std::string Text() const { return text().toStdString(); }
    void setText(const std::string& s);
    // The text an operator's edit made (`edited`, caret at `cursor`) held to MaxLength: of the
    // characters the edit inserted (their first field: up to a Tab or line break, without
    // control characters; half-width in a number box) only those that fit stay, the rest of
    // the text is kept.
    QString heldToMaxLength(const QString& edited, int& cursor) const;
    int MaxLength() const { return maxLength_; }
    void setMaxLength(int n) { maxLength_ = n < 0 ? 0 : n; }
    bool Locked() const { return isReadOnly(); }
    void setLocked(bool on) {
        setReadOnly(on);
        applyIMEMode();  // the line edit turns input methods back on with its read-only state
    }
    int SelStart() const;
    void setSelStart(int n);
    int SelLength() const;
    void setSelLength(int n);
    std::string SelText() const { return selectedText().toStdString(); }
    void setSelText(const std::string& s);
    int Alignment() const;
    void setAlignment(int a);
    void setPasswordChar(const std::string& c);
    // Input-method mode: 3 (disabled) takes no input-method text, 2 (off) and 8 (half-width
    // alphanumeric) ask the platform for Latin input. Switching a Japanese input method on
    // by itself (hiragana, full-width and the other modes) is not done: the box is left as
    // the platform's input method leaves it.
    int IMEMode() const { return imeMode_; }
    void setIMEMode(int mode);
    // The line edit answers the input method by its read-only state alone: the disabled mode
    // answers that it takes no input-method text.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    using Control<QLineEdit>::inputMethodQuery;
    // Digits only (backspace and Enter pass), optionally with a leading minus and one point.
    void setKeyRule(KeyRule r) { keyRule_ = r; }
    // A box that takes a number under the form's own key rule: full-width digits, signs and
    // points typed or pasted into it arrive half-width. A box with a key rule is one anyway.
    void setNumberEntry(bool on) { numberEntry_ = on; }
    bool entersNumber() const override { return numberEntry_ || keyRule_ != KeyRule::Any; }

protected:
    void filterKey(int& KeyAscii) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void applyIMEMode();
    int maxLength_ = 0;
    int imeMode_ = 0;
    KeyRule keyRule_ = KeyRule::Any;
    bool numberEntry_ = false;
    bool validating_ = false;
    bool byCode_ = false;  // text being set by code: kept whole
    QString before_;       // the text before the edit in progress
};

// Combo box: style 0 drop-down combo (typed text), 2 drop-down list.
class ComboBox : public Control<QComboBox> {
public:
    enum Style { vbComboDropdown = 0, vbComboSimple = 1, vbComboDropdownList = 2 };
    explicit ComboBox(QWidget* parent = nullptr, int style = vbComboDropdown);

    std::function<void()> Click;
    std::function<void()> Change;   // text typed into a drop-down combo, or set by code
    std::function<void()> DropDown;

    void AddItem(const std::string& item, int index = -1);
    // AddItem for each item in turn, with the same items, choice, text and events, the list
    // filled in one go.
    void AddItems(const std::vector<std::string>& items);
    void RemoveItem(int index);
    void Clear();
    std::string List(int index) const;
    void setList(int index, const std::string& text);
    int ListCount() const { return count(); }
    int ListIndex() const { return currentIndex(); }
    void setListIndex(int index);
    int NewIndex() const { return newIndex_; }
    long ItemData(int index) const;
    void setItemData(int index, long value);
    std::string Text() const;
    void setText(const std::string& s);
    bool Sorted() const { return sorted_; }
    void setSorted(bool on) { sorted_ = on; }
    int Style() const { return style_; }
    int SelStart() const;
    void setSelStart(int n);
    int SelLength() const;
    void setSelLength(int n);
    void setLocked(bool on) { locked_ = on; }
    bool Locked() const { return locked_; }
    void setIMEMode(int) {}

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showPopup() override;

private:
    void checkIndex(int index) const;
    // Inserts `texts` (one or more) at `at` without raising events: the choice and the typed
    // text stay as they were, and NewIndex is the last one inserted.
    void insertQuietly(int at, const QStringList& texts);
    int style_;
    bool sorted_ = false;
    bool locked_ = false;
    int newIndex_ = -1;
    bool quiet_ = false;
    bool changed_ = false;
};

// List box. MultiSelect 0 (one item), 1 (simple), 2 (extended).
class ListBox : public Control<QListWidget> {
public:
    explicit ListBox(QWidget* parent = nullptr, int multiSelect = 0);

    std::function<void()> Click;
    std::function<void()> DblClick;

    void AddItem(const std::string& item, int index = -1);
    void RemoveItem(int index);
    void Clear();
    std::string List(int index) const;
    void setList(int index, const std::string& text);
    int ListCount() const { return count(); }
    int ListIndex() const { return currentRow(); }
    void setListIndex(int index);
    int NewIndex() const { return newIndex_; }
    long ItemData(int index) const;
    void setItemData(int index, long value);
    std::string Text() const;
    bool Selected(int index) const;
    void setSelected(int index, bool on);
    int SelCount() const;
    int MultiSelect() const { return multiSelect_; }
    int TopIndex() const;
    void setTopIndex(int index);
    bool Sorted() const { return sorted_; }
    void setSorted(bool on) { sorted_ = on; }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void checkIndex(int index) const;
    int multiSelect_;
    bool sorted_ = false;
    int newIndex_ = -1;
    bool quiet_ = false;
};

// Option button: option buttons with the same container exclude each other.
class OptionButton : public Control<QRadioButton> {
public:
    explicit OptionButton(QWidget* parent = nullptr, const std::string& caption = {});
    std::function<void()> Click;
    bool Value() const { return isChecked(); }
    void setValue(bool on);
    std::string Caption() const { return text().toStdString(); }
    void setCaption(const std::string& s) { setText(QString::fromStdString(s)); }
};

enum CheckBoxConstants : int { vbUnchecked = 0, vbChecked = 1, vbGrayed = 2 };

class CheckBox : public Control<QCheckBox> {
public:
    explicit CheckBox(QWidget* parent = nullptr, const std::string& caption = {});
    std::function<void()> Click;
    int Value() const;
    void setValue(int v);
    std::string Caption() const { return text().toStdString(); }
    void setCaption(const std::string& s) { setText(QString::fromStdString(s)); }
};

class CommandButton : public Control<QPushButton> {
public:
    explicit CommandButton(QWidget* parent = nullptr, const std::string& caption = {});
    std::function<void()> Click;
    // Enter anywhere in the form clicks the Default button, Escape the Cancel button.
    bool Default = false;
    bool Cancel = false;
    void setDefaultButton(bool on) {
        Default = on;
        setDefault(on);
    }
    // Value = True raises Click.
    void setValue(bool on);
    std::string Caption() const { return text().toStdString(); }
    void setCaption(const std::string& s) { setText(QString::fromStdString(s)); }
};

class Label : public Control<QLabel> {
public:
    explicit Label(QWidget* parent = nullptr, const std::string& caption = {});
    std::function<void()> Click;
    std::function<void()> DblClick;
    std::string Caption() const { return text().toStdString(); }
    void setCaption(const std::string& s) { setText(QString::fromStdString(s)); }
    void setAlignment(int a);
    void setBorderStyle(int style);
    // One label heading several boxes: the parts of the caption between runs of blanks are
    // drawn from these left offsets (twips from the label's left edge), a part beyond the
    // list right after the one before it. The caption itself is unchanged; an empty list
    // draws it as it stands.
    void setPartLefts(std::vector<int> twips);
    // Where part i of the caption is drawn, in pixels from the label's left edge.
    int partLeft(int i) const;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    std::vector<int> partLefts_;
};

class Frame : public Control<QGroupBox> {
public:
    explicit Frame(QWidget* parent = nullptr, const std::string& caption = {});
    std::string Caption() const { return title().toStdString(); }
    void setCaption(const std::string& s) { setTitle(QString::fromStdString(s)); }
};

// A picture from a file; an empty path gives no picture. A missing file raises
// error 53 ("File not found").
QPixmap LoadPicture(const std::string& path = {});

// Picture box and image control: show a picture (Image stretches it when Stretch is set).
class PictureBox : public Control<QLabel> {
public:
    explicit PictureBox(QWidget* parent = nullptr);
    std::function<void()> Click;
    void setPicture(const QPixmap& p);
    void setPicture(const std::string& path) { setPicture(LoadPicture(path)); }
    QPixmap Picture() const { return picture_; }
    bool Stretch = false;
    void setStretch(bool on);

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void refresh();
    QPixmap picture_;
};
using Image = PictureBox;

// Timer: raises Timer every Interval milliseconds while Enabled and Interval > 0.
class Timer {
public:
    Timer();
    std::function<void()> TimerEvent;
    int Interval() const { return interval_; }
    void setInterval(int ms);
    bool Enabled() const { return enabled_; }
    void setEnabled(bool on);
    int Index = -1;

private:
    void update();
    QTimer timer_;
    int interval_ = 0;
    bool enabled_ = true;
};

// A menu of the form's menu bar, or an item of a menu. A caption "-" makes a separator.
class Menu {
public:
    Menu(Form& form, const std::string& caption);
    Menu(Menu& parent, const std::string& caption);
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    std::function<void()> Click;
    int Index = -1;

    std::string Caption() const;
    void setCaption(const std::string& s);
    bool Enabled() const;
    void setEnabled(bool on);
    bool Visible() const;
    void setVisible(bool on);
    bool Checked() const;
    void setChecked(bool on);
    // Chooses the item as the operator would (raises Click when it is enabled).
    void trigger();
    QAction* action() const { return action_; }
    QMenu* menu();

private:
    QAction* action_ = nullptr;
    QMenu* menu_ = nullptr;
    QWidget* owner_ = nullptr;
};

// A control array: elements addressed by index (cmdSetGrid(2)); Load adds an element at
// run time; `wire` gives each element, present and loaded later, its event handlers with
// the element's Index.
template <class T>
class ControlArray {
public:
    using Maker = std::function<std::unique_ptr<T>(int index)>;
    explicit ControlArray(Maker maker) : maker_(std::move(maker)) {}

    // Creates the element (design time) or loads a new one (run time).
    T& Load(int index) {
        if (items_.count(index)) vb_error_exists(index);
        auto p = maker_(index);
        p->Index = index;
        T& ref = *p;
        items_[index] = std::move(p);
        if (wiring_) wiring_(ref, index);
        return ref;
    }
    void Unload(int index) { items_.erase(index); }
    T& operator()(int index) const {
        auto it = items_.find(index);
        if (it == items_.end()) vb_error_missing(index);
        return *it->second;
    }
    bool exists(int index) const { return items_.count(index) != 0; }
    int LBound() const { return items_.empty() ? 0 : items_.begin()->first; }
    int UBound() const { return items_.empty() ? -1 : items_.rbegin()->first; }
    int Count() const { return static_cast<int>(items_.size()); }
    void wire(std::function<void(T&, int)> w) {
        wiring_ = std::move(w);
        for (auto& [i, p] : items_) wiring_(*p, i);
    }
    template <class F>
    void forEach(F f) const {
        for (auto& [i, p] : items_) f(*p, i);
    }

private:
    [[noreturn]] static void vb_error_missing(int index);
    [[noreturn]] static void vb_error_exists(int index);
    Maker maker_;
    std::function<void(T&, int)> wiring_;
    std::map<int, std::unique_ptr<T>> items_;
};

namespace detail {
[[noreturn]] void controlArrayMissing(int index);
[[noreturn]] void controlArrayExists(int index);
}  // namespace detail

template <class T>
void ControlArray<T>::vb_error_missing(int index) {
    detail::controlArrayMissing(index);
}
template <class T>
void ControlArray<T>::vb_error_exists(int index) {
    detail::controlArrayExists(index);
}

}  // namespace ui
