// Line charts drawn with QPainter in the look of the spreadsheet application's charts: chart
// area, title, legend, plot area with gridlines, value axes left (primary) and right
// (secondary), the category axis, the series' lines with gaps for missing values, markers and
// data labels. A point without a value (an empty or Null cell) is never drawn as zero unless
// the chart says so (DisplayBlanksAs xlZero); a point that no line joins to another is drawn
// as a dot where its series has no markers, so a one-point series still shows.

#include "sheet/ChartPaint.h"

#include "sheet/NumberFormat.h"
#include "sheet/PaintHelpers.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <unordered_map>

namespace sheet {

namespace {

constexpr double kChartPad = 7;   // blank inside the chart area's border
constexpr double kTick = 4;       // length of a tick mark
constexpr double kLabelGap = 3;   // between a tick mark and its label
constexpr double kRightPad = 8;   // beside a plot area that has no axis at its right

// The application's standard palette (ColorIndex 1 to 56).
QColor chartPalette(int index) {
    static const unsigned rgb[56] = {
        0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
        0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
        0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
        0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
        0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
        0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};
    if (index < 1 || index > 56) return Qt::black;
    return QColor::fromRgb(rgb[index - 1]);
}

QColor chartColor(int index, QColor automatic) {
    return index >= 1 && index <= 56 ? chartPalette(index) : automatic;
}

// Line and marker colour of the n-th series (0-based) when left automatic.
QColor seriesColor(size_t n) { return chartPalette(25 + static_cast<int>(n % 8)); }

int automaticMarker(size_t n) {
    static const int styles[] = {xlMarkerStyleDiamond, xlMarkerStyleSquare, xlMarkerStyleTriangle, xlMarkerStyleX,
                                 xlMarkerStyleCircle};
    return styles[n % 5];
}

// A point without a value: an empty cell, or a Null put into the series.
bool missing(const vb::Variant& v) { return v.isEmpty() || v.isNull(); }

bool lineShown(const Border& b) { return b.lineStyle != xlLineStyleNone && b.lineStyle != 0; }

QPen chartPen(const Border& b, QColor automatic) {
    double w = 0.75;
    switch (b.weight) {
    case xlHairline: w = 0.25; break;
    case xlMedium: w = 1.5; break;
    case xlThick: w = 2.25; break;
    default: break;
    }
    QPen pen(chartColor(b.colorIndex, automatic), w);
    pen.setStyle(penStyle(b.lineStyle));
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

std::optional<QColor> fillOf(const ChartInterior& in) {
    if (in.color >= 0)
        return QColor(static_cast<int>(in.color & 0xFF), static_cast<int>((in.color >> 8) & 0xFF),
                      static_cast<int>((in.color >> 16) & 0xFF));
    if (in.colorIndex >= 1 && in.colorIndex <= 56) return chartPalette(in.colorIndex);
    if (in.colorIndex == xlColorIndexAutomatic) return QColor(Qt::white);
    return std::nullopt;
}

void drawFrame(QPainter& p, const ChartFrame& f, const QRectF& r, QColor automaticLine) {
    if (auto fill = fillOf(f.interior)) p.fillRect(r, *fill);
    if (lineShown(f.border)) {
        p.setPen(chartPen(f.border, automaticLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
    }
}

// A value axis' scale: fixed where the chart sets it, else chosen from the data.
struct Scale {
    double min = 0, max = 1, unit = 0.2;
    double y(double v, const QRectF& plot) const { return plot.bottom() - (v - min) / (max - min) * plot.height(); }
    std::vector<double> ticks() const {
        std::vector<double> out;
        for (int k = 0; k < 1000; ++k) {
            double v = min + k * unit;
            if (v > max + unit * 1e-9) break;
            out.push_back(std::fabs(v) < unit * 1e-9 ? 0.0 : std::round(v * 1e9) / 1e9);
        }
        return out;
    }
};

double niceUnit(double span) {
    if (!(span > 0)) return 1;
    double raw = span / 5;
    double mag = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * mag * 1.0000001) return m * mag;
    return 10 * mag;
}

Scale scaleOf(const Axis& a, const Chart& chart, int group) {
    double lo = 0, hi = 0;
    bool any = false;
    for (const Series& s : chart.SeriesCollection()) {
        if (s.axisGroup != group) continue;
        for (const vb::Variant& v : s.values) {
            double d = missing(v) ? (chart.DisplayBlanksAs == xlZero ? 0.0 : NAN) : v.toDouble();
            if (std::isnan(d)) continue;
            lo = any ? std::min(lo, d) : d;
            hi = any ? std::max(hi, d) : d;
            any = true;
        }
    }
    if (!any) lo = 0, hi = 1;
    // The application starts the axis at zero unless the values keep well away from it.
    if (lo >= 0 && lo < hi * 5 / 6) lo = 0;
    if (hi <= 0 && hi > lo * 5 / 6) hi = 0;
    if (a.minimumScale) lo = *a.minimumScale;
    if (a.maximumScale) hi = *a.maximumScale;
    if (hi <= lo) hi = lo + 1;
    Scale s;
    s.unit = a.majorUnit ? *a.majorUnit : niceUnit(hi - lo);
    s.min = a.minimumScale ? lo : std::floor(lo / s.unit + 1e-9) * s.unit;
    s.max = a.maximumScale ? hi : std::ceil(hi / s.unit - 1e-9) * s.unit;
    if (s.max <= s.min) s.max = s.min + s.unit;
    return s;
}

QString valueText(double v, const std::string& format) {
    return QString::fromStdString(formatValue(vb::Variant(v), format.empty() ? "General" : format));
}

void drawMarker(QPainter& p, int style, QPointF c, double size, QColor fore, QColor back) {
    if (style == xlMarkerStyleNone) return;
    const double h = size / 2;
    p.setPen(QPen(fore, 0.75));
    p.setBrush(back);
    switch (style) {
    case xlMarkerStyleCircle: p.drawEllipse(c, h, h); break;
    case xlMarkerStyleSquare: p.drawRect(QRectF(c.x() - h, c.y() - h, size, size)); break;
    case xlMarkerStyleTriangle: {
        QPointF pts[] = {{c.x(), c.y() - h}, {c.x() + h, c.y() + h}, {c.x() - h, c.y() + h}};
        p.drawPolygon(pts, 3);
        break;
    }
    case xlMarkerStyleX:
        p.drawLine(QPointF(c.x() - h, c.y() - h), QPointF(c.x() + h, c.y() + h));
        p.drawLine(QPointF(c.x() - h, c.y() + h), QPointF(c.x() + h, c.y() - h));
        break;
    default: {  // diamond
        QPointF pts[] = {{c.x(), c.y() - h}, {c.x() + h, c.y()}, {c.x(), c.y() + h}, {c.x() - h, c.y()}};
        p.drawPolygon(pts, 4);
        break;
    }
    }
}

// What a series looks like once its automatic settings are resolved.
struct SeriesLook {
    QPen line;
    int marker;
    QColor fore, back;
};

SeriesLook lookOf(const Series& s, size_t n) {
    SeriesLook l;
    QColor auto_ = seriesColor(n);
    l.line = chartPen(s.border, auto_);
    if (!lineShown(s.border)) l.line = Qt::NoPen;
    l.marker = s.markerStyle == xlMarkerStyleAutomatic ? automaticMarker(n) : s.markerStyle;
    l.fore = chartColor(s.markerForegroundColorIndex, chartColor(s.border.colorIndex, auto_));
    l.back = chartColor(s.markerBackgroundColorIndex, chartColor(s.border.colorIndex, auto_));
    return l;
}

// The legend's entries laid out in a box; returns the box's size.
struct LegendLayout {
    QFont font;
    std::vector<QString> names;
    std::vector<double> widths;
    double lineHeight = 0;
    bool row = true;  // top or bottom: entries side by side
    static constexpr double kSample = 20, kGap = 3, kSpacing = 8, kInset = 4;
    QSizeF size() const {
        double w = 0, h = 0;
        for (double x : widths) {
            double e = kSample + kGap + x;
            if (row) w += e + (w > 0 ? kSpacing : 0);
            else w = std::max(w, e);
        }
        h = row ? lineHeight : lineHeight * static_cast<double>(names.size());
        return {w + 2 * kInset, h + 2 * kInset};
    }
};

}  // namespace

void drawChart(QPainter& p, const Chart& chart, const QRectF& rect, ChartInk* ink) {
    const QPaintDevice* dev = p.device();
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    drawFrame(p, chart.ChartArea, rect, Qt::black);
    QRectF inner = rect.adjusted(kChartPad, kChartPad, -kChartPad, -kChartPad);
    // Where a text may go: inside the chart area's blank, never over its border.
    const QRectF room = inner;
    const auto& series = chart.SeriesCollection();
    if (ink) {
        ink->area = rect;
        ink->room = room;
        ink->plot = QRectF();
        ink->legend = QRectF();
        ink->texts.clear();
        ink->marks.clear();
    }
    // Draws a text as drawTurnedText places it and keeps its box.
    auto text = [&](ChartText::Kind kind, const QString& t, const QFont& f, QPointF anchor, double ax, double ay,
                    double deg) {
        if (ink) {
            const QSizeF sz = turnedTextSize(t, f, dev, deg);
            const double dpi = dev ? dev->logicalDpiY() : 72.0;
            ink->texts.push_back({kind, t,
                                  QRectF(anchor.x() - ax * sz.width(), anchor.y() - ay * sz.height(), sz.width(),
                                         sz.height()),
                                  f.pointSizeF() * dpi / 72.0});
        }
        drawTurnedText(p, t, f, anchor, ax, ay, deg);
    };

    // Title at the top.
    if (chart.HasTitle && !chart.ChartTitle.empty()) {
        QFont f = paintFont(chart.titleFont, dev);
        const TextMetrics fm(f, dev);
        p.setPen(Qt::black);
        text(ChartText::Title, QString::fromStdString(chart.ChartTitle), f, QPointF(inner.center().x(), inner.top()), 0.5,
             0, 0);
        inner.setTop(inner.top() + fm.height() + 4);
    }

    // Legend at its side.
    QRectF legendBox;
    if (chart.HasLegend && !series.empty()) {
        LegendLayout lg;
        lg.font = paintFont(chart.legend.font, dev);
        const TextMetrics fm(lg.font, dev);
        lg.lineHeight = fm.height();
        lg.row = chart.legend.position == xlLegendPositionTop || chart.legend.position == xlLegendPositionBottom;
        for (const Series& s : series) {
            lg.names.push_back(QString::fromStdString(s.name));
            lg.widths.push_back(fm.horizontalAdvance(lg.names.back()));
        }
        QSizeF size = lg.size();
        QRectF box;
        switch (chart.legend.position) {
        case xlLegendPositionTop:
            box = QRectF(inner.center().x() - size.width() / 2, inner.top(), size.width(), size.height());
            inner.setTop(box.bottom() + 4);
            break;
        case xlLegendPositionBottom:
            box = QRectF(inner.center().x() - size.width() / 2, inner.bottom() - size.height(), size.width(), size.height());
            inner.setBottom(box.top() - 4);
            break;
        case xlLegendPositionLeft:
            box = QRectF(inner.left(), inner.center().y() - size.height() / 2, size.width(), size.height());
            inner.setLeft(box.right() + 4);
            break;
        default:  // right, corner
            box = QRectF(inner.right() - size.width(), inner.center().y() - size.height() / 2, size.width(), size.height());
            inner.setRight(box.left() - 4);
            break;
        }
        legendBox = box;
        if (ink) ink->legend = box;
        p.fillRect(box, Qt::white);
        p.setPen(QPen(Qt::black, 0.75));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box);
        double x = box.left() + LegendLayout::kInset, y = box.top() + LegendLayout::kInset;
        for (size_t i = 0; i < series.size(); ++i) {
            SeriesLook look = lookOf(series[i], i);
            double mid = y + lg.lineHeight / 2;
            p.setPen(look.line);
            p.drawLine(QPointF(x, mid), QPointF(x + LegendLayout::kSample, mid));
            drawMarker(p, look.marker, QPointF(x + LegendLayout::kSample / 2, mid), series[i].markerSize, look.fore,
                       look.back);
            p.setPen(Qt::black);
            text(ChartText::Legend, lg.names[i], lg.font, QPointF(x + LegendLayout::kSample + LegendLayout::kGap, mid), 0,
                 0.5, 0);
            if (lg.row) x += LegendLayout::kSample + LegendLayout::kGap + lg.widths[i] + LegendLayout::kSpacing;
            else y += lg.lineHeight;
        }
    }

    // The plot area with its axes' labels: laid out by the chart or sized by the program
    // (PlotArea.Width and Height hold the labels too, from its top-left corner), never beyond
    // the chart area's blank, where its labels would be cut at the border.
    QRectF outer = inner;
    if (chart.PlotArea.width > 0) outer.setWidth(std::min(chart.PlotArea.width, inner.right() - outer.left()));
    if (chart.PlotArea.height > 0) outer.setHeight(std::min(chart.PlotArea.height, inner.bottom() - outer.top()));

    const Axis& cat = chart.axis(xlCategory, xlPrimary);
    const Axis& val = chart.axis(xlValue, xlPrimary);
    const bool secondary = chart.hasSecondaryAxis();
    const Axis* val2 = secondary ? &chart.axis(xlValue, xlSecondary) : nullptr;
    const Scale s1 = scaleOf(val, chart, xlPrimary);
    const Scale s2 = secondary ? scaleOf(*val2, chart, xlSecondary) : Scale{};

    // The value axes' labels, their widest and their tallest.
    double tallest = 0;
    auto valueLabels = [&](const Axis& a, const Scale& s, QFont& font, double& extent) {
        std::vector<std::pair<double, QString>> out;
        font = paintFont(a.tickLabels.font, dev);
        extent = 0;
        if (!a.visible || a.tickLabelPosition == xlTickLabelPositionNone) return out;
        double deg = orientationDegrees(a.tickLabels.orientation);
        for (double v : s.ticks()) {
            out.emplace_back(v, valueText(v, a.tickLabels.numberFormat));
            const QSizeF size = turnedTextSize(out.back().second, font, dev, deg);
            extent = std::max(extent, size.width());
            tallest = std::max(tallest, size.height());
        }
        return out;
    };
    QFont f1, f2;
    double w1 = 0, w2 = 0;
    auto labels1 = valueLabels(val, s1, f1, w1);
    auto labels2 = val2 ? valueLabels(*val2, s2, f2, w2) : decltype(labels1){};

    size_t points = chart.categories().size();
    for (const Series& s : series) points = std::max(points, s.values.size());
    const size_t n = std::max<size_t>(points, 1);

    // Category labels and their room below the plot.
    QFont fc = paintFont(cat.tickLabels.font, dev);
    const double catDeg = orientationDegrees(cat.tickLabels.orientation);
    double catExtent = 0, catAlong = 0;
    const bool catLabels = cat.visible && cat.tickLabelPosition != xlTickLabelPositionNone;
    if (catLabels)
        for (const std::string& c : chart.categories()) {
            QSizeF sz = turnedTextSize(QString::fromStdString(c), fc, dev, catDeg);
            catExtent = std::max(catExtent, sz.height());
            catAlong = std::max(catAlong, sz.width());
        }
    // Where the category axis crosses the primary value axis: at zero, or at the scale's end.
    const double cross = std::clamp(0.0, s1.min, s1.max);
    const bool labelsLow = cat.tickLabelPosition == xlTickLabelPositionLow ||
                           (cat.tickLabelPosition == xlTickLabelPositionNextToAxis && cross == s1.min);
    const bool labelsHigh = cat.tickLabelPosition == xlTickLabelPositionHigh;

    QRectF plot = outer;
    plot.setLeft(outer.left() + (w1 > 0 ? w1 + kTick + kLabelGap : 0));
    plot.setRight(outer.right() - (w2 > 0 ? w2 + kTick + kLabelGap : kRightPad));
    // The labels of the scale's ends are centred on the plot's edges: half of the tallest
    // stays inside above and below it.
    const double halfLine = std::max(tallest, TextMetrics(f1, dev).height()) / 2;
    plot.setTop(outer.top() + (catLabels && labelsHigh ? catExtent + kTick + kLabelGap : halfLine));
    plot.setBottom(outer.bottom() - (catLabels && labelsLow ? catExtent + kTick + kLabelGap : halfLine));
    if (plot.width() < 1 || plot.height() < 1) {
        p.restore();
        return;
    }
    drawFrame(p, chart.PlotArea, plot, QColor(128, 128, 128));
    if (ink) ink->plot = plot;

    // Gridlines.
    auto gridlines = [&](const Axis& a, const Scale& s) {
        if (!a.hasMajorGridlines || !lineShown(a.majorGridlines)) return;
        p.setPen(chartPen(a.majorGridlines, Qt::black));
        for (double v : s.ticks()) {
            double y = s.y(v, plot);
            p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        }
    };
    gridlines(val, s1);
    if (val2) gridlines(*val2, s2);

    const double slot = plot.width() / static_cast<double>(n);
    auto xOf = [&](size_t i) { return plot.left() + slot * (static_cast<double>(i) + 0.5); };

    // Series lines, clipped to the plot; a missing value breaks the line.
    std::vector<std::vector<std::optional<QPointF>>> pts(series.size());
    for (size_t k = 0; k < series.size(); ++k) {
        const Series& s = series[k];
        const Scale& sc = s.axisGroup == xlSecondary ? s2 : s1;
        for (size_t i = 0; i < s.values.size(); ++i) {
            const vb::Variant& v = s.values[i];
            if (missing(v) && chart.DisplayBlanksAs != xlZero) pts[k].push_back(std::nullopt);
            else pts[k].push_back(QPointF(xOf(i), sc.y(missing(v) ? 0.0 : v.toDouble(), plot)));
        }
    }
    p.save();
    p.setClipRect(plot.adjusted(-1, -1, 1, 1), Qt::IntersectClip);
    for (size_t k = 0; k < series.size(); ++k) {
        SeriesLook look = lookOf(series[k], k);
        if (look.line.style() == Qt::NoPen) continue;
        QPainterPath path;
        bool open = false;
        for (const auto& pt : pts[k]) {
            if (!pt) {
                if (chart.DisplayBlanksAs == xlNotPlotted) open = false;
                continue;
            }
            if (open) path.lineTo(*pt);
            else path.moveTo(*pt);
            open = true;
        }
        p.setPen(look.line);
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
    p.restore();

    // Markers on the points inside the scale; a point that no line joins to another gets a dot
    // of its line's colour where the series has no markers.
    for (size_t k = 0; k < series.size(); ++k) {
        SeriesLook look = lookOf(series[k], k);
        const auto& ps = pts[k];
        auto joined = [&](size_t i) {
            if (chart.DisplayBlanksAs == xlNotPlotted) return (i > 0 && ps[i - 1]) || (i + 1 < ps.size() && ps[i + 1]);
            for (size_t j = 0; j < ps.size(); ++j)
                if (j != i && ps[j]) return true;
            return false;
        };
        for (size_t i = 0; i < ps.size(); ++i) {
            if (!ps[i] || ps[i]->y() < plot.top() - 0.01 || ps[i]->y() > plot.bottom() + 0.01) continue;
            if (look.marker != xlMarkerStyleNone) {
                drawMarker(p, look.marker, *ps[i], series[k].markerSize, look.fore, look.back);
                const double h = series[k].markerSize / 2.0;
                if (ink) ink->marks.emplace_back(ps[i]->x() - h, ps[i]->y() - h, 2 * h, 2 * h);
            } else if (look.line.style() != Qt::NoPen && !joined(i)) {
                const double r = std::max(1.5, 1.25 * look.line.widthF());
                p.setPen(Qt::NoPen);
                p.setBrush(look.line.color());
                p.drawEllipse(*ps[i], r, r);
                if (ink) ink->marks.emplace_back(ps[i]->x() - r, ps[i]->y() - r, 2 * r, 2 * r);
            }
        }
    }

    // Axis lines, tick marks and tick labels.
    if (val.visible && lineShown(val.border)) {
        p.setPen(chartPen(val.border, Qt::black));
        p.drawLine(plot.topLeft(), plot.bottomLeft());
        for (double v : s1.ticks()) {
            double y = s1.y(v, plot);
            p.drawLine(QPointF(plot.left() - kTick, y), QPointF(plot.left(), y));
        }
    }
    p.setPen(Qt::black);
    for (const auto& [v, t] : labels1)
        text(ChartText::ValueTick, t, f1, QPointF(plot.left() - kTick - kLabelGap, s1.y(v, plot)), 1, 0.5,
             orientationDegrees(val.tickLabels.orientation));
    if (val2) {
        if (val2->visible && lineShown(val2->border)) {
            p.setPen(chartPen(val2->border, Qt::black));
            p.drawLine(plot.topRight(), plot.bottomRight());
            for (double v : s2.ticks()) {
                double y = s2.y(v, plot);
                p.drawLine(QPointF(plot.right(), y), QPointF(plot.right() + kTick, y));
            }
        }
        p.setPen(Qt::black);
        for (const auto& [v, t] : labels2)
            text(ChartText::ValueTick, t, f2, QPointF(plot.right() + kTick + kLabelGap, s2.y(v, plot)), 0, 0.5,
                 orientationDegrees(val2->tickLabels.orientation));
    }
    if (cat.visible) {
        const double yAxis = s1.y(cross, plot);
        if (lineShown(cat.border)) {
            p.setPen(chartPen(cat.border, Qt::black));
            p.drawLine(QPointF(plot.left(), yAxis), QPointF(plot.right(), yAxis));
            for (size_t i = 0; i <= n; ++i) {
                double x = plot.left() + slot * static_cast<double>(i);
                p.drawLine(QPointF(x, yAxis), QPointF(x, yAxis + kTick));
            }
        }
        if (catLabels) {
            // Every n-th label: as the chart says, or as many as fit side by side.
            int every = cat.tickLabelSpacing;
            if (every < 1) every = std::max(1, static_cast<int>(std::ceil((catAlong + 2) / std::max(slot, 0.01) - 1e-9)));
            double y = labelsLow ? plot.bottom() + kTick + kLabelGap
                       : labelsHigh ? plot.top() - kTick - kLabelGap
                                    : yAxis + kTick + kLabelGap;
            p.setPen(Qt::black);
            const auto& cats = chart.categories();
            for (size_t i = 0; i < cats.size(); i += static_cast<size_t>(every))
                text(ChartText::CategoryTick, QString::fromStdString(cats[i]), fc, QPointF(xOf(i), y), 0.5,
                     labelsHigh ? 1 : 0, catDeg);
        }
    }

    // Data labels showing the values.
    for (size_t k = 0; k < series.size(); ++k) {
        const Series& s = series[k];
        if (!s.hasDataLabels) continue;
        SeriesLook look = lookOf(s, k);
        const DataLabels& dl = s.dataLabels;
        QFont f = paintFont(dl.font, dev);
        const double deg = orientationDegrees(dl.orientation);
        const double gap = (look.marker == xlMarkerStyleNone ? 0 : s.markerSize / 2.0) + 2;
        p.setPen(Qt::black);
        for (size_t i = 0; i < s.values.size(); ++i) {
            if (!pts[k][i] || missing(s.values[i])) continue;
            QPointF pt = *pts[k][i];
            if (pt.y() < plot.top() - 0.01 || pt.y() > plot.bottom() + 0.01) continue;
            QString t = valueText(s.values[i].toDouble(), dl.numberFormat.empty() ? s.numberFormat : dl.numberFormat);
            QPointF anchor = pt + QPointF(gap, 0);
            double ax = 0, ay = 0.5;
            switch (dl.position) {
            case xlLabelPositionAbove: anchor = pt - QPointF(0, gap), ax = 0.5, ay = 1; break;
            case xlLabelPositionBelow: anchor = pt + QPointF(0, gap), ax = 0.5, ay = 0; break;
            case xlLabelPositionLeft: anchor = pt - QPointF(gap, 0), ax = 1, ay = 0.5; break;
            case xlLabelPositionCenter: anchor = pt, ax = 0.5, ay = 0.5; break;
            default: break;
            }
            // A label that would reach past the chart area's blank is moved back inside it; one
            // that would then lie under the legend goes to the other side of its point.
            const QSizeF sz = turnedTextSize(t, f, dev, deg);
            auto placed = [&](QPointF at, double bx, double by) {
                const QRectF box(at.x() - bx * sz.width(), at.y() - by * sz.height(), sz.width(), sz.height());
                double dx = 0, dy = 0;
                if (box.right() > room.right()) dx = room.right() - box.right();
                if (box.left() + dx < room.left()) dx = room.left() - box.left();
                if (box.bottom() > room.bottom()) dy = room.bottom() - box.bottom();
                if (box.top() + dy < room.top()) dy = room.top() - box.top();
                return at + QPointF(dx, dy);
            };
            auto underLegend = [&](QPointF at, double bx, double by) {
                const QRectF box(at.x() - bx * sz.width(), at.y() - by * sz.height(), sz.width(), sz.height());
                const QRectF common = box.intersected(legendBox);
                return !legendBox.isNull() && common.width() > 0.5 && common.height() > 0.5;
            };
            QPointF at = placed(anchor, ax, ay);
            if (underLegend(at, ax, ay)) {
                const QPointF other = placed(pt * 2 - anchor, 1 - ax, 1 - ay);
                if (!underLegend(other, 1 - ax, 1 - ay)) {
                    at = other;
                    ax = 1 - ax;
                    ay = 1 - ay;
                }
            }
            text(ChartText::DataLabel, t, f, at, ax, ay, deg);
        }
    }
    p.restore();
}

}  // namespace sheet
