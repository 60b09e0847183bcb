#include "TabControl.h"

#include "vb/Error.h"

#include <QTabBar>

namespace ui {

SSTab::SSTab(QWidget* parent, int tabs) : Control<QTabWidget>(parent) {
    setTabs(tabs);
    previous_ = currentIndex();
    QObject::connect(this, &QTabWidget::currentChanged, [this](int now) {
        const int before = previous_;
        previous_ = now;
        if (Click) Click(before);
    });
}

void SSTab::checkTab(int i) const {
    if (i < 0 || i >= count()) vb::raise(380, "Invalid property value");
}

void SSTab::setTab(int i) {
    checkTab(i);
    setCurrentIndex(i);
}

void SSTab::setTabs(int n) {
    if (n < 1) vb::raise(380, "Invalid property value");
    while (count() < n) {
        auto* page = new QWidget;
        addTab(page, QStringLiteral("Tab %1").arg(count()));
    }
    while (count() > n) {
        QWidget* w = widget(count() - 1);
        removeTab(count() - 1);
        delete w;
    }
}

std::string SSTab::TabCaption(int i) const {
    checkTab(i);
    return tabText(i).toStdString();
}
void SSTab::setTabCaption(int i, const std::string& s) {
    checkTab(i);
    setTabText(i, QString::fromStdString(s));
}
bool SSTab::TabEnabled(int i) const {
    checkTab(i);
    return isTabEnabled(i);
}
void SSTab::setTabEnabled(int i, bool on) {
    checkTab(i);
    QTabWidget::setTabEnabled(i, on);
}
bool SSTab::TabVisible(int i) const {
    checkTab(i);
    return isTabVisible(i);
}
void SSTab::setTabVisible(int i, bool on) {
    checkTab(i);
    QTabWidget::setTabVisible(i, on);
}
QWidget* SSTab::page(int i) const {
    checkTab(i);
    return widget(i);
}

}  // namespace ui
