// The variation calculation book screen.

#include "corr/fHHksb.h"

#include "shared/Common.h"
#include "shared/mdlGrid.h"
#include "vb/NumberText.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Strings.h"


namespace ravocorr {

namespace k = corr::core::hksb;

// Carries a book from the chosen routes to a saved record through one text grid, grid: build or
// reopen fills it, the step B buttons rewrite it and save writes it out. showGrid copies it to
// Grid1, and a key press copies one edited cell back. This flag is the basis that the grid's
// set-up, build, save, reopen and the picture name share. It is set at the two places that start a
// book, CmdExeC2_Click and Command1_Click, and there before the grid is initialised, because
// initGrid already reads it.
bool HksbSeihyouFlg = false;

namespace forms {
// The class needs its namespace here: the header declares a variable of the same name in forms,
// and the plain name would find that variable instead of the type.
ui::FormRef<ravocorr::fHHksb> fHHksb;
}  // namespace forms

fHHksb::fHHksb() : ui::Form("fHHksb") {
    setCaption("変動量計算簿・変動図");
    setWidth(8955);
    setHeight(6885);
    lblShoriShiji.Move(120, 60, 2000, 300);
    SSTab1.Move(60, 420, 8775, 5895);
    SSTab1.setTabCaption(0, "処理(&A)");
    SSTab1.setTabCaption(1, "処理(&B)");
    SSTab1.setTabCaption(2, "処理(&C)");
    SSTab1.setTabCaption(3, "保存ﾃﾞｰﾀ開く(&D)");

    // Step A
    Frame1.Move(240, 240, 3600, 800);
    optSeika[0].Move(120, 300, 1600, 300);
    optSeika[1].Move(1800, 300, 1600, 300);
    // Set before the Click handlers are attached further down, so choosing the default cannot run
    // optSeika_Click and its database read while the form is being built.
    optSeika[0].setValue(true);
    lblOrder.Move(240, 1200, 3000, 270);
    lblRouteHeader.Move(240, 1500, 3000, 270);
    LstRosenNo1.Move(240, 1800, 3000, 3000);
    CmdExeC3.Move(3480, 2600, 600, 420);
    CmdExeC4.Move(3480, 3200, 600, 420);
    LstRosenNo2.Move(4320, 1800, 3000, 3000);
    CmdExeC2.Move(7500, 4900, 1000, 420);

    // Step B
    Grid1.Move(120, 240, 8535, 2600);
    lblBmOrder.Move(120, 3040, 1500, 230);
    LstHyousekiNo.Move(120, 3290, 1500, 1550);
    CmdExeD3.Move(1740, 3040, 500, 380);
    lblStartNo.Move(2340, 3040, 1300, 300);
    lblUe.Move(2340, 3520, 300, 300);
    lblSita.Move(2700, 3520, 300, 300);
    CmdExeD5.Move(3100, 3520, 1000, 420);
    CmdExeD4.Move(1740, 4120, 500, 380);
    lblEndNo.Move(2340, 4120, 1300, 300);
    lblKansokuNen.Move(4300, 3040, 1300, 300);
    txtKansokuNen.Move(5600, 3040, 800, 300);
    lblHeikinNen.Move(4300, 4120, 1300, 300);
    txtHeikinNen.Move(5600, 4120, 800, 300);
    cmdSetNen.Move(6500, 4120, 700, 380);
    CmdHendryocal.Move(4300, 3520, 1400, 420);
    CmdExeD1.Move(6500, 3520, 900, 420);
    CmdExeD2.Move(7500, 3520, 900, 420);

    // Step C
    lblNo.Move(240, 360, 2600, 300);
    txtHksnbNo.Move(2900, 360, 700, 300);
    txtHksnbNo.setMaxLength(3);
    const ui::PeriodRange::Layout period{.captionLeft = 240, .captionWidth = 1300, .captionDrop = 0,
                                         .yearFromLeft = 1600, .monthFromLeft = 2640, .tildeLeft = 3450,
                                         .yearToLeft = 3800, .monthToLeft = 4840,
                                         .labelDrop = 0, .labelHeight = 300, .unitWidth = 300};
    periodBoxes.place(period, 960, 1440);
    cmdMap.Move(240, 2100, 1500, 420);
    CmdExeE1.Move(6400, 4900, 1000, 420);
    CmdExeE2.Move(7500, 4900, 1000, 420);

    // Saved books
    Frame2.Move(240, 240, 3600, 800);
    optSeika2[0].Move(120, 300, 1600, 300);
    optSeika2[1].Move(1800, 300, 1600, 300);
    optSeika2[0].setValue(true);
    lblNo2.Move(240, 1200, 3000, 270);
    LstHksnbNo.Move(240, 1500, 2000, 3000);
    Command1.Move(2500, 1500, 1000, 420);

    for (int i = 0; i < 2; ++i) {
        optSeika[i].Index = i;
        optSeika[i].Click = [this, i] { optSeika_Click(i); };
        optSeika2[i].Index = i;
        optSeika2[i].Click = [this, i] { optSeika2_Click(i); };
    }
    CmdExeC3.Click = [this] { CmdExeC3_Click(); };
    CmdExeC4.Click = [this] { CmdExeC4_Click(); };
    CmdExeC2.Click = [this] { CmdExeC2_Click(); };
    CmdExeD1.Click = [this] { CmdExeD1_Click(); };
    CmdExeD2.Click = [this] { CmdExeD2_Click(); };
    CmdExeD3.Click = [this] { CmdExeD3_Click(); };
    CmdExeD4.Click = [this] { CmdExeD4_Click(); };
    CmdExeD5.Click = [this] { CmdExeD5_Click(); };
    cmdSetNen.Click = [this] { cmdSetNen_Click(); };
    CmdHendryocal.Click = [this] { CmdHendryocal_Click(); };
    CmdExeE1.Click = [this] { CmdExeE1_Click(); };
    CmdExeE2.Click = [this] { CmdExeE2_Click(); };
    cmdMap.Click = [this] { cmdMap_Click(); };
    Command1.Click = [this] { Command1_Click(); };
    txtHksnbNo.Change = [this] { txtHksnbNo_Change(); };
    for (ui::TextBox* b : {&txtHksnbNo, &txtKansokuNen, &txtHeikinNen}) b->setNumberEntry(true);
    Grid1.KeyPress = [this](int& key) { Grid1_KeyPress(key); };
    Grid1.setNumberCols({k::MEAN});
    Grid1.GotFocus = [this] { Grid1_GotFocus(); };
    m1item.Click = [this] { Unload(); };
}

void fHHksb::Form_Load() {
    Common::SetMousePointer(11);
    // The column upgrade is part of the start of the screen: a failure ends the program.
    try {
        FcHHKSB_AddRosenEndFlg();
    } catch (const std::exception& e) {
        Common::SetMousePointer(0);
        ui::MsgBox("実行時エラー '" + std::to_string(vb::errorNumber(e)) + "':\r\r" + vb::errorDescription(e),
                   ui::vbCritical);
        Common::EndProgram();
        // Stops the load if EndProgram comes back; the lists below would otherwise be read without
        // the column upgrade.
        return;
    }
    // The arguments here and for FcHHKSB_SetLstHksnbNo match the options the constructor
    // preselects, optSeika[0] and optSeika2[0]; if a default changes, these have to change with
    // it.
    FcHHKSB_GetRosenNo(true);
    FcHHKSB_InitGrid1();
    FcHHKSB_SetLstHksnbNo(0);
    Common::SetMousePointer(0);
    SSTab1.setTab(0);
}

// The numbers repeat the constructor's layout and have to change with it. Grid1 ends at 240 + 2600
// = 2840, and the gap of 200 puts the caption at 3040. The offsets count from that caption: the
// list at 3290 has 250, the buttons at 3520 have 480, and the row at 4120 has 1080.
void fHHksb::Form_Resize() {
    // The order list's caption follows the grid down, the list and every control beside it
    // (the year boxes and their button too) below it.
    ui::resizeGridPage(*this, SSTab1, Grid1, {8955, 6885, 8775, 5895, 8535, 2600}, lblBmOrder, 200,
                       {{LstHyousekiNo, 250}, {CmdExeD3, 0}, {lblStartNo, 0}, {lblSita, 480}, {lblUe, 480},
                        {CmdExeD1, 480}, {CmdExeD2, 480}, {CmdExeD5, 480}, {CmdHendryocal, 480}, {CmdExeD4, 1080},
                        {lblEndNo, 1080}, {lblKansokuNen, 0}, {txtKansokuNen, 0}, {lblHeikinNen, 1080},
                        {txtHeikinNen, 1080}, {cmdSetNen, 1080}},
                       scaled);
}

void fHHksb::Form_Unload(int& /*Cancel*/) {
    // An unsaved book is dropped; the menu comes back.
    forms::SeikMenu->Show();
}

// ---- Grid ----

void fHHksb::showGrid() { copyToGrid(grid, Grid1); }

// Blanks the book and redraws the table for the basis in HksbSeihyouFlg, so the flag has to be set
// first. It also puts Grid1 back to its design size of 8535 by 2600, which is why the two callers
// that start a book run Form_Resize right after it.
bool fHHksb::FcHHKSB_InitGrid1() {
    try {
        k::initGrid(grid, HksbSeihyouFlg);
        setUpGrid(Grid1, k::widths(), [](int) { return true; }, true);
        // County and town names of ten full-width characters, 11-byte benchmark numbers.
        for (int c : {static_cast<int>(k::GUN), static_cast<int>(k::TOWN)}) Grid1.widenColumnFor(c, "郡市区町村郡市区町村");
        Grid1.widenColumnFor(k::BM, "00000000000");
        Grid1.setWidth(8535);
        Grid1.setHeight(2600);
        showGrid();
        Grid1.setRow(1);
        Grid1.setCol(0);
        return true;
    } catch (const std::exception& e) {
        report(e, "FcHHKSB_InitGrid1");
        return false;
    }
}

void fHHksb::Grid1_KeyPress(int& KeyAscii) {
    const int r = Grid1.Row(), c = Grid1.Col();
    if (!k::keyEdits(r, c)) return;
    mdlGrid::FcGridKeyEdit(Grid1, static_cast<std::int16_t>(KeyAscii));
    grid.set(r, c, Grid1.TextMatrix(r, c));
}

void fHHksb::Grid1_GotFocus() { mdlGrid::FcGridSelectRow(Grid1); }

// ---- Step A ----

void fHHksb::FcHHKSB_AddRosenEndFlg() {
    // Nothing is caught here: an exception has to reach Form_Load, which ends the program on it.
    dao::Database db = openJob();
    k::upgradeBookTable(db);
    db.Close();
}

// Lists the routes of one basis. Both lists are cleared, so switching the basis also drops the
// routes already chosen. The list is filled after the database is closed, and a failed read leaves
// both lists empty.
bool fHHksb::FcHHKSB_GetRosenNo(bool orthometric) {
    try {
        LstRosenNo1.Clear();
        LstRosenNo2.Clear();
        dao::Database db = openJob();
        const auto items = k::routeItems(db, Start.CurJobId, orthometric);
        db.Close();
        for (const std::string& item : items) LstRosenNo1.AddItem(item);
        return true;
    } catch (const std::exception& e) {
        report(e, "FcHHKSB_GetRosenNo");
        return false;
    }
}

namespace {

// Moves the selected route to the end of the other list, so the order of the moves becomes the
// order of the routes handed to build. No selection or a blank line counts as success with nothing
// done. The text is added before the row is removed, since afterwards index i would name the next
// row.
bool moveRoute(ui::ListBox& from, ui::ListBox& to, const char* routine) {
    try {
        const int i = from.ListIndex();
        if (i < 0 || vb::Trim(from.List(i)).empty()) return true;
        to.AddItem(from.List(i));
        from.RemoveItem(i);
        return true;
    } catch (const std::exception& e) {
        report(e, routine);
        return false;
    }
}

}  // namespace

bool fHHksb::FcHHKSB_LstRosenNo1ToLstRosenNo2() {
    return moveRoute(LstRosenNo1, LstRosenNo2, "FcHHKSB_LstRosenNo1ToLstRosenNo2");
}

bool fHHksb::FcHHKSB_LstRosenNo2ToLstRosenNo1() {
    return moveRoute(LstRosenNo2, LstRosenNo1, "FcHHKSB_LstRosenNo2ToLstRosenNo1");
}

void fHHksb::optSeika_Click(int Index) { FcHHKSB_GetRosenNo(Index == 0); }
void fHHksb::CmdExeC3_Click() { FcHHKSB_LstRosenNo1ToLstRosenNo2(); }
void fHHksb::CmdExeC4_Click() { FcHHKSB_LstRosenNo2ToLstRosenNo1(); }

k::Period fHHksb::period() const {
    const ui::PeriodRange& p = periodBoxes.newPeriod;
    // The values are positional, so their order has to follow the fields of Period.
    return {p.yearFrom.Text(), p.monthFrom.Text(), p.yearTo.Text(), p.monthTo.Text()};
}

void fHHksb::setPeriod(const k::Period& p, bool previous) {
    (previous ? periodBoxes.txtOldYearFr : periodBoxes.txtNewYearFr).setText(p.yearFrom);
    (previous ? periodBoxes.txtOldMonFr : periodBoxes.txtNewMonFr).setText(p.monFrom);
    (previous ? periodBoxes.txtOldYearTo : periodBoxes.txtNewYearTo).setText(p.yearTo);
    (previous ? periodBoxes.txtOldMonTo : periodBoxes.txtNewMonTo).setText(p.monTo);
}

void fHHksb::CmdExeC2_Click() {
    // The basis is fixed at this moment; clicking the option in step A later changes the route
    // list but not the book already in the grid.
    HksbSeihyouFlg = optSeika[0].Value();
    Common::SetMousePointer(11);
    FcHHKSB_InitGrid1();
    Form_Resize();
    std::vector<std::string> items;
    for (int i = 0; i < LstRosenNo2.ListCount(); ++i) items.push_back(LstRosenNo2.List(i));
    // Starts from what the boxes show, so whatever build leaves alone goes back unchanged; when
    // the job fails the boxes are not touched.
    k::Period p = period();
    if (withJob("FcHHKSB_SetGrid1FromSeikaData", [&](dao::Database& db) {
            k::build(db, Start.CurJobId, HksbSeihyouFlg, Start.CurTokyu, items, grid, p);
        }))
        setPeriod(p, false);
    showGrid();
    HKsnbSetFcGrid1ToHyousekiNo();
    Common::SetMousePointer(0);
    lblShoriShiji.setCaption("処理B");
    SSTab1.setTab(1);
}

// ---- Step B ----

void fHHksb::CmdExeD1_Click() {
    lblShoriShiji.setCaption("処理A");
    SSTab1.setTab(0);
}

void fHHksb::CmdExeD2_Click() {
    lblShoriShiji.setCaption("処理C");
    SSTab1.setTab(2);
}

// Rebuilds the order list from grid, so it has to run again after a step that fills or reorders
// the book. The cursor goes to the last row, unless the table has nothing but its heading row.
bool fHHksb::HKsnbSetFcGrid1ToHyousekiNo() {
    try {
        LstHyousekiNo.Clear();
        for (const std::string& bm : k::benchmarks(grid)) LstHyousekiNo.AddItem(bm);
        if (Grid1.Rows() > 1) Grid1.setRow(Grid1.Rows() - 1);
        return true;
    } catch (const std::exception& e) {
        report(e, "HKsnbSetFcGrid1ToHyousekiNo");
        return false;
    }
}

void fHHksb::CmdExeD3_Click() { lblStartNo.setCaption(vb::Trim(LstHyousekiNo.Text())); }
void fHHksb::CmdExeD4_Click() { lblEndNo.setCaption(vb::Trim(LstHyousekiNo.Text())); }

void fHHksb::CmdExeD5_Click() {
    try {
        k::reverseStretch(grid, lblStartNo.Caption(), lblEndNo.Caption(), k::BookFormats(Start.CurTokyu));
        showGrid();
    } catch (const std::exception& e) {
        report(e, "HKsnbSetFcSortToGrid1");
    }
    // Placed after the try block, so the list is rebuilt from grid even when the reordering
    // failed.
    HKsnbSetFcGrid1ToHyousekiNo();
}

// Puts the two years into the headings of the result and mean columns. Just those two cells of row
// 0 are copied to the screen, as the rest of the table is unchanged.
void fHHksb::cmdSetNen_Click() {
    k::setYears(grid, txtKansokuNen.Text(), txtHeikinNen.Text());
    Grid1.setTextMatrix(0, k::RESULT, grid.at(0, k::RESULT));
    Grid1.setTextMatrix(0, k::MEAN, grid.at(0, k::MEAN));
    Grid1.setCol(k::MEAN);
}

// Computes inside grid, which already holds typed cells because Grid1_KeyPress copies them there.
// On an exception showGrid is skipped and the table on screen stays as it was.
void fHHksb::CmdHendryocal_Click() {
    try {
        k::computeVariation(grid, k::BookFormats(Start.CurTokyu));
        showGrid();
    } catch (const std::exception& e) {
        report(e, "FcHHKSB_HendryoCal");
    }
}

// ---- Step C ----

void fHHksb::CmdExeE1_Click() {
    lblShoriShiji.setCaption("処理B");
    SSTab1.setTab(1);
}

void fHHksb::txtHksnbNo_Change() {
    const std::string t = txtHksnbNo.Text();
    if (!t.empty() && !vb::isNumberText(t)) txtHksnbNo.setText("");
}

void fHHksb::CmdExeE2_Click() {
    // Trimmed, so a number made of spaces counts as missing. This comes before the cell checks,
    // and nothing is written until both have passed.
    if (vb::Trim(txtHksnbNo.Text()).empty()) {
        ui::MsgBox("変動図Noを入力してください。");
        return;
    }
    if (!mdlGrid::FcGridCheckCells(Grid1) || !mdlGrid::FcGridCheckNumbers(Grid1)) return;
    Common::SetMousePointer(11);
    const bool saved = withJob("FcHHKSB_HKSNBSave", [&](dao::Database& db) {
        k::save(db, Start.CurJobId, HksbSeihyouFlg, txtHksnbNo.Text(), grid, period());
    });
    Common::SetMousePointer(0);
    if (saved) ui::MsgBox("保存しました", ui::vbOKOnly);
}

void fHHksb::cmdMap_Click() {
    try {
        // ExeDir is joined without a separator, so it has to end in one. The picture name is made
        // from the basis and the book number as they stand at the click.
        Common::RunImagePasteTool(this, Start.ExeDir + "map_app/Fotolay.exe",
                                  k::pictureName(HksbSeihyouFlg, txtHksnbNo.Text()));
    } catch (const std::exception& e) {
        report(e, "cmdMap_Click");
    }
}

// ---- Saved books ----

void fHHksb::FcHHKSB_SetLstHksnbNo(int flag) {
    LstHksnbNo.Clear();
    std::vector<std::string> numbers;
    // The numbers are gathered inside the job and listed after it succeeds, so a failure leaves
    // the list empty.
    if (withJob("FcHHKSB_SetLstHksnbNo",
                [&](dao::Database& db) { numbers = k::bookNumbers(db, Start.CurJobId, flag); }))
        for (const std::string& n : numbers) LstHksnbNo.AddItem(n);
}

void fHHksb::optSeika2_Click(int Index) { FcHHKSB_SetLstHksnbNo(Index); }

void fHHksb::Command1_Click() {
    // Taken from the saved books' own option, which can differ from the one in step A; reopen then
    // looks under this basis, and a later save uses it too.
    HksbSeihyouFlg = optSeika2[0].Value();
    Common::SetMousePointer(11);
    FcHHKSB_InitGrid1();
    Form_Resize();
    k::Reopened book;
    if (withJob("FcHHKSB_Reopen", [&](dao::Database& db) {
            book = k::reopen(db, Start.CurJobId, HksbSeihyouFlg, LstHksnbNo.Text(), grid);
        })) {
        // The number is filled in whether or not the book was found. The years need found and the
        // periods need hasPeriod; otherwise those boxes keep their earlier text.
        txtHksnbNo.setText(book.number);
        if (book.found) {
            txtKansokuNen.setText(book.resultYear);
            txtHeikinNen.setText(book.meanYear);
        }
        if (book.hasPeriod) {
            setPeriod(book.current, false);
            setPeriod(book.previous, true);
        }
    }
    showGrid();
    HKsnbSetFcGrid1ToHyousekiNo();
    Common::SetMousePointer(0);
    lblShoriShiji.setCaption("処理B");
    SSTab1.setTab(1);
}

}  // namespace ravocorr
