// The mouse pointer and the tab order of forms.

#include "shared/Common.h"

#include "ui/Form.h"
#include "ui/Units.h"

#include <QWidget>

namespace Common {

void SetMousePointer(std::int16_t code) {
    ui::setMousePointer(code);
}

bool FcClearTabStop(ui::Form& form) {
    for (QWidget* control : form.Controls()) {
        // A control that never takes the focus (label, frame) has no tab stop to clear.
        // The others keep taking the focus by click, as with their tab stop turned off.
        if (control->focusPolicy() != Qt::NoFocus) control->setFocusPolicy(Qt::ClickFocus);
    }
    return true;
}

}  // namespace Common
