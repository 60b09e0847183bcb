// The one fitting rule of the renderer, read back from the PDF: generated texts (letters and
// digits, full-width kanji, a number of digits written as text, a long name) in cells of
// several widths and heights, merged or not, level or turned a quarter either way or stacked,
// with texts in the cells beside them or not. Every word the PDF holds lies inside the frame
// of its cell, clear of its rules; a text is printed whole where it fits at 6 pt; words are
// shortened with "…" only where they do not, and a text with no place to break (an identifier,
// a row of digits) is never shortened: "#" signs stand in its place, and the page check names
// it; a text that fits on one line at its own size keeps it.

#include "sheet/NumberFormat.h"
#include "sheet/Render.h"
#include "sheet/Sheet.h"
#include "support/PaperCheck.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace fit_test {

using sheet::Application;
using sheet::Worksheet;
using vb::Variant;

const char* const kTexts[] = {
    "BM2024-001",
    "交点第１２３４号",
    "1234567890123456789",
    "一等水準点交第１２３４５号館山市北条六丁目地先 BM2024-001 の観測",
};
const int kOrientations[] = {sheet::xlHorizontal, sheet::xlUpward, sheet::xlDownward, sheet::xlVertical};
const double kWidths[] = {3, 6, 12, 30};  // columns B, D, F, H (characters)
const double kHeights[] = {11, 24, 60};

// A case cell and what it was given.
struct Written {
    int row, col;
    std::string text;
    int orientation;
    double size;
};

// The sheet of all cases: one case a row (two rows where merged), its cell in the column of
// its width, ruled all round, texts in the columns beside it on every other row.
std::vector<Written> writeCases(Worksheet& ws) {
    for (int c = 1; c <= 9; ++c) ws.setColumnWidth(c, c % 2 ? 4 : kWidths[c / 2 - 1]);
    std::vector<Written> out;
    int row = 1, n = 0;
    for (const char* text : kTexts)
        for (int orientation : kOrientations)
            for (int w = 0; w < 4; ++w)
                for (double height : kHeights) {
                    const bool merged = n % 3 == 1, neighbours = n % 2 == 0;
                    ++n;
                    const int col = 2 + 2 * w;
                    const double size = n % 4 == 0 ? 9 : 11;
                    ws.setRowHeight(row, height);
                    if (merged) ws.setRowHeight(row + 1, height);
                    const std::string area = sheet::cellAddress(row, col) +
                                             (merged ? ":" + sheet::cellAddress(row + 1, col) : std::string());
                    sheet::Range r = ws.range(area);
                    if (merged) r.Merge();
                    r.setFont([&](sheet::Font& f) {
                        f.name = "ＭＳ ゴシック";
                        f.size = size;
                    });
                    r.setOrientation(orientation);
                    r.setHorizontalAlignment(n % 3 == 0 ? sheet::xlCenter : sheet::xlGeneral);
                    r.setVerticalAlignment(n % 2 ? sheet::xlCenter : sheet::xlBottom);
                    r.Borders().setLineStyle(sheet::xlContinuous);
                    ws.cells(row, col).setValue(Variant(sheet::textEntry(text)));
                    if (neighbours) {
                        ws.cells(row, col - 1).setValue(Variant("左隣の文字"));
                        ws.cells(row, col + 1).setValue(Variant("右隣"));
                    }
                    out.push_back({row, col, text, orientation, size});
                    row += merged ? 2 : 1;
                }
    return out;
}

// Half-width units of a text (a full-width character counts two): its width in a font of fixed
// pitch is units × size / 2.
double units(const QString& s) { return testsupport::widthUnits(paper::joined(s)); }

TEST(FittingRule, EveryGeneratedTextKeepsInsideItsFrameOnPaper) {
    if (testsupport::paperToolsMissing()) GTEST_SKIP() << "poppler's tools are not installed";
    QTemporaryDir dir;
    Application app;
    Worksheet& ws = app.addWorkbook().ActiveSheet();
    const std::vector<Written> cases = writeCases(ws);
    const std::string file = dir.filePath("fit.pdf").toStdString();
    sheet::TextFrameRecording recording;
    sheet::writePdf(sheet::paginate(ws), file);
    const std::vector<testsupport::PaperPage> pages = testsupport::readPaper(file, 0);
    ASSERT_FALSE(pages.empty());
    // "#" signs in place of a text too big for its frame even at 6 pt are a fault the check
    // names; nothing else is.
    auto signs = [](const QString& s) { return !s.isEmpty() && s.count('#') == s.size(); };
    std::vector<paper::GlyphFault> faults = paper::checkGlyphsInFrames(pages, recording.texts());
    int named = 0;
    std::erase_if(faults, [&](const paper::GlyphFault& f) { return signs(f.text) && ++named; });
    EXPECT_TRUE(faults.empty()) << paper::describe(faults);

    int checked = 0, shortened = 0, whole = 0, hashed = 0;
    for (const Written& w : cases) {
        const auto it = std::find_if(recording.texts().begin(), recording.texts().end(),
                                     [&](const sheet::DrawnText& t) { return t.row == w.row && t.col == w.col; });
        ASSERT_NE(it, recording.texts().end()) << w.text;
        const sheet::DrawnText& t = *it;
        const QString input = QString::fromStdString(w.text);
        SCOPED_TRACE(w.text + " in " + sheet::cellAddress(w.row, w.col) + " turned " + std::to_string(w.orientation) +
                     ", printed \"" + t.drawn.toStdString() + "\"");
        ++checked;
        // An identifier or a row of digits has no place to break; the long name and the
        // Japanese number have.
        const bool onePiece = !input.contains(' ') && !input.contains(QString::fromUtf8("点"));
        EXPECT_GE(t.size, 6 - 0.01);
        EXPECT_LE(t.size, w.size + 0.01);
        // The text as the reader finds it in the cell.
        const QString printed = paper::textInFrame(pages, t);
        const bool turned = w.orientation == sheet::xlUpward || w.orientation == sheet::xlDownward;
        const bool stacked = w.orientation == sheet::xlVertical;
        // The frame's length along the lines and across them.
        const double along = turned || stacked ? t.frame.height() : t.frame.width();
        const double across = turned || stacked ? t.frame.width() : t.frame.height();
        // Shortened (or signs) only where the whole text cannot fit at 6 pt: a line at 6 pt
        // holds a half-width character in every 3 pt of the frame less its blanks (1.5 pt at
        // each end), and the frame holds a line in every 6 pt across it; a stack a character in
        // every 6 pt of the frame less its blanks (0.75 pt at each end), and turned it has the
        // room of a turned text.
        const double lines = std::floor(across / 6), perLine = std::floor((along - 3) / 3);
        if (t.shortened) {
            ++shortened;
            EXPECT_FALSE(onePiece) << "a text with no place to break is never shortened";
            EXPECT_TRUE(t.fits);
            ASSERT_TRUE(printed.endsWith(QChar(0x2026))) << printed.toStdString();
            EXPECT_TRUE(paper::joined(input).startsWith(printed.chopped(1))) << printed.toStdString();
            EXPECT_NEAR(t.size, 6, 0.01);
            if (stacked) EXPECT_GT(paper::joined(input).size() * 6.0, along - 1.5);
            else EXPECT_GT(units(input), perLine * lines) << "shortened though it fits";
        } else if (signs(t.drawn)) {
            ++hashed;
            EXPECT_TRUE(onePiece) << "words are shortened, not replaced";
            EXPECT_FALSE(t.fits) << "the check must name it";
            EXPECT_TRUE(signs(printed)) << printed.toStdString();
            EXPECT_GT(units(input), perLine * lines) << "signs though it fits";
        } else {
            ++whole;
            EXPECT_TRUE(t.fits);
            EXPECT_EQ(printed.toStdString(), paper::joined(input).toStdString());
        }
        // A text with room for itself on one line at its own size keeps its size.
        if (!stacked && units(input) * w.size / 2 + 5 <= along && w.size * 1.1 + 3 <= across) {
            EXPECT_NEAR(t.size, w.size, 0.01) << "made smaller though it fits";
        }
    }
    EXPECT_EQ(named, hashed);
    EXPECT_EQ(checked, 4 * 4 * 4 * 3);
    EXPECT_GT(shortened, 0);
    EXPECT_GT(hashed, 0);
    EXPECT_GT(whole, shortened + hashed);
}

// A caption runs on over empty neighbours with no rule between: its recorded frame takes them
// in, and the PDF's words lie inside it; a rule stops it, and it is fitted into its own cell.
TEST(FittingRule, ACaptionRunsOnOnlyOverFreeUnruledNeighbours) {
    if (testsupport::paperToolsMissing()) GTEST_SKIP() << "poppler's tools are not installed";
    QTemporaryDir dir;
    Application app;
    Worksheet& ws = app.addWorkbook().ActiveSheet();
    const char* caption = "観測年月日 2024/05/01 から 2024/05/31 まで";
    ws.range("A1").setValue(Variant(caption));
    ws.range("A3").setValue(Variant(caption));
    ws.range("A3").Borders(sheet::xlEdgeRight).setLineStyle(sheet::xlContinuous);
    ws.range("H5").setValue(Variant("."));
    const std::string file = dir.filePath("runon.pdf").toStdString();
    sheet::TextFrameRecording recording;
    sheet::writePdf(sheet::paginate(ws), file);
    const std::vector<testsupport::PaperPage> pages = testsupport::readPaper(file, 0);
    const std::vector<paper::GlyphFault> faults = paper::checkGlyphsInFrames(pages, recording.texts());
    EXPECT_TRUE(faults.empty()) << paper::describe(faults);
    const double column = ws.columnWidthPoints(1);
    for (const sheet::DrawnText& t : recording.texts()) {
        if (t.row == 1) {
            EXPECT_GT(t.frame.width(), column + 1);
            EXPECT_EQ(paper::textInFrame(pages, t).toStdString(), paper::joined(caption).toStdString());
        }
        if (t.row == 3) {
            EXPECT_NEAR(t.frame.width(), column, 0.01);
            EXPECT_FALSE(t.drawn.contains(' ') && !t.drawn.contains('\n') && t.size > 10.9) << "ran over the rule";
        }
    }
}

// The check itself: a word inside its frame clear of the rules passes; one that touches a rule,
// runs past it or is smaller than 6 pt is a fault; a word of no recorded text is left alone
// unless it lies on a recorded frame.
TEST(FittingRule, PageCheckHoldsATouchingWordAsAFault) {
    struct Case {
        const char* name;
        QRectF box;
        const char* word;
        bool fault;
    };
    const QRectF frame(100, 100, 60, 20);
    const Case cases[] = {
        {"inside_clear", QRectF(102, 104, 40, 10), "BM2024", false},
        {"touches_right_rule", QRectF(120, 104, 40, 10), "BM2024", true},
        {"touches_bottom_rule", QRectF(102, 110, 40, 10), "BM2024", true},
        {"past_the_left_rule", QRectF(95, 104, 40, 10), "BM2024", true},
        {"touches_left_rule", QRectF(100.3, 104, 40, 10), "BM2024", true},
        {"touches_top_rule", QRectF(102, 100.3, 40, 10), "BM2024", true},
        {"clear_of_the_left_rule_by_the_margin", QRectF(100.6, 104, 40, 10), "BM2024", false},
        {"turned_inside", QRectF(130, 101, 10, 18), "001", false},
        {"turned_past_the_top", QRectF(130, 98, 10, 18), "001", true},
        {"below_six_points", QRectF(102, 104, 20, 5), "BM2024", true},
        {"another_text_far_away", QRectF(300, 300, 40, 10), "頁", false},
        {"another_text_on_the_frame", QRectF(110, 104, 40, 10), "頁", true},
    };
    sheet::DrawnText t;
    t.page = 1;
    t.frame = frame;
    t.text = "BM2024-001";
    t.drawn = "BM2024-\n001";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::PaperPage p;
        p.size = QSizeF(595, 842);
        testsupport::PaperWord w;
        w.page = 1;
        w.box = c.box;
        w.text = c.word;
        w.size = std::min(c.box.width(), c.box.height());
        p.words.push_back(w);
        EXPECT_EQ(!paper::checkGlyphsInFrames({p}, {t}).empty(), c.fault) << paper::describe(paper::checkGlyphsInFrames({p}, {t}));
    }
}

// A real page: a left-aligned text printed at its cell's left blank passes the check; held
// against a frame that starts a quarter point before its first glyph (the text then runs into
// the frame's left margin, short of the rule), it fails it.
TEST(FittingRule, PageCheckHoldsATextInTheLeftMarginAsAFault) {
    if (testsupport::paperToolsMissing()) GTEST_SKIP() << "poppler's tools are not installed";
    QTemporaryDir dir;
    Application app;
    Worksheet& ws = app.addWorkbook().ActiveSheet();
    ws.setColumnWidth(1, 20);
    ws.range("A1").setValue(Variant("BM2024-001"));
    ws.range("A1").setHorizontalAlignment(sheet::xlLeft);
    ws.range("A1").Borders().setLineStyle(sheet::xlContinuous);
    const std::string file = dir.filePath("left.pdf").toStdString();
    sheet::TextFrameRecording recording;
    sheet::writePdf(sheet::paginate(ws), file);
    const std::vector<testsupport::PaperPage> pages = testsupport::readPaper(file, 0);
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(recording.texts().size(), 1u);
    ASSERT_EQ(pages[0].words.size(), 1u);
    const std::vector<paper::GlyphFault> faults = paper::checkGlyphsInFrames(pages, recording.texts());
    EXPECT_TRUE(faults.empty()) << paper::describe(faults);
    std::vector<sheet::DrawnText> moved = recording.texts();
    const double gap = pages[0].words[0].box.left() - moved[0].frame.left();
    ASSERT_GT(gap, 0.75) << "the text starts at its cell's blank";
    moved[0].frame.setLeft(pages[0].words[0].box.left() - 0.25);
    moved[0].frame.setRight(recording.texts()[0].frame.right());
    const std::vector<paper::GlyphFault> inMargin = paper::checkGlyphsInFrames(pages, moved);
    ASSERT_EQ(inMargin.size(), 1u);
    EXPECT_NE(inMargin[0].what.find("past its frame"), std::string::npos) << paper::describe(inMargin);
}

}  // namespace fit_test
