// The trivial Qt window that bench_first_paint starts beside each program: one window with a line
// of text, 400 by 300 pixels, or as wide and high as its two arguments say.
#include <QApplication>
#include <QLabel>

#include <cstdlib>

#include "ui/FirstPaint.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ui::installFirstPaintProbe();
    QLabel window("Window");
    window.resize(argc > 2 ? std::atoi(argv[1]) : 400, argc > 2 ? std::atoi(argv[2]) : 300);
    window.show();
    return app.exec();
}
