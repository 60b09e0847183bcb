// The period-range line: its controls in order on their parent, placed by one layout.

#include "ui/Ui.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

using namespace ui;

namespace {

// Member order matters here: controls are built in declaration order, and Qt's default tab order
// follows it. Moving a member changes the sequence the tab test expects.
class frmPeriods : public Form {
public:
    frmPeriods() : Form("frmPeriods") {
        setWidth(7000);
        setHeight(3000);
        // All values are twips. Both lines share this layout and differ only in the top given to
        // place(), 300 and 900; the drops are added to that top.
        const PeriodRange::Layout layout{.captionLeft = 240, .captionWidth = 1400, .captionDrop = 40,
                                         .yearFromLeft = 1700, .monthFromLeft = 2700, .tildeLeft = 3450,
                                         .yearToLeft = 3800, .monthToLeft = 4800,
                                         .labelDrop = 30, .labelHeight = 270, .unitWidth = 250};
        fresh.place(layout, 300);
        old.place(layout, 900);
    }
    TextBox before{this};
    PeriodRange fresh{this, "新観測年月"};
    PeriodRange old{this, "旧観測年月"};
    TextBox after{this};
};

TEST(PeriodRange, PlacesItsLineFromOneLayout) {
    frmPeriods f;
    // The second line is checked, so its top of 900 shows up in each expected position.
    const PeriodRange& p = f.old;
    EXPECT_EQ(p.caption.Caption(), "旧観測年月");
    const auto boxAt = [](const TextBox& b) { return std::tuple(b.Left(), b.Top(), b.Width(), b.Height()); };
    const auto labelAt = [](const Label& l) { return std::tuple(l.Left(), l.Top(), l.Width(), l.Height()); };
    // Twips go through whole pixels (15 twips each).
    EXPECT_EQ(labelAt(p.caption), std::tuple(240, 945, 1395, 270));
    EXPECT_EQ(boxAt(p.yearFrom), std::tuple(1695, 900, 705, 300));
    // A unit label starts one pixel after its box: 1695 + 705 + 15 = 2415. Its width of 250 rounds
    // up to 17 pixels, 255.
    EXPECT_EQ(labelAt(p.yearFromUnit), std::tuple(2415, 930, 255, 270));
    EXPECT_EQ(boxAt(p.monthFrom), std::tuple(2700, 900, 450, 300));
    EXPECT_EQ(labelAt(p.monthFromUnit), std::tuple(3165, 930, 255, 270));
    EXPECT_EQ(labelAt(p.tilde), std::tuple(3450, 930, 300, 270));
    EXPECT_EQ(boxAt(p.yearTo), std::tuple(3795, 900, 705, 300));
    EXPECT_EQ(labelAt(p.yearToUnit), std::tuple(4515, 930, 255, 270));
    EXPECT_EQ(boxAt(p.monthTo), std::tuple(4800, 900, 450, 300));
    EXPECT_EQ(labelAt(p.monthToUnit), std::tuple(5265, 930, 255, 270));
    for (const Label* unit : {&p.yearFromUnit, &p.yearToUnit}) EXPECT_EQ(unit->Caption(), "年");
    for (const Label* unit : {&p.monthFromUnit, &p.monthToUnit}) EXPECT_EQ(unit->Caption(), "月");
    EXPECT_EQ(p.tilde.Caption(), "～");
}

TEST(PeriodRange, BoxesTakeYearsAndMonthsInTabOrderBetweenTheFormsOwnControls) {
    frmPeriods f;
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    for (TextBox* year : {&f.fresh.yearFrom, &f.fresh.yearTo}) EXPECT_EQ(year->MaxLength(), 4);
    for (TextBox* month : {&f.fresh.monthFrom, &f.fresh.monthTo}) EXPECT_EQ(month->MaxLength(), 2);
    // Labels are absent because Tab passes over them.
    const std::vector<QWidget*> expected{&f.fresh.yearFrom, &f.fresh.monthFrom, &f.fresh.yearTo, &f.fresh.monthTo,
                                         &f.old.yearFrom,   &f.old.monthFrom,   &f.old.yearTo,   &f.old.monthTo,
                                         &f.after};
    // Focus starts on the box ahead of both lines, so the first Tab must enter the first line.
    f.before.setFocus();
    QApplication::processEvents();
    for (QWidget* next : expected) {
        // The key goes to whichever widget really has focus, so one wrong stop usually fails the
        // later steps too.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next);
    }
}

}  // namespace
