// Where the one fitting rule breaks a text: words (blanks between them, Japanese text) wrap at
// their own size; a text with no place to break (a figure, a number with its unit, an
// identifier) shrinks onto one line first, down to 6 pt. An identifier is never shortened into
// another's text: in a stacked cell too short for it, it turns; where nothing holds it, "#"
// signs stand in its place and the page check names it.

#include "sheet/NumberFormat.h"
#include "sheet/PageCheck.h"
#include "sheet/Render.h"
#include "sheet/Sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace break_places_test {

using sheet::Application;
using sheet::Worksheet;
using vb::Variant;

// What the renderer drew into each written cell of the sheet's first page.
std::vector<sheet::DrawnText> drawn(const Worksheet& ws) {
    sheet::TextFrameRecording recording;
    sheet::pageImage(sheet::paginate(ws).at(0), 72);
    return recording.texts();
}

const sheet::DrawnText& at(const std::vector<sheet::DrawnText>& texts, int row, int col) {
    for (const sheet::DrawnText& t : texts)
        if (t.row == row && t.col == col) return t;
    throw std::runtime_error("no text drawn in " + sheet::cellAddress(row, col));
}

bool signs(const QString& s) { return !s.isEmpty() && s.count('#') == s.size(); }

// One cell's room, two lines high at 11 and 14 pt and too narrow for any of these texts on one line
// at 11 pt: words wrap at their own size (at a blank, between Japanese characters); a text
// with no place to break keeps to one line, smaller. Level cells plain, wrapped and merged.
TEST(BreakPlaces, WordsWrapAndAFigureShrinksOntoOneLine) {
    struct Case {
        const char* text;
        bool words;
    };
    const Case cases[] = {
        {"2.5√12.988mm", false},        // a figure with its unit
        {"123456.789mm", false},        // a number with its unit
        {"BM2024-00123", false},        // an identifier
        {"ＢＭ２４－１", false},        // a full-width identifier
        {"第１２３４５号", false},      // a number between Japanese marks
        {"観測 年月日", true},          // a caption with a blank
        {"館山市北条六丁目", true},     // Japanese text
    };
    Application app;
    Worksheet& ws = app.addWorkbook().ActiveSheet();
    ws.setColumnWidth(1, 8);  // 50 pt, 47 pt inside
    ws.setColumnWidth(2, 2);
    ws.setColumnWidth(3, 8);
    ws.setColumnWidth(4, 8);
    ws.setColumnWidth(5, 2);
    int row = 1;
    for (const Case& c : cases) {
        ws.setRowHeight(row, 34);
        for (int col : {1, 3}) {
            ws.cells(row, col).setValue(Variant(sheet::textEntry(c.text)));
            ws.cells(row, col).setFont([](sheet::Font& f) {
                f.name = "ＭＳ ゴシック";
                f.size = 11;
            });
        }
        ws.cells(row, 2).setValue(Variant("|"));  // no room to run on into
        ws.cells(row, 3).setWrapText(true);
        ws.range("D" + std::to_string(row) + ":E" + std::to_string(row)).Merge();
        ws.range("D" + std::to_string(row)).setValue(Variant(sheet::textEntry(c.text)));
        ws.range("D" + std::to_string(row)).setFont([](sheet::Font& f) {
            f.name = "ＭＳ ゴシック";
            f.size = 14;
        });
        row += 1;
    }
    const std::vector<sheet::DrawnText> texts = drawn(ws);
    row = 1;
    for (const Case& c : cases) {
        for (int col : {1, 3, 4}) {
            const sheet::DrawnText& t = at(texts, row, col);
            SCOPED_TRACE(std::string(c.text) + " in " + sheet::cellAddress(row, col) + ", drawn \"" + t.drawn.toStdString() +
                         "\" at " + std::to_string(t.size) + " pt");
            const double own = col == 4 ? 14 : 11;
            EXPECT_TRUE(t.fits);
            EXPECT_FALSE(t.shortened);
            EXPECT_TRUE(t.frame.contains(t.ink));
            // On more than one line: its ink is taller than one line of its glyphs.
            const bool lines = t.drawn.contains('\n') || t.ink.height() > 1.5 * t.size;
            if (c.words) {
                EXPECT_NEAR(t.size, own, 0.01) << "made smaller though it wraps at its own size";
                EXPECT_TRUE(lines);
            } else {
                EXPECT_FALSE(lines) << "a text with no place to break is broken";
                EXPECT_LT(t.size, own);
                EXPECT_GE(t.size, sheet::kLeastLegiblePoints - 0.01);
                EXPECT_EQ(t.drawn, QString::fromUtf8(c.text));
            }
        }
        ++row;
    }
}

// Pairs of identifiers that differ in their last character only, of 12 to 20 characters,
// half- and full-width: in a stacked cell too short for them at 6 pt (the variation diagram's
// number cell) each prints whole, turned; in a cell that holds none of them at 6 pt, none with
// no place to break is shortened into a text another could print: "#" signs, at 6 pt, and the
// page check names it. A number in Japanese characters is Japanese text to the renderer (it
// has places to break): where nothing holds it, it is shortened with the mark, as words are.
TEST(BreakPlaces, AnIdentifierIsNeverShortenedIntoAnothers) {
    const std::vector<std::string> numbers = {
        "BM2024-00123",         "BM2024-00124",          "12345678901234567891", "12345678901234567892",
        "ＢＭ２０２４－００１２３", "ＢＭ２０２４－００１２４",
        "交点第一二三四五六七八九十一二三四五六甲", "交点第一二三四五六七八九十一二三四五六乙",
    };
    const std::size_t onePiece = 6;  // the first six have no place to break
    Application app;
    Worksheet& ws = app.addWorkbook().ActiveSheet();
    for (int c = 1; c <= 2 * static_cast<int>(numbers.size()) + 2; ++c) ws.setColumnWidth(c, 1.875);  // 15 pt
    ws.setRowHeight(1, 69);
    ws.setRowHeight(2, 11);
    auto style = [&](const std::string& cell, bool stacked) {
        sheet::Range r = ws.range(cell);
        r.setNumberFormat("@");
        r.setFont([](sheet::Font& f) { f.size = 7; });
        r.setHorizontalAlignment(sheet::xlCenter);
        r.setVerticalAlignment(sheet::xlBottom);
        if (stacked) {
            r.setOrientation(sheet::xlVertical);
            r.setWrapText(true);
        }
        r.Borders().setLineStyle(sheet::xlContinuous);
    };
    int col = 1;
    for (const std::string& n : numbers) {
        const std::string top = sheet::cellAddress(1, col), low = sheet::cellAddress(2, col);
        style(top, true);
        style(low, false);
        ws.range(top).setValue(Variant(n));
        ws.range(low).setValue(Variant(n));
        ++col;
    }
    // Words beside them: a Japanese caption too long for either cell.
    const std::string words = "鹿児島県薩摩川内市東白川郡矢祭町大字東上ノ原二丁目北側";
    style(sheet::cellAddress(1, col), true);
    style(sheet::cellAddress(2, col), false);
    ws.cells(1, col).setValue(Variant(words));
    ws.cells(2, col).setValue(Variant(words));
    const std::vector<sheet::DrawnText> texts = drawn(ws);
    for (int c = 1; c <= static_cast<int>(numbers.size()); ++c) {
        const QString n = QString::fromStdString(numbers[static_cast<std::size_t>(c - 1)]);
        const sheet::DrawnText& tall = at(texts, 1, c);
        const sheet::DrawnText& low = at(texts, 2, c);
        SCOPED_TRACE(numbers[static_cast<std::size_t>(c - 1)] + ": drawn \"" + tall.drawn.toStdString() + "\" and \"" +
                     low.drawn.toStdString() + "\"");
        // Whole in the tall cell: turned a quarter (reading downward), on one line or two.
        EXPECT_TRUE(tall.fits);
        EXPECT_FALSE(tall.shortened);
        EXPECT_EQ(QString(tall.drawn).remove('\n'), n);
        EXPECT_DOUBLE_EQ(tall.degrees, -90);
        EXPECT_GE(tall.size, sheet::kLeastLegiblePoints - 0.01);
        EXPECT_TRUE(tall.frame.contains(tall.ink));
        // Not even at 6 pt in the low cell: signs at 6 pt, never a shortened text; named.
        EXPECT_NEAR(low.size, sheet::kLeastLegiblePoints, 0.01);
        EXPECT_TRUE(low.frame.contains(low.ink));
        if (static_cast<std::size_t>(c) <= onePiece) {
            EXPECT_FALSE(low.shortened);
            EXPECT_TRUE(signs(low.drawn));
            EXPECT_FALSE(low.fits);
        } else {
            EXPECT_TRUE(low.shortened);
            EXPECT_TRUE(low.fits);
        }
        for (const sheet::DrawnText& other : texts)
            if (other.row <= 2 && other.col != c && other.col <= static_cast<int>(numbers.size())) {
                EXPECT_NE(QString(tall.drawn).remove('\n'), QString(other.drawn).remove('\n'));
            }
    }
    const sheet::DrawnText& stackedWords = at(texts, 1, col);
    const sheet::DrawnText& lowWords = at(texts, 2, col);
    EXPECT_TRUE(stackedWords.shortened || stackedWords.fits) << stackedWords.drawn.toStdString();
    EXPECT_TRUE(lowWords.shortened) << lowWords.drawn.toStdString();
    EXPECT_TRUE(lowWords.drawn.endsWith(QChar(0x2026)));
    // The page check names the cells whose number cannot be printed, and those only.
    const std::vector<std::string> faults = sheet::pageTextFaults(sheet::paginate(ws).at(0));
    std::string all;
    for (const std::string& f : faults) all += f + "\n";
    for (int c = 1; c <= static_cast<int>(numbers.size()); ++c) {
        EXPECT_EQ(all.find(sheet::cellAddress(2, c) + " ") != std::string::npos, static_cast<std::size_t>(c) <= onePiece)
            << all;
        EXPECT_EQ(all.find(sheet::cellAddress(1, c) + " "), std::string::npos) << all;
    }
}

// A text that starts with a written date and goes on with words held to it ("(土)" after the
// day), in cells of one to four lines' room too narrow for the day and those words on a line
// even at 6 pt: the day prints whole on its line, the frame holds what is printed, and what
// follows the day goes with the mark after what is printed (on a line of its own where the
// day leaves it no room), never the day.
TEST(BreakPlaces, ADayKeptWithWordsHeldToItKeepsTheDayInsideItsFrame) {
    const QString day = QStringLiteral("平成17年12月31日");
    const std::vector<QString> texts = {day + QStringLiteral("(土)　午後13時00分"),
                                        day + QStringLiteral("(土)午後13時00分"),
                                        day + QStringLiteral("（土曜日）　記録"),
                                        day + QStringLiteral("(土)　午後13時00分　観測記録の備考をここに書き残す")};
    const double heights[] = {11, 20, 30, 40};
    Application app;
    Worksheet& ws = app.addWorkbook().ActiveSheet();
    ws.setColumnWidth(1, 10);  // the day at 6 pt, and not the words held to it
    int row = 1;
    for (const QString& t : texts)
        for (double h : heights) {
            ws.setRowHeight(row, h);
            ws.cells(row, 1).setValue(Variant(sheet::textEntry(t.toStdString())));
            ws.cells(row, 1).setWrapText(true);
            ws.cells(row, 1).setFont([](sheet::Font& f) { f.size = 9; });
            ++row;
        }
    const std::vector<sheet::DrawnText> drawnTexts = drawn(ws);
    for (int r = 1; r < row; ++r) {
        const sheet::DrawnText& t = at(drawnTexts, r, 1);
        SCOPED_TRACE(t.text.toStdString() + " in a frame " + std::to_string(t.frame.height()) + " pt high, drawn \"" +
                     t.drawn.toStdString() + "\" at " + std::to_string(t.size) + " pt");
        EXPECT_TRUE(t.fits);
        EXPECT_TRUE(t.frame.contains(t.ink));
        EXPECT_GE(t.size, sheet::kLeastLegiblePoints - 0.01);
        EXPECT_TRUE(t.drawn.section('\n', 0, 0).startsWith(day));
        // What does not print is marked: the text whole, or the mark after what is printed.
        auto flat = [](QString s) { return s.remove('\n').remove(' ').remove(QChar(0x3000)); };
        EXPECT_TRUE(flat(t.drawn) == flat(t.text) || t.drawn.endsWith(QChar(0x2026)));
    }
}

// A name without a blank in a cell the form wraps and shrinks is one word: on one line, made
// smaller down to 6 pt, before it is broken inside; one too long for 6 pt is broken. In a cell
// that only wraps, Japanese text without blanks wraps between its characters at its own size.
TEST(BreakPlaces, ANameWithoutABlankShrinksBeforeItBreaks) {
    struct Case {
        const char* text;
        bool shrinks;  // the cell wraps and shrinks
        bool oneLine;
    };
    const Case cases[] = {
        {"勘解由小路", true, true},
        {"長谷川健一郎", true, true},
        {"勘解由小路長谷川健一郎左衛門", true, false},  // not on one line at 6 pt
        {"勘解由小路", false, false},
        {"長谷川健一郎", false, false},
    };
    Application app;
    Worksheet& ws = app.addWorkbook().ActiveSheet();
    ws.setColumnWidth(1, 6.5);  // four characters of 9 pt, six of 6 pt
    int row = 1;
    for (const Case& c : cases) {
        ws.setRowHeight(row, 60);
        ws.cells(row, 1).setValue(Variant(sheet::textEntry(c.text)));
        ws.cells(row, 1).setWrapText(true);
        ws.cells(row, 1).setShrinkToFit(c.shrinks);
        ws.cells(row, 1).setFont([](sheet::Font& f) {
            f.name = "ＭＳ 明朝";
            f.size = 9;
        });
        ++row;
    }
    const std::vector<sheet::DrawnText> texts = drawn(ws);
    row = 1;
    for (const Case& c : cases) {
        const sheet::DrawnText& t = at(texts, row++, 1);
        SCOPED_TRACE(std::string(c.text) + (c.shrinks ? " (wraps and shrinks)" : " (wraps)") + ", drawn \"" +
                     t.drawn.toStdString() + "\" at " + std::to_string(t.size) + " pt in " +
                     std::to_string(t.frame.width()) + " pt");
        EXPECT_TRUE(t.fits);
        EXPECT_FALSE(t.shortened);
        EXPECT_TRUE(t.frame.contains(t.ink));
        const bool lines = t.drawn.contains('\n') || t.ink.height() > 1.5 * t.size;
        EXPECT_EQ(lines, !c.oneLine);
        if (c.oneLine) {
            EXPECT_LT(t.size, t.ownSize);
            EXPECT_GE(t.size, sheet::kLeastLegiblePoints - 0.01);
        } else {
            EXPECT_NEAR(t.size, t.ownSize, 0.01) << "made smaller though it is broken";
        }
    }
}

}  // namespace break_places_test
