#include "Controls.h"
#include "TabControl.h"

#include "Form.h"
#include "vb/Error.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCompleter>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPointer>
#include <QPainter>
#include <QStyle>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QValidator>

#include <algorithm>

namespace ui {

namespace {
}  // namespace

namespace detail {

void placeTwips(QWidget* w, int left, int top, int width, int height) {
    QPoint shift(0, clientTopOffset(w->parentWidget()));
    if (const auto origin = tabPageOrigin(w->parentWidget())) {
        shift = -*origin;
        w->setProperty(kTwipsPlace, QRect(left, top, width, height));
    }
    w->setGeometry(twipsToPixels(left) + shift.x(), twipsToPixels(top) + shift.y(), twipsToPixels(width),
                   twipsToPixels(height));
}

void reapplyTabOrder(QWidget* w) {
    if (Form* f = formOf(w); f && f->Loaded()) f->applyTabOrder();
}

void checkCanFocus(const QWidget* w) {
    bool ok = w->isEnabled();
    for (const QWidget* p = w; ok && p; p = p->parentWidget()) {
        if (p->isWindow()) break;
        if (p->isHidden() && !qobject_cast<const QStackedWidget*>(p->parentWidget())) ok = false;
    }
    if (!ok) vb::raise(5, "Invalid procedure call or argument");
}

bool focusInNestedControl(const QWidget* w) {
    for (const QWidget* f = QApplication::focusWidget(); f && f != w; f = f->parentWidget()) {
        if (dynamic_cast<const ControlTag*>(f)) return w->isAncestorOf(f);
        if (f->isWindow()) return false;
    }
    return false;
}

void controlArrayMissing(int index) {
    vb::raise(340, "Control array element '" + std::to_string(index) + "' doesn't exist");
}
void controlArrayExists(int /*index*/) { vb::raise(360, "Object already loaded"); }

}  // namespace detail

int controlTopTwips(const QWidget* w) {
    if (const auto origin = tabPageOrigin(w->parentWidget()))
        return static_cast<int>(pixelsToTwips(w->y() + origin->y()));
    return static_cast<int>(pixelsToTwips(w->y() - clientTopOffset(w->parentWidget())));
}

int controlLeftTwips(const QWidget* w) {
    if (const auto origin = tabPageOrigin(w->parentWidget()))
        return static_cast<int>(pixelsToTwips(w->x() + origin->x()));
    return static_cast<int>(pixelsToTwips(w->x()));
}

namespace detail {
namespace {
// What an operator puts into a line of text (a drop-down combo, a box without its own hold)
// keeps no control character and no line break; text set by code does not pass here.
class TypedTextOnly : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override {
        // The inserted text ends at the caret: from its first Tab or line break to the caret
        // goes, so a pasted text keeps its first field. (Looked for by hand: this runs at every
        // change of a box's text, by code too.)
        const auto found = std::find_if(input.cbegin(), input.cend(), [](QChar c) {
            return c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
        });
        const qsizetype brk = found == input.cend() ? -1 : found - input.cbegin();
        if (brk >= 0 && brk < pos) {
            input.remove(brk, pos - brk);
            pos = static_cast<int>(brk);
        }
        if (entersNumber(qobject_cast<const QWidget*>(parent()))) input = halfWidthNumberText(input);
        if (std::none_of(input.cbegin(), input.cend(), [](QChar c) { return isControlCode(c.unicode()); }))
            return Acceptable;
        QString kept;
        for (qsizetype i = 0; i < input.size(); ++i) {
            if (!isControlCode(input[i].unicode()))
                kept += input[i];
            else if (i < pos)
                --pos;
        }
        input = kept;
        return Acceptable;
    }
};
}  // namespace

QValidator* typedTextValidator(QObject* parent) { return new TypedTextOnly(parent); }

}  // namespace detail

// ---- TextBox -------------------------------------------------------------------------

namespace {
// Every change of a text box's text passes here before the box takes it (typing, paste,
// drop, input method, undo): an operator's edit is held to the box's length.
class MaxLengthHold : public QValidator {
public:
    explicit MaxLengthHold(TextBox* box) : QValidator(box), box_(box) {}
    State validate(QString& input, int& pos) const override {
        input = box_->heldToMaxLength(input, pos);
        return Acceptable;
    }

private:
    TextBox* box_;
};

}  // namespace

TextBox::TextBox(QWidget* parent) : Control<QLineEdit>(parent) {
    setValidator(new MaxLengthHold(this));
    QObject::connect(this, &QLineEdit::textChanged, [this](const QString& t) {
        before_ = t;
        if (Change) Change();
    });
}

void TextBox::setText(const std::string& s) {
    const QString t = QString::fromStdString(s);
    // Setting the text a box already shows, with nothing to reset (no selection, the caret at
    // the end, no undo steps, no edit in progress), changes nothing: the line edit would still
    // lay out its text and repaint the box. (It would also count the box as edited for its
    // editingFinished signal, which no control here listens to.)
    if (t == text() && !hasSelectedText() && cursorPosition() == t.size() && !isUndoAvailable() &&
        !isRedoAvailable() && !isModified() && !hasFocus() && echoMode() == QLineEdit::Normal)
        return;
    byCode_ = true;
    QLineEdit::setText(t);
    byCode_ = false;
}

QString TextBox::heldToMaxLength(const QString& edited, int& cursor) const {
    const QString& old = before_;
    if (byCode_ || edited == old) return edited;
    // The edit replaced old[p, old.size() - s) by edited[p, edited.size() - s): the text after
    // the caret is what stood at the end before, the text before the insertion what stood
    // at the start.
    qsizetype s = 0;
    const qsizetype tail = edited.size() - cursor;
    if (cursor >= 0 && tail >= 0 && tail <= old.size() && old.endsWith(QStringView(edited).mid(cursor))) {
        s = tail;
    } else {
        while (s < old.size() && s < edited.size() && old[old.size() - 1 - s] == edited[edited.size() - 1 - s]) ++s;
    }
    qsizetype p = 0;
    while (p < old.size() - s && p < edited.size() - s && old[p] == edited[p]) ++p;
    const QString inserted = edited.mid(p, edited.size() - p - s);
    // What an operator puts in (a paste, a drop) is its first field without control
    // characters; a number box takes full-width number characters half-width.
    QString typed = firstPastedField(inserted);
    if (entersNumber()) typed = halfWidthNumberText(typed);
    qsizetype keep = typed.size();
    if (maxLength_ > 0) {
        keep = std::clamp<qsizetype>(maxLength_ - (p + s), 0, typed.size());
        // A character outside the basic plane is kept whole or not at all.
        if (keep > 0 && keep < typed.size() && typed[keep - 1].isHighSurrogate()) --keep;
    }
    if (keep == inserted.size() && typed == inserted) return edited;
    cursor = static_cast<int>(p + keep);
    return edited.left(p) + typed.left(keep) + edited.right(s);
}

void TextBox::setSelText(const std::string& s) {
    byCode_ = true;
    insert(QString::fromStdString(s));
    byCode_ = false;
}

int TextBox::SelStart() const { return hasSelectedText() ? selectionStart() : cursorPosition(); }
void TextBox::setSelStart(int n) { setCursorPosition(std::clamp(n, 0, static_cast<int>(text().size()))); }
int TextBox::SelLength() const { return hasSelectedText() ? static_cast<int>(selectedText().size()) : 0; }
void TextBox::setSelLength(int n) {
    const int start = SelStart();
    const int len = std::clamp(n, 0, static_cast<int>(text().size()) - start);
    if (len == 0)
        setCursorPosition(start);
    else
        setSelection(start, len);
}

int TextBox::Alignment() const {
    if (alignment() & Qt::AlignRight) return vbRightJustify;
    if (alignment() & Qt::AlignHCenter) return vbCenter;
    return vbLeftJustify;
}
void TextBox::setAlignment(int a) {
    QLineEdit::setAlignment((a == vbRightJustify ? Qt::AlignRight
                             : a == vbCenter     ? Qt::AlignHCenter
                                                 : Qt::AlignLeft) |
                            Qt::AlignVCenter);
}

void TextBox::setPasswordChar(const std::string& c) {
    setEchoMode(c.empty() ? QLineEdit::Normal : QLineEdit::Password);
    applyIMEMode();  // the echo mode sets the input-method state anew
}

void TextBox::setIMEMode(int mode) {
    constexpr int kDisable = 3;
    // Out of the disabled mode: input methods as the line edit has them.
    if (imeMode_ == kDisable && mode != kDisable)
        setAttribute(Qt::WA_InputMethodEnabled, !isReadOnly() && echoMode() == QLineEdit::Normal);
    imeMode_ = mode;
    applyIMEMode();
}

QVariant TextBox::inputMethodQuery(Qt::InputMethodQuery query) const {
    constexpr int kDisable = 3;
    if (query == Qt::ImEnabled && imeMode_ == kDisable) return false;
    return Control<QLineEdit>::inputMethodQuery(query);
}

void TextBox::applyIMEMode() {
    constexpr int kOff = 2, kDisable = 3, kAlpha = 8;
    if (imeMode_ == kDisable) setAttribute(Qt::WA_InputMethodEnabled, false);
    Qt::InputMethodHints hints = inputMethodHints();
    hints.setFlag(Qt::ImhLatinOnly, imeMode_ == kOff || imeMode_ == kAlpha);
    setInputMethodHints(hints);
}

void TextBox::filterKey(int& KeyAscii) {
    switch (keyRule_) {
    case KeyRule::Any: break;
    case KeyRule::Digits: digitsOnly(KeyAscii); break;
    case KeyRule::Integer:
    case KeyRule::Decimal:
        numericKey(KeyAscii, Text(), SelStart(), true, keyRule_ == KeyRule::Decimal);
        break;
    }
    if (KeyAscii == 0) return;
    // MaxLength: a character that would make the text longer than the limit is refused.
    if (maxLength_ > 0 && (KeyAscii >= 32 || KeyAscii < 0) && !isReadOnly() &&
        text().size() - SelLength() >= maxLength_) {
        KeyAscii = 0;
        return;
    }
    Control<QLineEdit>::filterKey(KeyAscii);
}

void TextBox::focusOutEvent(QFocusEvent* e) {
    if (Validate && !validating_ && e->reason() != Qt::PopupFocusReason &&
        e->reason() != Qt::ActiveWindowFocusReason) {
        bool cancel = false;
        validating_ = true;
        Validate(cancel);
        validating_ = false;
        if (cancel) {
            QLineEdit::focusOutEvent(e);
            QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
            return;
        }
    }
    Control<QLineEdit>::focusOutEvent(e);
}

void TextBox::mouseDoubleClickEvent(QMouseEvent* e) {
    QLineEdit::mouseDoubleClickEvent(e);
    if (DblClick) DblClick();
}

// ---- ComboBox ------------------------------------------------------------------------

namespace {
// The place where a sorted list puts `item`: after every item that sorts before or equal.
template <class ListLike>
int sortedPlace(const ListLike& list, int count, const QString& item) {
    int i = 0;
    while (i < count && QString::compare(list(i), item, Qt::CaseInsensitive) <= 0) ++i;
    return i;
}
// Stands on a line edit while a combo box takes it: a combo box makes its own completer
// only for a line edit that has none. One serves every box, in turn.
QCompleter* standInCompleter() {
    static QPointer<QCompleter> completer;
    if (!completer) {
        completer = new QCompleter(qApp);
        // Inline, it never makes a popup list of its own.
        completer->setCompletionMode(QCompleter::InlineCompletion);
    }
    return completer;
}
}  // namespace

ComboBox::ComboBox(QWidget* parent, int style) : Control<QComboBox>(parent), style_(style) {
    if (style != vbComboDropdownList) {
        // The box keeps what is typed, as the original control does. Qt's own completer would
        // fill in the rest of the first item that starts with it, so that "1" among "10" and
        // "12" became "10" once the operator left the box.
        auto* edit = new QLineEdit(this);
        edit->setCompleter(standInCompleter());
        setLineEdit(edit);
        edit->setCompleter(nullptr);
        edit->setValidator(detail::typedTextValidator(edit));
    }
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(8);
    QObject::connect(this, &QComboBox::currentIndexChanged, [this](int) {
        if (quiet_) return;
        changed_ = true;
        if (Click) Click();
    });
    QObject::connect(this, &QComboBox::activated, [this](int) {
        // Choosing the item that was already chosen raises Click too.
        if (!changed_ && Click) Click();
        changed_ = false;
    });
    if (QLineEdit* le = lineEdit()) {
        QObject::connect(le, &QLineEdit::textEdited, [this](const QString&) {
            if (Change) Change();
        });
    }
}

void ComboBox::checkIndex(int index) const {
    if (index < 0 || index >= count()) vb::raise(381, "Invalid property array index");
}

void ComboBox::AddItem(const std::string& item, int index) {
    const QString s = QString::fromStdString(item);
    if (index > count() || index < -1) vb::raise(5, "Invalid procedure call or argument");
    if (index < 0) index = sorted_ ? sortedPlace([this](int i) { return itemText(i); }, count(), s) : count();
    insertQuietly(index, QStringList{s});
}

void ComboBox::AddItems(const std::vector<std::string>& items) {
    if (items.empty()) return;
    // A sorted list places each item by the ones before it.
    if (sorted_) {
        for (const std::string& item : items) AddItem(item);
        return;
    }
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(items.size()));
    for (const std::string& item : items) texts.append(QString::fromStdString(item));
    insertQuietly(count(), texts);
}

void ComboBox::insertQuietly(int at, const QStringList& texts) {
    const int before = currentIndex();
    const QString typed = isEditable() ? currentText() : QString();
    quiet_ = true;
    // Told of items put into an empty box, the box chooses the first and shows its text, only
    // for that to be undone below. While nothing else shows the list (its drop-down not yet
    // made) and the box does not size itself to its items, the list's own model keeps the
    // insert to itself: nothing is chosen, and the box stays as it was.
    const bool untold = count() == 0 && before < 0 && sizeAdjustPolicy() != QComboBox::AdjustToContents &&
                        !findChild<QAbstractItemView*>();
    {
        const QSignalBlocker hush(untold ? model() : nullptr);
        if (texts.size() == 1)
            insertItem(at, texts.front());
        else
            insertItems(at, texts);
    }
    // Adding never chooses an item.
    if (before < 0) {
        setCurrentIndex(-1);
        if (isEditable()) setEditText(typed);
    }
    quiet_ = false;
    newIndex_ = at + static_cast<int>(texts.size()) - 1;
}

void ComboBox::RemoveItem(int index) {
    if (index < 0 || index >= count()) vb::raise(5, "Invalid procedure call or argument");
    const bool wasCurrent = index == currentIndex();
    quiet_ = true;
    removeItem(index);
    if (wasCurrent) setCurrentIndex(-1);
    quiet_ = false;
}

void ComboBox::Clear() {
    // An empty box with nothing in its edit (nor to undo there) is left as it is.
    const QLineEdit* edit = lineEdit();
    if (count() == 0 && (!edit || (edit->text().isEmpty() && !edit->isUndoAvailable() && !edit->isRedoAvailable()))) {
        newIndex_ = -1;
        return;
    }
    quiet_ = true;
    clear();
    if (isEditable()) setEditText({});
    quiet_ = false;
    newIndex_ = -1;
}

std::string ComboBox::List(int index) const {
    if (index < 0 || index >= count()) return {};
    return itemText(index).toStdString();
}
void ComboBox::setList(int index, const std::string& text) {
    checkIndex(index);
    setItemText(index, QString::fromStdString(text));
}

void ComboBox::setListIndex(int index) {
    if (index < -1 || index >= count()) vb::raise(380, "Invalid property value");
    if (index == currentIndex()) return;
    changed_ = false;
    setCurrentIndex(index);  // raises Click
    changed_ = false;
    if (index == -1 && isEditable()) setEditText({});
}

long ComboBox::ItemData(int index) const {
    checkIndex(index);
    return itemData(index, Qt::UserRole).toLongLong();
}
void ComboBox::setItemData(int index, long value) {
    checkIndex(index);
    QComboBox::setItemData(index, QVariant::fromValue<qlonglong>(value), Qt::UserRole);
}

std::string ComboBox::Text() const {
    if (isEditable()) return currentText().toStdString();
    return currentIndex() >= 0 ? itemText(currentIndex()).toStdString() : std::string();
}

void ComboBox::setText(const std::string& s) {
    const QString t = QString::fromStdString(s);
    if (!isEditable()) {
        // A drop-down list takes only the text of one of its items.
        if (t.isEmpty() && currentIndex() < 0) return;
        const int i = findText(t, Qt::MatchFixedString | Qt::MatchCaseSensitive);
        if (i < 0) vb::raise(383, "'Text' property is read-only");
        setListIndex(i);
        return;
    }
    if (currentText() == t) return;
    quiet_ = true;
    const int i = findText(t, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    setCurrentIndex(i);
    setEditText(t);
    quiet_ = false;
    if (Change) Change();
}

int ComboBox::SelStart() const {
    if (!lineEdit()) return 0;
    return lineEdit()->hasSelectedText() ? lineEdit()->selectionStart() : lineEdit()->cursorPosition();
}
void ComboBox::setSelStart(int n) {
    if (lineEdit()) lineEdit()->setCursorPosition(n);
}
int ComboBox::SelLength() const {
    return lineEdit() && lineEdit()->hasSelectedText() ? static_cast<int>(lineEdit()->selectedText().size()) : 0;
}
void ComboBox::setSelLength(int n) {
    if (lineEdit()) lineEdit()->setSelection(SelStart(), n);
}

void ComboBox::keyPressEvent(QKeyEvent* e) {
    if (locked_) {
        // A locked combo raises its key events but changes nothing.
        detail::dispatchKey(this, e, KeyDown, KeyPress, [this](int& a) { filterKey(a); },
                            [](QKeyEvent* ev) { ev->accept(); });
        return;
    }
    Control<QComboBox>::keyPressEvent(e);
}

void ComboBox::showPopup() {
    if (locked_) return;
    if (DropDown) DropDown();
    QComboBox::showPopup();
}

// ---- ListBox -------------------------------------------------------------------------

ListBox::ListBox(QWidget* parent, int multiSelect) : Control<QListWidget>(parent), multiSelect_(multiSelect) {
    setSelectionMode(multiSelect == 1   ? QAbstractItemView::MultiSelection
                     : multiSelect == 2 ? QAbstractItemView::ExtendedSelection
                                        : QAbstractItemView::SingleSelection);
    QObject::connect(this, &QListWidget::currentRowChanged, [this](int) {
        if (!quiet_ && Click) Click();
    });
}

void ListBox::checkIndex(int index) const {
    if (index < 0 || index >= count()) vb::raise(381, "Invalid property array index");
}

void ListBox::AddItem(const std::string& item, int index) {
    const QString s = QString::fromStdString(item);
    if (index > count() || index < -1) vb::raise(5, "Invalid procedure call or argument");
    if (index < 0)
        index = sorted_ ? sortedPlace([this](int i) { return this->item(i)->text(); }, count(), s) : count();
    quiet_ = true;
    insertItem(index, s);
    quiet_ = false;
    newIndex_ = index;
}

void ListBox::RemoveItem(int index) {
    if (index < 0 || index >= count()) vb::raise(5, "Invalid procedure call or argument");
    const bool wasCurrent = index == currentRow();
    quiet_ = true;
    delete takeItem(index);
    if (wasCurrent) setCurrentRow(-1);
    quiet_ = false;
}

void ListBox::Clear() {
    quiet_ = true;
    clear();
    quiet_ = false;
    newIndex_ = -1;
}

std::string ListBox::List(int index) const {
    if (index < 0 || index >= count()) return {};
    return item(index)->text().toStdString();
}
void ListBox::setList(int index, const std::string& text) {
    checkIndex(index);
    item(index)->setText(QString::fromStdString(text));
}

void ListBox::setListIndex(int index) {
    if (index < -1 || index >= count()) vb::raise(380, "Invalid property value");
    if (index == currentRow()) return;
    if (index < 0) {
        setCurrentRow(-1);  // raises Click
        clearSelection();
        return;
    }
    setCurrentRow(index, multiSelect_ ? QItemSelectionModel::NoUpdate : QItemSelectionModel::ClearAndSelect);
}

long ListBox::ItemData(int index) const {
    checkIndex(index);
    return item(index)->data(Qt::UserRole).toLongLong();
}
void ListBox::setItemData(int index, long value) {
    checkIndex(index);
    item(index)->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(value));
}

std::string ListBox::Text() const { return currentRow() >= 0 ? currentItem()->text().toStdString() : std::string(); }

bool ListBox::Selected(int index) const {
    checkIndex(index);
    return item(index)->isSelected();
}
void ListBox::setSelected(int index, bool on) {
    checkIndex(index);
    if (!multiSelect_) {
        if (on) setListIndex(index);
        else if (index == currentRow()) setListIndex(-1);
        return;
    }
    item(index)->setSelected(on);
}
int ListBox::SelCount() const { return static_cast<int>(selectedItems().size()); }

int ListBox::TopIndex() const {
    const QModelIndex i = indexAt(QPoint(1, 1));
    return i.isValid() ? i.row() : 0;
}
void ListBox::setTopIndex(int index) {
    checkIndex(index);
    scrollToItem(item(index), QAbstractItemView::PositionAtTop);
}

void ListBox::mousePressEvent(QMouseEvent* e) {
    const int before = currentRow();
    QListWidget::mousePressEvent(e);
    // A click on the item that was already current raises Click too.
    if (before >= 0 && before == currentRow() && itemAt(e->pos()) == item(before) && Click) Click();
}

void ListBox::mouseDoubleClickEvent(QMouseEvent* e) {
    QListWidget::mouseDoubleClickEvent(e);
    if (itemAt(e->pos()) && DblClick) DblClick();
}

// ---- Option, check and command buttons ----------------------------------------------

OptionButton::OptionButton(QWidget* parent, const std::string& caption) : Control<QRadioButton>(parent) {
    setText(QString::fromStdString(caption));
    QObject::connect(this, &QRadioButton::toggled, [this](bool on) {
        if (on && Click) Click();
    });
}

void OptionButton::setValue(bool on) {
    if (on == isChecked()) return;
    if (!on) {
        // Turning one off by code leaves the group with none chosen.
        setAutoExclusive(false);
        setChecked(false);
        setAutoExclusive(true);
        return;
    }
    setChecked(true);
}

CheckBox::CheckBox(QWidget* parent, const std::string& caption) : Control<QCheckBox>(parent) {
    setText(QString::fromStdString(caption));
    QObject::connect(this, &QCheckBox::stateChanged, [this](int) {
        if (Click) Click();
    });
    // The operator's click toggles between checked and unchecked only.
    QObject::connect(this, &QCheckBox::clicked, [this] { setTristate(false); });
}

int CheckBox::Value() const {
    switch (checkState()) {
    case Qt::Checked: return vbChecked;
    case Qt::PartiallyChecked: return vbGrayed;
    default: return vbUnchecked;
    }
}

void CheckBox::setValue(int v) {
    if (v < 0 || v > 2) vb::raise(380, "Invalid property value");
    const Qt::CheckState state = v == vbChecked ? Qt::Checked : v == vbGrayed ? Qt::PartiallyChecked : Qt::Unchecked;
    // The value the box has already changes nothing and raises no Click; Qt would still paint
    // the box again.
    if (state == checkState() && (state != Qt::PartiallyChecked || isTristate())) return;
    if (v == vbGrayed) setTristate(true);
    setCheckState(state);
}

CommandButton::CommandButton(QWidget* parent, const std::string& caption) : Control<QPushButton>(parent) {
    setText(QString::fromStdString(caption));
    setAutoDefault(true);
    QObject::connect(this, &QPushButton::clicked, [this] {
        if (Click) Click();
    });
}

void CommandButton::setValue(bool on) {
    if (on && Click) Click();
}

// ---- Label, frame, pictures ----------------------------------------------------------

Label::Label(QWidget* parent, const std::string& caption) : Control<QLabel>(parent) {
    // The format first: changing it sets the caption again.
    setTextFormat(Qt::PlainText);
    setText(QString::fromStdString(caption));
    setFocusPolicy(Qt::NoFocus);
}

void Label::setAlignment(int a) {
    QLabel::setAlignment((a == vbRightJustify ? Qt::AlignRight : a == vbCenter ? Qt::AlignHCenter : Qt::AlignLeft) |
                         Qt::AlignTop);
}

void Label::setBorderStyle(int style) { setFrameStyle(style ? QFrame::Panel | QFrame::Sunken : QFrame::NoFrame); }

void Label::setPartLefts(std::vector<int> twips) {
    partLefts_ = std::move(twips);
    update();
}

namespace {
QStringList captionParts(const QString& caption) {
    return caption.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}
}  // namespace

int Label::partLeft(int i) const {
    const QStringList parts = captionParts(text());
    const QFontMetrics fm(font());
    int x = 0;
    for (int k = 0; k <= i && k < parts.size(); ++k) {
        if (k < static_cast<int>(partLefts_.size()))
            x = twipsToPixels(partLefts_[static_cast<size_t>(k)]);
        if (k == i) return x;
        x += fm.horizontalAdvance(parts[k]) + fm.horizontalAdvance(QLatin1Char(' '));
    }
    return x;
}

void Label::paintEvent(QPaintEvent* e) {
    if (partLefts_.empty()) {
        QLabel::paintEvent(e);
        return;
    }
    QPainter p(this);
    drawFrame(&p);
    const QRect area = contentsRect();
    const Qt::Alignment vertical = alignment() & Qt::AlignVertical_Mask;
    const QStringList parts = captionParts(text());
    for (int i = 0; i < parts.size(); ++i)
        style()->drawItemText(&p, area.adjusted(partLeft(i), 0, 0, 0), int(Qt::AlignLeft | vertical), palette(),
                              isEnabled(), parts[i], foregroundRole());
}

void Label::mouseReleaseEvent(QMouseEvent* e) {
    QLabel::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton && rect().contains(e->pos()) && Click) Click();
}
void Label::mouseDoubleClickEvent(QMouseEvent* e) {
    QLabel::mouseDoubleClickEvent(e);
    if (DblClick) DblClick();
}

Frame::Frame(QWidget* parent, const std::string& caption) : Control<QGroupBox>(parent) {
    setTitle(QString::fromStdString(caption));
    setFocusPolicy(Qt::NoFocus);
}

QPixmap LoadPicture(const std::string& path) {
    if (path.empty()) return {};
    if (!QFileInfo::exists(QString::fromStdString(path))) vb::raise(53, "File not found");
    QPixmap p(QString::fromStdString(path));
    if (p.isNull()) vb::raise(481, "Invalid picture");
    return p;
}

PictureBox::PictureBox(QWidget* parent) : Control<QLabel>(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void PictureBox::setPicture(const QPixmap& p) {
    picture_ = p;
    refresh();
}
void PictureBox::setStretch(bool on) {
    Stretch = on;
    refresh();
}
void PictureBox::refresh() {
    if (picture_.isNull())
        clear();
    else
        setPixmap(Stretch ? picture_.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation) : picture_);
}
void PictureBox::resizeEvent(QResizeEvent* e) {
    QLabel::resizeEvent(e);
    if (Stretch) refresh();
}
void PictureBox::mouseReleaseEvent(QMouseEvent* e) {
    QLabel::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton && Click) Click();
}

// ---- Timer ---------------------------------------------------------------------------

Timer::Timer() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        if (TimerEvent) TimerEvent();
    });
}
void Timer::setInterval(int ms) {
    interval_ = ms < 0 ? 0 : ms;
    update();
}
void Timer::setEnabled(bool on) {
    enabled_ = on;
    update();
}
void Timer::update() {
    if (enabled_ && interval_ > 0)
        timer_.start(interval_);
    else
        timer_.stop();
}

// ---- Menu ----------------------------------------------------------------------------

Menu::Menu(Form& form, const std::string& caption) : owner_(&form) {
    menu_ = form.menuBar()->addMenu(QString::fromStdString(caption));
    action_ = menu_->menuAction();
    QObject::connect(menu_, &QMenu::aboutToShow, [this] {
        if (Click) Click();
    });
}

Menu::Menu(Menu& parent, const std::string& caption) : owner_(parent.owner_) {
    QMenu* m = parent.menu();
    if (caption == "-") {
        action_ = m->addSeparator();
    } else {
        action_ = m->addAction(QString::fromStdString(caption));
    }
    QObject::connect(action_, &QAction::triggered, [this] {
        if (Click) Click();
    });
}

QMenu* Menu::menu() {
    if (!menu_) {
        menu_ = new QMenu(owner_);
        action_->setMenu(menu_);
    }
    return menu_;
}

std::string Menu::Caption() const { return action_->text().toStdString(); }
void Menu::setCaption(const std::string& s) {
    action_->setText(QString::fromStdString(s));
    action_->setSeparator(s == "-");
}
bool Menu::Enabled() const { return action_->isEnabled(); }
void Menu::setEnabled(bool on) { action_->setEnabled(on); }
bool Menu::Visible() const { return action_->isVisible(); }
void Menu::setVisible(bool on) { action_->setVisible(on); }
bool Menu::Checked() const { return action_->isChecked(); }
void Menu::setChecked(bool on) {
    action_->setCheckable(true);
    action_->setChecked(on);
}
void Menu::trigger() {
    if (action_->isEnabled() && Click) Click();
}

}  // namespace ui
