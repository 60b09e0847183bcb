#pragma once
// ModalCatcher: lets a test look at the real dialogs a call shows (message boxes, file
// dialogs) while the call waits in the dialog's own event loop. Each dialog that comes up
// is handed to `onShown` and then closed (as by Escape, or as `onShown` closed it). A dialog
// still open after `limitMs` is closed all the same, so a test never hangs on one.
//
//   std::vector<QString> titles;
//   ravo::test::ModalCatcher catcher([&](QDialog* d) { titles << d->windowTitle(); });
//   ui::prompter().msgBox("text", ui::vbOKOnly, "title");   // returns once caught and closed

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>

namespace ravo::test {

class ModalCatcher {
public:
    explicit ModalCatcher(std::function<void(QDialog*)> onShown, int limitMs = 5000)
        : onShown_(std::move(onShown)), limitMs_(limitMs) {
        clock_.start();
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        timer_.start();
    }
    int caught() const { return caught_; }

private:
    void tick() {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible()) return;
        if (clock_.elapsed() > limitMs_) {
            d->done(QDialog::Rejected);
            return;
        }
        ++caught_;
        onShown_(d);
        if (d->isVisible()) d->done(QDialog::Rejected);
    }

    std::function<void(QDialog*)> onShown_;
    int limitMs_;
    int caught_ = 0;
    QElapsedTimer clock_;
    QTimer timer_;
};

}  // namespace ravo::test
