// Charts in the sheet model: series read from their source range, the calls the application
// refuses, charts carried by row blocks and sheet copies, all sheets copied into a new
// workbook, and the text orientation and shrink-to-fit keys of templates.

#include "sheet/Chart.h"
#include "sheet/Sheet.h"
#include "support/CaseNames.h"
#include "vb/Error.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace {

using sheet::Application;
using sheet::Chart;
using sheet::Worksheet;
using vb::Variant;

// A data sheet as the reports write it: rows 1 and 2 head the columns (row 1 empty, names in
// row 2), benchmark numbers in A and C, heights in B, variations in D with one missing and
// one written as text.
Worksheet& dataSheet(Application& app) {
    // The sheet belongs to a workbook held by app, so the returned reference is good only while
    // the caller's Application lives. Tests that need a second sheet add it to the same workbook
    // through ActiveWorkbook().
    Worksheet& ws = app.addWorkbook().ActiveSheet();
    ws.range("B2").setValue(Variant("標高"));
    ws.range("D2").setValue(Variant("変動量"));
    const char* names[] = {"1001", "1002", "交1-3", "1004"};
    for (int i = 0; i < 4; ++i) {
        // i runs from 0 to 3, so the points land in rows 3 to 6, right below the headings in row
        // 2.
        const std::string r = std::to_string(i + 3);
        // The text format must be set before the value. A General cell would read "1001" as a
        // number, and the benchmark numbers would no longer be texts.
        ws.range("A" + r).setNumberFormat("@");
        ws.range("C" + r).setNumberFormat("@");
        ws.range("A" + r).setValue(Variant(names[i]));
        ws.range("C" + r).setValue(Variant(names[i]));
        // B3 to B6 become 100.5, 101.5, 102.5 and 103.5, the values the source cases expect for
        // the first series.
        ws.range("B" + r).setValue(Variant(100.5 + i));
    }
    // D3 is a General cell, so this text is read as the number -1.5. D4 gets no value and is the
    // gap in the series.
    ws.range("D3").setValue(Variant("-1.5"));
    // With the text format the entry stays a text in a column of numbers; the cases expect it to
    // plot as 0, unlike the gap in D4.
    ws.range("D5").setNumberFormat("@");
    ws.range("D5").setValue(Variant("欠測"));
    ws.range("D6").setValue(Variant(2.0));
    return ws;
}

struct SourceCase {
    const char* name;
    const char* source;
    int plotBy;
    // How many leading label columns and rows the source has. When plotting by columns,
    // categoryLabels counts columns and seriesLabels counts rows; by rows the roles swap. With 0
    // the chart has to make up the labels itself.
    int categoryLabels, seriesLabels;
    // A series without a heading is expected as "系列" and its position, so the column C of A2:D6,
    // whose C2 is empty, gives "系列2".
    std::vector<std::string> seriesNames;
    std::vector<std::string> categories;
    std::vector<std::string> firstSeries;  // values as text, "" for a gap
};

class ChartSources : public ::testing::TestWithParam<SourceCase> {};

// Builds the chart on one sheet from cells of another, then compares series names, categories and
// the first series with the case. The remaining series are checked by name only.
TEST_P(ChartSources, GiveCategoriesSeriesNamesValuesAndGaps) {
    const SourceCase& c = GetParam();
    Application app;
    Worksheet& data = dataSheet(app);
    Worksheet& report = app.ActiveWorkbook().addSheet("report");
    Chart& chart = *report.addChart(10, 20, 300, 200).chart;
    // The final false switches the legend off, which the last check of this test reads back.
    chart.ChartWizard(data, c.source, sheet::xlLine, c.plotBy, c.categoryLabels, c.seriesLabels, false);
    std::vector<std::string> names;
    for (const sheet::Series& s : chart.SeriesCollection()) names.push_back(s.name);
    EXPECT_EQ(names, c.seriesNames);
    EXPECT_EQ(chart.categories(), c.categories);
    // An ASSERT, because asking for series 1 of an empty chart raises an error, which would hide
    // the real failure.
    ASSERT_FALSE(chart.SeriesCollection().empty());
    std::vector<std::string> values;
    // An empty Variant stands for a gap and is written as "", so a gap can be told from a text
    // cell, which arrives as "0".
    for (const Variant& v : chart.SeriesCollection(1).values) values.push_back(v.isEmpty() ? "" : v.toString());
    EXPECT_EQ(values, c.firstSeries);
    EXPECT_FALSE(chart.HasLegend);
}

// In two_areas_stacked, C1:D2 over C3:D6 makes six rows, of which rows 1 and 2 are headings
// although seriesLabels is 1, leaving four points. In by_rows, A3:B4 gives a series for each row,
// named from A, with the single value from B; without category labels the only category is "1".
INSTANTIATE_TEST_SUITE_P(
    Cases, ChartSources,
    ::testing::Values(
        SourceCase{"one_area", "A2:B6", sheet::xlColumns, 1, 1, {"標高"}, {"1001", "1002", "交1-3", "1004"},
                   {"100.5", "101.5", "102.5", "103.5"}},
        // Two areas stacked: both heading rows, then the points; a text plots as zero, an
        // empty cell is a gap.
        SourceCase{"two_areas_stacked", "C1:D2,C3:D6", sheet::xlColumns, 1, 1, {"変動量"},
                   {"1001", "1002", "交1-3", "1004"}, {"-1.5", "", "0", "2"}},
        // Two areas side by side: the categories of A and the series of D.
        SourceCase{"two_areas_beside", "A2:A6,D2:D6", sheet::xlColumns, 1, 1, {"変動量"},
                   {"1001", "1002", "交1-3", "1004"}, {"-1.5", "", "0", "2"}},
        SourceCase{"several_series", "A2:D6", sheet::xlColumns, 1, 1, {"標高", "系列2", "変動量"},
                   {"1001", "1002", "交1-3", "1004"}, {"100.5", "101.5", "102.5", "103.5"}},
        // Series by rows: the names from the first column.
        SourceCase{"by_rows", "A3:B4", sheet::xlRows, 0, 1, {"1001", "1002"}, {"1"}, {"100.5"}},
        SourceCase{"no_labels", "B3:B4", sheet::xlColumns, 0, 0, {"系列1"}, {"1", "2"}, {"100.5", "101.5"}}),
    testsupport::ByNameMember{});

// A call that must be refused, with a piece of the message that names the reason. The chart passed
// in already has the source A2:B6 of the sheet passed with it.
struct RefusedCall {
    const char* name;
    std::function<void(Chart&, const Worksheet&)> call;
    const char* messagePart;
};

class RefusedChartCalls : public ::testing::TestWithParam<RefusedCall> {};

// The chart first gets a valid source with one series, "標高", so that a refusal comes from the call
// of the case and not from an empty chart.
TEST_P(RefusedChartCalls, RaiseTheApplicationsError) {
    Application app;
    Worksheet& data = dataSheet(app);
    Chart& chart = *app.ActiveWorkbook().addSheet("report").addChart(0, 0, 100, 100).chart;
    chart.ChartWizard(data, "A2:B6");
    try {
        GetParam().call(chart, data);
        // Reached only if the call did not throw. An exception of another type is not caught below
        // and fails the test through the framework.
        FAIL() << "accepted";
    } catch (const vb::Error& e) {
        // The refusals share one error number, so the part of the description is what tells them
        // apart.
        EXPECT_EQ(e.Number, sheet::kAppError);
        EXPECT_NE(e.Description.find(GetParam().messagePart), std::string::npos) << e.Description;
    }
}

// Marker sizes 1 and 73 lie just outside the accepted 2 to 72. C3:D4 shares neither the rows nor
// the columns of A2:B6, so the two areas can be joined neither side by side nor stacked. The pairs
// in the axis messages are axis type and group: (2, 2) is the secondary value axis, (1, 2) the
// secondary category axis.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedChartCalls,
    ::testing::Values(
        RefusedCall{"column_gallery", [](Chart& c, const Worksheet& d) { c.ChartWizard(d, "A2:B6", 3); }, "折れ線"},
        RefusedCall{"areas_of_other_shapes", [](Chart& c, const Worksheet& d) { c.ChartWizard(d, "A2:B6,C3:D4"); },
                    "C3:D4"},
        RefusedCall{"no_address", [](Chart& c, const Worksheet& d) { c.ChartWizard(d, "A2:B6,1A"); }, "'1A'"},
        RefusedCall{"series_index", [](Chart& c, const Worksheet&) { c.SeriesCollection(2); }, "系列 2"},
        RefusedCall{"series_name", [](Chart& c, const Worksheet&) { c.SeriesCollection("変動量"); }, "変動量"},
        RefusedCall{"secondary_axis_unused",
                    [](Chart& c, const Worksheet&) { c.Axes(sheet::xlValue, sheet::xlSecondary); }, "(2, 2)"},
        RefusedCall{"secondary_category_axis",
                    [](Chart& c, const Worksheet&) { c.Axes(sheet::xlCategory, sheet::xlSecondary); }, "(1, 2)"},
        RefusedCall{"major_unit_zero", [](Chart& c, const Worksheet&) { c.Axes(sheet::xlValue).setMajorUnit(0); },
                    "MajorUnit"},
        RefusedCall{"marker_size_1", [](Chart& c, const Worksheet&) { c.SeriesCollection(1).setMarkerSize(1); },
                    "MarkerSize"},
        RefusedCall{"marker_size_73", [](Chart& c, const Worksheet&) { c.SeriesCollection(1).setMarkerSize(73); },
                    "MarkerSize"},
        RefusedCall{"chart_object_2", [](Chart&, const Worksheet& d) {
                        // The cast gives access to the workbook through Parent(). It is well
                        // defined because the sheet itself was made non-const in the test. The
                        // report sheet holds one chart, so index 2 does not exist.
                        const_cast<Worksheet&>(d).Parent()->sheet("report").chartObject(2);
                    }, "2"}),
    testsupport::ByNameMember{});

TEST(Charts, SecondaryAxisComesWithItsSeriesAndMarkerSizesKeepTheirLimits) {
    Application app;
    Worksheet& data = dataSheet(app);
    Chart& chart = *data.addChart(0, 0, 100, 100).chart;
    chart.ChartWizard(data, "A2:D6");
    EXPECT_FALSE(chart.HasAxis(sheet::xlValue, sheet::xlSecondary));
    // Moving one series to the secondary group is what brings the second value axis into being;
    // just before this it is absent, and asking for it would raise an error.
    chart.setAxisGroup(chart.SeriesCollection("標高"), sheet::xlSecondary);
    EXPECT_TRUE(chart.HasAxis(sheet::xlValue, sheet::xlSecondary));
    chart.Axes(sheet::xlValue, sheet::xlSecondary).setMaximumScale(600);
    EXPECT_EQ(*chart.Axes(sheet::xlValue, sheet::xlSecondary).maximumScale, 600);
    // The two value axes keep separate scales: the 600 set on the secondary one leaves the primary
    // without a fixed maximum.
    EXPECT_FALSE(chart.Axes(sheet::xlValue, sheet::xlPrimary).maximumScale.has_value());
    chart.setHasAxis(sheet::xlCategory, sheet::xlPrimary, false);
    EXPECT_FALSE(chart.HasAxis(sheet::xlCategory));
    sheet::Series& s = chart.SeriesCollection(1);
    // 2 and 72 are the ends of the accepted range, the counterparts of the refused 1 and 73.
    s.setMarkerSize(2);
    s.setMarkerSize(72);
    EXPECT_EQ(s.markerSize, 72);
    // Without an argument the labels are switched on; only the "show none" type takes them off
    // again.
    s.ApplyDataLabels();
    EXPECT_TRUE(s.hasDataLabels);
    s.ApplyDataLabels(sheet::xlDataLabelsShowNone);
    EXPECT_FALSE(s.hasDataLabels);
}

TEST(Charts, RowBlocksAndSheetCopiesCarryChartsOfTheirOwn) {
    Application app;
    Worksheet& data = dataSheet(app);
    Worksheet& report = app.ActiveWorkbook().addSheet("report");
    // With row 2 at 30 points, a chart whose top is at 40 starts inside it, and so inside the
    // block of rows copied below.
    report.setRowHeight(2, 30);
    sheet::Shape& obj = report.addChart(20, 40, 200, 150);  // in row 2, below A1
    EXPECT_EQ(obj.name, "Chart 1");
    obj.chart->ChartWizard(data, "A2:B6");
    // The position is saved before copyRows adds a second shape to the sheet, so the comparison
    // does not rely on obj afterwards.
    const int row = obj.row;
    const double dx = obj.dx, dy = obj.dy;
    // Rows 1 to 34 go to row 35 onwards, a shift of 34. A chart anchored in row 2 therefore gets
    // its copy in row 36, with the same offsets inside the row.
    report.copyRows(1, 34, 35);
    ASSERT_EQ(report.chartObjectCount(), 2);
    sheet::Shape& copy = report.chartObject(2);
    EXPECT_EQ(copy.name, "Chart 2");
    EXPECT_EQ(copy.row, row + 34);
    EXPECT_EQ(copy.dx, dx);
    EXPECT_EQ(copy.dy, dy);
    ASSERT_TRUE(copy.chart);
    // The copy is a chart of its own: changing it leaves the first as it was.
    copy.chart->Axes(sheet::xlValue).setMinimumScale(-30);
    // Series are counted from 1, but values is a plain vector counted from 0, so this is the point
    // from B3, which was 100.5.
    copy.chart->SeriesCollection(1).values[0] = Variant(1.0);
    Chart& first = *report.chartObject(1).chart;
    EXPECT_FALSE(first.Axes(sheet::xlValue).minimumScale.has_value());
    EXPECT_EQ(first.SeriesCollection(1).values[0].toDouble(), 100.5);
    // A sheet copy too.
    report.Activate();
    // The sheet now holds the chart and its row copy, so two charts are expected on the copied
    // sheet.
    Worksheet& sheetCopy = report.Copy();
    ASSERT_EQ(sheetCopy.chartObjectCount(), 2);
    sheetCopy.chartObject(1).chart->SeriesCollection(1).name = "x";
    EXPECT_EQ(first.SeriesCollection(1).name, "標高");
}

TEST(Workbooks, CopyingAllSheetsMakesANewActiveWorkbookWithTheSameActiveSheet) {
    Application app;
    Worksheet& data = dataSheet(app);
    data.setName("rptSokuhouData");
    // Taken from the sheet and not from ActiveWorkbook(), which will mean the copy once
    // CopyWorksheets has run.
    sheet::Workbook& source = *data.Parent();
    Worksheet& report = source.addSheet("rptSokuhou");
    report.addChart(0, 0, 100, 100).chart->ChartWizard(data, "A2:B6");
    report.Activate();
    sheet::Workbook& copy = source.CopyWorksheets();
    EXPECT_EQ(&app.ActiveWorkbook(), &copy);
    EXPECT_NE(&copy, &source);
    ASSERT_EQ(copy.sheetCount(), 2);
    EXPECT_EQ(copy.sheet(1).Name(), "rptSokuhouData");
    EXPECT_EQ(copy.sheet(2).Name(), "rptSokuhou");
    EXPECT_EQ(&copy.ActiveSheet(), &copy.sheet(2));
    // A copied sheet must point to its new workbook; a Parent() left at the source would lead back
    // to a book that is closed below.
    EXPECT_EQ(copy.sheet(2).Parent(), &copy);
    // Only the selected sheet goes to the printer; the copies are the new workbook's own.
    copy.sheet("rptSokuhou").Select();
    ASSERT_EQ(copy.SelectedSheets().size(), 1u);
    EXPECT_EQ(copy.SelectedSheets()[0]->Name(), "rptSokuhou");
    copy.sheet(1).range("B3").setValue(Variant(1.0));
    EXPECT_EQ(data.range("B3").Value().toDouble(), 100.5);
    // From here on only copy is used, since data and report belong to the closed workbook. The
    // chart in the copy still has its four points, so it does not depend on the source being open.
    source.Close();
    EXPECT_EQ(app.workbookCount(), 1);
    EXPECT_EQ(copy.sheet(2).chartObject(1).chart->SeriesCollection(1).values.size(), 4u);
}

struct TemplateText {
    const char* name;
    // Pasted as it is into the JSON behind a comma, so it must hold at least one key, or the file
    // would not parse.
    std::string style;  // the style's keys besides the range
    int orientation;
    bool shrink;
    // A non-null value turns the case into an expected failure of open(); its orientation and
    // shrink are then not looked at.
    const char* error;  // part of the message, or nullptr
};

class TemplateTextKeys : public ::testing::TestWithParam<TemplateText> {};

TEST_P(TemplateTextKeys, AreReadIntoTheCellStyles) {
    const TemplateText& c = GetParam();
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/t.json").toStdString();
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before open() reads it.
    std::ofstream(path, std::ios::binary)
        << R"({"sheets":[{"name":"s","styles":[{"range":"B2:B40",)" << c.style << "}]}]}";
    Application app;
    if (c.error) {
        try {
            app.open(path);
            FAIL() << "opened";
        } catch (const vb::Error& e) {
            // The message must name both the offending value and the template file, so that a user
            // can find the entry.
            EXPECT_NE(e.Description.find(c.error), std::string::npos) << e.Description;
            EXPECT_NE(e.Description.find("t.json"), std::string::npos) << e.Description;
        }
        return;
    }
    Worksheet& ws = app.open(path).sheet("s");
    // B40 and B2 are the two ends of the styled range, and C2 lies just outside it and must keep
    // the default.
    EXPECT_EQ(ws.range("B40").Orientation(), c.orientation);
    EXPECT_EQ(ws.range("B2").ShrinkToFit(), c.shrink);
    EXPECT_EQ(ws.range("C2").Orientation(), sheet::xlHorizontal);
}

// Degrees from -90 to 90 are accepted. 90 is kept as 90 and not turned into xlUpward, whereas 0 is
// expected to read as xlHorizontal.
INSTANTIATE_TEST_SUITE_P(
    Cases, TemplateTextKeys,
    ::testing::Values(TemplateText{"upward", R"("orientation":"upward")", sheet::xlUpward, false, nullptr},
                      TemplateText{"downward", R"("orientation":"downward")", sheet::xlDownward, false, nullptr},
                      TemplateText{"stacked_shrunk", R"("orientation":"vertical","shrink":true)", sheet::xlVertical,
                                   true, nullptr},
                      TemplateText{"degrees_90", R"("orientation":90)", 90, false, nullptr},
                      TemplateText{"degrees_minus_90", R"("orientation":-90)", -90, false, nullptr},
                      TemplateText{"degrees_0", R"("orientation":0)", sheet::xlHorizontal, false, nullptr},
                      TemplateText{"degrees_91", R"("orientation":91)", 0, false, "91"},
                      TemplateText{"degrees_minus_91", R"("orientation":-91)", 0, false, "-91"},
                      TemplateText{"unknown_word", R"("orientation":"sideways")", 0, false, "sideways"}),
    testsupport::ByNameMember{});

TEST(Cells, OrientationOutsideItsRangeIsRefused) {
    Application app;
    Worksheet& ws = app.addWorkbook().ActiveSheet();
    for (int bad : {91, -91, 1000})
        EXPECT_THROW(ws.range("A1").setOrientation(bad), vb::Error) << bad;
    // The casts give the list a single element type, which the loop needs to deduce it. Each
    // accepted value must be read back exactly as it was set.
    for (int good : {90, -90, int(sheet::xlUpward), int(sheet::xlDownward), int(sheet::xlVertical)}) {
        ws.range("A1").setOrientation(good);
        EXPECT_EQ(ws.range("A1").Orientation(), good);
    }
}

}  // namespace
