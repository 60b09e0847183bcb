#pragma once
// Keys and chords an operator may press in a grid cell, sent to the grid as the keyboard
// sends them (with the text the keyboard gives: Ctrl+A gives code 1), and a check that no
// cell of a grid holds a control character afterwards.

#include "ui/FlexGrid.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPointer>

#include <optional>
#include <string>
#include <vector>

namespace ravo::test {

struct GridChord {
    std::string name;
    int key;  // Qt::Key
    Qt::KeyboardModifiers modifiers;
    QString text;                      // what the keyboard gives with the key
    std::optional<QString> clipboard;  // what the clipboard holds first
};

// Ctrl+A … Z (Ctrl+V with a number, a text, a control character, two lines and two cells on
// the clipboard), Ctrl and Alt with a digit or a minus, Tab, Escape and Ctrl+Enter.
inline std::vector<GridChord> gridChords() {
    std::vector<GridChord> out;
    for (int k = 0; k < 26; ++k) {
        const char letter = static_cast<char>('A' + k);
        // Ctrl+V among the letters pastes an empty clipboard; the pastes with content follow.
        out.push_back({std::string("Ctrl+") + letter, Qt::Key_A + k, Qt::ControlModifier, QString(QChar(k + 1)),
                       letter == 'V' ? std::optional<QString>(QString()) : std::nullopt});
    }
    const QString ctrlV(QChar(22));
    out.push_back({"Ctrl+V with a number", Qt::Key_V, Qt::ControlModifier, ctrlV, QStringLiteral("7")});
    out.push_back({"Ctrl+V with a text", Qt::Key_V, Qt::ControlModifier, ctrlV, QStringLiteral("ab")});
    out.push_back({"Ctrl+V with a control character", Qt::Key_V, Qt::ControlModifier, ctrlV,
                   QString(QChar(16)) + QStringLiteral("\t") + QString(QChar(27))});
    out.push_back({"Ctrl+V with two lines", Qt::Key_V, Qt::ControlModifier, ctrlV, QStringLiteral("5\r\n6")});
    out.push_back({"Ctrl+V with two cells", Qt::Key_V, Qt::ControlModifier, ctrlV, QStringLiteral("8\t9")});
    // Chords that carry a printable character type nothing either.
    out.push_back({"Ctrl+1", Qt::Key_1, Qt::ControlModifier, QStringLiteral("1"), std::nullopt});
    out.push_back({"Ctrl+-", Qt::Key_Minus, Qt::ControlModifier, QStringLiteral("-"), std::nullopt});
    out.push_back({"Alt+2", Qt::Key_2, Qt::AltModifier, QStringLiteral("2"), std::nullopt});
    out.push_back({"Alt+-", Qt::Key_Minus, Qt::AltModifier, QStringLiteral("-"), std::nullopt});
    out.push_back({"Tab", Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"), std::nullopt});
    out.push_back({"Escape", Qt::Key_Escape, Qt::NoModifier, QString(QChar(27)), std::nullopt});
    out.push_back({"Ctrl+Enter", Qt::Key_Return, Qt::ControlModifier, QStringLiteral("\n"), std::nullopt});
    return out;
}

// Sends one key press and release to the widget (no shortcut of a menu is involved).
inline void pressKey(QWidget* w, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    QPointer<QWidget> guard(w);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(w, &press);
    if (!guard) return;
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(w, &release);
}

// A key as the keyboard sends it, and what the clipboard holds first (nullptr: left as it is).
struct KeyChord {
    const char* name;
    int key;  // Qt::Key
    Qt::KeyboardModifiers mods;
    QString text;
    const char* clipboard;
};

// Sends the chord's key press alone (no release) to the widget, the clipboard set first.
inline void sendChord(QWidget* w, const KeyChord& c) {
    if (c.clipboard) QApplication::clipboard()->setText(QString::fromUtf8(c.clipboard));
    QKeyEvent press(QEvent::KeyPress, c.key, c.mods, c.text);
    QApplication::sendEvent(w, &press);
}

// Presses the chord in cell (r, c) of the grid.
inline void pressChord(ui::FlexGrid& g, int r, int c, const GridChord& chord) {
    if (chord.clipboard) QApplication::clipboard()->setText(*chord.clipboard);
    g.setRow(r);
    g.setCol(c);
    pressKey(&g, chord.key, chord.modifiers, chord.text);
}

// Presses every chord in every cell of the grid's rows 1 … and columns firstCol … (the rows
// counted again after each chord's cell).
inline void pressEveryChord(ui::FlexGrid& g, int firstCol = 0) {
    const std::vector<GridChord> chords = gridChords();
    for (int r = 1; r < g.Rows(); ++r)
        for (int c = firstCol; c < g.Cols(); ++c)
            for (const GridChord& chord : chords) pressChord(g, r, c, chord);
}

// Types plain characters (digits, letters, a point, a minus) into cell (r, c).
inline void typeInto(ui::FlexGrid& g, int r, int c, const std::string& chars) {
    g.setRow(r);
    g.setCol(c);
    for (char ch : chars) {
        int key = ch >= 'a' && ch <= 'z' ? Qt::Key_A + (ch - 'a') : static_cast<unsigned char>(ch);
        pressKey(&g, key, Qt::NoModifier, QString(QChar(ch)));
    }
}

inline void pressEnter(ui::FlexGrid& g) { pressKey(&g, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")); }

// Texts typed into a number cell or box: number characters that make no number ("1-2", a
// slip for "-12") and numbers by the suite's one rule.
struct TypedNumber {
    const char* text;
    bool number;
};
inline const std::vector<TypedNumber>& typedNumbers() {
    static const std::vector<TypedNumber> all = {
        {"1-2", false}, {"1-1", false}, {"0.7224-", false}, {"--1", false}, {"1.2.3", false}, {"+", false},
        {".", false},   {"-12", true},  {"+0.5", true},     {".5", true},   {"12.", true},
    };
    return all;
}

// Every cell of the grid, row by row, fixed rows and columns included.
inline std::vector<std::string> gridCells(const ui::FlexGrid& g) {
    std::vector<std::string> out;
    for (int r = 0; r < g.Rows(); ++r)
        for (int c = 0; c < g.Cols(); ++c) out.push_back(g.TextMatrix(r, c));
    return out;
}

// The cells ("row,col") of the grid holding a control character.
inline std::vector<std::string> cellsWithControlCharacters(const ui::FlexGrid& g) {
    std::vector<std::string> out;
    for (int r = 0; r < g.Rows(); ++r)
        for (int c = 0; c < g.Cols(); ++c) {
            const std::string t = g.TextMatrix(r, c);
            for (unsigned char ch : t)
                if (ch < 32 || ch == 127) {
                    out.push_back(std::to_string(r) + "," + std::to_string(c));
                    break;
                }
        }
    return out;
}

}  // namespace ravo::test
