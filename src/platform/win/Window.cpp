/*
 * Brings the top-level window containing a given widget to the front, restoring it first if
 * minimized.
 */
#include "win/Window.h"

#include <QWidget>

namespace win {

int BringToFront(QWidget* window) {
    if (!window) return 0;
    QWidget* top = window->window();
    if (top->isMinimized()) top->showNormal();
    else top->show();
    top->raise();
    top->activateWindow();
    return top->isVisible() ? 1 : 0;
}

}  // namespace win
