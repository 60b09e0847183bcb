/*
 * Keeps a line edit's text in step with a mask. setMask turns the mask into slots_, one entry for
 * each place, and the text then has one character per slot: a fixed literal, or an input place
 * showing the prompt while empty. Keys pass through dispatchKey to maskKey and from there to
 * typeChar, which overwrite places and never insert or remove any. Without a mask slots_ is empty,
 * and the box behaves as a plain text box.
 */
#include "MaskEdBox.h"

#include "vb/Error.h"

namespace ui {

MaskEdBox::MaskEdBox(QWidget* parent) : Control<QLineEdit>(parent) {
    // The context menu and drops would change the text without passing KeyPress or the mask.
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    // Without a mask the box pastes as a text box does: the first field, no control character.
    setValidator(detail::typedTextValidator(this));
    // textChanged also fires when the program sets the text, so Change is raised for that as well
    // as for typing.
    QObject::connect(this, &QLineEdit::textChanged, [this] {
        if (Change) Change();
    });
}

// "##/##" gives five slots, the third a literal, and with the prompt "_" shows "__/__". Setting a
// mask discards the text held before.
void MaskEdBox::setMask(const std::string& mask) {
    mask_ = mask;
    slots_.clear();
    const QString m = QString::fromStdString(mask);
    for (qsizetype i = 0; i < m.size(); ++i) {
        const QChar c = m[i];
        Slot s;
        // A backslash makes the next character a literal, so "\#" shows "#" itself; one at the
        // very end stands for itself.
        if (c == QLatin1Char('\\') && i + 1 < m.size()) {
            s.literal = m[++i];
        } else if (c == QLatin1Char('<') || c == QLatin1Char('>')) {
            continue;  // case conversion marks take no place
        } else if (QStringLiteral("#9?Aa&C").contains(c)) {
            s.kind = static_cast<char>(c.unicode());
        } else {
            s.literal = c;
        }
        slots_.push_back(s);
    }
    QLineEdit::setText(emptyText());
}

// Without a forced number entry, all input places must be digit places: "##/##" counts as a
// number, "A9" does not, and neither does a mask of literals alone or no mask.
bool MaskEdBox::entersNumber() const {
    if (numberEntry_) return true;
    bool places = false;
    for (const Slot& sl : slots_) {
        if (!sl.kind) continue;
        if (sl.kind != '#' && sl.kind != '9') return false;
        places = true;
    }
    return places;
}

std::string MaskEdBox::PromptChar() const { return QString(prompt_).toStdString(); }

void MaskEdBox::setPromptChar(const std::string& c) {
    const QString s = QString::fromStdString(c);
    if (s.size() != 1) vb::raise(380, "Invalid property value");
    QString t = text();
    // Empty places are recognised by the old prompt, so they must be rewritten before prompt_
    // changes. A literal that happens to equal the old prompt is kept.
    if (!slots_.empty())
        for (size_t i = 0; i < slots_.size() && static_cast<qsizetype>(i) < t.size(); ++i)
            if (slots_[i].kind && t[static_cast<qsizetype>(i)] == prompt_) t[static_cast<qsizetype>(i)] = s[0];
    prompt_ = s[0];
    if (!slots_.empty()) QLineEdit::setText(t);
}

QString MaskEdBox::emptyText() const {
    QString t;
    for (const auto& s : slots_) t += s.kind ? prompt_ : s.literal;
    return t;
}

bool MaskEdBox::accepts(const Slot& s, QChar c) const {
    switch (s.kind) {
    case '#':
    // ASCII digits only; full-width ones pass only because dispatchKey has already made them
    // half-width in a number box.
    case '9': return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    case '?': return c.isLetter();
    case 'A':
    case 'a': return c.isLetterOrNumber();
    case '&':
    case 'C': return c.isPrint();
    default: return false;
    }
}

// For "##/##" both "12/34" and "1234" show "12/34", an empty string clears the places, and "123"
// raises error 380 and leaves the text as it was.
void MaskEdBox::setText(const std::string& s) {
    const QString t = QString::fromStdString(s);
    if (slots_.empty()) {
        QLineEdit::setText(t);
        return;
    }
    if (t.isEmpty()) {
        QLineEdit::setText(emptyText());
        return;
    }
    const auto n = static_cast<qsizetype>(slots_.size());
    QString out;
    if (t.size() == n) {
        // The whole text, literals included; prompts stay empty places.
        bool fits = true;
        for (qsizetype i = 0; i < n && fits; ++i) {
            const Slot& sl = slots_[static_cast<size_t>(i)];
            if (!sl.kind) fits = t[i] == sl.literal;
            else fits = t[i] == prompt_ || accepts(sl, t[i]);
        }
        if (fits) {
            QLineEdit::setText(t);
            return;
        }
    }
    // The placeholders alone.
    qsizetype places = 0;
    for (const auto& sl : slots_) places += sl.kind ? 1 : 0;
    if (t.size() == places) {
        qsizetype k = 0;
        bool fits = true;
        for (const auto& sl : slots_) {
            if (!sl.kind) {
                out += sl.literal;
                continue;
            }
            // k moves on only at input places, so it stays within t, whose length equals their
            // number.
            const QChar c = t[k++];
            if (c != prompt_ && !accepts(sl, c)) fits = false;
            out += c;
        }
        if (fits) {
            QLineEdit::setText(out);
            return;
        }
    }
    vb::raise(380, "Invalid property value");
}

// With "_" as the prompt, "12/3_" gives "123": literals and empty places are left out.
std::string MaskEdBox::ClipText() const {
    if (slots_.empty()) return text().toStdString();
    QString out;
    const QString t = text();
    for (size_t i = 0; i < slots_.size() && static_cast<qsizetype>(i) < t.size(); ++i) {
        const QChar c = t[static_cast<qsizetype>(i)];
        if (slots_[i].kind && c != prompt_) out += c;
    }
    return out.toStdString();
}

// Blanks the selected places without closing the gap: selecting "2/3" in "12/34" leaves "1_/_4".
void MaskEdBox::clearSelection() {
    if (!hasSelectedText()) return;
    QString t = text();
    const int start = selectionStart();
    const int end = start + static_cast<int>(selectedText().size());
    for (int i = start; i < end && i < static_cast<int>(slots_.size()); ++i)
        if (slots_[static_cast<size_t>(i)].kind) t[i] = prompt_;
    QLineEdit::setText(t);
    setCursorPosition(start);
}

void MaskEdBox::typeChar(QChar c) {
    // The selection is blanked first, even if the character is then refused.
    clearSelection();
    int pos = cursorPosition();
    const int n = static_cast<int>(slots_.size());
    while (pos < n && !slots_[static_cast<size_t>(pos)].kind) ++pos;
    if (pos >= n || !accepts(slots_[static_cast<size_t>(pos)], c)) {
        Beep();
        return;
    }
    QString t = text();
    t[pos] = c;
    QLineEdit::setText(t);
    ++pos;
    while (pos < n && !slots_[static_cast<size_t>(pos)].kind) ++pos;
    // setText moves the caret to the end, so it is put back, past any literal: after the second
    // digit of "##/##" it stands behind the "/".
    setCursorPosition(pos);
}

void MaskEdBox::maskKey(QKeyEvent* e) {
    const int n = static_cast<int>(slots_.size());
    switch (e->key()) {
    case Qt::Key_Backspace: {
        if (hasSelectedText()) {
            clearSelection();
            return;
        }
        // Steps back over literals: with the caret behind the "/" of "12/34", Backspace empties
        // the "2".
        int pos = cursorPosition() - 1;
        while (pos >= 0 && !slots_[static_cast<size_t>(pos)].kind) --pos;
        if (pos < 0) return;
        QString t = text();
        t[pos] = prompt_;
        QLineEdit::setText(t);
        setCursorPosition(pos);
        return;
    }
    case Qt::Key_Delete: {
        if (hasSelectedText()) {
            clearSelection();
            return;
        }
        const int pos = cursorPosition();
        if (pos < n && slots_[static_cast<size_t>(pos)].kind) {
            QString t = text();
            t[pos] = prompt_;
            QLineEdit::setText(t);
            setCursorPosition(pos);
        }
        return;
    }
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        // These keys only move the caret or the selection, so the line edit may handle them
        // itself.
        QLineEdit::keyPressEvent(e);
        return;
    default: break;
    }
    const QString s = e->text();
    if (s.size() == 1 && s[0].isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        typeChar(s[0]);
        return;
    }
    // Enter and chords, for example, are left for the parent widget.
    e->ignore();
}

void MaskEdBox::keyPressEvent(QKeyEvent* e) {
    if (slots_.empty()) {
        Control<QLineEdit>::keyPressEvent(e);
        return;
    }
    // No typeChar is passed, so a paste arrives in maskKey as a chord and inserts nothing.
    detail::dispatchKey(this, e, KeyDown, KeyPress, [this](int& a) { filterKey(a); },
                        [this](QKeyEvent* ev) { maskKey(ev); });
}

void MaskEdBox::inputMethodEvent(QInputMethodEvent* e) {
    if (slots_.empty()) {
        Control<QLineEdit>::inputMethodEvent(e);
        return;
    }
    detail::dispatchInputMethod(this, e, KeyPress, [this](int& a) { filterKey(a); },
                                [this](QInputMethodEvent* ev) {
                                    // Commits are typed place by place. The line edit's own
                                    // handler is not called, as it would insert the text and push
                                    // the literals out of place.
                                    for (QChar c : ev->commitString()) typeChar(c);
                                });
}

}  // namespace ui
