// Charts, text boxes without fill or line, turned and shrunk cell texts on the printed pages:
// page images (one compared with a reference image kept under data/), the PDF printer and
// the texts read back from the PDF.

#include "sheet/Chart.h"
#include "sheet/Render.h"
#include "sheet/Sheet.h"
#include "support/CaseNames.h"
#include "vb/Error.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using sheet::Application;
using sheet::Chart;
using sheet::Worksheet;
using vb::Variant;

constexpr int kGapPoint = 9;  // 0-based point of the variation series left without a value

// The chart data sheet and the report sheet of a preliminary report: a variation chart with
// heights on a secondary axis, markers and values turned upright above the points, and a
// variation diagram with no frame, a hidden category axis and values turned downward; one
// variation is missing. A caption box without fill or line lies over the diagram.
sheet::Workbook& chartBook(Application& app) {
    sheet::Workbook& book = app.addWorkbook();
    Worksheet& report = book.ActiveSheet();
    report.setName("rptSokuhou");
    Worksheet& data = book.addSheet("rptSokuhouData");
    data.range("B2").setValue(Variant("標高"));
    data.range("C2").setValue(Variant("(1)-(2)"));
    data.range("C3:C30").setNumberFormat("0.0");
    for (int i = 0; i < 20; ++i) {
        const std::string row = std::to_string(i + 3);
        data.range("A" + row).setValue(Variant("BM" + std::to_string(1001 + i)));
        data.range("B" + row).setValue(Variant(std::round(350 + 120 * std::sin(i / 4.0))));
        if (i != kGapPoint) data.range("C" + row).setValue(Variant(std::round(150 * std::cos(i / 3.0)) / 10));
    }
    report.pageSetup.leftMargin = report.pageSetup.rightMargin = 28;
    report.pageSetup.topMargin = report.pageSetup.bottomMargin = 28;
    report.range("A1").setValue(Variant("速報　変動図"));

    // Chart 1, set up as the preliminary report sets up its own.
    Chart& c1 = *report.addChart(1, 30, 340, 290).chart;
    c1.ChartWizard(data, "A2:C22", sheet::xlLine, sheet::xlColumns, 1, 1, true);
    c1.ChartArea.border = {sheet::xlContinuous, sheet::xlMedium, 1};
    c1.PlotArea.interior.setColor(16777215);
    c1.legend.position = sheet::xlLegendPositionTop;
    c1.legend.font.size = 8;
    c1.SeriesCollection("標高").markerStyle = sheet::xlMarkerStyleNone;
    sheet::Series& v = c1.SeriesCollection("(1)-(2)");
    v.border.colorIndex = 1;
    v.setMarkerSize(4);
    v.ApplyDataLabels(sheet::xlDataLabelsShowValue, true);
    v.dataLabels.font.size = 8;
    v.markerBackgroundColorIndex = v.markerForegroundColorIndex = 1;
    v.markerStyle = sheet::xlMarkerStyleCircle;
    sheet::Axis& a1 = c1.Axes(sheet::xlValue, sheet::xlPrimary);
    a1.setMinimumScale(-30);
    a1.setMaximumScale(30);
    a1.setMajorUnit(10);
    a1.hasMajorGridlines = false;
    a1.tickLabels.font = {"ＭＳ ゴシック", 8};
    c1.setAxisGroup(c1.SeriesCollection(1), sheet::xlSecondary);
    sheet::Axis& a2 = c1.Axes(sheet::xlValue, sheet::xlSecondary);
    a2.setMinimumScale(100);
    a2.setMaximumScale(600);
    a2.setMajorUnit(100);
    a2.tickLabels.font = {"ＭＳ ゴシック", 8};
    sheet::Series& v2 = c1.SeriesCollection(2);
    v2.setHasDataLabels(true);
    v2.dataLabels.position = sheet::xlLabelPositionAbove;
    v2.dataLabels.orientation = 90;
    sheet::Axis& cat = c1.Axes(sheet::xlCategory);
    cat.tickLabelPosition = sheet::xlTickLabelPositionLow;
    cat.tickLabels.orientation = sheet::xlUpward;
    cat.tickLabels.font = {"ＭＳ ゴシック", 8};
    c1.PlotArea.width = 319;

    // Chart 2, set up as the variation diagram sets up its own: 15 pt a point.
    Chart& c2 = *report.addChart(11, 340, 15 * 20 + 38, 258).chart;
    c2.ChartWizard(data, "A1:C2,A3:C22", sheet::xlLine, sheet::xlColumns, 1, 1, true, "変動図");
    c2.ChartArea.border.lineStyle = sheet::xlLineStyleNone;
    c2.ChartArea.interior.setColorIndex(sheet::xlNone);
    c2.PlotArea.border.lineStyle = sheet::xlLineStyleNone;
    c2.PlotArea.interior.setColorIndex(sheet::xlNone);
    c2.deleteLegend();
    c2.deleteTitle();
    c2.SeriesCollection().erase(c2.SeriesCollection().begin());  // the variation alone
    sheet::Axis& d1 = c2.Axes(sheet::xlValue);
    d1.setMinimumScale(-30);
    d1.setMaximumScale(40);
    d1.setMajorUnit(10);
    d1.border.weight = sheet::xlMedium;
    d1.hasMajorGridlines = true;
    d1.tickLabels.font = {"ＭＳ ゴシック", 9};
    sheet::Series& d = c2.SeriesCollection(1);
    d.setHasDataLabels(true);
    d.dataLabels.position = sheet::xlLabelPositionAbove;
    d.dataLabels.orientation = -90;
    c2.setHasAxis(sheet::xlCategory, sheet::xlPrimary, false);
    d.setMarkerSize(3);
    sheet::Shape& box = report.addTextBox(80, 350, 70, 20);
    box.text = "標高断面図";
    box.fill = box.border = false;
    // A report's template has cells under its charts, and shapes do not widen the printed
    // range: a blank text at the charts' lower right keeps them inside it, as those cells do.
    double right = 0, bottom = 0;
    for (const sheet::Shape& s : report.shapes()) {
        right = std::max(right, report.shapeLeft(s) + s.width);
        bottom = std::max(bottom, report.shapeTop(s) + s.height);
    }
    int col = 1, row = 1;
    while (report.columnLeft(col + 1) < right) ++col;
    while (report.rowTop(row + 1) < bottom) ++row;
    report.range(sheet::columnLetters(col) + std::to_string(row)).setValue(Variant(" "));
    report.Select();
    return book;
}

QString pdfText(const QString& file, QStringList extra = {}) {
    const QString tool = QStandardPaths::findExecutable("pdftotext");
    if (tool.isEmpty()) return {};
    QProcess p;
    p.start(tool, extra << file << "-");
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Pixels whose grey level differs by more than 96 between two images of one size.
double differingShare(const QImage& a, const QImage& b) {
    long differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 96) ++differing;
    return static_cast<double>(differing) / (static_cast<double>(a.width()) * a.height());
}

bool navy(QRgb c) { return qBlue(c) > 90 && qRed(c) < 60 && qGreen(c) < 60; }

struct ChartPages : ::testing::Test {
    QTemporaryDir dir;
    void TearDown() override { sheet::setPdfFileQuestion(nullptr); }
};

TEST_F(ChartPages, PageImageMatchesTheReferenceAndThePdfCarriesTheAxisLabels) {
    Application app;
    chartBook(app);
    Worksheet& report = app.ActiveSheet();
    auto pages = sheet::paginate(report);
    ASSERT_EQ(pages.size(), 1u);
    QImage img = sheet::pageImage(pages[0], 100).convertToFormat(QImage::Format_RGB32);
    const QString reference = QStringLiteral(RAVO_SOURCE_DIR "/tests/platform/sheet/data/charts.png");
    if (qEnvironmentVariableIsSet("RAVO_UPDATE_REFERENCE_IMAGES")) { ASSERT_TRUE(img.save(reference)); }
    QImage ref(reference);
    ASSERT_FALSE(ref.isNull()) << reference.toStdString();
    ASSERT_EQ(ref.size(), img.size());
    EXPECT_LT(differingShare(img, ref.convertToFormat(QImage::Format_RGB32)), 0.002)
        << "page image differs from " << reference.toStdString() << "; saved as " << dir.path().toStdString()
        << "/charts.png" << (img.save(dir.filePath("charts.png")) ? "" : " (not saved)");

    sheet::setPdfFileQuestion([&](const std::string&) { return dir.filePath("charts.pdf").toStdString(); });
    app.setActivePrinter(std::string(sheet::kPdfPrinterName) + " on " + sheet::kPdfPrinterPort);
    app.PrintOut();
    const QString text = pdfText(dir.filePath("charts.pdf"), {"-raw"});
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    // The primary axis -30 to 30 by 10, the secondary 100 to 600 by 100, the diagram's -30 to 40,
    // the legend's series names, the turned category labels and data labels in the value's format.
    for (const char* label : {"-30", "-20", "-10", "0", "10", "20", "30", "40", "100", "200", "300", "400", "500",
                              "600", "標高", "(1)-(2)", "BM1001", "BM1020", "15.0", "標高断面図"})
        EXPECT_TRUE(text.contains(QRegularExpression("(^|\\s)" + QRegularExpression::escape(label) + "(\\s|$)")))
            << label << "\n" << text.toStdString();
    // The diagram's title was deleted: "変動図" only in the sheet's own heading.
    EXPECT_EQ(text.count(QStringLiteral("変動図")), 1) << text.toStdString();
}

TEST_F(ChartPages, AnEmptyCellLeavesAGapInTheLine) {
    Application app;
    chartBook(app);
    Worksheet& report = app.ActiveSheet();
    // Only the diagram (chart 2): the first chart and the caption are taken away.
    report.shapes().erase(report.shapes().begin());
    report.shapes().pop_back();
    const sheet::Shape& diagram = report.shapes().front();
    auto runs = [&](const Worksheet& ws) {
        QImage img = sheet::pageImage(sheet::paginate(ws)[0], 144);
        const double k = 2;
        const int x0 = int((ws.pageSetup.leftMargin + ws.shapeLeft(diagram)) * k);
        const int x1 = int((ws.pageSetup.leftMargin + ws.shapeLeft(diagram) + diagram.width) * k);
        const int y0 = int((ws.pageSetup.topMargin + ws.shapeTop(diagram)) * k);
        const int y1 = int((ws.pageSetup.topMargin + ws.shapeTop(diagram) + diagram.height) * k);
        // Columns holding the line's colour, and the widest run of columns without it between
        // the first and the last.
        std::vector<bool> inked;
        for (int x = x0; x < x1; ++x) {
            bool any = false;
            for (int y = y0; y < y1 && !any; ++y) any = navy(img.pixel(x, y));
            inked.push_back(any);
        }
        auto first = std::find(inked.begin(), inked.end(), true);
        auto last = std::find(inked.rbegin(), inked.rend(), true).base();
        int widest = 0, run = 0;
        for (auto it = first; it < last; ++it) {
            run = *it ? 0 : run + 1;
            widest = std::max(widest, run);
        }
        return std::pair{static_cast<int>(last - first), widest};
    };
    auto [span, gap] = runs(report);
    // 20 points 15 pt apart: the line spans 19 slots; the missing point takes out the two
    // segments around it, less the markers of its neighbours.
    EXPECT_NEAR(span, 19 * 15 * 2, 20);
    EXPECT_GT(gap, 2 * 15 * 2 - 12);
    EXPECT_LT(gap, 2 * 15 * 2 + 2);
    Chart& c = *report.shapes().front().chart;
    c.SeriesCollection(1).values[kGapPoint] = Variant(0.0);
    EXPECT_LT(runs(report).second, 4);  // with a value: one unbroken line
}

TEST_F(ChartPages, ATextBoxWithoutFillOrLineLeavesTheChartUnderItVisible) {
    Application app;
    chartBook(app);
    Worksheet& report = app.ActiveSheet();
    sheet::Shape& diagram = report.shapes()[1];
    // A box over the whole diagram, with a caption in its top-left corner only.
    sheet::Shape& box = report.addTextBox(report.shapeLeft(diagram), report.shapeTop(diagram), diagram.width, diagram.height);
    box.text = "・";
    auto navyPixels = [&](bool fill, bool line) {
        report.shapes().back().fill = fill;
        report.shapes().back().border = line;
        QImage img = sheet::pageImage(sheet::paginate(report)[0], 72);
        int n = 0;
        QRectF r(report.pageSetup.leftMargin + report.shapeLeft(diagram) + 2, report.pageSetup.topMargin + report.shapeTop(diagram) + 2,
                 diagram.width - 4, diagram.height - 4);
        for (int y = int(r.top()); y < int(r.bottom()); ++y)
            for (int x = int(r.left()); x < int(r.right()); ++x) n += navy(img.pixel(x, y));
        return n;
    };
    EXPECT_GT(navyPixels(false, false), 100);
    EXPECT_EQ(navyPixels(true, true), 0);  // a filled box hides it, as in the application
}

// Selected sheet printing after all sheets were copied into a new workbook.
TEST_F(ChartPages, CopiedWorkbookPrintsOnlyTheSelectedSheetWithItsCharts) {
    Application app;
    sheet::Workbook& source = chartBook(app);
    sheet::Workbook& copy = source.CopyWorksheets();
    ASSERT_EQ(copy.sheetCount(), 2);
    copy.sheet("rptSokuhou").Select();
    const QString file = dir.filePath("selected.pdf");
    sheet::setPdfFileQuestion([&](const std::string&) { return file.toStdString(); });
    app.setActivePrinter(std::string(sheet::kPdfPrinterName) + " on " + sheet::kPdfPrinterPort);
    source.Close();
    ASSERT_EQ(&app.ActiveWorkbook(), &copy);
    app.PrintOut();
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    const QString text = pdfText(file, {"-raw"});
    EXPECT_EQ(text.count('\f'), 1) << text.toStdString();         // the report sheet's one page
    EXPECT_TRUE(text.contains(QStringLiteral("BM1010"))) << text.toStdString();  // its charts' labels
    EXPECT_TRUE(text.contains(QStringLiteral("速報"))) << text.toStdString();
}

// The continuous chart's category labels: every n-th as the chart says, or as many as fit.
struct SpacingCase {
    const char* name;
    int points;
    int spacing;  // 0: chosen to fit
    double fontSize;
    std::vector<const char*> shown, hidden;
};

class CategorySpacing : public ::testing::TestWithParam<SpacingCase> {
protected:
    QTemporaryDir dir;
    void TearDown() override { sheet::setPdfFileQuestion(nullptr); }
};

TEST_P(CategorySpacing, PrintsEveryNthLabel) {
    const SpacingCase& c = GetParam();
    Application app;
    sheet::Workbook& book = app.addWorkbook();
    Worksheet& report = book.ActiveSheet();
    Worksheet& data = book.addSheet("data");
    data.range("F2").setValue(Variant("標高"));
    for (int i = 0; i < c.points; ++i) {
        const std::string row = std::to_string(i + 3);
        data.range("E" + row).setValue(Variant("BM" + std::to_string(1001 + i)));
        data.range("F" + row).setValue(Variant(100.0 + i));
    }
    report.pageSetup.leftMargin = report.pageSetup.rightMargin = 20;
    Chart& chart = *report.addChart(1, 20, 546.3, 162).chart;
    chart.ChartWizard(data, "E2:F" + std::to_string(c.points + 2), sheet::xlLine, sheet::xlColumns, 1, 1, false);
    chart.PlotArea.width = 526.2;
    chart.PlotArea.height = 170;
    sheet::Axis& cat = chart.Axes(sheet::xlCategory);
    cat.tickLabelSpacing = c.spacing;
    cat.tickLabelPosition = sheet::xlTickLabelPositionLow;
    cat.tickLabels.orientation = sheet::xlUpward;
    cat.tickLabels.font = {"ＭＳ ゴシック", c.fontSize};
    const QString file = dir.filePath("spacing.pdf");
    sheet::setPdfFileQuestion([&](const std::string&) { return file.toStdString(); });
    app.setActivePrinter(std::string(sheet::kPdfPrinterName) + " on " + sheet::kPdfPrinterPort);
    report.Select();
    app.PrintOut();
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    const QString text = pdfText(file, {"-raw"});
    for (const char* label : c.shown) EXPECT_TRUE(text.contains(QString(label))) << label << "\n" << text.toStdString();
    for (const char* label : c.hidden) EXPECT_FALSE(text.contains(QString(label))) << label << "\n" << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CategorySpacing,
    ::testing::Values(SpacingCase{"every_label", 48, 1, 5, {"BM1001", "BM1002", "BM1048"}, {}},
                      SpacingCase{"every_second", 60, 2, 5, {"BM1001", "BM1003", "BM1059"}, {"BM1002", "BM1060"}},
                      SpacingCase{"every_third", 75, 3, 5, {"BM1001", "BM1004", "BM1073"}, {"BM1002", "BM1003", "BM1075"}},
                      SpacingCase{"fitted_small_font", 48, 0, 5, {"BM1001", "BM1002", "BM1048"}, {}},
                      SpacingCase{"fitted_large_font", 75, 0, 8, {"BM1001", "BM1003"}, {"BM1002", "BM1004"}}),
    testsupport::ByNameMember{});

// Turned, stacked and shrunk texts of a cell keep to the cell.
struct CellTextCase {
    const char* name;
    int orientation;
    bool shrink;
    bool inkBeside;  // the text runs over the empty cell beside it
    bool tall;       // its ink is taller than wide
};

class CellTexts : public ::testing::TestWithParam<CellTextCase> {};

TEST_P(CellTexts, KeepToTheirCellAsTheyAreTurnedOrShrunk) {
    const CellTextCase& c = GetParam();
    Application app;
    Worksheet& ws = app.addWorkbook().ActiveSheet();
    ws.pageSetup.leftMargin = ws.pageSetup.topMargin = 36;
    ws.setColumnWidth(2, 2);  // 19.5 pt
    ws.setRowHeight(2, 100);
    ws.range("B2").setNumberFormat("@");
    ws.range("B2").setValue(Variant("2345-67890123"));  // a benchmark number of 13 characters
    ws.range("B2").setOrientation(c.orientation);
    ws.range("B2").setShrinkToFit(c.shrink);
    ws.range("B2").setHorizontalAlignment(sheet::xlCenter);
    ws.range("B2").setVerticalAlignment(sheet::xlCenter);
    ws.range("D4").setValue(Variant("end"));
    QImage img = sheet::pageImage(sheet::paginate(ws)[0], 144);
    auto px = [](double pt) { return int(std::lround(pt * 2)); };
    const double cx = 36 + ws.columnLeft(2), cy = 36 + ws.rowTop(2);
    const double cw = ws.columnWidthPoints(2), ch = ws.rowHeight(2);
    int minX = 1 << 20, maxX = -1, minY = 1 << 20, maxY = -1, beside = 0;
    for (int y = px(cy); y < px(cy + ch); ++y)
        for (int x = px(cx) - 100; x < px(cx + cw) + 100; ++x) {
            if (qGray(img.pixel(x, y)) > 160) continue;
            if (x < px(cx) - 1 || x > px(cx + cw) + 1) ++beside;
            else minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    ASSERT_GE(maxX, 0) << "no text drawn";
    EXPECT_EQ(beside > 0, c.inkBeside) << beside;
    EXPECT_EQ(maxY - minY > maxX - minX, c.tall) << (maxX - minX) << " x " << (maxY - minY);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CellTexts,
    ::testing::Values(CellTextCase{"horizontal_runs_over", sheet::xlHorizontal, false, true, false},
                      // Too long for one line of the cell at 6 pt: wrapped inside it, the
                      // number broken where its lines end, so its lines stand one below the other.
                      CellTextCase{"horizontal_shrunk", sheet::xlHorizontal, true, false, true},
                      CellTextCase{"upward", sheet::xlUpward, false, false, true},
                      CellTextCase{"downward", sheet::xlDownward, false, false, true},
                      CellTextCase{"stacked", sheet::xlVertical, false, false, true},
                      CellTextCase{"stacked_shrunk", sheet::xlVertical, true, false, true},
                      CellTextCase{"degrees_90", 90, false, false, true}),
    testsupport::ByNameMember{});

}  // namespace
