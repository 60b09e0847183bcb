/*
 * Turns Qt key events into key codes and character codes, and runs them through a chain of
 * handlers before a control acts on them. A key press goes through KeyDown with its key code, then
 * through KeyPress with its character code: the form first if it previews keys, then the control,
 * then the control's filter. The code travels by reference, and 0 at one step stops the steps
 * after it. Pasted text and input method commits take the KeyPress half of that path one character
 * at a time. SendKeys works from the other end: it parses a string into keys and sends them as
 * events to the focused widget.
 */
#include "Keys.h"

#include "Controls.h"
#include "Form.h"
#include "Units.h"
#include "vb/Error.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QPointer>
#include <QKeyEvent>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QWidget>

#include <cstdint>
#include <map>
#include <vector>

namespace ui {

// Letters and digits have the same values in Qt as their key codes, so they pass unchanged; the
// switch handles named keys, and what is left falls back to the text of the event. A result of 0
// makes dispatchKey skip KeyDown but not KeyPress.
int keyCodeOf(const QKeyEvent* e) {
    const int k = e->key();
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return k;           // same codes as ASCII capitals
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return k;
    // Both ranges are consecutive, so F5 gives 112 + 4 = 116.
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

// Gives 0 for a character the code page lacks, which callers treat as nothing typed. "０" encodes
// as the bytes 0x82 0x4F, that is 33359, and reads as -32177 once cast to a signed 16-bit number.
int asciiOfChar(QChar c) {
    if (c.unicode() < 128) return c.unicode();
    QStringEncoder enc("windows-31j");
    if (!enc.isValid()) enc = QStringEncoder("Shift_JIS");
    const QByteArray b = enc.encode(QString(c));
    if (enc.hasError() || b.isEmpty()) return 0;
    // Through unsigned char, because a plain char may be signed: the byte 0xB1 must give 177, not
    // -79.
    if (b.size() == 1) return static_cast<unsigned char>(b[0]);
    const auto u = static_cast<std::uint16_t>((static_cast<unsigned char>(b[0]) << 8) |
                                              static_cast<unsigned char>(b[1]));
    return static_cast<std::int16_t>(u);
}

// The inverse of asciiOfChar: it rebuilds the one or two bytes of the code and decodes them. Only
// 0 falls through to the empty string.
QString charOfAscii(int a) {
    if (a > 0 && a < 128) return QString(QChar(a));
    QByteArray b;
    if (a >= 128 && a < 256) {
        b.append(static_cast<char>(a));
    } else if (a < 0 || a >= 256) {
        // The cast undoes the sign: -32177 becomes 33359 again, which splits into 0x82 and 0x4F,
        // high byte first.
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

// The lower bound matters: two-byte characters have negative codes and must not count as control
// codes. 0 does count, so a character without a code is dropped by the same test.
bool isControlCode(int keyAscii) { return (keyAscii >= 0 && keyAscii < 32) || keyAscii == 127; }

namespace {
// keyAsciiOf; with `number`, a full-width number character counts as its half-width one.
int typedAscii(const QKeyEvent* e, bool number) {
    // A chord with Ctrl or with Alt types nothing: Ctrl+letters, Ctrl+digits, Ctrl+-,
    // Alt+digits, Ctrl+Enter and the like are commands (paste among them), never characters
    // of a cell or a box. Ctrl and Alt together are the AltGr of some keyboards and type what
    // the key gives. Tab and Escape move the focus or cancel; they type nothing either.
    const Qt::KeyboardModifiers m = e->modifiers();
    const bool ctrl = (m & Qt::ControlModifier) && !(m & Qt::AltModifier);
    const bool chord = ctrl || ((m & Qt::AltModifier) && !(m & Qt::ControlModifier)) || (m & Qt::MetaModifier);
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return chord ? 0 : 13;
    case Qt::Key_Backspace: return chord ? 0 : 8;
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete: return 0;
    default: break;
    }
    if (chord) return 0;
    const QString t = e->text();
    if (t.isEmpty()) return 0;
    // Converted before encoding, so a full-width digit gets the ASCII code that filters such as
    // digitsOnly compare with.
    const int a = asciiOfChar(number ? halfWidthNumberChar(t[0]) : t[0]);
    return isControlCode(a) ? 0 : a;
}
}  // namespace

// Leaves full-width characters alone, so dispatchKey can compare this code with the converted one
// and notice the difference.
int keyAsciiOf(const QKeyEvent* e) { return typedAscii(e, false); }

int keyAsciiOfText(const std::string& utf8Char) {
    const QString s = QString::fromStdString(utf8Char);
    return s.isEmpty() ? 0 : asciiOfChar(s[0]);
}

std::string textOfKeyAscii(int keyAscii) { return charOfAscii(keyAscii).toStdString(); }

QString firstPastedField(const QString& text) {
    QString out;
    for (QChar c : text) {
        // Tab and the line breaks are control codes too, so they must be tested before the next
        // line; dropped there, they would let neighbouring fields run together. Text that starts
        // with one of them gives an empty field.
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) break;
        if (!isControlCode(c.unicode())) out += c;
    }
    return out;
}

QChar halfWidthNumberChar(QChar c) {
    const char16_t u = c.unicode();
    // The full-width digits are consecutive: "３" is 0xFF13, 3 past "０", and gives '3'.
    if (u >= 0xFF10 && u <= 0xFF19) return QChar(static_cast<char16_t>(u'0' + (u - 0xFF10)));  // ０-９
    switch (u) {
    case 0xFF0B:  // ＋
        return QLatin1Char('+');
    case 0xFF0D:  // －
    case 0x2212:  // − (minus sign)
    case 0x2010:  // ‐ (hyphen)
    case 0x2011:  // non-breaking hyphen
    case 0xFE63:  // small hyphen-minus
    case 0x30FC:  // ー: the minus key in the input method's kana mode
    case 0xFF70:  // ｰ: the same in half-width kana
        return QLatin1Char('-');
    case 0xFF0E:  // ．
    case 0x3002:  // 。: the point key in the input method's kana mode
    case 0xFF61:  // ｡: the same in half-width kana
        return QLatin1Char('.');
    default: return c;
    }
}

// Replaces character for character, so the length and all positions stay the same.
QString halfWidthNumberText(const QString& text) {
    QString out = text;
    for (QChar& c : out) c = halfWidthNumberChar(c);
    return out;
}

namespace detail {

namespace {
// Qt has one key value for both cases of a letter, so 'b' (98) gives Key_B (66); other printable
// ASCII codes are Qt key values already. A two-byte character gets Key_unknown and is carried by
// the event's text alone.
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

QString clipboardFirstField() {
    const QClipboard* cb = QGuiApplication::clipboard();
    if (!cb) return {};
    return firstPastedField(cb->text());
}

// A null widget, or one that is no ControlTag, fails the cast and counts as taking no number.
bool entersNumber(const QWidget* w) {
    const auto* tag = dynamic_cast<const ControlTag*>(w);
    return tag && tag->entersNumber();
}

// A refused character is skipped and the rest goes on: "1a2" through digitsOnly arrives as "12",
// with a beep for the "a".
void typeText(QWidget* w, const QString& text, const KeyPressHandler& keyPress,
              const std::function<void(int&)>& filter, const std::function<void(const QString&)>& typeChar) {
    Form* f = formOf(w);
    const bool preview = f && f != w && f->KeyPreview;
    const bool number = entersNumber(w);
    // A KeyPress handler may close the form and destroy the widget; the guard then turns null and
    // ends the loop.
    QPointer<QWidget> guard(w);
    for (qsizetype i = 0; i < text.size() && guard; ++i) {
        const QChar c = number ? halfWidthNumberChar(text[i]) : text[i];
        int ascii = asciiOfChar(c);
        // A character without a code (outside code page 932) or a control character is
        // left out, as the keyboard could not type it.
        if (ascii == 0 || isControlCode(ascii)) continue;
        const int original = ascii;
        if (preview) f->Form_KeyPress(ascii);
        if (ascii != 0 && keyPress) keyPress(ascii);
        if (ascii != 0 && filter) filter(ascii);
        // Checked again after the handlers, since they may have set the code to 0 or to a control
        // code, or destroyed the widget.
        if (ascii == 0 || isControlCode(ascii) || !guard) continue;
        // An untouched character is passed on as it came; only a changed code needs decoding.
        if (typeChar) typeChar(ascii == original ? QString(c) : charOfAscii(ascii));
    }
}

// The handlers see the key before the widget does, and `base` is the widget's own handling. The
// paths that stop early accept the event, so Qt doesn't offer the key to the parent widget as
// well.
void dispatchKey(QWidget* w, QKeyEvent* e, const KeyDownHandler& keyDown,
                 const KeyPressHandler& keyPress, const std::function<void(int&)>& filter,
                 const std::function<void(QKeyEvent*)>& base,
                 const std::function<void(const QString&)>& typeChar) {
    Form* f = formOf(w);
    const bool preview = f && f != w && f->KeyPreview;
    int code = keyCodeOf(e);
    const int shift = shiftOf(e);
    if (code != 0) {
        if (preview) f->Form_KeyDown(code, shift);
        // The code is tested again because the form may have just zeroed it. Only 0 has an effect:
        // KeyPress is worked out from the event, so another key code set by a handler changes
        // nothing further on.
        if (code != 0 && keyDown) keyDown(code, shift);
        if (code == 0) {  // KeyDown swallowed the key
            e->accept();
            return;
        }
    }
    const int original = keyAsciiOf(e);
    // Ctrl+V is a chord and so has the code 0; that is why paste is looked for only among keys
    // that type nothing.
    if (original == 0 && typeChar && e->matches(QKeySequence::Paste)) {
        // Paste types the clipboard's first field, each character as if it were typed.
        e->accept();
        typeText(w, clipboardFirstField(), keyPress, filter, typeChar);
        return;
    }
    // A number cell or box takes a full-width digit, sign or point as its half-width one.
    const int typed = entersNumber(w) ? typedAscii(e, true) : original;
    // Tab and Escape can come this way too, as their text is a control character. Keys without
    // text, such as the arrows, go on to the last line unchanged.
    if (typed == 0 && !e->text().isEmpty()) {
        // A chord that types nothing keeps its commands (paste, copy, select all) but loses
        // its text, so the widget below inserts nothing either (a line edit takes Alt+2 or
        // Ctrl with the keypad's digits for characters).
        QKeyEvent bare(e->type(), e->key(), e->modifiers(), e->nativeScanCode(), e->nativeVirtualKey(),
                       e->nativeModifiers(), QString(), e->isAutoRepeat(), static_cast<quint16>(e->count()));
        base(&bare);
        // Qt reads the answer from the event it sent, so what `base` decided about the copy has to
        // be carried back.
        e->setAccepted(bare.isAccepted());
        return;
    }
    int ascii = typed;
    if (ascii != 0) {
        if (preview) f->Form_KeyPress(ascii);
        if (ascii != 0 && keyPress) keyPress(ascii);
        if (ascii != 0 && filter) filter(ascii);
        // Swallowed by a handler or the filter: `base` must not run, or the widget would insert
        // the character anyway.
        if (ascii == 0) {
            e->accept();
            return;
        }
        // The old event still holds the old text, so a changed character needs a new one. A
        // handler that turns 'a' (97) into 65 makes the widget receive Key_A with the text "A".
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
    // The form gets no preview of a release, and what the handler does to the code is ignored:
    // `base` runs in every case.
    if (code != 0 && keyUp) keyUp(code, shiftOf(e));
    (void)w;
    base(e);
}

void dispatchInputMethod(QWidget* w, QInputMethodEvent* e, const KeyPressHandler& keyPress,
                         const std::function<void(int&)>& filter,
                         const std::function<void(QInputMethodEvent*)>& base) {
    const QString commit = e->commitString();
    // While the operator is still composing there is no committed text, so nothing is raised as
    // KeyPress and the widget just updates its display.
    if (commit.isEmpty()) {
        base(e);
        return;
    }
    Form* f = formOf(w);
    const bool preview = f && f != w && f->KeyPreview;
    const bool number = entersNumber(w);
    QString kept;
    for (QChar typedChar : commit) {
        const QChar c = number ? halfWidthNumberChar(typedChar) : typedChar;
        int ascii = asciiOfChar(c);
        // Also drops characters outside the code page, since their code is 0.
        if (isControlCode(ascii)) continue;
        const int original = ascii;
        if (preview) f->Form_KeyPress(ascii);
        if (ascii != 0 && keyPress) keyPress(ascii);
        if (ascii != 0 && filter) filter(ascii);
        if (ascii == 0 || isControlCode(ascii)) continue;
        kept += ascii == original ? QString(c) : charOfAscii(ascii);
    }
    // Rebuilt with only the kept characters, but with the same preedit text, attributes and
    // replacement range. It is sent even when nothing was kept, so `base` still learns how the
    // composition stands.
    QInputMethodEvent changed(e->preeditString(), e->attributes());
    changed.setCommitString(kept, e->replacementStart(), e->replacementLength());
    base(&changed);
}

}  // namespace detail

void SendTab(QWidget* from) {
    if (!from) return;
    QWidget* top = from->window();
    QWidget* w = from->nextInFocusChain();
    // The focus chain is a ring, so the walk ends back at `from` if no other widget qualifies, and
    // the focus stays where it is.
    while (w && w != from) {
        // A candidate must be in the same window, take focus by Tab, and be enabled and visible. A
        // widget with a focus proxy is passed over, as it would hand the focus to another widget.
        if (w->window() == top && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() &&
            w->isVisibleTo(top) && !w->focusProxy()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
        w = w->nextInFocusChain();
    }
}

namespace {

struct SentKey {
    int key = 0;      // Qt::Key
    QString text;     // what the key types
};

std::vector<SentKey> parseKeys(const std::string& keys) {
    static const std::map<QString, SentKey> named = {
        {QStringLiteral("TAB"), {Qt::Key_Tab, QStringLiteral("\t")}},
        {QStringLiteral("ENTER"), {Qt::Key_Return, QStringLiteral("\r")}},
        {QStringLiteral("~"), {Qt::Key_Return, QStringLiteral("\r")}},
        {QStringLiteral("ESC"), {Qt::Key_Escape, QString(QChar(27))}},
        {QStringLiteral("ESCAPE"), {Qt::Key_Escape, QString(QChar(27))}},
        {QStringLiteral("BS"), {Qt::Key_Backspace, QString(QChar(8))}},
        {QStringLiteral("BKSP"), {Qt::Key_Backspace, QString(QChar(8))}},
        {QStringLiteral("BACKSPACE"), {Qt::Key_Backspace, QString(QChar(8))}},
        {QStringLiteral("DEL"), {Qt::Key_Delete, {}}},
        {QStringLiteral("DELETE"), {Qt::Key_Delete, {}}},
        {QStringLiteral("INS"), {Qt::Key_Insert, {}}},
        {QStringLiteral("INSERT"), {Qt::Key_Insert, {}}},
        {QStringLiteral("UP"), {Qt::Key_Up, {}}},
        {QStringLiteral("DOWN"), {Qt::Key_Down, {}}},
        {QStringLiteral("LEFT"), {Qt::Key_Left, {}}},
        {QStringLiteral("RIGHT"), {Qt::Key_Right, {}}},
        {QStringLiteral("HOME"), {Qt::Key_Home, {}}},
        {QStringLiteral("END"), {Qt::Key_End, {}}},
        {QStringLiteral("PGUP"), {Qt::Key_PageUp, {}}},
        {QStringLiteral("PGDN"), {Qt::Key_PageDown, {}}},
    };
    const QString s = QString::fromStdString(keys);
    std::vector<SentKey> out;
    // The key value ignores case while the text keeps it: 'a' gives key 65 with the text "a". A
    // character beyond ASCII gets Key_unknown and lives in its text only.
    auto charKey = [](QChar c) {
        const QChar up = c.toUpper();
        int k = Qt::Key_unknown;
        if (c == QLatin1Char(' ')) k = Qt::Key_Space;
        else if (up.unicode() < 128 && up.unicode() > 32) k = up.unicode();
        return SentKey{k, QString(c)};
    };
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char('~')) {
            out.push_back(named.at(QStringLiteral("~")));
        } else if (c == QLatin1Char('{')) {
            // "{}}" names the closing brace itself.
            qsizetype close = s.indexOf(QLatin1Char('}'), i + 2);
            // The search starts two places on, so "{}" alone finds no closing brace and is
            // refused.
            if (close < 0) vb::raise(5, "Invalid procedure call or argument");
            const QString name = s.mid(i + 1, close - i - 1).toUpper();
            i = close;
            if (name.size() == 1) {
                // Taken from the source string because `name` is already in capitals: "{a}" must
                // send "a".
                out.push_back(charKey(s[close - 1]));
                continue;
            }
            if (auto it = named.find(name); it != named.end()) {
                out.push_back(it->second);
                continue;
            }
            bool ok = false;
            // "{F5}" leaves "5" and gives Key_F1 + 4. A name without a leading F, or with no
            // number after it, leaves `ok` false and is refused.
            const int f = name.startsWith(QLatin1Char('F')) ? name.mid(1).toInt(&ok) : 0;
            if (!ok || f < 1 || f > 12) vb::raise(5, "Invalid procedure call or argument");
            out.push_back(SentKey{Qt::Key_F1 + (f - 1), {}});
        } else if (c == QLatin1Char('+') || c == QLatin1Char('^') || c == QLatin1Char('%') ||
                   c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char('}')) {
            vb::raise(5, "Invalid procedure call or argument");  // shift prefixes are not used
        } else {
            out.push_back(charKey(c));
        }
    }
    return out;
}

// Hands one key to the control that has the focus now.
void deliverKey(const SentKey& k) {
    // Looked up for each key, so in "A{TAB}B" the "B" goes to the control that the Tab reached.
    QWidget* target = QApplication::focusWidget();
    if (!target) return;
    // Moves the focus directly, so a sent Tab raises no key event in the control it leaves.
    if (k.key == Qt::Key_Tab) {
        SendTab(target);
        return;
    }
    QPointer<QWidget> guard(target);
    QKeyEvent press(QEvent::KeyPress, k.key, Qt::NoModifier, k.text);
    QCoreApplication::sendEvent(target, &press);
    // The press may have destroyed the target, for example by closing its form; there is then
    // nothing to release the key on.
    if (!guard) return;
    QKeyEvent release(QEvent::KeyRelease, k.key, Qt::NoModifier, k.text);
    QCoreApplication::sendEvent(target, &release);
}

}  // namespace

void SendKeys(const std::string& keys, bool wait) {
    // Parsed as a whole first, so a bad name raises its error before any key has gone out.
    const std::vector<SentKey> parsed = parseKeys(keys);
    for (const SentKey& k : parsed) {
        if (wait)
            deliverKey(k);
        else
            QMetaObject::invokeMethod(qApp, [k] { deliverKey(k); }, Qt::QueuedConnection);
    }
}

void DoEvents() { QCoreApplication::processEvents(); }

void digitsOnly(int& KeyAscii) {
    // Backspace and Enter pass through here as codes 8 and 13; zeroing them would stop those keys
    // from working at all.
    if ((KeyAscii >= '0' && KeyAscii <= '9') || KeyAscii == 8 || KeyAscii == 13) return;
    KeyAscii = 0;
    Beep();
}

// With the caret at 0 in "5" a "-" passes and a "." does not; with the caret at 1 it is the other
// way round.
void numericKey(int& KeyAscii, const std::string& text, int selStart, bool allowMinus,
                bool allowPoint) {
    if ((KeyAscii >= '0' && KeyAscii <= '9') || KeyAscii == 8 || KeyAscii == 13) return;
    if (KeyAscii == '-' && allowMinus && selStart == 0 && text.find('-') == std::string::npos) return;
    if (KeyAscii == '.' && allowPoint && selStart >= 1 && text.find('.') == std::string::npos) return;
    KeyAscii = 0;
    Beep();
}

}  // namespace ui
