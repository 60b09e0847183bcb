/*
 * Converts between twips and pixels, maps font names and translates pointer numbers into Qt
 * cursors. The program-wide pointer is kept in g_pointer, which also tells whether a Qt override
 * cursor is in force; the pointer of a single widget is set on the widget and leaves that state
 * alone.
 */
#include "Units.h"

#include <QApplication>
#include <QCursor>
#include <QFont>
#include <QWidget>

#include <cmath>

namespace ui {

// Rounds to the nearest pixel, halves away from zero: 100 twips give 7 pixels, which convert back
// to 105, so a round trip can change the value.
int twipsToPixels(double twips) { return static_cast<int>(std::lround(twips / TwipsPerPixel)); }
double pixelsToTwips(int pixels) { return static_cast<double>(pixels) * TwipsPerPixel; }

std::string mapFontName(const std::string& name) {
    static const struct {
        const char* from;
        const char* to;
    } map[] = {
        {"ＭＳ ゴシック", "IPAGothic"},
        {"ＭＳ Ｐゴシック", "IPAPGothic"},
        {"ＭＳ 明朝", "IPAMincho"},
        {"ＭＳ Ｐ明朝", "IPAPMincho"},
        // The same names typed with half-width letters and blank.
        {"MS ゴシック", "IPAGothic"},
        {"MS Pゴシック", "IPAPGothic"},
        {"MS 明朝", "IPAMincho"},
        {"MS P明朝", "IPAPMincho"},
    };
    for (const auto& m : map)
        if (name == m.from) return m.to;
    return name;
}

QFont makeFont(const std::string& name, double points, bool bold) {
    QFont f(QString::fromStdString(mapFontName(name)));
    if (points > 0) f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

namespace {

Qt::CursorShape shapeOf(int pointer) {
    switch (pointer) {
    case vbCrosshair: return Qt::CrossCursor;
    case vbIbeam: return Qt::IBeamCursor;
    case vbSizeNESW: return Qt::SizeBDiagCursor;
    case vbSizeNS: return Qt::SizeVerCursor;
    case vbSizeNWSE: return Qt::SizeFDiagCursor;
    case vbSizeWE: return Qt::SizeHorCursor;
    case vbUpArrow: return Qt::UpArrowCursor;
    case vbHourglass: return Qt::WaitCursor;
    case vbNoDrop: return Qt::ForbiddenCursor;
    case vbArrowHourglass: return Qt::BusyCursor;
    case vbArrowQuestion: return Qt::WhatsThisCursor;
    case vbSizeAll: return Qt::SizeAllCursor;
    // Takes vbDefault, vbArrow and numbers without a shape of their own.
    default: return Qt::ArrowCursor;
    }
}

int g_pointer = vbDefault;

}  // namespace

void setMousePointer(int pointer) {
    if (pointer == g_pointer) return;
    // Read before g_pointer changes. Qt stacks override cursors, so this code pushes one when
    // leaving vbDefault, swaps it between other pointers and pops it on return: 0, 11, 13, 0 is
    // set, change, restore. Pushing each time would leave a cursor behind after the restore.
    const bool had = g_pointer != vbDefault;
    g_pointer = pointer;
    if (pointer == vbDefault) {
        if (had) QApplication::restoreOverrideCursor();
    } else if (had) {
        QApplication::changeOverrideCursor(QCursor(shapeOf(pointer)));
    } else {
        QApplication::setOverrideCursor(QCursor(shapeOf(pointer)));
    }
}

int mousePointer() { return g_pointer; }

void setMousePointer(QWidget* w, int pointer) {
    if (!w) return;
    // Unsetting lets the widget show its parent's cursor again, whereas vbArrow forces an arrow.
    if (pointer == vbDefault)
        w->unsetCursor();
    else
        w->setCursor(QCursor(shapeOf(pointer)));
}

void Beep() { QApplication::beep(); }

}  // namespace ui
