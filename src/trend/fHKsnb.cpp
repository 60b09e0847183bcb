// The variation calculation book form: step A chooses the project/route pairs, step B
// shows the book (order, observation labels), step C takes the periods and the book
// number and saves; the fourth tab reopens a saved book.

#include "trend/Program.h"
#include "trend/VariationForms.h"

#include "shared/Common.h"
#include "shared/mdlGrid.h"
#include "vb/Blanks.h"
#include "vb/Error.h"

namespace ravotrend {

using variation::withJob;

namespace {

using vb::trimmed;

}  // namespace

// Places the controls of all four tabs once and then binds their handlers; nothing is read from
// the database until Form_Load. The form, tab and grid sizes given here return as the base sizes
// in Form_Resize, so a change to one set needs the same change in the other.
fHKsnb::fHKsnb() : ui::Form("fHKsnb") {
    setCaption("変動量計算簿・変動図");
    setWidth(9360);
    setHeight(6885);
    lblShoriShiji.Move(120, 60, 1500, 270);
    SSTab1.Move(120, 360, 9015, 5895);
    const char* captions[4] = {"処理(&A)", "処理(&B)", "処理(&C)", "保存データ開く(&D)"};
    for (int i = 0; i < 4; ++i) SSTab1.setTabCaption(i, captions[i]);

    Label1.Move(240, 240, 3000, 270);
    LstSokuhouNo1.Move(240, 540, 3200, 3600);
    CmdExeC3.Move(3600, 1500, 500, 420);
    CmdExeC4.Move(3600, 2100, 500, 420);
    Label2.Move(4300, 240, 3000, 270);
    LstSokuhouNo2.Move(4300, 540, 3200, 3600);
    CmdExeC2.Move(7500, 4800, 1300, 420);

    Grid1.Move(120, 120, 8775, 2600);
    Label3.Move(120, 2820, 1800, 270);
    LstHyousekiNo.Move(120, 3100, 1800, 1500);
    CmdExeD3.Move(2000, 3100, 500, 300);
    lblStartNo.Move(2550, 3100, 1500, 300);
    lblUe.Move(2600, 3655, 300, 270);
    lblSita.Move(3000, 3655, 300, 270);
    CmdExeD5.Move(3400, 3655, 1200, 360);
    CmdExeD4.Move(2000, 4180, 500, 300);
    lblEndNo.Move(2550, 4180, 1500, 300);
    Label4.Move(4900, 3100, 1200, 270);
    txtKansokuNen.Move(6150, 3060, 1500, 300);
    Label5.Move(4900, 3500, 1200, 270);
    txtHeikinNen.Move(6150, 3460, 1500, 300);
    cmdSetNen.Move(7800, 3260, 900, 420);
    CmdExeD1.Move(6000, 4180, 1300, 420);
    CmdExeD2.Move(7500, 4180, 1300, 420);

    const ui::PeriodRange::Layout period{.captionLeft = 240, .captionWidth = 1400, .captionDrop = 40,
                                         .yearFromLeft = 1700, .monthFromLeft = 2700, .tildeLeft = 3450,
                                         .yearToLeft = 3800, .monthToLeft = 4800,
                                         .labelDrop = 30, .labelHeight = 270, .unitWidth = 250};
    periodBoxes.place(period, 320, 860);
    Label18.Move(240, 1500, 2600, 270);
    txtHksnbNo.Move(2900, 1460, 700, 300);
    // Three characters at most. The same box gives CmdExeE2_Click the number to save under and
    // cmdMap_Click the name of the picture.
    txtHksnbNo.setMaxLength(3);
    cmdMap.Move(240, 2200, 1600, 420);
    CmdExeE1.Move(6000, 4800, 1300, 420);
    CmdExeE2.Move(7500, 4800, 1300, 420);

    Label19.Move(240, 240, 2600, 270);
    LstHksnbNo.Move(240, 540, 2600, 3600);
    Command1.Move(3100, 540, 1200, 420);

    // Both move buttons use one function with source and target swapped. Only what stands in
    // LstSokuhouNo2 is read later, by CmdExeC2_Click.
    CmdExeC3.Click = [this] { variation::moveSelected(LstSokuhouNo1, LstSokuhouNo2); };
    CmdExeC4.Click = [this] { variation::moveSelected(LstSokuhouNo2, LstSokuhouNo1); };
    CmdExeC2.Click = [this] { CmdExeC2_Click(); };
    CmdExeD1.Click = [this] { CmdExeD1_Click(); };
    CmdExeD2.Click = [this] { CmdExeD2_Click(); };
    CmdExeD3.Click = [this] { CmdExeD3_Click(); };
    CmdExeD4.Click = [this] { CmdExeD4_Click(); };
    CmdExeD5.Click = [this] { CmdExeD5_Click(); };
    cmdSetNen.Click = [this] { cmdSetNen_Click(); };
    CmdExeE1.Click = [this] { CmdExeE1_Click(); };
    CmdExeE2.Click = [this] { CmdExeE2_Click(); };
    cmdMap.Click = [this] { cmdMap_Click(); };
    Command1.Click = [this] { Command1_Click(); };
    Grid1.KeyPress = [this](int& k) { Grid1_KeyPress(k); };
    m1item.Click = [this] { Unload(); };
}

// The FcAddRosenEndFlg step runs on the job database before the lists are filled from it. The
// hourglass (11) lasts until the pointer is set back to 0, after the grid is ready.
void fHKsnb::Form_Load() {
    Common::SetMousePointer(11);
    withJob("FcAddRosenEndFlg", [](dao::Database& db) { return trend::FcAddRosenEndFlg(db); });
    variation::fillFromJob("HndzGetDbLstFromKansokuSeikaData", LstSokuhouNo1,
                           [](dao::Database& db, auto& items) {
                               return trend::HndzGetDbLstFromKansokuSeikaData(db, currentJob(), items);
                           });
    LstSokuhouNo2.Clear();
    refreshBooks();
    initGrid();
    Common::SetMousePointer(0);
    SSTab1.setTab(0);
}

// The menu unloads itself before it opens a work form, so it has to be shown again here; otherwise
// closing the book would leave no window.
void fHKsnb::Form_Unload(int& /*Cancel*/) { showMenu(); }

void fHKsnb::Form_Resize() {
    // The list's caption follows the grid down, the list and the controls beside it below it;
    // the two year boxes, their labels and their 設定 keep their places beside the list, so
    // a grown grid never lies over them.
    ui::resizeGridPage(*this, SSTab1, Grid1, {9360, 6885, 9015, 5895, 8775, 2600}, Label3, 100,
                       {{LstHyousekiNo, 280}, {CmdExeD3, 280}, {lblStartNo, 280}, {lblUe, 835}, {lblSita, 835},
                        {CmdExeD5, 835}, {CmdExeD4, 1360}, {lblEndNo, 1360}, {CmdExeD1, 1360}, {CmdExeD2, 1360},
                        {Label4, 280}, {txtKansokuNen, 240}, {Label5, 680}, {txtHeikinNen, 640}, {cmdSetNen, 440}});
}

void fHKsnb::refreshBooks() {
    variation::fillFromJob("HKsnbGetDbLstFromHendokansokuboData", LstHksnbNo,
                           [](dao::Database& db, auto& items) {
                               return trend::HKsnbGetDbLstFromHendokansokuboData(db, currentJob(), items);
                           });
}

// Resets both copies of the book, the core's `grid` and the visible Grid1. CmdExeC2_Click and
// Command1_Click call it before their database step, so the book shown before does not remain when
// that step fails. The cursor ends on row 1 because row 0 holds the headings.
void fHKsnb::initGrid() {
    grid = trend::HKsnbSetFcInitToGrid1();
    variation::layOutGrid(Grid1, trend::hksnbColumns());
    // A county and town joined and 11-byte benchmark numbers show whole.
    Grid1.widenColumnFor(trend::kcCity, "西多摩郡奥多摩町大字小河内");
    Grid1.widenColumnFor(trend::kcBench, "00000000000");
    showBook();
    Grid1.setRow(1);
    Grid1.setCol(0);
}

// The benchmark list is derived from the grid, so both are renewed together; otherwise the start
// and end of a sort could be picked from an outdated list.
void fHKsnb::showBook() {
    variation::showGrid(grid, Grid1);
    variation::fillList(LstHyousekiNo, trend::HKsnbSetFcGrid1ToHyousekiNo(grid));
}

// Both aggregates are filled by position, so the order here must stay that of their members. The
// texts go out as typed; setPeriods is the way back into the same eight boxes.
trend::HksnbPeriods fHKsnb::periods() const {
    const auto texts = [](const ui::PeriodRange& r) {
        return trend::Period{r.yearFrom.Text(), r.monthFrom.Text(), r.yearTo.Text(), r.monthTo.Text()};
    };
    return trend::HksnbPeriods{texts(periodBoxes.newPeriod), texts(periodBoxes.oldPeriod)};
}

void fHKsnb::setPeriods(const trend::HksnbPeriods& p) {
    periodBoxes.txtNewYearFr.setText(p.fresh.yearFr);
    periodBoxes.txtNewMonFr.setText(p.fresh.monFr);
    periodBoxes.txtNewYearTo.setText(p.fresh.yearTo);
    periodBoxes.txtNewMonTo.setText(p.fresh.monTo);
    periodBoxes.txtOldYearFr.setText(p.old.yearFr);
    periodBoxes.txtOldMonFr.setText(p.old.monFr);
    periodBoxes.txtOldYearTo.setText(p.old.yearTo);
    periodBoxes.txtOldMonTo.setText(p.old.monTo);
}

// The letter and the tab index are passed separately and must agree: A with 0, B with 1, C with 2.
// The std::string is needed, since adding a char to a bare literal would be pointer arithmetic.
void fHKsnb::goStep(char step, int tab) {
    lblShoriShiji.setCaption(std::string("処理") + step);
    SSTab1.setTab(tab);
}

void fHKsnb::CmdExeC2_Click() {
    goStep('B', 1);
    Common::SetMousePointer(11);
    initGrid();
    trend::HksnbPeriods p = periods();
    const std::vector<std::string> items = variation::listItems(LstSokuhouNo2);
    withJob("HKsnbGetDbGrid1FromKansokuData", [&](dao::Database& db) {
        trend::Outcome o = trend::HKsnbGetDbGrid1FromKansokuData(db, currentJob(), items, grid, p);
        // The step works on the copy `p`, and the boxes follow it only on success, so a failed
        // step leaves the typed periods alone. Command1_Click writes them back whatever the
        // outcome says.
        if (o) setPeriods(p);
        return o;
    });
    // Also reached after a failed step, so that the screen shows what `grid` now holds.
    showBook();
    Common::SetMousePointer(0);
}

// These three buttons only turn the page. The book and the choices survive a step back until
// CmdExeC2_Click or Command1_Click replaces the book.
void fHKsnb::CmdExeD1_Click() { goStep('A', 0); }
void fHKsnb::CmdExeD2_Click() { goStep('C', 2); }
void fHKsnb::CmdExeE1_Click() { goStep('B', 1); }

void fHKsnb::CmdExeD3_Click() { lblStartNo.setCaption(variation::selectedText(LstHyousekiNo)); }
void fHKsnb::CmdExeD4_Click() { lblEndNo.setCaption(variation::selectedText(LstHyousekiNo)); }

// The sort reorders `grid` between the two labels, not Grid1, so the new order becomes visible
// only through showBook. A refused sort shows its notices first, and the redraw still follows.
void fHKsnb::CmdExeD5_Click() {
    if (const trend::Outcome o =
            trend::HKsnbSetFcSortToGrid1(grid, lblStartNo.Caption(), lblEndNo.Caption(), Start.CurTokyu);
        !o)
        Common::ShowNotices(o.notices);
    showBook();
}

// The headings go into `grid` as well as Grid1: the save receives `grid` and showBook redraws from
// it, so a label written to Grid1 alone would be lost. Typing 30 gives 新観測:30.
void fHKsnb::cmdSetNen_Click() {
    grid.set(0, trend::kcNew, "新観測:" + txtKansokuNen.Text());
    grid.set(0, trend::kcOld, "旧観測:" + txtHeikinNen.Text());
    Grid1.setTextMatrix(0, trend::kcNew, grid.at(0, trend::kcNew));
    Grid1.setTextMatrix(0, trend::kcOld, grid.at(0, trend::kcOld));
}

void fHKsnb::CmdExeE2_Click() {
    const std::string no = trimmed(txtHksnbNo.Text());
    if (no.empty()) {
        ui::MsgBox("変動図Noを入力してください。");
        return;
    }
    // Cells are checked before the pointer changes and the database is opened, so a refused grid
    // leaves nothing to undo. The save itself takes `grid`, which Grid1_KeyPress keeps level with
    // the typed cells.
    if (!mdlGrid::FcGridCheckCells(Grid1)) return;
    Common::SetMousePointer(11);
    const trend::HksnbPeriods p = periods();
    const trend::Outcome saved =
        withJob("HKsnbSave", [&](dao::Database& db) { return trend::HKsnbSave(db, currentJob(), no, grid, p); });
    Common::SetMousePointer(0);
    if (saved) Common::ShowNotices(saved.notices);
    refreshBooks();
}

void fHKsnb::cmdMap_Click() {
    try {
        Common::RunImagePasteTool(this, Start.ExeDir + "map_app/Fotolay.exe",
                                  "観測変動図" + trimmed(txtHksnbNo.Text()) + ".bmp");
    } catch (const std::exception& e) {
        ui::MsgBox(vb::errorDescription(e), ui::vbCritical, "cmdMap_Click");
    }
}

// The selected number is copied to txtHksnbNo, so a later save from step C goes under the number
// of the reopened book unless the operator changes it.
void fHKsnb::Command1_Click() {
    initGrid();
    const std::string no = variation::selectedText(LstHksnbNo);
    txtHksnbNo.setText(no);
    Common::SetMousePointer(11);
    trend::HksnbPeriods p = periods();
    withJob("HKsnbReopen", [&](dao::Database& db) {
        trend::Outcome o = trend::HKsnbReopen(db, currentJob(), no, grid, p);
        setPeriods(p);
        return o;
    });
    Common::SetMousePointer(0);
    showBook();
    goStep('B', 1);
}

// Typing reaches the prefecture, town and remark columns only.
void fHKsnb::Grid1_KeyPress(int& KeyAscii) {
    const int r = Grid1.Row(), c = Grid1.Col();
    if (r < 1 || (c != trend::kcPref && c != trend::kcCity && c != trend::kcBiko)) return;
    mdlGrid::FcGridKeyEdit(Grid1, static_cast<std::int16_t>(KeyAscii));
    // The edit changed Grid1 only, so the cell is copied to the book that is saved. The bound
    // keeps a displayed row beyond the end of `grid` from being written.
    if (r < grid.Rows()) grid.set(r, c, Grid1.TextMatrix(r, c));
}

}  // namespace ravotrend
