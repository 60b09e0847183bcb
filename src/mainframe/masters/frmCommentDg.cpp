// The project-number call-up dialog.

#include "frmCommentDg.h"

#include "frmComment.h"
#include "mainframe/core/Comments.h"
#include "mdlDataKousin.h"
#include "shared/Common.h"
#include "ui/Application.h"
#include "vb/Conversion.h"
#include "vb/Error.h"

namespace masters {

using mdlDataKousin::errorMessage;

// Loads the current job's project numbers into an editable combo box and, on confirmation, copies
// the chosen row's parts into the owner form's controls. It reads through the owner's JobDb, so
// the owner must outlive the dialog and keep that database open while it is used. Form_Load also
// fills TikuMei, which the confirmation step needs to turn an area code into its combo entry. The
// owner's controls are changed only by the confirmation; closing leaves them alone.
frmCommentDg::frmCommentDg(frmComment& owner) : ui::Form("frmCommentDg"), owner_(owner) {
    setCaption("呼び出し");
    setWidth(4800);
    setHeight(2200);
    lbl事業番号.Move(240, 300, 1000, 300);
    cmb事業番号.Move(1300, 260, 3000, 360);
    cmdOkBtn.Move(1300, 1100, 1400, 420);
    CloseBtn.Move(2900, 1100, 1400, 420);
    cmb事業番号.setTabIndex(0);
    cmdOkBtn.setTabIndex(1);
    CloseBtn.setTabIndex(2);
    cmb事業番号.EnterMovesFocus = true;
    // The entries are padded to columns: a fixed-width face lines them up.
    cmb事業番号.setFont(ui::fixedFont(cmb事業番号.font()));
    cmdOkBtn.Click = [this] { cmdOkBtn_Click(); };
    CloseBtn.Click = [this] { CloseBtn_Click(); };
}

void frmCommentDg::Form_Load() {
    try {
        for (const std::string& number : mainframe::core::projectNumbers(owner_.JobDb, Common::CurJobId))
            cmb事業番号.AddItem(number);
    } catch (const std::exception& e) {
        ui::MsgBox(errorMessage(e), ui::vbOKOnly);
    }
    sub_TikuMeiSet();
}

void frmCommentDg::sub_TikuMeiSet() { TikuMei = mainframe::core::callUpAreaNames(); }

void frmCommentDg::cmdOkBtn_Click() {
    using mainframe::core::eraEntry;
    using mainframe::core::workKindEntry;
    try {
        // The combo accepts typed text, so a number may match no row; the dialog then closes
        // without touching the owner form.
        const auto row = mainframe::core::projectNumberRow(owner_.JobDb, Common::CurJobId, cmb事業番号.Text());
        if (row) {
            // The parts go back one by one; a Null part raises an error here, as reading it
            // as text does, and the parts before it stay written.
            const auto part = [&row](const char* column) { return vb::CStr(row->at(column)); };
            const std::string grade = part("等級名");
            // Tries the grades from last to first by selecting each one, so a match is already
            // selected when the loop breaks. Without a match i ends at -1 and the selection is
            // cleared.
            int i = owner_.cmb等級名.ListCount() - 1;
            for (; i >= 0; --i) {
                owner_.cmb等級名.setListIndex(i);
                if (owner_.cmb等級名.Text() == grade) break;
            }
            if (i < 0) owner_.cmb等級名.setListIndex(-1);
            owner_.txt事業番号A.setText(part("事業番号A"));
            owner_.cmb事業番号B.setText(eraEntry(part("事業番号B")));
            owner_.txt事業番号C.setText(part("事業番号C"));
            owner_.cmb事業番号D.setText(workKindEntry(part("事業番号D")));
            const std::string area = part("事業番号E");
            const int code = vb::CInt(vb::Variant(area));
            // TikuMei has 100 entries, so a code outside 0 to 99 raises error 9 before the lookup.
            // An area of "07" gives code 7 and the entry "07 " followed by TikuMei[7].
            if (code < 0 || code > 99) vb::raise(9);
            owner_.cmb事業番号E.setText(area + " " + TikuMei[static_cast<size_t>(code)]);
            owner_.txt事業番号F.setText(part("事業番号F"));
        }
        Unload();
    } catch (const std::exception& e) {
        ui::MsgBox(errorMessage(e), ui::vbCritical, "frmCommentDgOkBtnClk");
    }
}

void frmCommentDg::CloseBtn_Click() {
    Unload();
}


}  // namespace masters
