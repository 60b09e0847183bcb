// The orthometric height correction screen.

#include "corr/Forms.h"

#include "shared/Common.h"
#include "shared/mdlGrid.h"
#include "vb/Error.h"

namespace ravocorr {

namespace o = corr::core::ortho;

// Runs the screen on which a correction set is opened, edited and saved. Tab 1 reads a set with
// o::load and tab 2 with o::reopen; both go through openSet, which fills the model `grid` and then
// copies it to the visible Grid1. Typed keys take the opposite path, from Grid1 into the model,
// and Enter recomputes in the model and copies back. Saving writes the model, so the two must be
// kept in step.
fSHsei::fSHsei() : CorrectionScreen("fSHsei", "正標高補正", 3) {
    setWidth(8970);
    setHeight(6075);
    SSTab1.Move(60, 60, 8655, 5295);
    placeChooserTab(1, LstDataKubun, lblJigyo1, cmbJIgyoBango1, lblRosen1, cmbRosenBango1, CmdDataOpen);
    placeChooserTab(2, LstDataKubun1, lblJigyo2, cmbJIgyoBango2, lblRosen2, cmbRosenBango2, CmdReOpen);
    LstDataKubun.Click = [this] { LstDataKubun_Click(); };
    LstDataKubun1.Click = [this] { LstDataKubun1_Click(); };
    cmbJIgyoBango1.Click = [this] { cmbJIgyoBango1_Click(); };
    cmbJIgyoBango2.Click = [this] { cmbJIgyoBango2_Click(); };
    CmdDataOpen.Click = [this] { CmdDataOpen_Click(); };
    CmdReOpen.Click = [this] { CmdReOpen_Click(); };
    Grid1.KeyPress = [this](int& k) { Grid1_KeyPress(k); };
    Grid1.setNumberCols({o::CORR, o::RESULT});
    for (int i = 0; i < 3; ++i) {
        mitem[i].Index = i;
        // `i` is captured by value because the handler runs long after the loop variable is gone.
        mitem[i].Click = [this, i] { mitem_Click(i); };
    }
}

void fSHsei::FcInitGrid1() {
    o::initGrid(grid);
    setUpGrid(Grid1, o::widths(), [](int c) { return c == o::REMARK; });
    copyToGrid(grid, Grid1);
    Grid1.setRow(1);
    Grid1.setCol(0);
}

void fSHsei::Form_Load() { loadOnChooser([this] { FcInitGrid1(); }); }

// The first four figures repeat the form and tab sizes set in the constructor; change them
// together.
void fSHsei::Form_Resize() { scaleTabAndGrid(8970, 6075, 8655, 5295, 8400, 3700); }

void fSHsei::LstDataKubun_Click() { kindChosen(1, core::ChooserTable::Results, false); }
void fSHsei::LstDataKubun1_Click() { kindChosen(2, core::ChooserTable::Orthometric, false); }
void fSHsei::cmbJIgyoBango1_Click() { projectChosen(1, core::ChooserTable::Results, false); }
void fSHsei::cmbJIgyoBango2_Click() { projectChosen(2, core::ChooserTable::Orthometric, false); }

void fSHsei::openSet(int tab, const std::string& routine, const std::function<void(dao::Database&)>& read) {
    // Leaving here keeps the set already on screen untouched.
    if (!setChosen(tab)) return;
    Common::SetMousePointer(11);
    takeChosenSet(tab);
    FcInitGrid1();
    // Edges of the set opened before must not reach a later recompute, so they are dropped before
    // the read fills them.
    edges_ = {};
    withJob(routine, read);
    copyToGrid(grid, Grid1);
    Common::SetMousePointer(0);
    SSTab1.setTab(0);
}

void fSHsei::CmdDataOpen_Click() {
    // The route listed just above the chosen one gives the start heights.
    const int chosen = cmbRosenBango1.ListIndex();
    // With index 2 chosen this is entry 1; with index 0, or -1 for no choice, it stays empty.
    const std::string previous = chosen > 0 ? cmbRosenBango1.List(chosen - 1) : std::string();
    openSet(1, "FcDBOpen", [&](dao::Database& db) {
        o::load(db, core::makeKey(Start.CurJobId, cmbJIgyoBango1.Text(), cmbRosenBango1.Text(), LstDataKubun.Text()),
                previous, core::Formats(Start.CurTokyu), grid, &edges_);
    });
}

void fSHsei::CmdReOpen_Click() {
    std::vector<core::MovedStart> moved;
    openSet(2, "FcDBReOpen", [&](dao::Database& db) {
        o::reopen(db, core::makeKey(Start.CurJobId, cmbJIgyoBango2.Text(), cmbRosenBango2.Text(), LstDataKubun1.Text()),
                  core::Formats(Start.CurTokyu), grid, &edges_, &moved);
    });
    // `moved` is filled by the read inside openSet, so the notice can be made only after that
    // call.
    if (const std::optional<std::string> notice = core::movedStartsNotice(moved, false)) ui::MsgBox(*notice, ui::vbExclamation);
}

void fSHsei::Grid1_KeyPress(int& KeyAscii) {
    const int r = Grid1.Row(), c = Grid1.Col();
    const o::KeyUse use = o::keyUse(grid, r, c);
    if (use == o::KeyUse::None) return;
    if (KeyAscii == 13) {
        // A correction that is no number is named; nothing is computed from it.
        if (use == o::KeyUse::EditEnterRecomputes && mdlGrid::FcGridCheckNumberCell(Grid1, r, c)) {
            o::recompute(grid, r, core::Formats(Start.CurTokyu), &edges_);
            copyToGrid(grid, Grid1);
        }
        return;
    }
    mdlGrid::FcGridKeyEdit(Grid1, static_cast<std::int16_t>(KeyAscii));
    // The edit changed Grid1 alone; the model takes the new text before cellTyped works on it.
    grid.set(r, c, Grid1.TextMatrix(r, c));
    o::cellTyped(grid, r, c);
}

void fSHsei::mitem_Click(int Index) {
    switch (Index) {
    case 0:
        FcInitGrid1();
        Form_Resize();
        clearSet();
        break;
    case 1:
        // The checks run only for a named set, and a failed one returns before anything is saved.
        if (setNamed() && (!mdlGrid::FcGridCheckCells(Grid1) || !mdlGrid::FcGridCheckNumbers(Grid1)))
            return;
        saveNamedSet([this](dao::Database& db) { o::save(db, labelKey(), grid); });
        break;
    default: Unload(); break;
    }
}

}  // namespace ravocorr
