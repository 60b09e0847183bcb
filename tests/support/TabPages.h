#pragma once
// A check for window tests: every control on a page of a tab control lies whole inside its
// page, so the operator sees each one whole on its tab.

#include "ui/TabControl.h"

#include <QWidget>

#include <string>
#include <vector>

namespace ravo::test {

// "form/control (x,y w×h) outside page n of tab (w×h)" for each control that sticks out of
// its page; empty when all lie inside. Lay the form out first (show it).
inline std::vector<std::string> controlsOutsideTabPages(const QWidget& form) {
    std::vector<std::string> out;
    for (const ui::SSTab* tab : form.findChildren<ui::SSTab*>()) {
        for (int i = 0; i < tab->count(); ++i) {
            const QWidget* page = tab->widget(i);
            const QRect inside(QPoint(0, 0), page->size());
            for (const QObject* o : page->children()) {
                const auto* w = qobject_cast<const QWidget*>(o);
                if (!w || w->isHidden() || inside.contains(w->geometry())) continue;
                const QRect g = w->geometry();
                out.push_back(form.objectName().toStdString() + "/" +
                              (w->objectName().isEmpty() ? std::string(w->metaObject()->className())
                                                         : w->objectName().toStdString()) +
                              " (" +
                              std::to_string(g.x()) + "," + std::to_string(g.y()) + " " + std::to_string(g.width()) +
                              "x" + std::to_string(g.height()) + ") outside page " + std::to_string(i) + " of its tab control ("  + std::to_string(inside.width()) + "x" +
                              std::to_string(inside.height()) + ")");
            }
        }
    }
    return out;
}

}  // namespace ravo::test
