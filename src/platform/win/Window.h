#pragma once
// Raising a window to the front.

class QWidget;

namespace win {

// Shows the window in its normal state, raises it above the other windows and makes it
// the active window. Returns non-zero when the window could be raised.
int BringToFront(QWidget* window);

}  // namespace win
