// The orthometric height correction screen.

#include "corr/Forms.h"

#include "shared/Common.h"
#include "shared/mdlGrid.h"
#include "vb/Error.h"

namespace ravocorr {

namespace o = corr::core::ortho;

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
    for (int i = 0; i < 3; ++i) {
        mitem[i].Index = i;
        mitem[i].Click = [this, i] { mitem_Click(i); };
    }
}

void fSHsei::setUpGrid() {
    Grid1.setFixedRows(0);
    Grid1.setFixedCols(0);
    Grid1.setRows(1);
    Grid1.setRows(2);
    Grid1.setFixedRows(1);
    Grid1.setCols(o::COLS);
    for (int c = 0; c < o::COLS; ++c) {
        Grid1.setColAlignment(c, c == o::REMARK ? ui::flexAlignLeftCenter : ui::flexAlignRightCenter);
        Grid1.setColWidth(c, o::widths()[static_cast<size_t>(c)]);
    }
}

void fSHsei::FcInitGrid1() {
    o::initGrid(grid);
    setUpGrid();
    show(grid, Grid1);
    Grid1.setRow(1);
    Grid1.setCol(0);
}

void fSHsei::Form_Load() {
    Common::SetMousePointer(11);
    FcInitGrid1();
    FcEditSetLstDataKubun(*this);
    SSTab1.setTab(1);
    Common::SetMousePointer(0);
}

void fSHsei::Form_Resize() {
    const double w = Width() / 8970.0, h = Height() / 6075.0;
    SSTab1.setWidth(static_cast<int>(static_cast<float>(w * 8655)));
    SSTab1.setHeight(static_cast<int>(static_cast<float>(h * 5295)));
    Grid1.setWidth(static_cast<int>(static_cast<float>(w * 8400)));
    Grid1.setHeight(static_cast<int>(static_cast<float>(h * 3700)));
}

void fSHsei::LstDataKubun_Click() {
    cmbJIgyoBango1.Clear();
    cmbRosenBango1.Clear();
    fillProjects(cmbJIgyoBango1, core::ChooserTable::Results, core::kindCode(LstDataKubun.Text()), false);
}

void fSHsei::LstDataKubun1_Click() {
    cmbJIgyoBango2.Clear();
    cmbRosenBango2.Clear();
    fillProjects(cmbJIgyoBango2, core::ChooserTable::Orthometric, core::kindCode(LstDataKubun1.Text()), false);
}

void fSHsei::cmbJIgyoBango1_Click() {
    fillRoutes(cmbRosenBango1, core::ChooserTable::Results, cmbJIgyoBango1.Text(),
               core::kindCode(LstDataKubun.Text()), false);
}

void fSHsei::cmbJIgyoBango2_Click() {
    fillRoutes(cmbRosenBango2, core::ChooserTable::Orthometric, cmbJIgyoBango2.Text(),
               core::kindCode(LstDataKubun1.Text()), false);
}

void fSHsei::CmdDataOpen_Click() {
    Common::SetMousePointer(11);
    lblJigyobango.setCaption(cmbJIgyoBango1.Text());
    lblRosenbango.setCaption(cmbRosenBango1.Text());
    lblDatakubun.setCaption(LstDataKubun.Text());
    FcInitGrid1();
    // The route listed just above the chosen one gives the start heights.
    const int chosen = cmbRosenBango1.ListIndex();
    const std::string previous = chosen > 0 ? cmbRosenBango1.List(chosen - 1) : std::string();
    try {
        dao::Database db = openJob();
        o::load(db, core::makeKey(Start.CurJobId, cmbJIgyoBango1.Text(), cmbRosenBango1.Text(), LstDataKubun.Text()),
                previous, core::Formats(Start.CurTokyu), grid);
        db.Close();
    } catch (const std::exception& e) {
        report(e, "FcDBOpen");
    }
    show(grid, Grid1);
    Common::SetMousePointer(0);
    SSTab1.setTab(0);
}

void fSHsei::CmdReOpen_Click() {
    Common::SetMousePointer(11);
    lblJigyobango.setCaption(cmbJIgyoBango2.Text());
    lblRosenbango.setCaption(cmbRosenBango2.Text());
    lblDatakubun.setCaption(LstDataKubun1.Text());
    FcInitGrid1();
    try {
        dao::Database db = openJob();
        o::reopen(db, core::makeKey(Start.CurJobId, cmbJIgyoBango2.Text(), cmbRosenBango2.Text(), LstDataKubun1.Text()),
                  core::Formats(Start.CurTokyu), grid);
        db.Close();
    } catch (const std::exception& e) {
        report(e, "FcDBReOpen");
    }
    show(grid, Grid1);
    Common::SetMousePointer(0);
    SSTab1.setTab(0);
}

void fSHsei::Grid1_KeyPress(int& KeyAscii) {
    const int r = Grid1.Row(), c = Grid1.Col();
    const o::KeyUse use = o::keyUse(grid, r, c);
    if (use == o::KeyUse::None) return;
    if (KeyAscii == 13) {
        if (use == o::KeyUse::EditEnterRecomputes) {
            o::recompute(grid, r, core::Formats(Start.CurTokyu));
            show(grid, Grid1);
        }
        return;
    }
    mdlGrid::FcGridKeyEdit(Grid1, static_cast<std::int16_t>(KeyAscii));
    grid.set(r, c, Grid1.TextMatrix(r, c));
}

void fSHsei::mitem_Click(int Index) {
    switch (Index) {
    case 0:
        FcInitGrid1();
        Form_Resize();
        lblJigyobango.setCaption("");
        lblRosenbango.setCaption("");
        lblDatakubun.setCaption("");
        break;
    case 1: {
        if (lblJigyobango.Caption().empty() || lblRosenbango.Caption().empty() || lblDatakubun.Caption().empty())
            return;
        Common::SetMousePointer(11);
        bool saved = false;
        try {
            dao::Database db = openJob();
            o::save(db, labelKey(), grid);
            db.Close();
            saved = true;
        } catch (const std::exception& e) {
            report(e, "FcDbSave");
        }
        if (saved) ui::MsgBox("保存しました", ui::vbOKOnly);
        Common::SetMousePointer(0);
        break;
    }
    default: Unload(); break;
    }
}

}  // namespace ravocorr
