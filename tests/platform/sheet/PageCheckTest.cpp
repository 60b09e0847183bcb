// The page check of what is printed whole and legible: a glyph drawn below 6 pt, a text cut at
// its cell, drawn across a cell's rule into its neighbour or clipped by the page's printed
// area, a turned text too big for its cell; and a chart's own texts against its own plot (a
// title with no room left under it, a plot under its legend, a label under the legend). Each
// case is a small sheet drawn by the renderer, so a slip in the drawing's layout shows here as
// well as a slip in the check.

#include "sheet/Chart.h"
#include "sheet/PageCheck.h"
#include "sheet/Render.h"
#include "sheet/Sheet.h"
#include "support/CaseNames.h"
#include "support/PageOverlaps.h"

#include <QImage>

#include <gtest/gtest.h>

#include <functional>

namespace page_check_test {

using sheet::Application;
using sheet::Worksheet;
using vb::Variant;

const char* const kLongName = "一等水準点交第１２３４５号館山市北条六丁目地先";

struct PageCase {
    std::string name;
    std::function<void(Worksheet& report, Worksheet& data)> build;
    std::string found;  // a part of a finding; empty: nothing found
};

// A line chart of ten points from the data sheet ("標高" in B, ten heights), placed at the top
// of the report sheet; `format` changes it.
sheet::Chart& lineChart(Worksheet& report, Worksheet& data, double width, double height) {
    data.range("B1").setValue(Variant("標高"));
    for (int i = 0; i < 10; ++i) {
        data.cells(i + 2, 1).setValue(Variant("No." + std::to_string(i + 1)));
        data.cells(i + 2, 2).setValue(Variant(10.0 + i));
    }
    sheet::Chart& c = *report.addChart(10, 10, width, height).chart;
    c.ChartWizard(data, "A1:B11", sheet::xlLine, sheet::xlColumns, 1, 1, true);
    return c;
}

void ruleRight(Worksheet& ws, const char* cell) {
    ws.range(cell).Borders(sheet::xlEdgeRight).setLineStyle(sheet::xlContinuous);
}

const std::vector<PageCase> kCases = {
    // ---- cells
    {"short_text_in_its_cell", [](Worksheet& ws, Worksheet&) { ws.range("A1").setValue(Variant("地区名")); }, ""},
    {"font_below_six_points",
     [](Worksheet& ws, Worksheet&) {
         ws.range("A1").setValue(Variant("地区名"));
         ws.range("A1").setFont([](sheet::Font& f) { f.size = 5; });
     },
     "A1 \"地区名\" is drawn at 5.0 pt, below the least legible 6.0 pt"},
    // Shrink to fit stops at 6 pt and wraps into a cell tall enough for the lines.
    {"shrunk_text_wraps_at_six_points_in_a_tall_cell",
     [](Worksheet& ws, Worksheet&) {
         ws.setRowHeight(1, 40);
         ws.range("A1").setShrinkToFit(true);
         ws.range("A1").setValue(Variant(kLongName));
     },
     ""},
    {"shrunk_text_too_long_for_a_short_cell_is_cut",
     [](Worksheet& ws, Worksheet&) {
         ws.setRowHeight(5, 8);
         ws.range("A5").setShrinkToFit(true);
         ws.range("A5").setValue(Variant(kLongName));
     },
     ""},
    {"wrapped_text_taller_than_its_cell_is_cut",
     [](Worksheet& ws, Worksheet&) {
         ws.range("A10").setWrapText(true);
         ws.range("A10").setValue(Variant(kLongName));
     },
     ""},
    // A text that overflows the page's first row reaches past the printed area.
    {"wrapped_text_above_the_first_row",
     [](Worksheet& ws, Worksheet&) {
         ws.range("A1").setWrapText(true);
         ws.range("A1").setValue(Variant(kLongName));
     },
     ""},
    {"wrapped_text_with_shrink_fits_its_cell",
     [](Worksheet& ws, Worksheet&) {
         ws.setRowHeight(1, 40);
         ws.range("A1").setWrapText(true);
         ws.range("A1").setShrinkToFit(true);
         ws.range("A1").setValue(Variant(kLongName));
     },
     ""},
    // A text longer than its cell runs on over empty neighbours with no rule between; where a
    // rule or the page's last column comes first, it is fitted into its own cell.
    {"text_running_on_over_empty_cells", [](Worksheet& ws, Worksheet&) { ws.range("A1").setValue(Variant(kLongName)); }, ""},
    {"text_running_on_across_a_rule",
     [](Worksheet& ws, Worksheet&) {
         ws.range("A1").setValue(Variant(kLongName));
         ruleRight(ws, "B1");
     },
     ""},
    // A centred text cut where its neighbour's name begins, with the rule it crossed between.
    {"centred_text_cut_across_its_own_rule",
     [](Worksheet& ws, Worksheet&) {
         ws.setColumnWidth(2, 0.75);
         ws.range("A1").setHorizontalAlignment(sheet::xlCenter);
         ws.range("A1").setValue(Variant("自首末地自首末地自首末地"));
         ruleRight(ws, "A1");
         ws.range("C1").setValue(Variant("至首末地"));
     },
     ""},
    // The last column of the page: the text has no paper to run on to.
    {"text_clipped_by_the_printed_area", [](Worksheet& ws, Worksheet&) { ws.range("H1").setValue(Variant(kLongName)); },
     ""},
    // A row lower than a line at 6 pt: not even "…" fits, and the check says so.
    {"text_in_a_row_lower_than_six_points_is_cut",
     [](Worksheet& ws, Worksheet&) {
         ws.setRowHeight(3, 4);
         ws.range("A3").setValue(Variant("地区名"));
     },
     "is cut: it needs"},
    // Turned texts: made smaller to fit the cell, with shrink to fit or without, and shortened
    // with "…" at 6 pt where even that is too big.
    {"turned_text_too_big_for_its_cell",
     [](Worksheet& ws, Worksheet&) {
         ws.setRowHeight(1, 40);
         ws.range("A1").setOrientation(sheet::xlUpward);
         ws.range("A1").setValue(Variant(kLongName));
     },
     ""},
    {"turned_text_that_shrinks_to_its_cell",
     [](Worksheet& ws, Worksheet&) {
         ws.setRowHeight(1, 140);
         ws.range("A1").setOrientation(sheet::xlUpward);
         ws.range("A1").setShrinkToFit(true);
         ws.range("A1").setValue(Variant(kLongName));
     },
     ""},
    {"turned_text_shrunk_below_six_points",
     [](Worksheet& ws, Worksheet&) {
         ws.setRowHeight(1, 40);
         ws.range("A1").setOrientation(sheet::xlUpward);
         ws.range("A1").setShrinkToFit(true);
         ws.range("A1").setValue(Variant(kLongName));
     },
     ""},
    {"stacked_text_too_tall_for_its_cell",
     [](Worksheet& ws, Worksheet&) {
         ws.setRowHeight(1, 40);
         ws.range("A1").setOrientation(sheet::xlVertical);
         ws.range("A1").setValue(Variant(kLongName));
     },
     ""},
    {"caption_below_six_points",
     [](Worksheet& ws, Worksheet&) {
         sheet::Shape& box = ws.addTextBox(10, 10, 100, 20);
         box.text = "観測地域図";
         box.font.size = 5;
     },
     "caption \"観測地域図\" is drawn at 5.0 pt"},
    // ---- a chart's own texts against its own plot
    {"chart_with_title_and_right_legend",
     [](Worksheet& ws, Worksheet& data) {
         sheet::Chart& c = lineChart(ws, data, 300, 200);
         c.HasTitle = true;
         c.ChartTitle = "観測変動図";
         c.titleFont.size = 12;
         c.legend.position = sheet::xlLegendPositionRight;
     },
     ""},
    {"chart_title_with_no_room_left_under_it",
     [](Worksheet& ws, Worksheet& data) {
         sheet::Chart& c = lineChart(ws, data, 300, 120);
         c.HasTitle = true;
         c.ChartTitle = "変動";
         c.titleFont.size = 90;
     },
     "chart 1 has no room left for its plot"},
    {"chart_legend_wider_than_the_chart",
     [](Worksheet& ws, Worksheet& data) {
         sheet::Chart& c = lineChart(ws, data, 120, 200);
         c.legend.position = sheet::xlLegendPositionRight;
         c.SeriesCollection(1).name = "一等水準点交第１２３４５号の標高";
     },
     "chart 1"},
    {"chart_labels_below_six_points",
     [](Worksheet& ws, Worksheet& data) {
         sheet::Chart& c = lineChart(ws, data, 300, 200);
         c.Axes(sheet::xlCategory).tickLabels.font.size = 5;
     },
     "chart 1's category label \"No.1\" is drawn at 5.0 pt"},
    // ---- a page printed at a zoom: sizes as they reach the paper, cells and charts alike
    {"six_point_text_on_a_page_printed_at_93_percent",
     [](Worksheet& ws, Worksheet&) {
         ws.pageSetup.zoom = 93;
         ws.range("A1").setValue(Variant("地区名"));
         ws.range("A1").setFont([](sheet::Font& f) { f.size = 6; });
     },
     "A1 \"地区名\" is drawn at 5.6 pt, below the least legible 6.0 pt"},
    {"six_point_chart_labels_on_a_page_printed_at_93_percent",
     [](Worksheet& ws, Worksheet& data) {
         ws.pageSetup.zoom = 93;
         sheet::Chart& c = lineChart(ws, data, 300, 200);
         c.Axes(sheet::xlCategory).tickLabels.font.size = 6;
     },
     "chart 1's category label \"No.1\" is drawn at 5.6 pt"},
    // Data labels above points near the top, under a legend at the top: moved below their points.
    {"chart_data_labels_clear_of_a_top_legend",
     [](Worksheet& ws, Worksheet& data) {
         sheet::Chart& c = lineChart(ws, data, 300, 200);
         c.legend.position = sheet::xlLegendPositionTop;
         c.Axes(sheet::xlValue).setMinimumScale(0);
         c.Axes(sheet::xlValue).setMaximumScale(19);
         sheet::Series& s = c.SeriesCollection(1);
         for (size_t i = 2; i < 8; ++i) s.values[i] = Variant(19.0);  // the middle points at the top
         s.setHasDataLabels(true);
         s.dataLabels.position = sheet::xlLabelPositionAbove;
         s.dataLabels.orientation = 90;
     },
     ""},
};

class LegiblePages : public ::testing::TestWithParam<PageCase> {};

TEST_P(LegiblePages, FindsWhatIsNotPrintedWholeAndLegible) {
    Application app;
    sheet::Workbook& book = app.addWorkbook();
    Worksheet& report = book.ActiveSheet();
    Worksheet& data = book.addSheet("data");
    report.range("H40").setValue(Variant(" "));  // a page of eight columns and forty rows
    GetParam().build(report, data);
    testsupport::expectFirstPageOverlaps(report, GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(Pages, LegiblePages, ::testing::ValuesIn(kCases), [](const auto& info) { return info.param.name; });

// A shrunk text that would fall below 6 pt is drawn at 6 pt on several lines inside its cell,
// as the check reads it: the page's ink stays inside the cell and reaches its second line.
TEST(ShrinkToFit, StopsAtSixPointsAndWrapsInsideItsCell) {
    Application app;
    Worksheet& ws = app.addWorkbook().ActiveSheet();
    ws.setRowHeight(1, 40);
    ws.range("A1").setShrinkToFit(true);
    ws.range("A1").setValue(Variant(kLongName));
    ws.range("C3").setValue(Variant(" "));
    const sheet::Page page = sheet::paginate(ws).at(0);
    const std::vector<sheet::TextPlacement> texts = sheet::textPlacements(page);
    ASSERT_EQ(texts.size(), 2u);
    const sheet::TextPlacement& t = texts.front();
    EXPECT_GE(t.size, sheet::kLeastLegiblePoints - 0.01);
    EXPECT_FALSE(t.cut);
    EXPECT_GT(t.needed.height(), 2 * t.size) << "on one line";
    EXPECT_TRUE(t.box.contains(t.needed));

    // The ink on the page: inside the cell, on more than one line.
    const double dpi = 288, k = dpi / 72;
    const QImage img = sheet::pageImage(page, dpi);
    const sheet::PageSetup& ps = ws.pageSetup;
    const QRectF cell(ps.leftMargin * k, ps.topMargin * k, t.box.width() * k, t.box.height() * k);
    int outside = 0, top = img.height(), bottom = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            if (qGray(img.pixel(x, y)) > 128) continue;
            if (!cell.adjusted(-1, -1, 1, 1).contains(QPointF(x, y))) ++outside;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    EXPECT_EQ(outside, 0);
    EXPECT_GT(bottom - top, 1.5 * sheet::kLeastLegiblePoints * k) << "the text is drawn on one line";
}

// On a page printed at a zoom, shrink to fit stops where the text reaches the paper at 6 pt:
// at 93 % the sheet's 6.45 pt.
TEST(ShrinkToFit, StopsAtSixPointsOnThePaperOfAZoomedPage) {
    for (int zoom : {100, 93}) {
        Application app;
        Worksheet& ws = app.addWorkbook().ActiveSheet();
        ws.pageSetup.zoom = zoom;
        ws.setRowHeight(1, 12);  // too low for two lines at any size: shrunk to the least
        ws.range("A1").setShrinkToFit(true);
        ws.range("A1").setValue(Variant(kLongName));
        ws.range("C3").setValue(Variant(" "));
        const sheet::Page page = sheet::paginate(ws).at(0);
        const sheet::TextPlacement t = sheet::textPlacements(page).front();
        EXPECT_NEAR(t.size * zoom / 100, sheet::kLeastLegiblePoints, 0.01) << zoom << " %";
    }
}

// A turned text that shrinks to its cell is drawn inside it: no ink of it outside the cell.
TEST(ShrinkToFit, KeepsATurnedTextInsideItsCell) {
    Application app;
    Worksheet& ws = app.addWorkbook().ActiveSheet();
    ws.setRowHeight(1, 140);
    ws.range("A1").setOrientation(sheet::xlUpward);
    ws.range("A1").setShrinkToFit(true);
    ws.range("A1").setValue(Variant(kLongName));
    ws.range("C3").setValue(Variant(" "));
    const sheet::Page page = sheet::paginate(ws).at(0);
    const double dpi = 288, k = dpi / 72;
    const QImage img = sheet::pageImage(page, dpi);
    const sheet::PageSetup& ps = ws.pageSetup;
    const QRectF cell(ps.leftMargin * k, ps.topMargin * k, ws.columnWidthPoints(1) * k, 140 * k);
    int inside = 0, outside = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) <= 128) ++(cell.adjusted(-1, -1, 1, 1).contains(QPointF(x, y)) ? inside : outside);
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
}

// The chart check on a chart's recorded drawing: each fault of its own plot named.
TEST(ChartFaults, NameEachTextAndLegendInTheirOwnPlot) {
    sheet::ChartInk ink;
    ink.area = QRectF(0, 0, 300, 200);
    ink.room = QRectF(7, 7, 286, 186);
    ink.plot = QRectF(40, 30, 200, 140);
    EXPECT_TRUE(sheet::chartFaults(ink, 1).empty());

    sheet::ChartInk legend = ink;
    legend.legend = QRectF(220, 80, 60, 30);
    const std::vector<std::string> l = sheet::chartFaults(legend, 2);
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0], "chart 2's plot runs under its legend");

    sheet::ChartInk title = ink;
    title.texts.push_back({sheet::ChartText::Title, "観測変動図", QRectF(100, 20, 80, 16), 12});
    title.texts.push_back({sheet::ChartText::DataLabel, "2.1", QRectF(100, 100, 10, 8), 8});
    const std::vector<std::string> t = sheet::chartFaults(title, 1);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0], "chart 1's title \"観測変動図\" lies in its own plot");

    sheet::ChartInk under = ink;
    under.legend = QRectF(250, 80, 40, 30);
    under.texts.push_back({sheet::ChartText::ValueTick, "500", QRectF(243, 85, 20, 8), 8});
    const std::vector<std::string> u = sheet::chartFaults(under, 1);
    ASSERT_EQ(u.size(), 1u);
    EXPECT_EQ(u[0], "chart 1's tick label \"500\" lies under its legend");

    sheet::ChartInk none = ink;
    none.plot = QRectF();
    EXPECT_EQ(sheet::chartFaults(none, 3), std::vector<std::string>{"chart 3 has no room left for its plot"});
}

}  // namespace page_check_test
