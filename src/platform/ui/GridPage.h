#pragma once
// A tab page whose grid grows with its form: the tab control and the grid scale from their
// design sizes by the form's size over its own, and the controls under the grid follow its
// foot down.

#include "Controls.h"
#include "FlexGrid.h"
#include "Form.h"
#include "TabControl.h"

#include <functional>
#include <initializer_list>

namespace ui {

// A control under the grid and its distance from the top of the caption over them.
class BelowGrid {
public:
    template <class C>
    BelowGrid(C& control, int offset) : setTop_([&control](int top) { control.setTop(top); }), offset_(offset) {}
    void place(int captionTop) const { setTop_(captionTop + offset_); }

private:
    std::function<void(int)> setTop_;
    int offset_;
};

// The design sizes, in twips.
struct GridPageDesign {
    int formWidth = 0, formHeight = 0;
    int tabWidth = 0, tabHeight = 0;
    int gridWidth = 0, gridHeight = 0;
};

// A design length scaled by the form's size ratio, cut to whole twips.
int scaledTwips(double ratio, int twips);

// Sizes the tab control and the grid to the form's size (each design length through `scale`),
// puts the caption `captionGap` under the grid's foot and every control below it at its offset
// from the caption's top as placed (in whole pixels).
void resizeGridPage(const Form& form, SSTab& tab, FlexGrid& grid, const GridPageDesign& design, Label& caption,
                    int captionGap, std::initializer_list<BelowGrid> below,
                    int (*scale)(double ratio, int twips) = scaledTwips);

}  // namespace ui
