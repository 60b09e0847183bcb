#pragma once
// Tab control: one page (container) per tab; setting Tab, or clicking a tab, raises
// Click with the tab that was showing before.

#include "Controls.h"

#include <QTabWidget>

namespace ui {

class SSTab : public Control<QTabWidget> {
public:
    explicit SSTab(QWidget* parent = nullptr, int tabs = 3);

    std::function<void(int PreviousTab)> Click;

    int Tab() const { return currentIndex(); }
    void setTab(int i);
    int Tabs() const { return count(); }
    void setTabs(int n);
    std::string TabCaption(int i) const;
    void setTabCaption(int i, const std::string& s);
    bool TabEnabled(int i) const;
    void setTabEnabled(int i, bool on);
    bool TabVisible(int i) const;
    void setTabVisible(int i, bool on);
    // The container of tab i, the parent of that page's controls.
    QWidget* page(int i) const;

private:
    void checkTab(int i) const;
    int previous_ = 0;
};

}  // namespace ui
