// A tab page whose grid grows with its form, the controls under the grid following its foot.

#include "ui/Ui.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

class frmGridPage : public Form {
public:
    frmGridPage() : Form("frmGridPage") {
        setWidth(6000);
        setHeight(4500);
        tab.Move(60, 60, 5700, 4000);
        grid.Move(120, 120, 5400, 2000);
        caption.Move(120, 2220, 1500, 270);
        list.Move(120, 2500, 1500, 900);
        button.Move(1800, 2500, 900, 420);
    }
    SSTab tab{this, 1};
    FlexGrid grid{tab.page(0)};
    Label caption{tab.page(0), "順序"};
    ListBox list{tab.page(0)};
    CommandButton button{tab.page(0), "→"};

    void resize(int (*scale)(double, int) = scaledTwips) {
        resizeGridPage(*this, tab, grid, {6000, 4500, 5700, 4000, 5400, 2000}, caption, 100,
                       {{list, 280}, {button, 835}}, scale);
    }
};

TEST(GridPage, TheGridScalesWithTheFormAndTheControlsUnderItFollowItsFoot) {
    frmGridPage f;
    f.setWidth(9000);
    f.setHeight(6750);  // one and a half times the design size
    f.resize();
    EXPECT_EQ(f.tab.Width(), 8550);
    EXPECT_EQ(f.tab.Height(), 6000);
    EXPECT_EQ(f.grid.Width(), 8100);
    EXPECT_EQ(f.grid.Height(), 3000);
    const int foot = f.grid.Top() + f.grid.Height();
    // The caption 100 under the foot, in whole pixels of 15 twips; the others counted from
    // where the caption stands, so that they keep their distance to it to the pixel.
    EXPECT_EQ(f.caption.Top(), foot + 105);
    EXPECT_EQ(f.list.Top(), f.caption.Top() + 285);
    EXPECT_EQ(f.button.Top(), f.caption.Top() + 840);
    EXPECT_EQ(f.list.Left(), 120);  // only the tops move
}

TEST(GridPage, TheFormMayScaleByItsOwnRule) {
    frmGridPage f;
    const int tabWidth = f.tab.Width(), gridHeight = f.grid.Height();
    f.setWidth(12000);
    f.setHeight(9000);
    f.resize([](double ratio, int twips) { return static_cast<int>(twips * ratio) / 2; });  // no growth
    EXPECT_EQ(f.tab.Width(), tabWidth);
    EXPECT_EQ(f.grid.Height(), gridHeight);
}

}  // namespace
