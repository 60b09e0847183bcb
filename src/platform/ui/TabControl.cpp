/*
 * Wraps QTabWidget so that tab changes report the tab left behind and bad indexes raise error 380.
 * Each page carries a property pointing back to its control, which tabPageOrigin follows to find
 * the offset below the tab strip. Resizing places the pages' controls again from their stored
 * twips.
 */
#include "TabControl.h"

#include "vb/Error.h"

#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>
#include <QVariant>

namespace ui {

namespace {
// Marks a page widget as belonging to its tab control.
constexpr const char* kPageOf = "ravoTabPageOf";
}  // namespace

SSTab::SSTab(QWidget* parent, int tabs) : Control<QTabWidget>(parent) {
    // The pages are made before the signal is connected, so the first page becoming current does
    // not reach the Click code.
    setTabs(tabs);
    previous_ = currentIndex();
    QObject::connect(this, &QTabWidget::currentChanged, [this](int now) {
        const int before = previous_;
        // Updated before Click runs, so a handler that switches tabs again gets the right previous
        // tab.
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
        page->setProperty(kPageOf, QVariant::fromValue(static_cast<QObject*>(this)));
        // count() is read before the page is added, so the first caption is "Tab 0".
        addTab(page, QStringLiteral("Tab %1").arg(count()));
    }
    while (count() > n) {
        // removeTab does not delete the page, so the pointer is fetched first and the page deleted
        // afterwards, together with its controls.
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
    // Qualified because this method hides the base one of the same name; a plain call would call
    // itself.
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

QPoint SSTab::pageOrigin() const {
    QStyleOptionTabWidgetFrame option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this).topLeft();
}

void SSTab::resizeEvent(QResizeEvent* e) {
    QTabWidget::resizeEvent(e);
    // The strip's height can change with the control's size (tabs in more rows): the pages'
    // controls keep their place counted from the control's corner.
    for (int i = 0; i < count(); ++i)
        for (QObject* o : widget(i)->children())
            if (auto* w = qobject_cast<QWidget*>(o); w && w->property(detail::kTwipsPlace).isValid()) {
                // The property holds the place as asked for in twips, so repeated resizing adds up
                // no rounding errors.
                const QRect t = w->property(detail::kTwipsPlace).toRect();
                detail::placeTwips(w, t.x(), t.y(), t.width(), t.height());
            }
}

std::optional<QPoint> tabPageOrigin(const QWidget* w) {
    if (!w) return std::nullopt;
    // A widget without the property yields a null pointer here, and so no offset.
    auto* tab = dynamic_cast<SSTab*>(w->property(kPageOf).value<QObject*>());
    if (!tab || !tab->CountFromTop) return std::nullopt;
    return tab->pageOrigin();
}

}  // namespace ui
