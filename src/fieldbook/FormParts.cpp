// Parts the task forms of the field-book program share: the empty headed grid, the
// project list of a data kind and the unload back to the menu.

#include "fieldbook/Forms.h"

#include "fieldbook/core/Levelling.h"
#include "shared/Common.h"
#include "vb/Strings.h"

namespace fieldbook {

void resetHeadedGrid(ui::FlexGrid& grid, const int* widths, int cols, int lastLeftAligned) {
    grid.setFixedRows(0);
    grid.setFixedCols(0);
    grid.setRows(1);
    grid.setRows(2);
    grid.setFixedRows(1);
    grid.setFixedCols(0);
    grid.setCols(cols);
    grid.setRow(1);
    grid.setRowSel(1);
    grid.setCol(0);
    grid.setColSel(cols - 1);
    for (int c = 0; c < cols; ++c) {
        if (c <= lastLeftAligned) {
            grid.setFixedAlignment(c, ui::flexAlignLeftBottom);
            grid.setColAlignment(c, ui::flexAlignLeftCenter);
        }
        grid.setColWidth(c, widths[c]);
        grid.setTextMatrix(1, c, "");
    }
}

void listProjects(ui::ComboBox& projects, const std::string& table, const std::string& kindItem) {
    projects.Clear();
    if (!Common::JobDb.isOpen()) return;
    std::vector<std::string> items;
    const Outcome listed = Fc_SuijyunSetCmbJIgyo(Common::JobDb, currentJob(), table, vb::Left(kindItem, 1), items);
    for (const std::string& it : items) projects.AddItem(it);
    if (!listed) showMessages(listed.notices);
}

void closeTaskForm(const std::function<void()>& showMenu) {
    Common::SetMousePointer(ui::vbDefault);
    if (Common::JobDb.isOpen()) Common::JobDb.Close();
    Common::JobDb = dao::Database();
    if (showMenu) showMenu();
}

}  // namespace fieldbook
