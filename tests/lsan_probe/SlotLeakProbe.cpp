// Makes one leak inside a slot that Qt's event loop calls (through GLib's dispatcher where Qt
// uses it) and ends. Under LeakSanitizer the report must name probeSlotLeak.
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {

// Kept out of line so that its frame stands on the allocating stack.
__attribute__((noinline)) void probeSlotLeak() {
    // Written through a volatile pointer so that the allocation is not left out; the only
    // pointer is then dropped and the block is unreachable once the slot returns.
    static char* volatile lost = nullptr;
    lost = new char[4321];
    std::memset(lost, 1, 4321);
    lost = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::printf("dispatcher: %s\n", QAbstractEventDispatcher::instance()->metaObject()->className());
    std::fflush(stdout);
    QTimer::singleShot(0, &app, [] { probeSlotLeak(); });
    QTimer::singleShot(10, &app, [] { QCoreApplication::quit(); });
    return app.exec();
}
