#include "sheet/PaintHelpers.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <unordered_map>

namespace sheet {

QString fontFamily(const std::string& name) {
    static const struct {
        const char* from;
        const char* to;
    } map[] = {
        {"ＭＳ ゴシック", "IPAGothic"}, {"ＭＳ Ｐゴシック", "IPAPGothic"}, {"ＭＳ 明朝", "IPAMincho"},
        {"ＭＳ Ｐ明朝", "IPAPMincho"},  {"MS ゴシック", "IPAGothic"},    {"MS Pゴシック", "IPAPGothic"},
        {"MS 明朝", "IPAMincho"},       {"MS P明朝", "IPAPMincho"},
    };
    for (const auto& m : map)
        if (name == m.from) return QString::fromUtf8(m.to);
    if (name.empty()) return QStringLiteral("IPAPGothic");
    return QString::fromStdString(name);
}

QFont paintFont(const Font& f, const QPaintDevice* device) {
    QFont q(fontFamily(f.name));
    double dpi = device ? device->logicalDpiY() : 72.0;
    q.setPointSizeF(std::max(1.0, f.size) * 72.0 / dpi);
    q.setBold(f.bold);
    q.setItalic(f.italic);
    q.setUnderline(f.underline);
    q.setHintingPreference(QFont::PreferNoHinting);
    return q;
}

double orientationDegrees(int o) {
    switch (o) {
    case xlHorizontal: return 0;
    case xlUpward: case xlVertical: return 90;
    case xlDownward: return -90;
    default: return std::clamp(o, -90, 90);
    }
}

namespace {

class LineCache {
public:
    const LaidOutLine& of(const QFont& font, const QPaintDevice* device, const QString& text) {
        // The texts of each font and device resolution apart: the font's key (QFont::key writes
        // out every attribute of the font) is made again only when the font or device changes,
        // and a look-up hashes the text alone.
        const int dpiX = device ? device->logicalDpiX() : 72, dpiY = device ? device->logicalDpiY() : 72;
        if (!current_ || !(lastFont_ == font) || lastFont_.resolveMask() != font.resolveMask() || lastDpiX_ != dpiX ||
            lastDpiY_ != dpiY) {
            lastFont_ = font;
            lastDpiX_ = dpiX;
            lastDpiY_ = dpiY;
            QString key = font.key();
            key += QChar(0x1F);
            key += QString::number(dpiX);
            key += QChar(0x1F);
            key += QString::number(dpiY);
            current_ = &byFont_[key];
        }
        auto it = current_->find(text);
        if (it != current_->end()) return it->second;
        if (++count_ > kLimit) {
            // Too many texts kept: start again with this font's texts only.
            for (auto i = byFont_.begin(); i != byFont_.end();) i = &i->second == current_ ? std::next(i) : byFont_.erase(i);
            current_->clear();
            count_ = 1;
        }
        QPaintDevice* dev = const_cast<QPaintDevice*>(device);
        QTextLayout layout(text, font, dev);
        layout.setCacheEnabled(true);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setPosition(QPointF(0, 0));
        layout.endLayout();
        LaidOutLine e;
        if (line.isValid()) {
            e.ascent = line.ascent();
            e.lineHeight = line.height();
            e.naturalWidth = line.naturalTextWidth();
        }
        e.runs = layout.glyphRuns();
        const QFontMetricsF fm(font, dev);
        e.fontHeight = fm.height();
        e.advance = fm.horizontalAdvance(text);
        return current_->emplace(text, std::move(e)).first->second;
    }

private:
    static constexpr size_t kLimit = 20000;
    std::unordered_map<QString, std::unordered_map<QString, LaidOutLine>> byFont_;
    std::unordered_map<QString, LaidOutLine>* current_ = nullptr;
    size_t count_ = 0;
    QFont lastFont_;
    int lastDpiX_ = 0, lastDpiY_ = 0;
};

}  // namespace

const LaidOutLine& laidOutLine(const QFont& font, const QPaintDevice* device, const QString& text) {
    thread_local LineCache cache;
    return cache.of(font, device, text);
}

void drawLaidOutLine(QPainter& p, const QPointF& at, const LaidOutLine& line) {
    const QPointF origin(at.x(), at.y() - line.ascent);
    for (const QGlyphRun& run : line.runs) p.drawGlyphRun(origin, run);
}

QSizeF turnedTextSize(const QString& text, const QFont& font, const QPaintDevice* device, double degrees) {
    const LaidOutLine& l = laidOutLine(font, device, text);
    double w = l.advance, h = l.fontHeight;
    double a = degrees * M_PI / 180;
    double c = std::fabs(std::cos(a)), s = std::fabs(std::sin(a));
    return {w * c + h * s, w * s + h * c};
}

// The text is centred in its box of the text's advance and the font's height, as a painter
// centres a single line in a rectangle; drawn from its laid-out glyphs, the painter's state
// put back by its transform alone (a text changes nothing else).
void drawTurnedText(QPainter& p, const QString& text, const QFont& font, QPointF anchor, double ax, double ay,
                    double degrees) {
    const LaidOutLine& l = laidOutLine(font, p.device(), text);
    const double w = l.advance, h = l.fontHeight;
    double a = degrees * M_PI / 180;
    double c = std::fabs(std::cos(a)), s = std::fabs(std::sin(a));
    const QSizeF box(w * c + h * s, w * s + h * c);
    QPointF centre(anchor.x() - ax * box.width() + box.width() / 2, anchor.y() - ay * box.height() + box.height() / 2);
    const QTransform before = p.worldTransform();
    p.translate(centre);
    if (degrees != 0) p.rotate(-degrees);  // the application turns counter-clockwise, Qt clockwise
    const double x = -w / 2 + (w - l.naturalWidth) / 2;
    const double y = -h / 2 + (h - l.lineHeight) / 2 + l.ascent;
    drawLaidOutLine(p, QPointF(x, y), l);
    p.setWorldTransform(before);
}

Qt::PenStyle penStyle(int lineStyle) {
    switch (lineStyle) {
    case xlDash: return Qt::DashLine;
    case xlDot: return Qt::DotLine;
    case xlDashDot: return Qt::DashDotLine;
    case xlDashDotDot: return Qt::DashDotDotLine;
    default: return Qt::SolidLine;
    }
}

}  // namespace sheet
