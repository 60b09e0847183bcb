// The whole-line deviation screen.

#include "deviation/Forms.h"

#include "shared/Common.h"
#include "shared/mdlGrid.h"
#include "vb/Error.h"

namespace ravodev {

namespace z = deviation::core::zensen;

// Lays out the three tabs and ties the events to their handlers; the data comes later, in
// Form_Load. There is no choice between observers and instruments here, so the source chain begins
// with the data kind.
frmZensen::frmZensen() : DeviationScreen("frmZensen", "全線１ｋｍ当たりの標準偏差") {
    setWidth(9600);
    setHeight(6600);
    SSTab1.Move(60, 60, 9360, 5800);
    SSTab1.setTabCaption(0, "計算表(&A)");
    SSTab1.setTabCaption(1, "元データ開く(&B)");
    SSTab1.setTabCaption(2, "保存データ開く(&C)");
    Label6.Move(120, 120, 900, 300);
    lblJigyoBango.Move(1080, 120, 1500, 300);
    lblDatakubun.Move(2700, 120, 3600, 300);
    CmdDel.Move(7200, 60, 1800, 420);
    Grid1.Move(120, 540, 9000, 3300);
    // The columns the computation reads as numbers: the distance and UU/S.
    Grid1.setNumberCols({z::KYORI, z::UUS});
    CmdHensa.Move(120, 4200, 900, 420);
    Label3.Move(1140, 4260, 600, 300);
    Grid2.Move(1800, 4080, 7000, 600);
    LstDataKubun.Move(120, 120, 3600, 900);
    Label1.Move(3900, 120, 1000, 300);
    CmbJigyoBango1.Move(4920, 120, 2400, 300);
    Label2.Move(3900, 600, 1000, 300);
    CmbRosenBango1.Move(4920, 600, 2400, 300);
    Label15.Move(120, 1140, 1000, 300);
    LstJISuiJunTen.Move(120, 1440, 2400, 1500);
    LstItaruSuiJunTen.Move(2640, 1440, 2400, 1500);
    lblJISuiJunTen.Move(120, 3000, 2400, 300);
    Label24.Move(2520, 3000, 240, 300);
    lblItaruSuiJunTen.Move(2760, 3000, 2400, 300);
    CmdOpen.Move(120, 3420, 1200, 420);
    Grid3.Move(120, 3960, 6000, 1500);
    Label5.Move(120, 240, 1000, 300);
    CmbJigyoBango2.Move(1200, 240, 2400, 300);
    CmdReOpen.Move(120, 720, 1200, 420);

    LstDataKubun.Click = [this] { LstDataKubun_Click(); };
    CmbJigyoBango1.Click = [this] { CmbJigyoBango1_Click(); };
    CmbRosenBango1.Click = [this] { CmbRosenBango1_Click(); };
    LstJISuiJunTen.Click = [this] { lblJISuiJunTen.setCaption(LstJISuiJunTen.Text()); };
    LstItaruSuiJunTen.Click = [this] { lblItaruSuiJunTen.setCaption(LstItaruSuiJunTen.Text()); };
    CmdOpen.Click = [this] { CmdOpen_Click(); };
    CmdReOpen.Click = [this] { CmdReOpen_Click(); };
    CmdHensa.Click = [this] { CmdHensa_Click(); };
    CmdDel.Click = [this] { CmdDel_Click(); };
    Grid1.KeyPress = [this](int& k) { Grid1_KeyPress(k); };
    // The previous tab is of no interest: the tab order is worked out from the tab now showing.
    SSTab1.Click = [this](int) { FcZenSetTabIndex(); };
    Grid1.MouseUp = [this](int, int, double, double) { mdlGrid::FcGridSelectRow(Grid1); };
    for (int i = 0; i < 3; ++i) {
        m0Item1[i].Index = i;
        m0Item1[i].Click = [this, i] { m0Item1_Click(i); };
    }
}

// Writes the whole model to the screen, including Grid3, which sits on the source tab and not
// beside the other two. Cells typed into Grid1 must be pulled beforehand or they are overwritten.
void frmZensen::showModel() {
    show(model.g1, Grid1);
    show(model.g2, Grid2);
    show(model.g3, Grid3);
    lblJigyoBango.setCaption(model.jigyo);
    lblDatakubun.setCaption(model.datakubun);
}

// Builds the grids and fills the two starting lists, then opens on the source tab. The tab order
// is set last because it depends on the tab showing.
void frmZensen::Form_Load() {
    core::FcZenReadIni();
    FcZenInitGrids();
    fillSavedProjects();
    LstDataKubun.Clear();
    fill(LstDataKubun, z::kindItems());
    SSTab1.setTab(1);
    FcZenSetTabIndex();
}

// Refills the saved projects and keeps the user's choice if it is still listed. It serves both the
// first load, when nothing is chosen yet, and the refresh after a save.
void frmZensen::fillSavedProjects() {
    // Must be read before the box is cleared. With no entry selected it stays empty, and the
    // search below is skipped.
    const std::string chosen = CmbJigyoBango2.ListIndex() >= 0 ? CmbJigyoBango2.Text() : std::string();
    CmbJigyoBango2.Clear();
    try {
        dao::Database db = openJob();
        const auto items = z::savedProjects(db, Start.CurJobId);
        db.Close();
        fill(CmbJigyoBango2, items);
    } catch (const std::exception& e) {
        report(e, "FcZenSetCmbJigyoBango2");
    }
    if (chosen.empty()) return;
    // After a failed query the box is empty, so the loop finds nothing and no project is selected.
    for (int i = 0; i < CmbJigyoBango2.ListCount(); ++i)
        if (CmbJigyoBango2.List(i) == chosen) {
            CmbJigyoBango2.setListIndex(i);
            break;
        }
}

void frmZensen::FcZenInitGrids() {
    z::initGrids(model);
    // Fixed rows and columns are both released while the tables are written. Afterwards only the
    // heading row is fixed again, so the first column scrolls with the rest.
    for (ui::FlexGrid* g : {&Grid1, &Grid2, &Grid3}) {
        g->setFixedRows(0);
        g->setFixedCols(0);
    }
    showModel();
    for (ui::FlexGrid* g : {&Grid1, &Grid2, &Grid3}) {
        g->setFixedRows(1);
        // The plain widths are set before the widening below, which would otherwise be undone.
        for (int c = 0; c < g->Cols(); ++c) g->setColWidth(c, g == &Grid3 ? 850 : 907);
    }
    // Benchmark numbers of 11 bytes and the sums' distances show whole.
    for (int c : {static_cast<int>(z::JI), static_cast<int>(z::ITARU)}) Grid1.widenColumnFor(c, "00000000000");
    for (int c : {static_cast<int>(z::C_JI), static_cast<int>(z::C_ITARU)}) Grid3.widenColumnFor(c, "00000000000");
    for (int c : {static_cast<int>(z::S_KYORI), static_cast<int>(z::S_UUS)}) Grid2.widenColumnFor(c, "0000.000");
}

// Orders the controls of the visible tab behind the tab strip. It runs at load and again on each
// change of tab, and it returns true in every case.
bool frmZensen::FcZenSetTabIndex() {
    SSTab1.setTabStop(true);
    SSTab1.setTabIndex(0);
    switch (SSTab1.Tab()) {
    case 0: order(Grid1, CmdDel, CmdHensa, Grid2); break;
    case 1: order(CmbJigyoBango1, CmbRosenBango1, LstJISuiJunTen, LstItaruSuiJunTen, CmdOpen, Grid3); break;
    case 2: order(CmbJigyoBango2, CmdReOpen); break;
    default: break;
    }
    return true;
}

// Lists, labels and bms_ are emptied as one: CmdOpen_Click indexes bms_ by list position and takes
// the names from the labels, so a leftover in one of them could not be matched with the others.
void frmZensen::clearBenchmarks() {
    LstJISuiJunTen.Clear();
    LstItaruSuiJunTen.Clear();
    lblJISuiJunTen.setCaption("");
    lblItaruSuiJunTen.setCaption("");
    bms_.clear();
}

// Starts the chain of kind, project, route and benchmarks. Everything below the kind is emptied
// before the query, so a failure leaves empty lists and not those of the former kind.
void frmZensen::LstDataKubun_Click() {
    CmbJigyoBango1.Clear();
    CmbRosenBango1.Clear();
    clearBenchmarks();
    try {
        dao::Database db = openJob();
        const auto items = z::projects(db, Start.CurJobId, core::kindCode(LstDataKubun.Text()));
        db.Close();
        fill(CmbJigyoBango1, items);
    } catch (const std::exception& e) {
        report(e, "FcZenSetCmbJigyoBango");
    }
}

void frmZensen::CmbJigyoBango1_Click() {
    CmbRosenBango1.Clear();
    clearBenchmarks();
    try {
        dao::Database db = openJob();
        const auto items =
            z::routes(db, Start.CurJobId, core::kindCode(LstDataKubun.Text()), CmbJigyoBango1.Text());
        db.Close();
        fill(CmbRosenBango1, items);
    } catch (const std::exception& e) {
        report(e, "FcZenSetCmbRosenBango");
    }
}

void frmZensen::CmbRosenBango1_Click() {
    clearBenchmarks();
    try {
        dao::Database db = openJob();
        bms_ = z::benchmarks(db, Start.CurJobId, core::kindCode(LstDataKubun.Text()), CmbJigyoBango1.Text(),
                             CmbRosenBango1.Text());
        db.Close();
        // Both lists follow the order of bms_, so an entry's position is also the index of its
        // row.
        for (const auto& b : bms_) {
            LstJISuiJunTen.AddItem(b.name);
            LstItaruSuiJunTen.AddItem(b.name);
        }
    } catch (const std::exception& e) {
        report(e, "FcZenSetLstSuiJunTen");
    }
}

// Checks the five choices, reads the stretch between the two benchmarks into the model and turns
// to the table. Whether the reading succeeds or fails, the model is shown and tab 0 comes forward.
void frmZensen::CmdOpen_Click() {
    if (!chosen({{LstDataKubun.Text(), "データ区分が未入力です。"},
                 {CmbJigyoBango1.Text(), "事業番号が未入力です。"},
                 {CmbRosenBango1.Text(), "路線番号が未入力です。"},
                 {lblJISuiJunTen.Caption(), "自水準点が未入力です。"},
                 {lblItaruSuiJunTen.Caption(), "至水準点が未入力です。"}}))
        return;
    z::ReadInput in;
    in.job = Start.CurJobId;
    in.tokyu = Start.CurTokyu;
    in.kindItem = LstDataKubun.Text();
    in.project = CmbJigyoBango1.Text();
    in.route = CmbRosenBango1.Text();
    in.from = lblJISuiJunTen.Caption();
    in.to = lblItaruSuiJunTen.Caption();
    // The list entries chosen name the rows, so a benchmark the route passes twice is
    // read from the occurrence chosen.
    const int fi = LstJISuiJunTen.ListIndex(), ti = LstItaruSuiJunTen.ListIndex();
    // The position must lie within bms_ and its name must agree with the label. On a route listed
    // as P, Q, P, choosing the third entry gives index 2 and thus the record of the second passage
    // through P.
    if (fi >= 0 && fi < static_cast<int>(bms_.size()) && bms_[static_cast<size_t>(fi)].name == in.from)
        in.fromRec = bms_[static_cast<size_t>(fi)].recno;
    if (ti >= 0 && ti < static_cast<int>(bms_.size()) && bms_[static_cast<size_t>(ti)].name == in.to)
        in.toRec = bms_[static_cast<size_t>(ti)].recno;
    // Brings the typed cells into the model, which showModel writes back over the grid after the
    // reading.
    pull(Grid1, model.g1);
    // Declared outside the try block so that the notices can wait until the database is closed and
    // the new table is on the screen.
    Common::Outcome read;
    try {
        dao::Database db = openJob();
        read = z::read(db, in, model);
        db.Close();
    } catch (const std::exception& e) {
        // The screen is brought into line with the model before the message appears. The return
        // then skips the notices, which belong to a completed reading.
        showModel();
        report(e, "FcZenHensaDataOpen");
        SSTab1.setTab(0);
        return;
    }
    showModel();
    Common::ShowNotices(read.notices);
    SSTab1.setTab(0);
}

void frmZensen::CmdReOpen_Click() {
    if (!chosen({{CmbJigyoBango2.Text(), "事業番号が未入力です。"}})) return;
    try {
        dao::Database db = openJob();
        z::reopen(db, Start.CurJobId, CmbJigyoBango2.Text(), model);
        db.Close();
    } catch (const std::exception& e) {
        report(e, "FcZenHensaDataReOpen");
    }
    // Also reached after a reported failure, so the screen shows whatever the model then holds.
    showModel();
    SSTab1.setTab(0);
}

void frmZensen::CmdHensa_Click() {
    // A number cell that holds no number (a table an earlier build saved with "1-2") is named
    // by its row and column; nothing is computed from it.
    if (!mdlGrid::FcGridCheckNumbersToCompute(Grid1)) return;
    // The computation works on the model, so without this step it would use the cells as they were
    // before the last edits.
    pull(Grid1, model.g1);
    try {
        z::calculate(model);
    } catch (const std::exception& e) {
        report(e, "FcZenHensaCalculate");
    }
    show(model.g1, Grid1);
    show(model.g2, Grid2);
}

// Deletes the current row from the model and redraws Grid1 alone. The totals in Grid2 keep their
// last computed values until the deviations are calculated again.
void frmZensen::CmdDel_Click() {
    // The row number counts the heading as row 0, so 3 means the third data row, and it is handed
    // to deleteRow in that form. It is read before the grid is redrawn, which could move the
    // current row.
    const int r = Grid1.Row();
    pull(Grid1, model.g1);
    z::deleteRow(model, r);
    show(model.g1, Grid1);
}

void frmZensen::Grid1_KeyPress(int& KeyAscii) {
    // Keys are passed to the cell editor only in this column; in the others a key press changes
    // nothing here.
    if (Grid1.Col() != z::BIKOU) return;
    mdlGrid::FcGridKeyEdit(Grid1, static_cast<std::int16_t>(KeyAscii));
}

void frmZensen::m0Item1_Click(int Index) {
    switch (Index) {
    case 0:
        // An empty table needs nothing from the screen, so the cells are not pulled first. All
        // three grids are redrawn from the reset model.
        z::initGrids(model);
        show(model.g1, Grid1);
        show(model.g2, Grid2);
        show(model.g3, Grid3);
        break;
    case 1: {
        // What was saved is at once listed for reopening.
        if (saveGrid(Grid1, model.g1, [&](dao::Database& db) { z::save(db, Start.CurJobId, model); },
                     "FcZenHensaDataSave"))
            fillSavedProjects();
        break;
    }
    case 2:
        Unload();
        break;
    default:
        break;
    }
}

}  // namespace ravodev
