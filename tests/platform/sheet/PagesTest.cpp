// Pictures and texts on the printed page: black-and-white pictures hold only black and white
// pixels whatever their brightness, shapes do not widen the printed range, and a text too wide
// for its cell keeps its beginning in sight and out of the cell beside it.

#include "sheet/Render.h"
#include "sheet/Sheet.h"
#include "support/CaseNames.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using sheet::Application;
using sheet::Worksheet;
using vb::Variant;

// A colour picture with a transparent corner and a white ground, as scanned maps come.
QImage mapPicture(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            QRgb c = qRgb(255, 255, 255);
            if (x < w / 2) c = qRgb(x * 255 / w, 120, 255 - y * 255 / h);  // a colour wash
            if (y % 10 == 0) c = qRgb(0, 0, 0);
            if (x > w * 3 / 4 && y > h * 3 / 4) c = qRgba(0, 0, 0, 0);  // transparent corner
            if (x > w * 3 / 4 && y < h / 4) c = qRgba(90, 90, 90, 128);  // half-transparent grey
            img.setPixel(x, y, c);
        }
    img.setDotsPerMeterX(3780);
    img.setDotsPerMeterY(3780);
    return img;
}

// A sheet of eight columns and forty rows (one page) with the picture at B2.
Worksheet& sheetWithPicture(Application& app, const QImage& picture, QTemporaryDir& dir) {
    Worksheet& ws = app.addWorkbook().ActiveSheet();
    ws.range("A1").setValue(Variant("観測地域図"));
    ws.range("H40").setValue(Variant("以上"));
    const QString path = dir.filePath("map.png");
    EXPECT_TRUE(picture.save(path));
    ws.range("B2").Select();
    ws.insertPicture(path.toStdString());
    return ws;
}

struct BlackWhiteCase {
    std::string name;
    double brightness;
    double dpi;
};

class BlackAndWhite : public ::testing::TestWithParam<BlackWhiteCase> {};

TEST_P(BlackAndWhite, PicturesHoldOnlyBlackAndWhitePixelsAndWhiteStaysWhite) {
    QTemporaryDir dir;
    Application app;
    Worksheet& ws = sheetWithPicture(app, mapPicture(300, 200), dir);
    sheet::Shape& pic = ws.shapes().front();
    pic.colorType = sheet::msoPictureBlackAndWhite;
    pic.brightness = GetParam().brightness;
    const double dpi = GetParam().dpi;
    const std::vector<sheet::Page> pages = sheet::paginate(ws);
    ASSERT_EQ(pages.size(), 1u);
    QImage img = sheet::pageImage(pages[0], dpi);
    const double k = dpi / 72.0;
    const auto& ps = ws.pageSetup;
    const QRect inside(static_cast<int>(std::ceil((ps.leftMargin + ws.shapeLeft(pic)) * k)) + 1,
                       static_cast<int>(std::ceil((ps.topMargin + ws.shapeTop(pic)) * k)) + 1,
                       static_cast<int>(pic.width * k) - 2, static_cast<int>(pic.height * k) - 2);
    long grey = 0, white = 0, black = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb px = img.pixel(x, y);
            if (px == qRgb(255, 255, 255)) ++white;
            else if (px == qRgb(0, 0, 0)) ++black;
            else ++grey;
        }
    EXPECT_EQ(grey, 0);
    // The white ground (a quarter of the picture at least) and the transparent corner stay
    // paper white; the lines stay black.
    EXPECT_GT(white, long(inside.width()) * inside.height() / 4);
    EXPECT_GT(black, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, BlackAndWhite,
                         ::testing::Values(BlackWhiteCase{"darker_at_50dpi", 0.4, 50},
                                           BlackWhiteCase{"darker_at_150dpi", 0.4, 150},
                                           BlackWhiteCase{"unchanged_at_300dpi", 0.5, 300},
                                           BlackWhiteCase{"lighter_at_72dpi", 0.6, 72}),
                         testsupport::ByNameMember{});

TEST(PrintedRange, APictureWiderAndLongerThanTheCellsAddsNoPage) {
    QTemporaryDir dir;
    Application app;
    Worksheet& ws = sheetWithPicture(app, mapPicture(300, 200), dir);
    const size_t pages = sheet::paginate(ws).size();
    ASSERT_EQ(pages, 1u);
    // Several times the page's size: still one page, the picture cut at its edge.
    sheet::Shape& pic = ws.shapes().front();
    pic.scaleWidth(8);
    pic.scaleHeight(8);
    EXPECT_EQ(sheet::paginate(ws).size(), pages);
    const sheet::Page page = sheet::paginate(ws).front();
    EXPECT_EQ(page.lastCol, 8);
    EXPECT_EQ(page.lastRow, 40);
    // A sheet holding nothing but a picture still prints it.
    Worksheet& only = app.addWorkbook().ActiveSheet();
    only.range("C3").Select();
    only.insertPicture(dir.filePath("map.png").toStdString());
    EXPECT_EQ(sheet::paginate(only).size(), 1u);
}

// A text in a cell whose neighbours may be taken; where it ends up on the page.
struct WideTextCase {
    std::string name;
    int align;
    bool captionLeft;   // B1 holds a caption
    bool captionRight;  // D1 holds a caption
    bool merged;        // C1:D1 merged (the right caption then sits in E1)
    bool cut;           // the text cannot be shown at its own size (no free room beside it)
};

class WideTexts : public ::testing::TestWithParam<WideTextCase> {};

TEST_P(WideTexts, KeepTheirBeginningAndStayOutOfTakenCells) {
    const WideTextCase& c = GetParam();
    Application app;
    Worksheet& ws = app.addWorkbook().ActiveSheet();
    ws.range("J1").setValue(Variant("."));
    if (c.captionLeft) ws.range("B1").setValue(Variant("地区名"));
    if (c.merged) ws.range("C1:D1").Merge();
    if (c.captionRight) ws.range(c.merged ? "E1" : "D1").setValue(Variant("観測年"));
    ws.range("C1").setHorizontalAlignment(c.align);
    ws.range("C1").setValue(Variant("房総半島南部（館山・南房総）地区"));
    const std::vector<sheet::TextPlacement> texts = sheet::textPlacements(sheet::paginate(ws).front());
    const auto it = std::find_if(texts.begin(), texts.end(), [](const auto& t) { return t.row == 1 && t.col == 3; });
    ASSERT_NE(it, texts.end());
    // Never cut: run on over free neighbours at its own size, else fitted into its own cell
    // (made smaller, and shortened with "…" at 6 pt).
    EXPECT_FALSE(it->cut);
    EXPECT_EQ(it->size < 11 - 0.01, c.cut) << it->size;
    EXPECT_TRUE(it->room.adjusted(-0.01, -0.01, 0.01, 0.01).contains(it->needed));
    if (c.cut) { EXPECT_TRUE(it->box.contains(it->room)); }
    // The text starts inside the room it was given (its own cell where the one on the left is
    // taken), so its first characters can be read.
    if (c.captionLeft) { EXPECT_GE(it->needed.left(), it->box.left()); }
    for (const auto& o : texts) {
        if (o.col == 3) continue;
        EXPECT_FALSE(it->needed.intersected(o.box).width() > 0.01) << "runs into column " << o.col;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WideTexts,
    ::testing::Values(WideTextCase{"centred_caption_on_the_left", sheet::xlCenter, true, false, false, false},
                      WideTextCase{"centred_captions_on_both_sides", sheet::xlCenter, true, true, false, true},
                      WideTextCase{"centred_free_on_both_sides", sheet::xlCenter, false, false, false, false},
                      WideTextCase{"centred_in_a_merged_area", sheet::xlCenter, true, true, true, true},
                      WideTextCase{"left_caption_on_the_right", sheet::xlLeft, false, true, false, true},
                      WideTextCase{"left_free", sheet::xlLeft, true, false, false, false}),
    testsupport::ByNameMember{});

}  // namespace
