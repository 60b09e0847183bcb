// The single-route closure-error correction screen: a set opened from the results or from
// its saved correction, the known points chosen from the route's benchmarks, the closure
// spread over each section, and the save of the set.

#include "corr/Forms.h"

#include "shared/Common.h"
#include "shared/mdlGrid.h"
#include "vb/Strings.h"

namespace ravocorr {

namespace t = corr::core::tanrosen;

namespace {

// The cells the operator types into: a remark on every line, a correction or a corrected
// (known) height on a benchmark line.
bool takesKeys(const corr::core::TextGrid& g, int r, int c) {
    if (r < 1 || r >= g.Rows()) return false;
    return c == t::REMARK || ((c == t::CORR || c == t::RESULT) && !g.at(r, t::BM).empty());
}

}  // namespace

fTHsei::fTHsei() : CorrectionScreen("fTHsei", "単路線閉合差補正", 3) {
    setWidth(8970);
    setHeight(6075);
    SSTab1.Move(60, 60, 8655, 5295);
    Grid1.Move(120, 480, 8295, 2295);
    placeBelowGrid();
    placeChooserTab(1, LstDataKubun, lblJigyo1, cmbJIgyoBango1, lblRosen1, cmbRosenBango1, CmdDataOpen);
    placeChooserTab(2, LstDataKubun1, lblJigyo2, cmbJIgyoBango2, lblRosen2, cmbRosenBango2, CmdReOpen);

    LstDataKubun.Click = [this] { LstDataKubun_Click(); };
    LstDataKubun1.Click = [this] { LstDataKubun1_Click(); };
    cmbJIgyoBango1.Click = [this] { cmbJIgyoBango1_Click(); };
    cmbJIgyoBango2.Click = [this] { cmbJIgyoBango2_Click(); };
    CmdDataOpen.Click = [this] { CmdDataOpen_Click(); };
    CmdReOpen.Click = [this] { CmdReOpen_Click(); };
    Command1.Click = [this] { Command1_Click(); };
    Command2.Click = [this] { Command2_Click(); };
    cmdCalc.Click = [this] { cmdCalc_Click(); };
    // A click on a cell that takes keys makes it the cell typed into; a click elsewhere
    // selects the whole line.
    Grid1.Click = [this] { Grid1_Click(); };
    Grid1.KeyPress = [this](int& k) { Grid1_KeyPress(k); };
    Grid1.setNumberCols({t::CORR, t::RESULT});
    for (int i = 0; i < 3; ++i) {
        mitem[i].Index = i;
        mitem[i].Click = [this, i] { mitem_Click(i); };
    }
}

// The lists and buttons stand 100 twips under the grid.
void fTHsei::placeBelowGrid() {
    const int top = Grid1.Top() + Grid1.Height() + 100;
    lblSuijyun.Move(120, top, 900, 270);
    lstSuijyun.Move(1020, top, 1800, 1500);
    Command1.Move(2940, top + 360, 900, 420);
    Command2.Move(2940, top + 960, 900, 420);
    lblKiti.Move(3960, top, 900, 270);
    lstKiti.Move(4860, top, 1800, 1500);
    cmdCalc.Move(6780, top, 1000, 420);
}

void fTHsei::FcTanrosenInitGrid() {
    t::initGrid(grid);
    setUpGrid(Grid1, t::widths(), [](int c) { return c == t::REMARK; });
    copyToGrid(grid, Grid1);
    Grid1.setRow(1);
    Grid1.setCol(0);
    mdlGrid::FcGridSelectRow(Grid1);
}

void fTHsei::showLists(const t::Lists& lists) {
    for (const std::string& bm : lists.all) lstSuijyun.AddItem(bm);
    for (const std::string& bm : lists.known) lstKiti.AddItem(bm);
}

void fTHsei::Form_Load() { loadOnChooser([this] { FcTanrosenInitGrid(); }); }

void fTHsei::Form_Resize() {
    scaleTabAndGrid(8970, 6075, 8655, 5295, 8295, 2295);
    placeBelowGrid();
}

void fTHsei::LstDataKubun_Click() { kindChosen(1, core::ChooserTable::Results, false); }
void fTHsei::LstDataKubun1_Click() { kindChosen(2, core::ChooserTable::ClosureCorrection, false); }
void fTHsei::cmbJIgyoBango1_Click() { projectChosen(1, core::ChooserTable::Results, false); }
void fTHsei::cmbJIgyoBango2_Click() { projectChosen(2, core::ChooserTable::ClosureCorrection, false); }

void fTHsei::openSet(int tab, const std::string& routine, Reader read) {
    if (!setChosen(tab)) return;
    Common::SetMousePointer(11);
    typingRow_ = typingCol_ = -1;
    takeChosenSet(tab);
    lstSuijyun.Clear();
    lstKiti.Clear();
    FcTanrosenInitGrid();
    t::Lists lists;
    withJob(routine, [&](dao::Database& db) { read(db, labelKey(), core::Formats(Start.CurTokyu), grid, lists); });
    // What was read before a failure stays, as in the grid.
    showLists(lists);
    edges_ = std::move(lists.edges);
    copyToGrid(grid, Grid1);
    Common::SetMousePointer(0);
    SSTab1.setTab(0);
}

void fTHsei::CmdDataOpen_Click() { openSet(1, "FcDBOpen", t::load); }
void fTHsei::CmdReOpen_Click() { openSet(2, "FcDBReOpen", t::reopen); }

void fTHsei::Command1_Click() {
    if (lstSuijyun.ListIndex() < 0) return;
    const std::string bm = lstSuijyun.Text();
    if (!vb::Trim(bm).empty()) lstKiti.AddItem(bm);
}

void fTHsei::Command2_Click() {
    const int i = lstKiti.ListIndex();
    if (i < 0 || vb::Trim(lstKiti.Text()).empty()) return;
    lstKiti.RemoveItem(i);
}

void fTHsei::cmdCalc_Click() {
    // A typed correction or height that is no number is named; nothing is computed from it.
    if (!mdlGrid::FcGridCheckNumbersToCompute(Grid1)) return;
    std::vector<std::string> known;
    for (int i = 0; i < lstKiti.ListCount(); ++i) known.push_back(lstKiti.List(i));
    const std::string missing = t::knownWithoutHeight(grid, core::kindCode(lblDatakubun.Caption()), known);
    if (!missing.empty()) {
        ui::MsgBox("既知点 " + missing + " に既知標高がありません。\r既知標高を入力してから計算してください。",
                   ui::vbExclamation);
        return;
    }
    typingRow_ = typingCol_ = -1;
    t::compute(grid, core::kindCode(lblDatakubun.Caption()), known, core::Formats(Start.CurTokyu), &edges_);
    // The list's selection has moved to each entry in turn.
    if (!known.empty()) lstKiti.setListIndex(static_cast<int>(known.size()) - 1);
    copyToGrid(grid, Grid1);
}

void fTHsei::Grid1_Click() {
    typingRow_ = typingCol_ = -1;
    if (takesKeys(grid, Grid1.Row(), Grid1.Col())) return;
    mdlGrid::FcGridSelectRow(Grid1);
}

void fTHsei::Grid1_KeyPress(int& KeyAscii) {
    const int r = Grid1.Row(), c = Grid1.Col();
    if (!takesKeys(grid, r, c)) return;
    if (KeyAscii == 13) {
        typingRow_ = typingCol_ = -1;
        return;
    }
    // A value typed into a cell replaces what it showed; later keys add to it.
    if (KeyAscii != 8 && (r != typingRow_ || c != typingCol_)) Grid1.setTextMatrix(r, c, "");
    typingRow_ = r;
    typingCol_ = c;
    mdlGrid::FcGridKeyEdit(Grid1, static_cast<std::int16_t>(KeyAscii));
    grid.set(r, c, Grid1.TextMatrix(r, c));
}

void fTHsei::mitem_Click(int Index) {
    switch (Index) {
    case 0:
        FcTanrosenInitGrid();
        clearSet();
        lstSuijyun.Clear();
        lstKiti.Clear();
        break;
    case 1:
        if (setNamed() && (!mdlGrid::FcGridCheckCells(Grid1) || !mdlGrid::FcGridCheckNumbers(Grid1)))
            return;
        saveNamedSet([this](dao::Database& db) { t::save(db, labelKey(), grid); });
        break;
    default: Unload(); break;
    }
}

}  // namespace ravocorr
