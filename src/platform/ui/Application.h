#pragma once
// The program's look on a Japanese desktop, set once at start: Qt's own texts (standard
// dialogs and buttons) in Japanese and the platform's dialog face as the application font.

#include <functional>
#include <string>
#include <vector>

#include <QColor>

class QFont;
class QStyle;

namespace ui {

// The face and size of the platform's dialogs and controls ("ＭＳ Ｐゴシック", 9 pt).
inline constexpr const char* DialogFaceName = "ＭＳ Ｐゴシック";
inline constexpr double DialogFacePoints = 9;
// The fixed-width face of the same family, for lists whose entries are padded to columns.
inline constexpr const char* FixedFaceName = "ＭＳ ゴシック";

// The size in pixels of a program's start form (its window) as it is first shown.
struct StartFormSize {
    int width = 0;
    int height = 0;
};

// Prepares the program's start beside Qt's own, on threads of their own: reads the system's font
// configuration (fontconfig's setup and font lists, the larger part of Qt's start before the
// first text is measured) and faults in the memory that the start form, `startForm` large, and
// the picture it is painted into will take. Call first in main, before the QApplication is
// made; initApplication waits for both to end, so that Qt finds the reading done, and hands the
// memory to the heap. Each part does nothing where the system offers no way to it; no memory is
// made ready for a start form of no size. A size other than the form's only costs time.
void startWarmUp(StartFormSize startForm);

// Call once after the QApplication is made: loads Qt's Japanese translations
// (qtbase_ja.qm from Qt's translation folder), makes Japanese the default locale and sets the
// dialog face as the application font. Returns false when the translations could not be
// loaded (the programs then run with Qt's English standard texts).
// `whileFontsLoad`, when given, is start-up work that looks up no font (reading files and
// databases, decoding pictures): it is run last, on this thread, while the font configuration
// that startWarmUp began reading is still being read, instead of only waiting for it. It is not
// run at all where the reading is already over (or was never begun), so it must leave nothing
// undone that the program relies on: it only prepares what is otherwise done later.
bool initApplication(const std::function<void()>& whileFontsLoad = {});

// The suite's widget style (installed by initApplication): the platform's style, except that
// a command button draws the focus as a dotted rectangle inside it, and the thick frame of a
// default button only on the button that the form made its Default button (not on the one
// that has the focus, nor on the first button of a form without one).
QStyle* makeSuiteStyle();

// The colours whose fill gives back each of `premultiplied` (premultiplied pixels of a picture)
// exactly, in order; empty where one does not. Filling with them then draws what laying the
// picture's pixels over the same place draws.
std::vector<QColor> exactFillColours(const std::vector<unsigned int>& premultiplied);

// The application font: the mapped dialog face at DialogFacePoints.
QFont dialogFont();
// The fixed-width face at the size of `base`.
QFont fixedFont(const QFont& base);

}  // namespace ui
