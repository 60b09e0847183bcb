#pragma once
// For window tests of a start form shown as its program shows it (ui::deferStartLoad): runs
// the event loop until the form has been painted and its deferred load has run.

#include "ui/Form.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

namespace ravo::test {

// True once no form waits for its first paint to load; false when one still waits after
// `limitMs` of event processing.
inline bool waitForPendingLoads(int limitMs = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (ui::loadsPending() && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return !ui::loadsPending();
}

}  // namespace ravo::test
