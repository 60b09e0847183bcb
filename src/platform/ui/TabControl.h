#pragma once
// Tab control: one page (container) per tab; setting Tab, or clicking a tab, raises
// Click with the tab that was showing before. The controls of a page are placed by
// coordinates counted from the page's own corner, below the tab strip; a form whose
// coordinates count from the tab control's corner (the strip included, as the form
// designer gives them) sets CountFromTop before placing the page's controls, and they are
// then moved up by the strip (see tabPageOrigin).

#include "Controls.h"

#include <QTabWidget>

#include <optional>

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

    // Where the pages start inside the tab control (below the tab strip), in pixels.
    QPoint pageOrigin() const;
    // Coordinates of the pages' controls count from the tab control's corner.
    bool CountFromTop = false;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void checkTab(int i) const;
    int previous_ = 0;
};

// When `w` is a page of a tab control: the page's top-left corner inside its tab control
// (pixels). Controls on the page are placed by tab-control coordinates less this offset.
std::optional<QPoint> tabPageOrigin(const QWidget* w);

}  // namespace ui
