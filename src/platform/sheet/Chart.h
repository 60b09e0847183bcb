#pragma once
// Embedded line charts of the spreadsheet stand-in, in the application's object model: a chart
// object placed on a sheet (Worksheet::addChart, the ChartObjects.Add of the application) holds
// a Chart whose series come from a source range (ChartWizard), with a primary and a secondary
// value axis, a category axis, markers, data labels, a legend and a title. The one page
// renderer draws it (Render.cpp); nothing here paints.
//
// The series take the source's values when the source is set (ChartWizard, SetSourceData): the
// reports write their chart data before they make the chart and never change it afterwards, so
// a chart copied with its row block or with its sheet carries its points with it.

#include "sheet/Sheet.h"

#include <optional>
#include <string>
#include <vector>

namespace sheet {

// Constants of the application's chart object model.
enum : int {
    // Axes(type, group)
    xlCategory = 1,
    xlValue = 2,
    xlPrimary = 1,
    xlSecondary = 2,
    // ChartWizard Gallery
    xlLine = 4,
    // PlotBy
    xlRows = 1,
    xlColumns = 2,
    // MarkerStyle
    xlMarkerStyleAutomatic = -4105,
    xlMarkerStyleNone = -4142,
    xlMarkerStyleSquare = 1,
    xlMarkerStyleDiamond = 2,
    xlMarkerStyleTriangle = 3,
    xlMarkerStyleX = -4168,
    xlMarkerStyleCircle = 8,
    // Legend.Position
    xlLegendPositionBottom = -4107,
    xlLegendPositionCorner = 2,
    xlLegendPositionLeft = -4131,
    xlLegendPositionRight = -4152,
    xlLegendPositionTop = -4160,
    // TickLabelPosition
    xlTickLabelPositionHigh = -4127,
    xlTickLabelPositionLow = -4134,
    xlTickLabelPositionNextToAxis = 4,
    xlTickLabelPositionNone = -4142,
    // DataLabels.Position
    xlLabelPositionAbove = 0,
    xlLabelPositionBelow = 1,
    xlLabelPositionCenter = -4108,
    xlLabelPositionLeft = -4131,
    xlLabelPositionRight = -4152,
    // ApplyDataLabels Type
    xlDataLabelsShowNone = -4142,
    xlDataLabelsShowValue = 2,
    // DisplayBlanksAs
    xlNotPlotted = 1,
    xlZero = 2,
    xlInterpolated = 3,
    // Interior.ColorIndex / Border.LineStyle: nothing
    xlNone = -4142,
};

// Interior of a chart's area or plot area: a palette colour (ColorIndex), a colour given as
// the application's RGB number (Color, red in the low byte), or none (ColorIndex xlNone).
struct ChartInterior {
    int colorIndex = 2;  // white
    long color = -1;     // >= 0: takes precedence over colorIndex
    void setColorIndex(int c) { colorIndex = c, color = -1; }
    void setColor(long rgb) { color = rgb; }
    bool none() const { return color < 0 && colorIndex == xlNone; }
};

// The chart area or the plot area: border, interior and, for the plot area, its size
// (negative: laid out by the chart).
struct ChartFrame {
    Border border;
    ChartInterior interior;
    double width = -1, height = -1;  // plot area only (pt)
};

struct TickLabels {
    Font font;
    std::string numberFormat = "General";
    int orientation = xlHorizontal;  // xlHorizontal, xlUpward, xlDownward, xlVertical or degrees
};

struct Axis {
    int type = xlValue;
    int group = xlPrimary;
    bool visible = true;  // HasAxis
    // Scale of a value axis; unset: chosen from the data.
    std::optional<double> minimumScale, maximumScale, majorUnit;
    Border border{xlContinuous, xlThin, xlColorIndexAutomatic};  // the axis line
    bool hasMajorGridlines = false;
    Border majorGridlines{xlContinuous, xlHairline, xlColorIndexAutomatic};
    TickLabels tickLabels;
    int tickLabelPosition = xlTickLabelPositionNextToAxis;
    int tickLabelSpacing = 0;  // category axis: every n-th label; 0 chosen to fit

    void setMinimumScale(double v) { minimumScale = v; }
    void setMaximumScale(double v) { maximumScale = v; }
    void setMajorUnit(double v);  // 1004 unless positive
};

struct DataLabels {
    Font font;
    int horizontalAlignment = xlCenter;
    int verticalAlignment = xlCenter;
    int position = xlLabelPositionRight;  // as the application puts them on a line chart
    int orientation = xlHorizontal;  // xlHorizontal, xlUpward, xlDownward or degrees
    std::string numberFormat;        // empty: the source cells' format
};

struct Series {
    std::string name;
    std::vector<vb::Variant> values;  // Empty or Null: no value (drawn by the chart's DisplayBlanksAs)
    std::string numberFormat = "General";  // of the first value cell, for data labels
    int axisGroup = xlPrimary;
    Border border{xlContinuous, xlMedium, xlColorIndexAutomatic};  // the line
    int markerStyle = xlMarkerStyleAutomatic;
    int markerSize = 5;
    int markerForegroundColorIndex = xlColorIndexAutomatic;
    int markerBackgroundColorIndex = xlColorIndexAutomatic;
    bool hasDataLabels = false;
    DataLabels dataLabels;

    void setMarkerSize(int size);  // 2 to 72, else 1004
    // ApplyDataLabels: shows the values (xlDataLabelsShowValue) or none (xlDataLabelsShowNone).
    void ApplyDataLabels(int type = xlDataLabelsShowValue, bool autoText = true);
    void setHasDataLabels(bool on) { hasDataLabels = on; }
};

struct Legend {
    int position = xlLegendPositionRight;
    Font font;
};

class Chart {
public:
    Chart();

    // ChartWizard: the series come from `source` on `sheet`, an address of one or several
    // areas ("A2:C40", "C1:D2,C3:D52"); several areas are read as one block, the later areas'
    // rows below the earlier ones (or their columns beside them when they share rows).
    // With series by columns (xlColumns) the first `categoryLabels` columns give the category
    // labels and the first `seriesLabels` rows the series names; rows above the first data
    // row that hold no number and no category are heading rows too. Only line charts
    // (xlLine) are drawn: another gallery raises 1004.
    void ChartWizard(const Worksheet& sheet, const std::string& source, int gallery = xlLine,
                     int plotBy = xlColumns, int categoryLabels = 1, int seriesLabels = 1, bool hasLegend = true,
                     const std::string& title = {});
    void SetSourceData(const Worksheet& sheet, const std::string& source, int plotBy = xlColumns);

    // SeriesCollection(index) (1-based) and SeriesCollection(name); 1004 when there is none.
    std::vector<Series>& SeriesCollection() { return series_; }
    const std::vector<Series>& SeriesCollection() const { return series_; }
    Series& SeriesCollection(int index);
    Series& SeriesCollection(const std::string& name);
    // Moves a series to the primary or the secondary value axis (Series.AxisGroup).
    void setAxisGroup(Series& s, int group);

    // Axes(type, group); 1004 for a secondary axis that no series uses, or a secondary category
    // axis.
    Axis& Axes(int type, int group = xlPrimary);
    const Axis& axis(int type, int group) const;
    bool HasAxis(int type, int group = xlPrimary) const;
    void setHasAxis(int type, int group, bool on) { Axes(type, group).visible = on; }
    bool hasSecondaryAxis() const;

    const std::vector<std::string>& categories() const { return categories_; }

    ChartFrame ChartArea;
    ChartFrame PlotArea;
    bool HasLegend = true;
    Legend legend;
    void deleteLegend() { HasLegend = false; }
    bool HasTitle = false;
    std::string ChartTitle;
    Font titleFont;
    void deleteTitle() { HasTitle = false; }
    int DisplayBlanksAs = xlNotPlotted;
    // Font of texts not given one of their own (Chart.ChartArea.Font).
    Font font;

private:
    std::vector<Series> series_;
    std::vector<std::string> categories_;
    Axis category_, value_, secondaryValue_;
};

// The areas of an address of one or several areas ("A1:B2,C3:D4"); 1004 when one is no address.
std::vector<Area> parseAreas(const std::string& address);

}  // namespace sheet
