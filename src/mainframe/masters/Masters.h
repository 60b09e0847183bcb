#pragma once
// The job catalogue and the comment masters of the main frame: the form variables and
// the hooks through which the job selection and the main menu open them.

#include "frmComment.h"
#include "frmJobCatalog.h"

namespace masters {

namespace forms {
extern ui::FormRef<masters::frmJobCatalog> frmJobCatalog;
extern ui::FormRef<masters::frmComment> frmComment;
}  // namespace forms

// Sets the main frame's hooks: its catalogue button shows frmJobCatalog, its comment
// button shows frmComment.
void installHooks();

}  // namespace masters
