// The stored-page reader: the pages of the chosen dates become sections of the editor.

#include "fieldbook/Forms.h"

#include "fieldbook/core/Parsers.h"
#include "shared/Common.h"
#include "vb/Error.h"
#include "vb/Strings.h"

namespace fieldbook {

// Lets the operator pick a start and an end date and brings the stored pages of those dates into
// the grid of the editor form. Clicking a list copies its date to the label below, and CmdOk_Click
// takes the dates from the labels, not from the lists.
fShuboRead::fShuboRead() : ui::Form("fShuboRead") {
    setCaption("手簿データ読込");
    setWidth(5200);
    setHeight(4600);
    LstDateFrom.Move(240, 240, 2200, 2800);
    LstDateTo.Move(2640, 240, 2200, 2800);
    LblDateFrom.Move(240, 3120, 2200, 300);
    LblDateTo.Move(2640, 3120, 2200, 300);
    LblDateFrom.setBorderStyle(1);
    LblDateTo.setBorderStyle(1);
    CmdOk.Move(1440, 3600, 1200, 420);
    Command1.Move(2760, 3600, 1200, 420);
    LstDateFrom.Click = [this] { LblDateFrom.setCaption(LstDateFrom.Text()); };
    LstDateTo.Click = [this] { LblDateTo.setCaption(LstDateTo.Text()); };
    CmdOk.Click = [this] { CmdOk_Click(); };
    Command1.Click = [this] { Unload(); };
}

void fShuboRead::Form_Load() {
    std::vector<std::string> dates;
    const Outcome listed = FcShSetListDate(currentJob(), dates);
    LstDateFrom.Clear();
    LstDateTo.Clear();
    for (const std::string& d : dates) {
        LstDateFrom.AddItem(d);
        LstDateTo.AddItem(d);
    }
    if (!listed) showMessages(listed.notices);
}

void fShuboRead::CmdOk_Click() {
    const std::string from = LblDateFrom.Caption(), to = LblDateTo.Caption();
    // Without both dates nothing is read: the operator is told which one to choose.
    if (vb::Trim(from).empty()) {
        ui::MsgBox("開始日が未入力です。");
        return;
    }
    if (vb::Trim(to).empty()) {
        ui::MsgBox("終了日が未入力です。");
        return;
    }
    fEdit& editor = *forms::fEdit;
    try {
        Common::SetMousePointer(ui::vbHourglass);
        // The reader works on a model taken from the editor's grid, so its result reaches the
        // screen only through showSections.
        SectionGrid grid = sectionModel(editor.Grid1);
        const Outcome read = readStoredPages(currentJob(), from, to, grid);
        showSections(editor.Grid1, grid);
        showMessages(read.notices);
        // After a failed read the dialog stays open for another choice, and the editor is not told
        // that pages were read.
        if (!read) {
            Common::SetMousePointer(ui::vbDefault);
            return;
        }
        editor.pagesRead();
        Common::SetMousePointer(ui::vbDefault);
        Unload();
    } catch (const std::exception& e) {
        // An exception, unlike a failed read, closes the dialog once its message has been shown.
        ui::MsgBox(vb::errorDescription(e), ui::vbCritical, "CmdOk_Click");
        Common::SetMousePointer(ui::vbDefault);
        Unload();
    }
}

}  // namespace fieldbook
