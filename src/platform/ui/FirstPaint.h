#pragma once
// The first-paint probe of the start-up benchmark (bench/first_paint_bench.cpp): with
// RAVO_FIRST_PAINT set in the environment, once the first window has been painted the
// process writes that window's title, a tab, its size in pixels ("760x520") and a line end on
// standard output and ends at once.
// Without the variable it does nothing. initApplication installs it.

#include <QApplication>
#include <QByteArray>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace ui {

inline void installFirstPaintProbe() {
    if (qEnvironmentVariableIsEmpty("RAVO_FIRST_PAINT") || !qApp) return;
    struct Probe : QObject {
        using QObject::QObject;
        bool painted = false;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (!painted && event->type() == QEvent::Paint && watched->isWidgetType()) {
                painted = true;
                const QWidget* window = static_cast<QWidget*>(watched)->window();
                const QByteArray title = window->windowTitle().toUtf8() + '\t' + QByteArray::number(window->width()) +
                                         'x' + QByteArray::number(window->height());
                // Runs once the paint pass that sent this event has finished.
                QTimer::singleShot(0, [title] {
                    std::fwrite(title.constData(), 1, static_cast<std::size_t>(title.size()), stdout);
                    std::fputc('\n', stdout);
                    std::fflush(stdout);
                    std::_Exit(0);
                });
            }
            return false;
        }
    };
    qApp->installEventFilter(new Probe(qApp));
}

}  // namespace ui
