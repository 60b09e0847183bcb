// Test runner of the platform layer. Besides the tests it has two helper modes that the
// single-instance tests start as child processes:
//   --probe-instance NAME          exit 3 when another guard of NAME is alive, else 0
//   --hold-instance NAME READYFILE take the guard, create READYFILE, then wait to be killed
//   --wait-and-quit COMMANDLINE    start and wait for COMMANDLINE, quitting the application
//                                  during the wait; exit 0 when the wait gave STILL_ACTIVE

#include "win/Process.h"
#include "win/SingleInstance.h"

#include <QApplication>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--probe-instance") == 0) {
        win::SingleInstance guard(argv[2]);
        return guard.alreadyRunning() ? 3 : 0;
    }
    if (argc >= 4 && std::strcmp(argv[1], "--hold-instance") == 0) {
        win::SingleInstance guard(argv[2]);
        if (guard.alreadyRunning()) return 3;
        QFile ready(QString::fromLocal8Bit(argv[3]));
        if (!ready.open(QIODevice::WriteOnly)) return 4;
        ready.close();
        for (;;) QThread::sleep(1);
    }
    QApplication app(argc, argv);
    if (argc >= 3 && std::strcmp(argv[1], "--wait-and-quit") == 0) {
        QTimer::singleShot(50, [] { QCoreApplication::exit(0); });
        return win::ShellAndWait(argv[2]) == win::STILL_ACTIVE ? 0 : 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
