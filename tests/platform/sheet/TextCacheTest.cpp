// The renderer's kept texts: laid out once while they are in use, drawn alike however long they
// were kept, and wrapped texts bounded where their cell lies.

#include "sheet/PaintHelpers.h"
#include "sheet/Render.h"
#include "sheet/Sheet.h"

#include <QFontMetricsF>
#include <QImage>

#include <gtest/gtest.h>

namespace {

using vb::Variant;

// A device of 72 dpi, as the renderer measures on.
QImage pointDevice() {
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(2835);
    device.setDotsPerMeterY(2835);
    return device;
}

// The texts of two large reports printed in turn (a portrait table of some 15,000 words and a
// landscape one of some 8,000, in fonts of their own) are laid out the first time only: more
// texts than the renderer once kept made every output lay them all out again.
TEST(LaidOutTexts, OfTwoLargeReportsStayKeptWhenPrintedInTurn) {
    QImage device = pointDevice();
    sheet::Font portrait;
    portrait.name = "ＭＳ 明朝";
    portrait.size = 8;
    sheet::Font landscape = portrait;
    landscape.size = 9;
    const QFont a = sheet::paintFont(portrait, &device), b = sheet::paintFont(landscape, &device);
    auto printBoth = [&] {
        for (int i = 0; i < 15000; ++i) sheet::laidOutLine(a, &device, QStringLiteral("%1.0010").arg(i));
        for (int i = 0; i < 8000; ++i) sheet::laidOutLine(b, &device, QStringLiteral("S%1-04").arg(i));
    };
    printBoth();
    const size_t once = sheet::laidOutTexts();
    printBoth();
    printBoth();
    EXPECT_EQ(sheet::laidOutTexts(), once);
}

// A page drawn after many other texts went through the renderer (its kept texts dropped and
// laid out again) looks as it did, and a measured text has the advance the font gives it.
TEST(LaidOutTexts, DrawAlikeAfterTheKeptTextsTurnOver) {
    sheet::Application app;
    sheet::Worksheet& ws = app.addWorkbook().ActiveSheet();
    ws.range("B2").setValue(Variant("水準点 S05000001-18"));
    ws.range("C3").setValue(Variant(100.018));
    ws.range("D4").setValue(Variant("(℃) μm/m"));
    const sheet::Page page = sheet::paginate(ws).front();
    const QImage before = sheet::pageImage(page, 144);
    QImage device = pointDevice();
    const QFont font = sheet::paintFont(sheet::Font{}, &device);
    for (int i = 0; i < 80000; ++i) sheet::laidOutLine(font, &device, QStringLiteral("x%1").arg(i));
    EXPECT_TRUE(sheet::pageImage(page, 144) == before);
    const QString text = QStringLiteral("補正後標高 100.0180");
    EXPECT_EQ(sheet::measuredLine(font, &device, text).advance, QFontMetricsF(font, &device).horizontalAdvance(text));
}

// A wrapped caption is bounded as the font's metrics bound it in its cell, wherever the cell
// lies on the sheet (its bounds are kept for the box, not for the place).
TEST(LaidOutTexts, WrappedTextsAreBoundedInTheirCellWhereverItLies) {
    sheet::Application app;
    sheet::Worksheet& ws = app.addWorkbook().ActiveSheet();
    ws.setColumnWidth(2, 7.13);
    ws.setColumnWidth(5, 7.13);
    ws.setRowHeight(3, 60);
    ws.setRowHeight(41, 60);
    for (const char* cell : {"B3", "E41", "B41"}) {
        ws.range(cell).setWrapText(true);
        ws.range(cell).setValue(Variant("水準点の番号と観測年月日"));
    }
    QImage device = pointDevice();
    const QFontMetricsF fm(sheet::paintFont(ws.styleAt(3, 2).font, &device), &device);
    int wrapped = 0;
    for (const sheet::TextPlacement& t : sheet::textPlacements(sheet::paginate(ws).front())) {
        const QRectF inner = t.box.adjusted(1.5, 0.55, -1.5, -0.55);
        EXPECT_EQ(t.needed, fm.boundingRect(inner, Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap, t.text))
            << t.row << "," << t.col;
        ++wrapped;
    }
    EXPECT_EQ(wrapped, 3);
}

// A wrapped text is drawn by the painter the first time and from the pieces the painter drew
// after that: every alignment, one line or several, broken at blanks, at line ends or inside
// a word, mixed scripts, and texts too tall for their cell (cut at it) look the same each
// time.
TEST(LaidOutTexts, WrappedTextsDrawAlikeWhenDrawnAgain) {
    struct Case {
        const char* text;
        int horizontal, vertical;
        double width, height;
    };
    const Case cases[] = {
        {"観測者 W1", sheet::xlLeft, sheet::xlBottom, 40, 14},
        {"水準点の番号と観測年月日 W2", sheet::xlCenter, sheet::xlCenter, 7.13, 27.75},
        {"結果(Ⅰ) m W3", sheet::xlRight, sheet::xlTop, 6, 30},
        {"都道府県\n(下段) W4", sheet::xlCenter, sheet::xlCenter, 9, 27.75},
        {"市12 埼玉県 W5", sheet::xlCenter, sheet::xlTop, 2.5, 60},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 W6", sheet::xlLeft, sheet::xlTop, 4, 40},
        {"  両端に空白  W7  ", sheet::xlRight, sheet::xlBottom, 6, 30},
        {"高すぎる文 高すぎる文 高すぎる文 W8", sheet::xlCenter, sheet::xlCenter, 5, 12},
        // Japanese words without blanks break at their places at the font's own size.
        {"水準点の番号と観測年月日の欄Ｗ９", sheet::xlCenter, sheet::xlCenter, 7.13, 27.75},
    };
    sheet::Application app;
    sheet::Worksheet& ws = app.addWorkbook().ActiveSheet();
    int row = 2;
    for (const Case& c : cases) {
        ws.setColumnWidth(2, c.width);
        ws.setRowHeight(row, c.height);
        const std::string cell = "B" + std::to_string(row);
        ws.range(cell).setWrapText(true);
        ws.range(cell).setHorizontalAlignment(c.horizontal);
        ws.range(cell).setVerticalAlignment(c.vertical);
        ws.range(cell).setValue(Variant(c.text));
        row += 2;
    }
    const sheet::Page page = sheet::paginate(ws).front();
    const QImage byThePainter = sheet::pageImage(page, 144);
    const size_t laidOut = sheet::laidOutTexts();
    const QImage recorded = sheet::pageImage(page, 144);
    EXPECT_GT(sheet::laidOutTexts(), laidOut);  // the pieces were laid out on their own
    EXPECT_TRUE(recorded == byThePainter);
    EXPECT_TRUE(sheet::pageImage(page, 144) == byThePainter);
}

}  // namespace
