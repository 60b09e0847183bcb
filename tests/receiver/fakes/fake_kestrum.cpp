// Stand-in for the receive display program. Notes its start in "kestrum.started" of its
// current folder, then follows the status slot "B_OpDspNo": with RAVO_FAKE_DISPLAY=cancel
// it writes 7 once the transfer has begun (1); otherwise it writes 4 when the receiver
// reports an end (3, 5 or 6). It looks at the slot every 10 ms and gives up after 60 s.
#include <QDir>
#include <QFile>
#include <QThread>

#include "mailbox/Mailbox.h"

int main() {
    QFile started(QStringLiteral("kestrum.started"));
    if (started.open(QIODevice::WriteOnly))
        started.write(QDir::currentPath().toUtf8());
    started.close();

    const bool cancel = qEnvironmentVariable("RAVO_FAKE_DISPLAY") == QStringLiteral("cancel");
    const auto slot = mailbox::openI("B_OpDspNo", 1);
    if (slot == mailbox::InvalidHandle)
        return 2;
    for (int i = 0; i < 6000; ++i) {
        std::int32_t word = 0;
        mailbox::readI(slot, word);
        if (cancel && word == 1) {
            mailbox::writeI(slot, 7);
            return 0;
        }
        if (!cancel && (word == 3 || word == 5 || word == 6)) {
            mailbox::writeI(slot, 4);
            return 0;
        }
        QThread::msleep(10);
    }
    return 1;
}
