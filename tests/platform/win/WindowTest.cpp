/*
 * Checks that bringing a hidden or minimized widget to the front returns non-zero and leaves it
 * visible, and that null gives 0.
 */
#include "win/Window.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(WinBringToFront, ShowsAHiddenOrMinimizedWindow) {
    QWidget hidden;
    EXPECT_NE(win::BringToFront(&hidden), 0);
    EXPECT_TRUE(hidden.isVisible());

    QWidget minimized;
    minimized.showMinimized();
    EXPECT_NE(win::BringToFront(&minimized), 0);
    EXPECT_TRUE(minimized.isVisible());
    EXPECT_FALSE(minimized.isMinimized());

    EXPECT_EQ(win::BringToFront(nullptr), 0);
}

}  // namespace
