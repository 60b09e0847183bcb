#pragma once
// A period of years and months on one line after its caption:
//     caption  [yyyy]年[mm]月 ～ [yyyy]年[mm]月
// The year boxes take four characters, the month boxes two. Its controls sit on the parent
// given (a form or a tab page) as if the form declared them one by one, in this order, which
// is also their order in the tab order.

#include "Controls.h"

#include <string>

namespace ui {

class PeriodRange {
public:
    PeriodRange(QWidget* parent, const std::string& caption);

    Label caption;
    TextBox yearFrom;
    Label yearFromUnit;
    TextBox monthFrom;
    Label monthFromUnit;
    Label tilde;
    TextBox yearTo;
    Label yearToUnit;
    TextBox monthTo;
    Label monthToUnit;

    // Where the parts go on a line, in twips. The boxes are 300 high, the year boxes 700 wide
    // and the month boxes 450; each unit label stands 20 after its box. The labels (caption,
    // units and the tilde, 300 wide) stand `labelDrop` below the line's top, the caption
    // `captionDrop`.
    struct Layout {
        int captionLeft = 0, captionWidth = 0, captionDrop = 0;
        int yearFromLeft = 0, monthFromLeft = 0, tildeLeft = 0, yearToLeft = 0, monthToLeft = 0;
        int labelDrop = 0, labelHeight = 0, unitWidth = 0;
    };
    // Places the line with its top at `top`.
    void place(const Layout& layout, int top);
};

// The new and the old observation period of the variation-book windows, the new line
// first; each box is also reached by the name the windows' code gives it.
class NewOldPeriods {
public:
    explicit NewOldPeriods(QWidget* parent) : newPeriod(parent, "新観測年月"), oldPeriod(parent, "旧観測年月") {}

    PeriodRange newPeriod;
    PeriodRange oldPeriod;
    TextBox& txtNewYearFr = newPeriod.yearFrom;
    TextBox& txtNewMonFr = newPeriod.monthFrom;
    TextBox& txtNewYearTo = newPeriod.yearTo;
    TextBox& txtNewMonTo = newPeriod.monthTo;
    TextBox& txtOldYearFr = oldPeriod.yearFrom;
    TextBox& txtOldMonFr = oldPeriod.monthFrom;
    TextBox& txtOldYearTo = oldPeriod.yearTo;
    TextBox& txtOldMonTo = oldPeriod.monthTo;

    // Places both lines, the new with its top at newTop, the old at oldTop.
    void place(const PeriodRange::Layout& layout, int newTop, int oldTop) {
        newPeriod.place(layout, newTop);
        oldPeriod.place(layout, oldTop);
    }
};

}  // namespace ui
