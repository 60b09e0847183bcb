// The ellipse correction screen.

#include "corr/Forms.h"

#include "shared/Common.h"
#include "shared/mdlGrid.h"
#include "ui/Keys.h"
#include "vb/NumberText.h"
#include "vb/Conversion.h"
#include "vb/Error.h"

#include <array>

namespace ravocorr {

namespace e = corr::core::ellipse;

// Opens a set from its results or from its saved ellipse correction, computes section corrections
// into the tables and saves them. The text grids grid1 and grid2 hold the working data, while
// Grid1 and Grid2 show it: loading, computing and saving work on the text grids, showGrids copies
// them to the screen, and a key press copies one edited cell back. Both open buttons record the
// mode, take the chosen set, blank the grids and edges_, load, and then call afterLoad. That order
// matters, because blanking after the load would wipe the rows just read.
fDHsei::fDHsei() : CorrectionScreen("fDHsei", "楕円補正量の計算", 4) {
    setWidth(8955);
    setHeight(6105);
    SSTab1.Move(60, 60, 8610, 5295);
    SSTab1.setTabCaption(3, "楕円(&D)");
    Grid1.Move(120, 480, 7395, 3900);
    cmdMap.Move(7545, 480, 990, 420);
    Label12.Move(7545, 1000, 990, 270);
    placeChooserTab(1, LstDataKubun, lblJigyo1, cmbJIgyoBango1, lblRosen1, cmbRosenBango1, CmdKanSeiDataOpen);
    placeChooserTab(2, LstDataKubun1, lblJigyo2, cmbJIgyoBango2, lblRosen2, cmbRosenBango2, CmdKanDaenReOpen);

    LstHyousekiNo1.Move(120, 120, 1300, 1100);
    lblHyousekiNo1.Move(120, 1250, 1300, 270);
    LstHyousekiNo2.Move(1500, 120, 1300, 1100);
    lblHyousekiNo2.Move(1500, 1250, 1300, 270);
    lblStart.Move(2950, 120, 1100, 270);
    txtStartIdo.Move(4050, 120, 500, 300);
    lblStartDo.Move(4570, 120, 250, 270);
    txtStartFun.Move(4850, 120, 600, 300);
    lblStartFun.Move(5470, 120, 250, 270);
    lblEnd.Move(2950, 500, 1100, 270);
    txtEndIdo.Move(4050, 500, 500, 300);
    lblEndDo.Move(4570, 500, 250, 270);
    txtEndFun.Move(4850, 500, 600, 300);
    lblEndFun.Move(5470, 500, 250, 270);
    CmdDaenCal.Move(5900, 120, 900, 420);
    lblHCaption.Move(2950, 900, 1300, 270);
    lblH.Move(4300, 900, 1000, 270);
    lblDaenCaption.Move(2950, 1200, 1300, 270);
    lblDaenHoseichi.Move(4300, 1200, 1000, 270);
    lblFieldCaption.Move(5500, 900, 1500, 270);
    lblSanshouDaenHoseichi.Move(5500, 1200, 1000, 270);
    lblSanshouHeader.Move(120, 1600, 6700, 270);
    LstSanshouDaen.Move(120, 1880, 6700, 900);
    Grid2.Move(120, 2850, 6700, 1560);
    CmdGrid2RowDel.Move(6900, 2850, 1500, 420);

    LstDataKubun.Click = [this] { LstDataKubun_Click(); };
    LstDataKubun1.Click = [this] { LstDataKubun1_Click(); };
    cmbJIgyoBango1.Click = [this] { cmbJIgyoBango1_Click(); };
    cmbJIgyoBango2.Click = [this] { cmbJIgyoBango2_Click(); };
    CmdKanSeiDataOpen.Click = [this] { CmdKanSeiDataOpen_Click(); };
    CmdKanDaenReOpen.Click = [this] { CmdKanDaenReOpen_Click(); };
    CmdDaenCal.Click = [this] { CmdDaenCal_Click(); };
    CmdGrid2RowDel.Click = [this] { CmdGrid2RowDel_Click(); };
    LstSanshouDaen.Click = [this] { LstSanshouDaen_Click(); };
    LstHyousekiNo1.Click = [this] { lblHyousekiNo1.setCaption(LstHyousekiNo1.Text()); };
    LstHyousekiNo2.Click = [this] { lblHyousekiNo2.setCaption(LstHyousekiNo2.Text()); };
    // The handler captures a copy of the pointer, not a reference to it: box ends with the loop,
    // while the handler runs later.
    for (ui::TextBox* box : {&txtStartIdo, &txtStartFun, &txtEndIdo, &txtEndFun}) {
        box->Change = [this, box] { latitudeChanged(*box); };
        box->setNumberEntry(true);
    }
    Grid1.KeyPress = [this](int& k) { Grid1_KeyPress(k); };
    Grid1.setNumberCols({e::CORR, e::RESULT});
    Grid2.KeyPress = [this](int& k) { Grid2_KeyPress(k); };
    cmdMap.Click = [this] { cmdMap_Click(); };
    for (int i = 0; i < 3; ++i) {
        mitem[i].Index = i;
        mitem[i].Click = [this, i] { m1item_Click(i); };
    }
}

// Puts the screen back to blank tables, with both cursors on row 1 and the three value labels at
// "0". The reference label is an input too: computeSection reads its caption, so a computation
// made before a reference line is chosen gets "0" and not the previous set's value.
void fDHsei::FcDHseiInitGrid() {
    e::initGrids(grid1, grid2);
    setUpGrid(Grid1, e::widths(), [](int c) { return c == e::REMARK; }, true);
    std::array<int, e::SEC_COLS> sectionWidths;
    sectionWidths.fill(1134);
    // The uniform widths of 1134 go in before the two benchmark columns are widened below; the
    // other way round they would undo the widening.
    setUpGrid(Grid2, sectionWidths, [](int) { return true; }, true);
    // The section table shows benchmark numbers of their 11 bytes whole.
    for (int c : {static_cast<int>(e::FROM_BM), static_cast<int>(e::TO_BM)}) Grid2.widenColumnFor(c, "00000000000");
    showGrids();
    Grid1.setRow(1);
    Grid1.setCol(0);
    Grid2.setRow(1);
    Grid2.setCol(0);
    lblSanshouDaenHoseichi.setCaption("0");
    lblDaenHoseichi.setCaption("0");
    lblH.setCaption("0");
}

void fDHsei::showGrids() {
    copyToGrid(grid1, Grid1);
    copyToGrid(grid2, Grid2);
}

void fDHsei::Form_Load() { loadOnChooser([this] { FcDHseiInitGrid(); }); }

void fDHsei::Form_Resize() {
    // These are the design sizes the constructor gives the form, the tab and Grid1; a change there
    // needs the same change here.
    scaleTabAndGrid(8955, 6105, 8610, 5295, 7395, 3900);
    // The picture button and its caption stay right of the grid as it grows.
    const int left = Grid1.Left() + Grid1.Width() + 30;
    // At the design size this gives 120 + 7395 + 30 = 7545, the left edge the constructor uses.
    cmdMap.setLeft(left);
    Label12.setLeft(left);
}

void fDHsei::LstDataKubun_Click() {
    try {
        kindChosen(1, core::ChooserTable::Results, true);
    } catch (const std::exception& ex) {
        ui::MsgBox(vb::errorDescription(ex));
    }
}

void fDHsei::LstDataKubun1_Click() {
    try {
        kindChosen(2, core::ChooserTable::Ellipse, true);
    } catch (const std::exception& ex) {
        ui::MsgBox(vb::errorDescription(ex));
    }
}

void fDHsei::cmbJIgyoBango1_Click() {
    try {
        projectChosen(1, core::ChooserTable::Results, true);
    } catch (const std::exception& ex) {
        ui::MsgBox(vb::errorDescription(ex), ui::vbCritical);
    }
}

void fDHsei::cmbJIgyoBango2_Click() {
    try {
        projectChosen(2, core::ChooserTable::Ellipse, true);
    } catch (const std::exception& ex) {
        ui::MsgBox(vb::errorDescription(ex), ui::vbCritical);
    }
}

// Fills the lists from what was just loaded, so it has to follow the load: the benchmark lists
// come from grid1 and the reference lines from the set's key. It ends on the first tab, with the
// cursor put on row 1 before FcGridSelectRow is called.
void fDHsei::afterLoad() {
    const core::SetKey key = labelKey();
    // Cleared ahead of the query, so a failed read cannot leave the previous set's lines to choose
    // from.
    LstSanshouDaen.Clear();
    withJob("FcSetLstSanshouDaen", [&](dao::Database& db) {
        for (const std::string& line : e::referenceLines(db, key)) LstSanshouDaen.AddItem(line);
    });
    LstHyousekiNo1.Clear();
    LstHyousekiNo2.Clear();
    for (const std::string& bm : e::benchmarks(grid1)) {
        LstHyousekiNo1.AddItem(bm);
        LstHyousekiNo2.AddItem(bm);
    }
    showGrids();
    Form_Resize();
    SSTab1.setTab(0);
    Grid1.setRow(1);
    mdlGrid::FcGridSelectRow(Grid1);
}

void fDHsei::CmdKanSeiDataOpen_Click() {
    if (!setChosen(1)) return;
    openMode = "B";
    takeChosenSet(1);
    FcDHseiInitGrid();
    // edges_ goes to computeSection along with grid1; without this reset a computation could still
    // see edges of the set opened before.
    edges_ = {};
    Common::SetMousePointer(11);
    withJob("FcDHseiDBOpen",
            [&](dao::Database& db) { e::load(db, labelKey(), core::Formats(Start.CurTokyu), grid1, &edges_); });
    Common::SetMousePointer(0);
    afterLoad();
}

void fDHsei::CmdKanDaenReOpen_Click() {
    if (!setChosen(2)) return;
    // Grid1_KeyPress passes on to keyAllowed whether the mode is "C", so the columns that take
    // typing can differ between a reopened set and one opened from results.
    openMode = "C";
    takeChosenSet(2);
    FcDHseiInitGrid();
    edges_ = {};
    Common::SetMousePointer(11);
    std::vector<core::MovedStart> moved;
    withJob("FcDHseiDBReOpen", [&](dao::Database& db) {
        e::reopen(db, labelKey(), core::Formats(Start.CurTokyu), grid1, &edges_, &moved);
        e::reopenSections(db, labelKey(), grid2);
    });
    Common::SetMousePointer(0);
    afterLoad();
    if (const std::optional<std::string> notice = core::movedStartsNotice(moved, true)) ui::MsgBox(*notice, ui::vbExclamation);
}

void fDHsei::CmdDaenCal_Click() {
    // A typed correction or height that is no number is named; nothing is computed from it.
    if (!mdlGrid::FcGridCheckNumbersToCompute(Grid1)) return;
    const std::string code = core::kindCode(lblDatakubun.Caption());
    // Other kinds skip the computation and leave tables and labels as they are; just the cursor is
    // reset below.
    if (code == "0" || code == "2" || code == "3") {
        const e::SectionInput in{lblHyousekiNo1.Caption(), lblHyousekiNo2.Caption(), txtStartIdo.Text(),
                                 txtStartFun.Text(),       txtEndIdo.Text(),       txtEndFun.Text(),
                                 lblSanshouDaenHoseichi.Caption()};
        if (const auto result = e::computeSection(grid1, grid2, in, core::Formats(Start.CurTokyu), &edges_)) {
            lblH.setCaption(vb::CStr(result->H));
            lblDaenHoseichi.setCaption(vb::CStr(result->E));
            SSTab1.setTab(0);
            showGrids();
        }
    }
    Grid1.setRow(1);
    Grid1.setCol(0);
}

void fDHsei::CmdGrid2RowDel_Click() {
    // Grid2 and grid2 share row numbers, so the cursor row picks the row to delete; the visible
    // table is then redrawn from the text grid.
    e::deleteSectionRow(grid2, Grid2.Row());
    copyToGrid(grid2, Grid2);
}

void fDHsei::LstSanshouDaen_Click() {
    // A line too short to hold a reference value leaves the value as it was.
    if (const auto v = e::referenceValue(LstSanshouDaen.Text())) lblSanshouDaenHoseichi.setCaption(*v);
}

// Empties the whole box once its text stops being a number: "35" stays, "35a" leaves nothing. The
// test for empty text ends the chain if clearing the box raises Change again.
void fDHsei::latitudeChanged(ui::TextBox& box) {
    const std::string t = box.Text();
    if (!t.empty() && !vb::isNumberText(t)) box.setText("");
}

void fDHsei::Grid1_KeyPress(int& KeyAscii) {
    const int r = Grid1.Row(), c = Grid1.Col();
    if (r < 1 || !e::keyAllowed(c, openMode == "C")) return;
    mdlGrid::FcGridKeyEdit(Grid1, static_cast<std::int16_t>(KeyAscii));
    // Computation and saving read grid1, so without this copy the typed character would show on
    // screen and be lost.
    grid1.set(r, c, Grid1.TextMatrix(r, c));
}

void fDHsei::Grid2_KeyPress(int& KeyAscii) {
    const int r = Grid2.Row(), c = Grid2.Col();
    if (r < 1 || c < e::FROM_PLACE || c > e::TO_BM) return;
    // A place name takes what the ellipse-correction table prints whole: a further character
    // is refused.
    const bool character = KeyAscii != 8 && KeyAscii != 13 && !ui::isControlCode(static_cast<std::int16_t>(KeyAscii));
    // Backspace (8) and Enter (13) do not count as characters, so a full cell can still be
    // shortened.
    if (character && !e::sectionCharFits(c, Grid2.TextMatrix(r, c))) return;
    mdlGrid::FcGridKeyEdit(Grid2, static_cast<std::int16_t>(KeyAscii));
    grid2.set(r, c, Grid2.TextMatrix(r, c));
}

void fDHsei::cmdMap_Click() {
    try {
        Common::RunImagePasteTool(this, Start.ExeDir + "map_app/Fotolay.exe", e::pictureName(lblRosenbango.Caption()));
    } catch (const std::exception& ex) {
        ui::MsgBox(vb::errorDescription(ex), ui::vbCritical, "cmdMap_Click");
    }
}

void fDHsei::m1item_Click(int Index) {
    switch (Index) {
    case 0:
        FcDHseiInitGrid();
        Form_Resize();
        break;
    case 1: {
        // Nothing is loaded: there is no set to save.
        if (lblJigyobango.Caption().empty() && lblRosenbango.Caption().empty() && lblDatakubun.Caption().empty())
            return;
        // The checks read the visible tables and the save writes the text grids; the two agree
        // because accepted key presses update both.
        if (!mdlGrid::FcGridCheckCells(Grid1) || !mdlGrid::FcGridCheckCells(Grid2) ||
            !mdlGrid::FcGridCheckNumbers(Grid1))
            return;
        Common::SetMousePointer(11);
        const bool saved = withJob("FcDHseiSave", [&](dao::Database& db) { e::save(db, labelKey(), grid1, grid2); });
        Common::SetMousePointer(0);
        // Said only once both tables of the save are written.
        if (saved) ui::MsgBox("保存しました", ui::vbOKOnly);
        break;
    }
    default: Unload(); break;
    }
}

}  // namespace ravocorr
