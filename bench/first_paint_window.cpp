// The trivial Qt window that bench_first_paint starts beside each program: one window with a line of text.
#include <QApplication>
#include <QLabel>

#include "ui/FirstPaint.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ui::installFirstPaintProbe();
    QLabel window("Window");
    window.resize(400, 300);
    window.show();
    return app.exec();
}
