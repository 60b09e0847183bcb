/*
 * Scales a tab page's controls with its form and restacks what lies under the grid.
 */
#include "GridPage.h"

namespace ui {

int scaledTwips(double ratio, int twips) { return static_cast<int>(twips * ratio); }

void resizeGridPage(const Form& form, SSTab& tab, FlexGrid& grid, const GridPageDesign& design, Label& caption,
                    int captionGap, std::initializer_list<BelowGrid> below, int (*scale)(double ratio, int twips)) {
    const double w = form.Width() / static_cast<double>(design.formWidth);
    const double h = form.Height() / static_cast<double>(design.formHeight);
    tab.setWidth(scale(w, design.tabWidth));
    tab.setHeight(scale(h, design.tabHeight));
    grid.setWidth(scale(w, design.gridWidth));
    grid.setHeight(scale(h, design.gridHeight));
    // The grid must have its new height by now, because its foot is read back from it.
    caption.setTop(grid.Top() + grid.Height() + captionGap);
    // Read back after placing, so the offsets count from where the caption really stands.
    const int top = caption.Top();
    for (const BelowGrid& b : below) b.place(top);
}

}  // namespace ui
