#pragma once
// The start-up probe of the start-up benchmark (bench/first_paint_bench.cpp). With
// RAVO_FIRST_PAINT set in the environment the process writes two lines on standard output:
//   "paint\t<title>\t<width>x<height>\t<ns>"   once its first window has been painted
//   "filled\t<title>\t<width>x<height>\t<ns>"  once that window is filled and usable: the loads that
//                                         a start form defers until its first paint are done
//                                         (`loading` gives false) and the event loop, about to
//                                         wait for input, has no posted event left (paints,
//                                         queued calls)
// and ends at once after the second. The title and size are the first painted window's, as
// they are when the line is written; <ns> is the moment of that state on the steady clock
// (CLOCK_MONOTONIC, nanoseconds), so that the benchmark times the program and not when its
// own reading of the line is scheduled (behind the program's exit, on a busy processor).
// Without the variable it does nothing. initApplication installs it.

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QByteArray>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>

namespace ui {

inline void installFirstPaintProbe(std::function<bool()> loading = {}) {
    if (qEnvironmentVariableIsEmpty("RAVO_FIRST_PAINT") || !qApp) return;
    struct Probe : QObject {
        Probe(QObject* parent, std::function<bool()> stillLoading) : QObject(parent), loading(std::move(stillLoading)) {}
        std::function<bool()> loading;
        QPointer<QWidget> window;
        bool painted = false;
        bool filled = false;
        bool looking = false;
        unsigned long delivered = 0;  // events delivered since the first paint

        void write(const char* what) const {
            const auto at = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::steady_clock::now().time_since_epoch());
            QByteArray line(what);
            if (window)
                line += '\t' + window->windowTitle().toUtf8() + '\t' + QByteArray::number(window->width()) + 'x' +
                        QByteArray::number(window->height());
            line += '\t' + QByteArray::number(static_cast<qint64>(at.count())) + '\n';
            std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
            std::fflush(stdout);
        }

        // Each time round the event loop, before it waits: once nothing is loading any more,
        // the events still posted (paints, queued calls) are delivered here; when there were
        // none, the form is filled and the program waits for its user.
        void lookIfIdle() {
            if (filled || looking || (loading && loading())) return;
            looking = true;
            const unsigned long before = delivered;
            QCoreApplication::sendPostedEvents();
            looking = false;
            if (delivered != before || (loading && loading())) return;
            filled = true;
            write("filled");
            std::_Exit(0);
        }

        bool eventFilter(QObject* watched, QEvent* event) override {
            if (painted) ++delivered;
            if (!painted && event->type() == QEvent::Paint && watched->isWidgetType()) {
                painted = true;
                window = static_cast<QWidget*>(watched)->window();
                // Once the paint pass that sent this event has finished.
                QTimer::singleShot(0, this, [this] {
                    write("paint");
                    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                            [this] { lookIfIdle(); });
                });
            }
            return false;
        }
    };
    qApp->installEventFilter(new Probe(qApp, std::move(loading)));
}

}  // namespace ui
