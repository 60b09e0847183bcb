#pragma once
// Measures, fonts, colours and the mouse pointer as the original programs express them.

#include <string>

class QFont;
class QWidget;

namespace ui {

// 15 twips to a pixel.
constexpr int TwipsPerPixel = 15;
int twipsToPixels(double twips);
double pixelsToTwips(int pixels);

// The original's font faces mapped to the IPA faces ("ＭＳ ゴシック" -> "IPAGothic", ...);
// any other name is returned unchanged.
std::string mapFontName(const std::string& name);
// A font of the mapped face at `points` (0 keeps the default size).
QFont makeFont(const std::string& name, double points, bool bold = false);

// Mouse pointers.
enum MousePointerConstants : int {
    vbDefault = 0,
    vbArrow = 1,
    vbCrosshair = 2,
    vbIbeam = 3,
    vbSizeNESW = 6,
    vbSizeNS = 7,
    vbSizeNWSE = 8,
    vbSizeWE = 9,
    vbUpArrow = 10,
    vbHourglass = 11,
    vbNoDrop = 12,
    vbArrowHourglass = 13,
    vbArrowQuestion = 14,
    vbSizeAll = 15,
};

// Screen.MousePointer: the pointer over every window of the program.
void setMousePointer(int pointer);
int mousePointer();
// The pointer of one window or control.
void setMousePointer(QWidget* w, int pointer);

// The system beep.
void Beep();

}  // namespace ui
