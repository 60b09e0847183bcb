// Where the fitting rule breaks a caption that holds brackets: never right after an opening
// bracket nor right before a closing one, of either width, at any cell width that makes it
// break; the caption's characters all stay, in order.

#include "sheet/NumberFormat.h"
#include "sheet/Render.h"
#include "sheet/Sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bracket_breaks_test {

using sheet::Application;
using sheet::Worksheet;
using vb::Variant;

bool opening(QChar c) { return QStringLiteral("([{（［｛「『【〔").contains(c); }
bool closing(QChar c) { return QStringLiteral(")]}）］｝」』】〕").contains(c); }

TEST(BracketBreaks, NoLineEndsOnAnOpeningBracketOrStartsOnAClosingOne) {
    const std::vector<std::string> captions = {
        "(10-6)/(μm)", "Ⅰ－Ⅱ(mm)", "標高(m)", "往復差(mm)", "補正数（ｍｍ）", "(1)-(2)", "温度(℃)",
        "距離(km)計", "[小計]", "前回標高（ｍ）", "変動量[mm](今回-前回)",
    };
    // Widths from a few characters to most of the caption: each makes some caption break.
    const std::vector<double> widths = {2.5, 3, 3.5, 4, 4.5, 5, 6, 7};
    Application app;
    Worksheet& ws = app.addWorkbook().ActiveSheet();
    int col = 1;
    for (double w : widths) {
        ws.setColumnWidth(col, w);
        ws.setColumnWidth(col + 1, 1);
        col += 2;
    }
    int row = 1;
    for (const std::string& c : captions) {
        ws.setRowHeight(row, 40);
        for (int k = 0; k < static_cast<int>(widths.size()); ++k) {
            sheet::Range r = ws.cells(row, 1 + 2 * k);
            r.setValue(Variant(sheet::textEntry(c)));
            r.setWrapText(true);
            r.setFont([](sheet::Font& f) { f.size = 9; });
            ws.cells(row, 2 + 2 * k).setValue(Variant("|"));
        }
        ++row;
    }
    sheet::TextFrameRecording recording;
    sheet::pageImage(sheet::paginate(ws).at(0), 72);
    int broken = 0;
    for (const sheet::DrawnText& t : recording.texts()) {
        if (t.col % 2 == 0) continue;
        SCOPED_TRACE(t.text.toStdString() + " in " + sheet::cellAddress(t.row, t.col) + ", drawn \"" +
                     t.drawn.toStdString() + "\"");
        const QStringList lines = t.drawn.split('\n');
        if (lines.size() > 1) ++broken;
        QString rejoined;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString& l = lines[i];
            rejoined += l;
            if (l.isEmpty()) continue;
            if (i + 1 < lines.size()) {
                EXPECT_FALSE(opening(l.back())) << "line " << i + 1 << " ends on its bracket";
            }
            if (i > 0) {
                EXPECT_FALSE(closing(l.front())) << "line " << i + 1 << " starts on a closing bracket";
            }
        }
        EXPECT_EQ(rejoined, t.text);
        EXPECT_TRUE(t.fits);
    }
    EXPECT_GT(broken, 20);  // the widths do make the captions break
}

}  // namespace bracket_breaks_test

// A written date (an era's name, 年月日, digits of either width) is one word to the fitting rule:
// in a cell two lines high where it does not fit on one line at its own size, it shrinks onto
// one line, never broken after its era's first character or shortened into another day.
TEST(BracketBreaks, AWrittenDateHoldsTogether) {
    const std::vector<std::string> dates = {"平成17年4月1日",     "平成１７年４月１日", "令和元年5月1日",
                                            "令和05年12月31日",   "２００５年０４月０１日", "2005年4月1日",
                                            "平成十七年四月一日", "令和元年五月一日",     "二〇〇五年四月一日",
                                            "Ｈ１７．４．１"};
    Application app;
    Worksheet& ws = app.addWorkbook().ActiveSheet();
    ws.setColumnWidth(1, 9);
    ws.setColumnWidth(2, 1);
    int row = 1;
    for (const std::string& d : dates) {
        ws.setRowHeight(row, 26);
        ws.cells(row, 1).setValue(Variant(sheet::textEntry(d)));
        ws.cells(row, 1).setWrapText(true);
        ws.cells(row, 1).setFont([](sheet::Font& f) { f.size = 11; });
        ws.cells(row, 2).setValue(Variant("|"));
        ++row;
    }
    sheet::TextFrameRecording recording;
    sheet::pageImage(sheet::paginate(ws).at(0), 72);
    for (const sheet::DrawnText& t : recording.texts()) {
        if (t.col != 1) continue;
        SCOPED_TRACE(t.text.toStdString() + ", drawn \"" + t.drawn.toStdString() + "\" at " + std::to_string(t.size));
        EXPECT_EQ(t.drawn, t.text);
        EXPECT_LT(t.ink.height(), 1.5 * t.size) << "on more than one line";
        EXPECT_TRUE(t.fits);
    }
}

// A date kept with its time, in a cell of one line too narrow for both at the least legible
// size: the time is what goes, whole, never the day; the day stays one word.
TEST(BracketBreaks, ADateKeptWithItsTimeKeepsItsDay) {
    struct Case {
        std::string stored, day;
        double width;  // of its column: the day fits at the least legible size, the time with it not
    };
    const std::vector<Case> dates = {{"2005/04/01 0:00:00", "2005/04/01", 8},
                                     {"2005/4/1 12:30:00", "2005/4/1", 7},
                                     {"平成十七年四月一日 0:00:00", "平成十七年四月一日", 12},
                                     {"2005-04-01T12:34:56", "2005-04-01", 8}};
    Application app;
    Worksheet& ws = app.addWorkbook().ActiveSheet();
    for (std::size_t i = 0; i < dates.size(); ++i) {
        const int row = static_cast<int>(i) + 1, col = 2 * static_cast<int>(i) + 1;
        ws.setColumnWidth(col, dates[i].width);
        ws.setColumnWidth(col + 1, 1);
        ws.setRowHeight(row, 11);
        ws.cells(row, col).setNumberFormat("@");
        ws.cells(row, col).setValue(Variant(dates[i].stored));
        ws.cells(row, col).setFont([](sheet::Font& f) { f.size = 9; });
        ws.cells(row, col + 1).setValue(Variant("|"));
    }
    sheet::TextFrameRecording recording;
    sheet::pageImage(sheet::paginate(ws).at(0), 72);
    int seen = 0;
    for (const sheet::DrawnText& t : recording.texts()) {
        if (t.col % 2 == 0) continue;
        ++seen;
        const std::string day = dates[static_cast<std::size_t>(t.row - 1)].day;
        SCOPED_TRACE(t.text.toStdString() + ", drawn \"" + t.drawn.toStdString() + "\"");
        // The day, with the mark where it has room: the time goes whole, never a part of it.
        const QString d = QString::fromStdString(day);
        EXPECT_TRUE(t.drawn == d + QChar(0x2026) || t.drawn == d);
        EXPECT_FALSE(t.drawn.contains('\n'));
        EXPECT_TRUE(t.fits);
        EXPECT_GE(t.size, sheet::kLeastLegiblePoints - 0.01);
    }
    EXPECT_EQ(seen, static_cast<int>(dates.size()));
}

// A name with a blank between its family and given names, in a cell of two lines too narrow
// for it on one: it breaks at its blank, never inside the family or the given name.
TEST(BracketBreaks, ANameBreaksAtItsBlank) {
    const std::vector<std::pair<std::string, std::string>> names = {
        {"山田　太郎", "山田\n太郎"}, {"山田 太郎", "山田\n太郎"}, {"鈴木　花子", "鈴木\n花子"}};
    Application app;
    Worksheet& ws = app.addWorkbook().ActiveSheet();
    ws.setColumnWidth(1, 5.5);
    ws.setColumnWidth(2, 1);
    int row = 1;
    for (const auto& n : names) {
        ws.setRowHeight(row, 30);
        ws.cells(row, 1).setValue(Variant(n.first));
        ws.cells(row, 1).setWrapText(true);
        ws.cells(row, 1).setFont([](sheet::Font& f) { f.size = 8; });
        ws.cells(row, 2).setValue(Variant("|"));
        ++row;
    }
    sheet::TextFrameRecording recording;
    sheet::pageImage(sheet::paginate(ws).at(0), 72);
    int seen = 0;
    for (const sheet::DrawnText& t : recording.texts()) {
        if (t.col != 1) continue;
        ++seen;
        EXPECT_EQ(t.drawn.toStdString(), names[static_cast<std::size_t>(t.row - 1)].second) << t.text.toStdString();
        EXPECT_TRUE(t.fits);
    }
    EXPECT_EQ(seen, static_cast<int>(names.size()));
}
