// The mouse pointer and the tab order of forms, and the messages of Common shown through
// the prompter.

#include "shared/Common.h"

#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/Prompter.h"
#include "ui/Units.h"

#include <QTabWidget>
#include <QTableView>
#include <QWidget>

namespace Common {

namespace {

// Turns the tab stop off through the control's own property, so that turning it on
// again later restores the control's focus behaviour.
template <class W>
bool clearTabStopAs(QWidget* w) {
    auto* control = dynamic_cast<ui::Control<W>*>(w);
    if (!control) return false;
    control->setTabStop(false);
    return true;
}

int showThroughPrompter(const std::string& prompt, int style, const std::string& title) {
    return ui::MsgBox(prompt, style, title);
}

}  // namespace

namespace detail {

int routeMessagesToPrompter() {
    setMessageShower(&showThroughPrompter);
    return 1;
}

}  // namespace detail

void SetMousePointer(std::int16_t code) {
    ui::setMousePointer(code);
}

bool FcClearTabStop(ui::Form& form) {
    for (QWidget* control : form.Controls()) {
        const bool done = clearTabStopAs<QLineEdit>(control) || clearTabStopAs<QComboBox>(control) ||
                          clearTabStopAs<QListWidget>(control) || clearTabStopAs<QRadioButton>(control) ||
                          clearTabStopAs<QCheckBox>(control) || clearTabStopAs<QPushButton>(control) ||
                          clearTabStopAs<QTableView>(control) || clearTabStopAs<QTabWidget>(control);
        // Any other control that takes the focus leaves the tab order but keeps taking it
        // by click; labels and frames take no focus and have no tab stop to clear.
        if (!done && control->focusPolicy() != Qt::NoFocus) control->setFocusPolicy(Qt::ClickFocus);
    }
    return true;
}

int IconStyle(Icon icon) {
    switch (icon) {
    case Icon::Critical: return ui::vbCritical;
    case Icon::Exclamation: return ui::vbExclamation;
    case Icon::Information: return ui::vbInformation;
    case Icon::Question: return ui::vbQuestion;
    case Icon::None: break;
    }
    return ui::vbOKOnly;
}

void ShowNotice(const Message& notice) { ui::MsgBox(notice.text, IconStyle(notice.icon), notice.title); }

void ShowNotices(const Messages& notices) {
    for (const Message& n : notices) ShowNotice(n);
}

}  // namespace Common
