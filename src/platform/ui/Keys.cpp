#include "Keys.h"

#include "Form.h"
#include "Units.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QWidget>

#include <cstdint>

namespace ui {

int keyCodeOf(const QKeyEvent* e) {
    const int k = e->key();
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return k;           // same codes as ASCII capitals
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return k;
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return vbKeyF1 + (k - Qt::Key_F1);
    switch (k) {
    case Qt::Key_Backspace: return vbKeyBack;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return vbKeyTab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return vbKeyReturn;
    case Qt::Key_Shift: return vbKeyShift;
    case Qt::Key_Control: return vbKeyControl;
    case Qt::Key_Alt: return vbKeyMenu;
    case Qt::Key_Escape: return vbKeyEscape;
    case Qt::Key_Space: return vbKeySpace;
    case Qt::Key_PageUp: return vbKeyPageUp;
    case Qt::Key_PageDown: return vbKeyPageDown;
    case Qt::Key_End: return vbKeyEnd;
    case Qt::Key_Home: return vbKeyHome;
    case Qt::Key_Left: return vbKeyLeft;
    case Qt::Key_Up: return vbKeyUp;
    case Qt::Key_Right: return vbKeyRight;
    case Qt::Key_Down: return vbKeyDown;
    case Qt::Key_Insert: return vbKeyInsert;
    case Qt::Key_Delete: return vbKeyDelete;
    case Qt::Key_Minus: return 189;
    case Qt::Key_Period: return 190;
    case Qt::Key_Slash: return 191;
    default: break;
    }
    // Other printable keys: the character's own code when it is ASCII.
    const QString t = e->text();
    if (t.size() == 1 && t[0].unicode() >= 32 && t[0].unicode() < 127) return t[0].toUpper().unicode();
    return 0;
}

int shiftOf(const QKeyEvent* e) {
    int s = 0;
    if (e->modifiers() & Qt::ShiftModifier) s |= vbShiftMask;
    if (e->modifiers() & Qt::ControlModifier) s |= vbCtrlMask;
    if (e->modifiers() & Qt::AltModifier) s |= vbAltMask;
    return s;
}

namespace {

int asciiOfChar(QChar c) {
    if (c.unicode() < 128) return c.unicode();
    QStringEncoder enc("windows-31j");
    if (!enc.isValid()) enc = QStringEncoder("Shift_JIS");
    const QByteArray b = enc.encode(QString(c));
    if (enc.hasError() || b.isEmpty()) return 0;
    if (b.size() == 1) return static_cast<unsigned char>(b[0]);
    const auto u = static_cast<std::uint16_t>((static_cast<unsigned char>(b[0]) << 8) |
                                              static_cast<unsigned char>(b[1]));
    return static_cast<std::int16_t>(u);
}

QString charOfAscii(int a) {
    if (a > 0 && a < 128) return QString(QChar(a));
    QByteArray b;
    if (a >= 128 && a < 256) {
        b.append(static_cast<char>(a));
    } else if (a < 0 || a >= 256) {
        const auto u = static_cast<std::uint16_t>(a);
        b.append(static_cast<char>(u >> 8));
        b.append(static_cast<char>(u & 0xff));
    } else {
        return {};
    }
    QStringDecoder dec("windows-31j");
    if (!dec.isValid()) dec = QStringDecoder("Shift_JIS");
    return dec.decode(b);
}

}  // namespace

int keyAsciiOf(const QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Tab: return 9;
    default: break;
    }
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    if (ctrl && e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z) return e->key() - Qt::Key_A + 1;
    const QString t = e->text();
    if (t.isEmpty()) return 0;
    const int a = asciiOfChar(t[0]);
    if (a == 127) return 0;  // Delete types nothing
    return a;
}

int keyAsciiOfText(const std::string& utf8Char) {
    const QString s = QString::fromStdString(utf8Char);
    return s.isEmpty() ? 0 : asciiOfChar(s[0]);
}

std::string textOfKeyAscii(int keyAscii) { return charOfAscii(keyAscii).toStdString(); }

namespace detail {

namespace {
Qt::Key qtKeyOfAscii(int a) {
    if (a == 13) return Qt::Key_Return;
    if (a == 8) return Qt::Key_Backspace;
    if (a == 27) return Qt::Key_Escape;
    if (a >= 'a' && a <= 'z') return static_cast<Qt::Key>(Qt::Key_A + (a - 'a'));
    if (a > 32 && a < 127) return static_cast<Qt::Key>(a);
    if (a == 32) return Qt::Key_Space;
    return Qt::Key_unknown;
}
}  // namespace

void dispatchKey(QWidget* w, QKeyEvent* e, const KeyDownHandler& keyDown,
                 const KeyPressHandler& keyPress, const std::function<void(int&)>& filter,
                 const std::function<void(QKeyEvent*)>& base) {
    Form* f = formOf(w);
    const bool preview = f && f != w && f->KeyPreview;
    int code = keyCodeOf(e);
    const int shift = shiftOf(e);
    if (code != 0) {
        if (preview) f->Form_KeyDown(code, shift);
        if (code != 0 && keyDown) keyDown(code, shift);
        if (code == 0) {  // KeyDown swallowed the key
            e->accept();
            return;
        }
    }
    const int original = keyAsciiOf(e);
    int ascii = original;
    if (ascii != 0) {
        if (preview) f->Form_KeyPress(ascii);
        if (ascii != 0 && keyPress) keyPress(ascii);
        if (ascii != 0 && filter) filter(ascii);
        if (ascii == 0) {
            e->accept();
            return;
        }
        if (ascii != original) {
            QKeyEvent changed(QEvent::KeyPress, qtKeyOfAscii(ascii), Qt::NoModifier, charOfAscii(ascii));
            base(&changed);
            e->setAccepted(changed.isAccepted());
            return;
        }
    }
    base(e);
}

void dispatchKeyUp(QWidget* w, QKeyEvent* e, const KeyDownHandler& keyUp,
                   const std::function<void(QKeyEvent*)>& base) {
    int code = keyCodeOf(e);
    if (code != 0 && keyUp) keyUp(code, shiftOf(e));
    (void)w;
    base(e);
}

void dispatchInputMethod(QWidget* w, QInputMethodEvent* e, const KeyPressHandler& keyPress,
                         const std::function<void(int&)>& filter,
                         const std::function<void(QInputMethodEvent*)>& base) {
    const QString commit = e->commitString();
    if (commit.isEmpty()) {
        base(e);
        return;
    }
    Form* f = formOf(w);
    const bool preview = f && f != w && f->KeyPreview;
    QString kept;
    for (QChar c : commit) {
        int ascii = asciiOfChar(c);
        const int original = ascii;
        if (preview) f->Form_KeyPress(ascii);
        if (ascii != 0 && keyPress) keyPress(ascii);
        if (ascii != 0 && filter) filter(ascii);
        if (ascii == 0) continue;
        kept += ascii == original ? QString(c) : charOfAscii(ascii);
    }
    QInputMethodEvent changed(e->preeditString(), e->attributes());
    changed.setCommitString(kept, e->replacementStart(), e->replacementLength());
    base(&changed);
}

}  // namespace detail

void SendTab(QWidget* from) {
    if (!from) return;
    QWidget* top = from->window();
    QWidget* w = from->nextInFocusChain();
    while (w && w != from) {
        if (w->window() == top && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() &&
            w->isVisibleTo(top) && !w->focusProxy()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
        w = w->nextInFocusChain();
    }
}

void digitsOnly(int& KeyAscii) {
    if ((KeyAscii >= '0' && KeyAscii <= '9') || KeyAscii == 8 || KeyAscii == 13) return;
    KeyAscii = 0;
    Beep();
}

void numericKey(int& KeyAscii, const std::string& text, int selStart, bool allowMinus,
                bool allowPoint) {
    if ((KeyAscii >= '0' && KeyAscii <= '9') || KeyAscii == 8 || KeyAscii == 13) return;
    if (KeyAscii == '-' && allowMinus && selStart == 0 && text.find('-') == std::string::npos) return;
    if (KeyAscii == '.' && allowPoint && selStart >= 1 && text.find('.') == std::string::npos) return;
    KeyAscii = 0;
    Beep();
}

}  // namespace ui
