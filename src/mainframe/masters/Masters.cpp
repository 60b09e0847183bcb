// Form variables and the main frame's hooks.

#include "Masters.h"

#include "mainframe/Mainframe.h"

namespace masters {

namespace forms {
ui::FormRef<masters::frmJobCatalog> frmJobCatalog;
ui::FormRef<masters::frmComment> frmComment;
}  // namespace forms

void installHooks() {
    mainframe::ShowJobCatalog = [] { forms::frmJobCatalog->Show(); };
    mainframe::ShowCommentMasters = [] { forms::frmComment->Show(); };
}

}  // namespace masters
