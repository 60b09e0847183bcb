// The automatic re-ordering dialog: the list of the grid's groups, the choice of the
// start group, and the re-ordering of the editor's grid from it.

#include "fieldbook/fAutoSort.h"

#include "fieldbook/Forms.h"
#include "fieldbook/core/Text.h"
#include "shared/Common.h"

namespace fieldbook {

namespace forms {
ui::FormRef<fieldbook::fAutoSort> fAutoSort;
}

fAutoSort::fAutoSort() : ui::Form("fAutoSort") {
    setCaption("自動並替え");
    setWidth(5400);
    setHeight(5200);
    Label13.Move(240, 120, 4800, 300);
    lstHyouseki.Move(240, 480, 4800, 2800);
    lstHyouseki.setFontName("ＭＳ ゴシック");
    Label11.Move(240, 3420, 1200, 300);
    lblJiNo.Move(1440, 3420, 2400, 300);
    Label12.Move(240, 3840, 1200, 300);
    lblItaruNo.Move(1440, 3840, 2400, 300);
    lblJiNo.setBorderStyle(1);
    lblItaruNo.setBorderStyle(1);
    CmdSrt.Move(1440, 4320, 1200, 420);
    Command1.Move(2760, 4320, 1200, 420);
    lstHyouseki.Click = [this] { lstHyouseki_Click(); };
    CmdSrt.Click = [this] { CmdSrt_Click(); };
    Command1.Click = [this] { Command1_Click(); };
}

// The list is worked out from SelectedIndex, which the editor sets to its current grid row before
// showing this dialog. Lines are added in the order of list_.items, so a ListIndex is also an
// index into list_.
void fAutoSort::Form_Load() {
    const fEdit& editor = *forms::fEdit;
    list_ = FcAccSetCmbHyouseki(sectionModel(editor.Grid1), static_cast<int>(editor.SelectedIndex));
    lstHyouseki.Clear();
    for (const AutoSortItem& item : list_.items) lstHyouseki.AddItem(item.text);
    // A negative chosen means there is no group to start on, and the list opens without a
    // selection.
    if (list_.chosen >= 0) {
        lstHyouseki.setListIndex(list_.chosen);
        lstHyouseki.setTopIndex(list_.chosen);
    }
}

// The pair comes from list_ and not from the line's text. The two captions are then the only input
// to the re-ordering and to selectInEditor.
void fAutoSort::lstHyouseki_Click() {
    const int i = lstHyouseki.ListIndex();
    if (i < 0 || i >= static_cast<int>(list_.items.size())) return;
    lblJiNo.setCaption(list_.items[static_cast<std::size_t>(i)].from);
    lblItaruNo.setCaption(list_.items[static_cast<std::size_t>(i)].to);
}

// Takes a fresh model on each call, so after a re-ordering it searches the rows in their new
// order. When the pair is not found the editor's cursor stays where it was.
void fAutoSort::selectInEditor() {
    fEdit& editor = *forms::fEdit;
    SectionGrid g = sectionModel(editor.Grid1);
    if (!FcAutoSortSelectNoSearch(g, lblJiNo.Caption(), lblItaruNo.Caption())) return;
    editor.Grid1.setRow(g.current);
    editor.Grid1.setTopRow(g.current);
    editor.Grid1.setCol(0);
}

void fAutoSort::CmdSrt_Click() {
    Common::SetMousePointer(ui::vbHourglass);
    fEdit& editor = *forms::fEdit;
    SectionGrid g = sectionModel(editor.Grid1);
    if (FcAutoSortExecute(g, text::trim(lblJiNo.Caption()), text::trim(lblItaruNo.Caption())))
        showSections(editor.Grid1, g);
    // Has to follow showSections, because it reads the rows back from the editor's grid.
    selectInEditor();
    Common::SetMousePointer(ui::vbDefault);
    Unload();
}

void fAutoSort::Command1_Click() {
    selectInEditor();
    Unload();
}

}  // namespace fieldbook
