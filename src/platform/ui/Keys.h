#pragma once
// Keys as the original programs see them: a KeyDown with a key code and shift state,
// then a KeyPress with the character code (KeyAscii) that the handler may change or
// set to 0 to swallow. Characters beyond ASCII arrive as their Shift-JIS code: one
// byte as it is (half-width kana), two bytes read as a signed 16-bit number
// ("０" arrives as -32177).

#include <QString>

#include <functional>
#include <string>

class QKeyEvent;
class QInputMethodEvent;
class QWidget;

namespace ui {

enum KeyCodeConstants : int {
    vbKeyBack = 8,
    vbKeyTab = 9,
    vbKeyReturn = 13,
    vbKeyShift = 16,
    vbKeyControl = 17,
    vbKeyMenu = 18,
    vbKeyEscape = 27,
    vbKeySpace = 32,
    vbKeyPageUp = 33,
    vbKeyPageDown = 34,
    vbKeyEnd = 35,
    vbKeyHome = 36,
    vbKeyLeft = 37,
    vbKeyUp = 38,
    vbKeyRight = 39,
    vbKeyDown = 40,
    vbKeyInsert = 45,
    vbKeyDelete = 46,
    vbKey0 = 48,
    vbKeyA = 65,
    vbKeyF1 = 112,
};

// Shift state bits of KeyDown.
enum ShiftConstants : int { vbShiftMask = 1, vbCtrlMask = 2, vbAltMask = 4 };

using KeyDownHandler = std::function<void(int& KeyCode, int Shift)>;
using KeyPressHandler = std::function<void(int& KeyAscii)>;

// The key code and shift state of a Qt key event (0 when the key has no code).
int keyCodeOf(const QKeyEvent* e);
int shiftOf(const QKeyEvent* e);
// The character code of a Qt key event (0 when the key types no character). Only Enter (13)
// and Backspace (8) give a control code; a chord with Ctrl, Alt or Meta (Ctrl+1, Ctrl+-,
// Alt+2), Tab and Escape type nothing. Ctrl and Alt together type what the key gives (the
// AltGr characters of some keyboards).
int keyAsciiOf(const QKeyEvent* e);
// True for the codes no operator types into a cell or a box: 0-31 and 127.
bool isControlCode(int keyAscii);
// Character code of one character (its first character) and back.
int keyAsciiOfText(const std::string& utf8Char);
std::string textOfKeyAscii(int keyAscii);

// What a paste puts into one cell or one box: the text's first field of its first line (up
// to the first Tab or line break), other control characters left out. Two spreadsheet cells
// ("25.4321<Tab>9") or two lines never join into one value the operator did not copy.
QString firstPastedField(const QString& text);

// A character of a number typed in its full-width form, or as the input method gives the
// minus and point keys ("０"-"９", "＋", "－", "−", "‐", "ー", "．", "。" and their
// half-width kana twins "ｰ", "｡"), as the half-width character it stands for ('0'-'9', '+',
// '-', '.'); any other character as it is. A number cell or box turns what is typed or
// pasted into it this way, so it shows what it holds and computes with what it shows.
QChar halfWidthNumberChar(QChar c);
QString halfWidthNumberText(const QString& text);

namespace detail {
// What a control does with a key: raises the form's KeyDown/KeyPress first when the form
// has KeyPreview, then the control's, applies `filter` (the control's own key rules) and
// hands the key, changed if KeyPress changed it, to `base`.
// With `typeChar`, paste (Ctrl+V) types the clipboard's first field (firstPastedField): each
// character goes through KeyPress and `filter` as a typed key would, and `typeChar` takes
// what is kept. Without it, paste goes to `base` like any other key. A chord that types
// nothing reaches `base` without its text, so no widget of the platform inserts it either.
// A control whose place takes a number (ControlTag::entersNumber) gets full-width number
// characters as their half-width ones (halfWidthNumberChar) before KeyPress.
void dispatchKey(QWidget* w, QKeyEvent* e, const KeyDownHandler& keyDown,
                 const KeyPressHandler& keyPress, const std::function<void(int&)>& filter,
                 const std::function<void(QKeyEvent*)>& base,
                 const std::function<void(const QString&)>& typeChar = {});
// The clipboard's first field (firstPastedField).
QString clipboardFirstField();
// Raises each character of text as KeyPress (the form's first with KeyPreview), applies
// filter and hands each kept character to typeChar. Control characters are left out; in a
// control that takes a number, full-width number characters arrive half-width.
void typeText(QWidget* w, const QString& text, const KeyPressHandler& keyPress,
              const std::function<void(int&)>& filter, const std::function<void(const QString&)>& typeChar);
void dispatchKeyUp(QWidget* w, QKeyEvent* e, const KeyDownHandler& keyUp,
                   const std::function<void(QKeyEvent*)>& base);
// True when the control `w` takes a number where the operator types now.
bool entersNumber(const QWidget* w);
// Characters committed by the input method, raised one by one as KeyPress (half-width in a
// control that takes a number).
void dispatchInputMethod(QWidget* w, QInputMethodEvent* e, const KeyPressHandler& keyPress,
                         const std::function<void(int&)>& filter,
                         const std::function<void(QInputMethodEvent*)>& base);
}  // namespace detail

// Moves the focus from `from` to the next control in tab order (as Tab would).
void SendTab(QWidget* from);

// Types keys into the control that has the focus when each key is handled. `keys` holds
// plain characters and braced names: {TAB}, {ENTER} (also ~), {ESC}, {BS}, {DEL}, {INS},
// {UP}, {DOWN}, {LEFT}, {RIGHT}, {HOME}, {END}, {PGUP}, {PGDN}, {F1} to {F12}, and a
// braced character ({+}). With `wait` the keys are handled before SendKeys returns;
// without, they are queued behind the events waiting now and handled once control
// returns to the event loop. A name it does not know raises error 5 and sends nothing.
void SendKeys(const std::string& keys, bool wait = false);

// Lets the events waiting now (repaints, timers, queued keys, clicks) run once.
void DoEvents();

// Key filters for KeyPress handlers. They set KeyAscii to 0 and beep when they refuse.
// Digits, backspace and Enter only.
void digitsOnly(int& KeyAscii);
// Digits, backspace and Enter; "-" only at position 0 of a text without "-" (when
// allowMinus); "." only after the first position of a text without "." (when allowPoint).
// `text` is the whole text before the key, `selStart` the caret (selection start).
void numericKey(int& KeyAscii, const std::string& text, int selStart, bool allowMinus,
                bool allowPoint);

}  // namespace ui
