/*
 * Builds one line of year and month boxes for a from-to period and lays it out. The constructor
 * creates the controls and caps the typing length; place computes positions from a Layout.
 */
#include "PeriodRange.h"

namespace ui {

namespace {
constexpr int kBoxHeight = 300, kYearWidth = 700, kMonthWidth = 450, kUnitGap = 20, kTildeWidth = 300;
}  // namespace

// C++ constructs the members in the order the header declares them, whatever this list says, so
// moving a declaration changes the tab order.
PeriodRange::PeriodRange(QWidget* parent, const std::string& caption)
    : caption(parent, caption),
      yearFrom(parent),
      yearFromUnit(parent, "年"),
      monthFrom(parent),
      monthFromUnit(parent, "月"),
      tilde(parent, "～"),
      yearTo(parent),
      yearToUnit(parent, "年"),
      monthTo(parent),
      monthToUnit(parent, "月") {
    yearFrom.setMaxLength(4);
    yearTo.setMaxLength(4);
    monthFrom.setMaxLength(2);
    monthTo.setMaxLength(2);
}

void PeriodRange::place(const Layout& l, int top) {
    const int labelTop = top + l.labelDrop;
    caption.Move(l.captionLeft, top + l.captionDrop, l.captionWidth, l.labelHeight);
    // A year box with left 1000 ends at 1700, so its unit label starts at 1720.
    const auto box = [&](TextBox& b, Label& unit, int left, int width) {
        b.Move(left, top, width, kBoxHeight);
        unit.Move(left + width + kUnitGap, labelTop, l.unitWidth, l.labelHeight);
    };
    box(yearFrom, yearFromUnit, l.yearFromLeft, kYearWidth);
    box(monthFrom, monthFromUnit, l.monthFromLeft, kMonthWidth);
    tilde.Move(l.tildeLeft, labelTop, kTildeWidth, l.labelHeight);
    box(yearTo, yearToUnit, l.yearToLeft, kYearWidth);
    box(monthTo, monthToUnit, l.monthToLeft, kMonthWidth);
}

}  // namespace ui
