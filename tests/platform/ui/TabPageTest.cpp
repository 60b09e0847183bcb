// Controls on a tab page are placed by coordinates counted from the tab control's corner
// (strip included), whether placed before or after the tab control gets its size.

#include "support/TabPages.h"
#include "ui/Ui.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace ui;

namespace {

class frmTabs : public Form {
public:
    frmTabs() : Form("frmTabs") {
        tab.CountFromTop = true;
        early.Move(120, 2400, 1200, 420);  // before the tab control has its size
        tab.Move(60, 60, 4000, 3000);
        late.Move(2400, 2460, 1200, 420);  // its bottom 120 twips above the control's
        top.Move(120, 480, 1200, 300);
        setWidth(4300);
        setHeight(3500);
    }
    SSTab tab{this, 2};
    CommandButton early{tab.page(0), "前"};
    CommandButton late{tab.page(0), "後"};
    TextBox top{tab.page(1)};
};

TEST(TabPage, ControlsCountFromTheTabControlsCornerAndLieInsideTheirPage) {
    frmTabs f;
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    const QPoint origin = f.tab.pageOrigin();
    EXPECT_GT(origin.y(), 0);  // below the strip
    EXPECT_EQ(f.tab.widget(0)->mapTo(&f.tab, QPoint(0, 0)), origin);
    for (const auto& [control, left, topTwips] : {std::tuple<QWidget*, int, int>{&f.early, 120, 2400},
                                                  {&f.late, 2400, 2460},
                                                  {&f.top, 120, 480}}) {
        EXPECT_EQ(control->mapTo(&f.tab, QPoint(0, 0)), QPoint(twipsToPixels(left), twipsToPixels(topTwips)));
    }
    EXPECT_EQ(f.early.Top(), 2400);
    EXPECT_EQ(f.early.Left(), 120);
    EXPECT_EQ(f.late.Top(), 2460);
    EXPECT_TRUE(ravo::test::controlsOutsideTabPages(f).empty());

    // Moving a control below the tab control's bottom is reported.
    f.late.setTop(2700);
    const auto outside = ravo::test::controlsOutsideTabPages(f);
    ASSERT_EQ(outside.size(), 1u);
    EXPECT_NE(outside[0].find("outside page 0"), std::string::npos) << outside[0];
}

}  // namespace
