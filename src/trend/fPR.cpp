// The preliminary report form: choice of new data or of a saved report, the report grid,
// remarks, years, the map picture, save and the closing question.

#include "trend/fPR.h"

#include "trend/Program.h"
#include "trend/core/PrelimForm.h"
#include "trend/core/PrelimText.h"

#include "schema/Upgrade.h"
#include "shared/Common.h"
#include "shared/mdlGrid.h"
#include "vb/Error.h"
#include "vb/Strings.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace ravotrend {

namespace {

using trend::PrCols;

// Column widths of the report grid in twips; 0 hides a column.
constexpr int ColWidths[PrCols] = {1540, 1540, 1120, 700,  1120, 1120, 700,  1050, 1120, 1050,
                                   1050, 1260, 1260, 980,  1960, 1120, 700,  1120, 0,    0,
                                   0,    0,    0,    1120, 1050, 700,  700,  0,    0,    0};
constexpr int Headings = 27;  // columns 27 to 29 carry no heading
// One heading row and twelve empty ones. The constructor makes the grid 13 * 260 = 3380 high, the
// same 3380 that Form_Resize scales, so the two change together.
constexpr int LaidOutRows = 13;
constexpr int RowTwips = 260;

using trend::text::trimBlanks;

// The selected entry of a hidden SaveOrder list as a number; nothing selected reads 0.
long selectedOrder(const ui::ListBox& list) {
    const int i = list.ListIndex();
    if (i < 0) return 0;
    try {
        // std::stol throws on a blank or non-numeric entry and on one too large for a long; all of
        // them end as 0, the same as no selection.
        return std::stol(trimBlanks(list.List(i)));
    } catch (const std::exception&) {
        return 0;
    }
}

// Without a selection the index is -1, which must not reach List(); the callers then work with an
// empty text.
std::string listText(const ui::ListBox& list) { return list.ListIndex() < 0 ? std::string() : list.List(list.ListIndex()); }

// True when every choice (its text, the message naming it) is made; otherwise shows the
// message of the first one missing.
bool chosen(std::initializer_list<std::pair<std::string, const char*>> choices) {
    // Stops at the first blank, so the operator gets one message at a time, in the order the
    // caller listed the choices. A text of spaces alone counts as missing.
    for (const auto& [text, message] : choices)
        if (vb::Trim(text).empty()) {
            ui::MsgBox(message);
            return false;
        }
    return true;
}

// Runs a core step on the job database; an error opening it comes back as the step's
// notice under `routine`.
template <class Step>
Common::Outcome onJob(const std::string& routine, Step step) {
    // Opening, step and closing share one try, so an exception from any of the three becomes a
    // failed outcome and callers have a single result to test. A close that throws after a good
    // step therefore also counts as failed.
    try {
        dao::Database db = openJob();
        Common::Outcome o = step(db);
        db.Close();
        return o;
    } catch (const std::exception& e) {
        return Common::Outcome::failed(vb::errorDescription(e), routine, Common::Icon::Critical);
    }
}

// A list fill of the core into a box; the items found before a failure stay, and the
// failure is shown.
template <class Box, class Fill>
void fillBox(Box& box, const std::string& routine, Fill fill) {
    std::vector<std::string> items;
    const Common::Outcome o = onJob(routine, [&](dao::Database& db) { return fill(db, items); });
    for (const std::string& item : items) box.AddItem(item);
    if (!o) Common::ShowNotices(o.notices);
}

// Numbers the controls from 1 in argument order; 0 is left for SSTab1, which FcPrSetTabIndex sets
// itself. The comma fold runs left to right, so i++ keeps to that order.
template <class... C>
void order(C&... c) {
    int i = 1;
    ((c.setTabStop(true), c.setTabIndex(i++)), ...);
}

}  // namespace

// Lays out the three pages and binds the events once; data waits for Form_Load. The design sizes
// of the tab and the grid, and the tops of the row below the grid, come back as numbers in
// Form_Resize and have to match it.
fPR::fPR() : ui::Form("fPR") {
    setCaption("速報データ");
    setWidth(10410);
    setHeight(6210 + 600);
    SSTab1.setTabCaption(0, "計算表(&A)");
    SSTab1.setTabCaption(1, "元データ開く(&B)");
    SSTab1.setTabCaption(2, "保存データ開く(&C)");
    SSTab1.Move(40, 40, 10335, 5550);

    // Page 0
    Label1.Move(120, 120, 800, 270);
    txtJigyobango.Move(920, 90, 1300, 300);
    Label2.Move(2400, 120, 800, 270);
    txtRosenBangou.Move(3200, 90, 1300, 300);
    lblDatakubun.Move(4700, 120, 3600, 270);
    Grid1.Move(120, 480, 9900, LaidOutRows * RowTwips);
    Label3.Move(120, 4145, 500, 270);
    txtDetBikou.Move(640, 4060, 3000, 300);
    txtDetBikou.setMaxLength(20);
    Command7.Move(3760, 4060, 1100, 330);
    cmdMap.Move(5000, 4060, 1500, 330);
    Label4.Move(120, 4645, 800, 270);
    txtKansokuNen.Move(960, 4560, 500, 300);
    txtKansokuNen.setMaxLength(2);
    Label5.Move(1700, 4645, 1200, 270);
    TxtKansokuZennen.Move(2940, 4560, 500, 300);
    TxtKansokuZennen.setMaxLength(2);

    // Page 1
    LstDataKubun.Move(240, 240, 3000, 1500);
    Label6.Move(3480, 240, 2000, 270);
    cmbJIgyoBango.Move(3480, 540, 2400, 300);
    Label7.Move(3480, 1000, 2000, 270);
    cmbRosenBango.Move(3480, 1300, 2400, 300);
    Label8.Move(240, 1900, 2000, 270);
    lstHyousekiNoI.Move(240, 2200, 2400, 2200);
    lstHyousekiNoII.Move(2760, 2200, 2400, 2200);
    Label9.Move(5400, 2200, 800, 270);
    lblStartNo.Move(6300, 2200, 2000, 270);
    Label10.Move(5400, 2600, 800, 270);
    lblEndNo.Move(6300, 2600, 2000, 270);
    Label11.Move(6300, 240, 900, 270);
    txtSokuhouNo.Move(7200, 210, 1200, 300);
    cmdAccPrintData.Move(7200, 3900, 1200, 420);
    // Hidden, yet part of the form's working state: lstStart and lstEnd hold the order numbers
    // beside the two visible benchmark lists, and txtRosenTop holds the "1" that lets the first
    // distance be typed.
    for (QWidget* hidden : std::initializer_list<QWidget*>{&lstStart, &lstEnd, &txtRosenTop, &txtJigyo, &txtRosen,
                                                            &txtDataK, &txtDataKubun, &LstHyousekiNo, &lstSrt})
        hidden->setVisible(false);

    // Page 2
    LstDataKubun1.Move(240, 240, 3000, 1500);
    Label12.Move(3480, 240, 2000, 270);
    cmbJIgyoBango2.Move(3480, 540, 2400, 300);
    Label13.Move(3480, 1000, 2000, 270);
    cmbRosenBango2.Move(3480, 1300, 2400, 300);
    Label14.Move(3480, 1760, 2000, 270);
    cmbSokuhouNo.Move(3480, 2060, 2400, 300);
    CmdPrDataOpen.Move(3480, 2700, 1200, 420);

    // The menu handler works by Index, not by array position: m1item[1], which is enabled and
    // disabled elsewhere, carries Index 2 and is the save. The handler copies the number because
    // the loop variable is gone when a click arrives.
    const int indexes[3] = {0, 2, 8};
    for (int i = 0; i < 3; ++i) {
        m1item[i].Index = indexes[i];
        m1item[i].Click = [this, idx = indexes[i]] { m1item_Click(idx); };
    }

    SSTab1.Click = [this](int previous) { SSTab1_Click(previous); };
    LstDataKubun.Click = [this] { LstDataKubun_Click(); };
    cmbJIgyoBango.Click = [this] { cmbJIgyoBango_Click(); };
    cmbRosenBango.Click = [this] { cmbRosenBango_Click(); };
    lstHyousekiNoI.Click = [this] { lstHyousekiNoI_Click(); };
    lstHyousekiNoII.Click = [this] { lstHyousekiNoII_Click(); };
    cmdAccPrintData.Click = [this] { cmdAccPrintData_Click(); };
    LstDataKubun1.Click = [this] { LstDataKubun1_Click(); };
    cmbJIgyoBango2.Click = [this] { cmbJIgyoBango2_Click(); };
    cmbRosenBango2.Click = [this] { cmbRosenBango2_Click(); };
    CmdPrDataOpen.Click = [this] { CmdPrDataOpen_Click(); };
    Grid1.Click = [this] { Grid1_Click(); };
    Grid1.KeyPress = [this](int& key) { Grid1_KeyPress(key); };
    Grid1.setNumberCols({trend::pcDist});
    Grid1.GotFocus = [this] { FcPrGridSelectRow(); };
    Command7.Click = [this] { Command7_Click(); };
    cmdMap.Click = [this] { cmdMap_Click(); };
    // Typing 30 turns the heading into 中数(1):30, after which the cursor is put on the first data
    // cell. This is display only; the year reaches a save through takeKeyBoxes.
    txtKansokuNen.Change = [this] {
        Grid1.setTextMatrix(0, trend::pcChusu, "中数(1):" + txtKansokuNen.Text());
        Grid1.setRow(1);
        Grid1.setCol(0);
    };
    TxtKansokuZennen.Change = [this] {
        Grid1.setTextMatrix(0, trend::pcPrev, "前回(2):" + TxtKansokuZennen.Text());
        Grid1.setRow(1);
        Grid1.setCol(0);
    };
}

// ---- Start ----

void fPR::Form_Load() {
    Common::SetMousePointer(11);
    // Older job databases lack the route number of the report heads.
    try {
        dao::Database db = openJob();
        schema::upgradeColumn<schema::KansokuHeadRow>(db, schema::KansokuHeadRow::路線番号);
        db.Close();
    } catch (const std::exception& e) {
        // The normal pointer returns while the message is up, then the hourglass comes back,
        // because the load goes on after a failed upgrade.
        Common::SetMousePointer(0);
        reportError(e, "sub_UpgradeKansokuHead");
        Common::SetMousePointer(11);
    }
    Common::FcClearTabStop(*this);
    FcPrSetTabIndex();
    // The display formats follow the grade known now; later loads do not change them.
    state = trend::PrState{};
    state.tokyu = Start.CurTokyu;
    // Derived from the grade set just before, so the order counts. A project of another grade does
    // not alter these formats, as cmdAccPrintData_Click takes only useTemperature from it.
    state.formats = trend::prFormatsFor(state.tokyu);
    FcPrInitGrid();
    FcPrGridSelectRow();
    LstDataKubun.Clear();
    LstDataKubun1.Clear();
    for (const std::string& k : trend::prDataKindItems()) {
        LstDataKubun.AddItem(k);
        LstDataKubun1.AddItem(k);
    }
    Common::SetMousePointer(0);
    // A failed read counts as no data and leads to the same message as an empty job. The form
    // opens in both cases.
    bool exists = false;
    try {
        dao::Database db = openJob();
        exists = trend::seikaDataExists(db, Start.CurJobId);
        db.Close();
    } catch (const std::exception&) {
        exists = false;
    }
    if (!exists) ui::MsgBox("対象データが存在しません。テキスト編集画面にて処理を行ってください。", ui::vbCritical);
    // Nothing is loaded yet, so there is nothing to save. A successful load or reopen enables the
    // entry, and menu index 0 disables it again.
    m1item[1].setEnabled(false);
    SSTab1.setTab(1);
}

// Resets the visible grid and the core's `grid` together. Going down to one row first drops the
// rows of a longer report before the 13 are laid out, and the headings lose the years that the
// Change handlers added. Redraw stays off until the cells are written, to spare a repaint for
// each.
void fPR::FcPrInitGrid() {
    Grid1.setRedraw(false);
    Grid1.setRows(1);
    Grid1.setCols(PrCols);
    Grid1.setRows(LaidOutRows);
    for (int c = 0; c < PrCols; ++c) {
        Grid1.setColWidth(c, ColWidths[c]);
        Grid1.setFixedAlignment(c, 2);
        Grid1.setColAlignment(c, 1);
        Grid1.setTextMatrix(0, c, c < Headings ? trend::prHeadings()[static_cast<std::size_t>(c)] : std::string());
    }
    // Full dates, distances and heights in the first grade's format show whole.
    for (int c : {static_cast<int>(trend::pcDate), static_cast<int>(trend::pcPrevDate)}) Grid1.widenColumnFor(c, "0000/00/00");
    Grid1.widenColumnFor(trend::pcDist, "0000.0");
    for (int c : {static_cast<int>(trend::pcChusu), static_cast<int>(trend::pcPrev)}) Grid1.widenColumnFor(c, "0000.0000");
    for (int r = 1; r < LaidOutRows; ++r)
        for (int c = 0; c < PrCols; ++c) Grid1.setTextMatrix(r, c, "");
    Grid1.setRow(1);
    Grid1.setCol(0);
    Grid1.setRedraw(true);
    grid = trend::PrGrid();
}

// Extends the selection over the whole current row, columns 0 to 29. It also runs whenever Grid1
// gets the focus, so code that focuses the grid and needs a certain cell must set the column again
// afterwards, as Command7_Click does.
void fPR::FcPrGridSelectRow() {
    Grid1.setRow(Grid1.Row());
    Grid1.setRowSel(Grid1.Row());
    Grid1.setCol(0);
    Grid1.setColSel(PrCols - 1);
}

// Only turns tab stops on, for the controls of the page in front. Both callers run
// Common::FcClearTabStop first; without it the stops of the page left behind would stay in the
// order.
bool fPR::FcPrSetTabIndex() {
    SSTab1.setTabIndex(0);
    switch (SSTab1.Tab()) {
    case 0:
        order(txtJigyobango, txtRosenBangou, Grid1, txtDetBikou, Command7, cmdMap, txtKansokuNen, TxtKansokuZennen);
        break;
    case 1:
        order(txtSokuhouNo, LstDataKubun, cmbJIgyoBango, cmbRosenBango, lstHyousekiNoI, lstHyousekiNoII,
              cmdAccPrintData);
        break;
    case 2:
        order(LstDataKubun1, cmbJIgyoBango2, cmbRosenBango2, cmbSokuhouNo, CmdPrDataOpen);
        break;
    default:
        break;
    }
    return true;
}

void fPR::SSTab1_Click(int /*PreviousTab*/) {
    Common::FcClearTabStop(*this);
    FcPrSetTabIndex();
    // The tab order is renewed in any case, but the focus moves only when the form is visible.
    if (!isVisible()) return;
    switch (SSTab1.Tab()) {
    case 0: Grid1.setFocus(); break;
    case 1: txtSokuhouNo.setFocus(); break;
    case 2: LstDataKubun1.setFocus(); break;
    default: break;
    }
}

void fPR::Form_Resize() {
    // Factors against the design size: a form twice as wide gives kw = 2 and a grid width of
    // 19800. Only the tab and the grid stretch; the controls below the grid keep their size and
    // move down with it.
    const double kw = ScaleWidth() / 10410.0;
    const double kh = ScaleHeight() / 6210.0;
    // Without a width or height there is nothing to scale, and the last layout stays.
    if (kw <= 0 || kh <= 0) return;
    SSTab1.Move(SSTab1.Left(), SSTab1.Top(), static_cast<int>(10335 * kw), static_cast<int>(5550 * kh));
    Grid1.Move(Grid1.Left(), Grid1.Top(), static_cast<int>(9900 * kw), static_cast<int>(3380 * kh));
    // At design size this is 480 + 3380 + 200 = 4060, the constructor's top for txtDetBikou. The
    // offsets 85, 500 and 585 likewise give its 4145, 4560 and 4645.
    const int y = Grid1.Top() + Grid1.Height() + 200;
    txtDetBikou.setTop(y);
    Command7.setTop(y);
    cmdMap.setTop(y);
    Label3.setTop(y + 85);
    txtKansokuNen.setTop(y + 500);
    TxtKansokuZennen.setTop(y + 500);
    Label4.setTop(y + 585);
    Label5.setTop(y + 585);
}

// ---- Page 1: new data ----

void fPR::clearBenchmarkChoice() {
    // The hidden order lists must be emptied with the visible ones, because they are matched by
    // index. A leftover entry would let selectedOrder return a number of the route chosen before.
    lstHyousekiNoI.Clear();
    lstHyousekiNoII.Clear();
    lblStartNo.setCaption("");
    lblEndNo.setCaption("");
    lstStart.Clear();
    lstEnd.Clear();
}

// Each choice on this page empties what depends on it: the kind clears projects, routes and
// benchmarks, the project clears routes and benchmarks, the route clears the benchmarks. That way
// no load can combine a new kind with an old route.
void fPR::LstDataKubun_Click() {
    cmbJIgyoBango.Clear();
    const std::string kind = trend::prKindOf(listText(LstDataKubun));
    fillBox(cmbJIgyoBango, "FcPrAccKansokuSetCmbJIgyo", [&](dao::Database& db, auto& items) {
        return trend::FcPrAccKansokuSetCmbJIgyo(db, currentJob(), kind, items);
    });
    cmbRosenBango.Clear();
    clearBenchmarkChoice();
}

void fPR::cmbJIgyoBango_Click() {
    clearBenchmarkChoice();
    cmbRosenBango.Clear();
    const std::string kind = trend::prKindOf(listText(LstDataKubun));
    fillBox(cmbRosenBango, "FcPrAccSetCmbRosenBango", [&](dao::Database& db, auto& items) {
        return trend::FcPrAccSetCmbRosenBango(db, currentJob(), kind, cmbJIgyoBango.Text(), items);
    });
}

void fPR::cmbRosenBango_Click() {
    clearBenchmarkChoice();
    const std::string kind = trend::prKindOf(listText(LstDataKubun));
    trend::PrBenchList list;
    const Common::Outcome o = onJob("FcPrAccSetCmbHyousekiNo", [&](dao::Database& db) {
        return trend::FcPrAccSetCmbHyousekiNo(db, currentJob(), kind, cmbJIgyoBango.Text(), cmbRosenBango.Text(), list);
    });
    // Names and order numbers go into parallel lists, where entry i of one belongs to entry i of
    // the other. What was read before a failure is still added, and the notices follow.
    for (const std::string& name : list.names) {
        lstHyousekiNoI.AddItem(name);
        lstHyousekiNoII.AddItem(name);
    }
    for (long order : list.orders) {
        lstStart.AddItem(std::to_string(order));
        lstEnd.AddItem(std::to_string(order));
    }
    if (!o) Common::ShowNotices(o.notices);
    // Kind "1" takes the whole route.
    if (kind == "1" && lstStart.ListCount() > 0) {
        // Selecting in the hidden lists is enough, since the load reads the range through
        // selectedOrder and not from the visible lists or the labels.
        lstStart.setListIndex(0);
        lstEnd.setListIndex(lstEnd.ListCount() - 1);
    }
}

void fPR::lstHyousekiNoI_Click() {
    const int i = lstHyousekiNoI.ListIndex();
    if (i < 0) return;
    lblStartNo.setCaption(lstHyousekiNoI.List(i));
    // Carries the index over to the order number that the load will use. If fewer orders than
    // names were read, the check leaves the hidden selection as it was.
    if (i < lstStart.ListCount()) lstStart.setListIndex(i);
}

void fPR::lstHyousekiNoII_Click() {
    const int i = lstHyousekiNoII.ListIndex();
    if (i < 0) return;
    lblEndNo.setCaption(lstHyousekiNoII.List(i));
    if (i < lstEnd.ListCount()) lstEnd.setListIndex(i);
}

// A report loaded or reopened aside becomes the form's: on failure the cursor comes back
// and the message shows, and the report on the screen stays; otherwise the grid is laid
// out anew and the report, its data kind and its key boxes are taken.
bool fPR::takeReport(const Common::Outcome& taken, trend::PrState& st, trend::PrGrid& g, const std::string& caption,
                     const std::string& jigyo, const std::string& rosen) {
    // Both `st` and `g` are moved from on success, so the callers must read `state` and `grid`
    // afterwards. The pointer is reset here only on refusal; after a success the caller does it
    // once the report is shown.
    if (!taken) {
        Common::SetMousePointer(0);
        Common::ShowNotices(taken.notices);
        return false;
    }
    // Has to come before the move: FcPrInitGrid replaces `grid` with an empty one, so calling it
    // later would throw away the report just taken.
    FcPrInitGrid();
    Form_Resize();
    state = std::move(st);
    grid = std::move(g);
    const std::string kind = trend::prKindOf(caption);
    lblDatakubun.setCaption(caption);
    txtJigyo.setText(jigyo);
    txtRosen.setText(rosen);
    txtDataK.setText(kind);
    txtDataKubun.setText(kind);
    // Filled from the loaded state because takeKeyBoxes reads these two boxes back into it before
    // a save; texts of an earlier report would otherwise become part of the key.
    txtJigyobango.setText(state.jigyoBox);
    txtRosenBangou.setText(state.rosenBox);
    return true;
}

void fPR::cmdAccPrintData_Click() {
    // With a data kind chosen, its project and route are needed before anything is read.
    if (LstDataKubun.ListIndex() >= 0 &&
        !chosen({{cmbJIgyoBango.Text(), "事業番号が未入力です。"}, {cmbRosenBango.Text(), "路線番号が未入力です。"}}))
        return;
    Common::SetMousePointer(11);
    const std::string caption = trimBlanks(listText(LstDataKubun));
    const std::string kind = trend::prKindOf(caption);
    // The load runs on a grid of its own: a refused or failed load leaves the report on
    // the screen, and the key it would be saved under, as they were.
    trend::PrState st = state;
    trend::PrGrid g;
    // The range is passed as order numbers from the hidden lists, with 0 standing for no benchmark
    // selected.
    trend::PrSelection sel{caption, cmbJIgyoBango.Text(), cmbRosenBango.Text(), selectedOrder(lstStart),
                           selectedOrder(lstEnd)};
    const Common::Outcome loaded = onJob("FcPrintDataNewOpen", [&](dao::Database& db) {
        // The project's use of temperatures; the display formats stay those of the form's start.
        trend::PrState grade = st;
        // `grade` is a scratch copy, so whatever else this call sets in it is dropped. A failure
        // ends the step before any report is loaded, and takeReport shows its notices.
        if (Common::Outcome o = trend::FcGetJigyoToukyu(db, currentJob(), cmbJIgyoBango.Text(), grade); !o) return o;
        st.useTemperature = grade.useTemperature;
        return trend::loadNewReport(db, currentJob(), sel, st, g);
    });
    if (!takeReport(loaded, st, g, caption, cmbJIgyoBango.Text(), cmbRosenBango.Text())) return;
    // "1" only when the range starts at the first listed benchmark; a start at the third entry
    // (index 2) gives "0". Grid1_KeyPress needs the "1" before it lets the starting distance be
    // typed. For other kinds the box keeps its text.
    if (kind == "0" || kind == "1" || kind == "2") txtRosenTop.setText(lstStart.ListIndex() == 0 ? "1" : "0");
    showGrid();
    // A report just loaded has not been saved, so closing asks about it even when nothing was
    // typed.
    PrDataUpdated = true;
    m1item[1].setEnabled(true);
    Grid1.setRow(1);
    Grid1.setCol(0);
    ui::MsgBox("読み込みました");
    SSTab1.setTab(0);
    Common::SetMousePointer(0);
}

// ---- Page 2: a saved report ----

void fPR::LstDataKubun1_Click() {
    // All three boxes below the kind are emptied before the projects are read, so a report number
    // listed for another kind cannot be opened under the new one.
    cmbJIgyoBango2.Clear();
    cmbRosenBango2.Clear();
    cmbSokuhouNo.Clear();
    const std::string kind = trend::prKindOf(listText(LstDataKubun1));
    fillBox(cmbJIgyoBango2, "FcPrAccKansokuSetCmbJIgyo2", [&](dao::Database& db, auto& items) {
        return trend::FcPrAccKansokuSetCmbJIgyo2(db, currentJob(), kind, items);
    });
}

void fPR::cmbJIgyoBango2_Click() {
    cmbRosenBango2.Clear();
    const std::string kind = trend::prKindOf(listText(LstDataKubun1));
    fillBox(cmbRosenBango2, "FcPrAccSetCmbRosenBango2", [&](dao::Database& db, auto& items) {
        return trend::FcPrAccSetCmbRosenBango2(db, currentJob(), kind, cmbJIgyoBango2.Text(), items);
    });
}

void fPR::cmbRosenBango2_Click() {
    cmbSokuhouNo.Clear();
    const std::string kind = trend::prKindOf(listText(LstDataKubun1));
    fillBox(cmbSokuhouNo, "FcPrAccSetCmbSokuhoNo", [&](dao::Database& db, auto& items) {
        return trend::FcPrAccSetCmbSokuhoNo(db, currentJob(), kind, cmbJIgyoBango2.Text(), cmbRosenBango2.Text(),
                                            items);
    });
}

// All four parts of the key are required, the kind included, because together they name one stored
// report. The new load, by contrast, skips its check when no kind is selected.
void fPR::CmdPrDataOpen_Click() {
    if (!chosen({{listText(LstDataKubun1), "データ区分が未入力です。"},
                 {cmbJIgyoBango2.Text(), "事業番号が未入力です。"},
                 {cmbRosenBango2.Text(), "路線番号が未入力です。"},
                 {cmbSokuhouNo.Text(), "速報Noが未入力です。"}}))
        return;
    Common::SetMousePointer(11);
    const std::string caption = listText(LstDataKubun1);
    // As the load: the reopen runs aside, and a reopen that finds nothing or fails leaves
    // the report shown (and its changed-mark) as it was.
    trend::PrState st = state;
    trend::PrGrid g;
    const trend::PrReopenSelection sel{caption, cmbJIgyoBango2.Text(), cmbRosenBango2.Text(), cmbSokuhouNo.Text()};
    const Common::Outcome opened = onJob("FcPrintDataReOpen", [&](dao::Database& db) {
        return trend::reopenReport(db, currentJob(), sel, st, g);
    });
    if (!takeReport(opened, st, g, caption, cmbJIgyoBango2.Text(), cmbRosenBango2.Text())) return;
    // The boxes must follow the reopened report, since takeKeyBoxes copies them back into `state`
    // at the next save. Left unfilled, they would put the number and years of an earlier report on
    // this one.
    txtRosenTop.setText(state.rosenTop);
    txtSokuhouNo.setText(state.sokuhouNo);
    txtKansokuNen.setText(state.kansokuNen);
    TxtKansokuZennen.setText(state.kansokuZennen);
    showGrid();
    PrDataUpdated = true;
    m1item[1].setEnabled(true);
    SSTab1.setTab(0);
    Common::SetMousePointer(0);
}

// ---- The grid ----

void fPR::showGrid() {
    Grid1.setRedraw(false);
    // Twelve empty rows stay below the report.
    const int rows = std::max({grid.Rows(), LaidOutRows + 2 * static_cast<int>(state.recCount), LaidOutRows});
    // With recCount 5 this is 13 + 2 * 5 = 23 rows: the heading, ten for the report and twelve
    // empty. With recCount 0 it stays at 13, and a longer `grid` overrides both.
    Grid1.setRows(rows);
    // Starts at row 1, so the headings on the screen keep the years typed into them.
    for (int r = 1; r < grid.Rows(); ++r)
        for (int c = 0; c < PrCols; ++c) Grid1.setTextMatrix(r, c, grid.cell(r, c));
    Grid1.setRedraw(true);
}

// The way back from showGrid. The operator edits Grid1, so this must run before the distance pass
// and before a save, or both would work on cells from before the typing. Empty rows at the end
// come along.
void fPR::pullGrid() {
    const int rows = Grid1.Rows();
    // At least one row, because the heading is written to rows[0] next.
    grid.rows.resize(static_cast<std::size_t>(std::max(rows, 1)));
    // The plain headings go in instead of the displayed ones, so the typed years do not enter
    // `grid` as heading text; they travel in `state`.
    grid.rows[0] = trend::prHeadings();
    for (int r = 1; r < rows; ++r)
        for (int c = 0; c < PrCols && c < Grid1.Cols(); ++c) grid.cell(r, c) = Grid1.TextMatrix(r, c);
}

// Reads the caption of the report on the screen and not the list on page 1, where the operator may
// have picked another kind since the load.
std::string fPR::kindOfLoad() const { return trend::prKindOf(lblDatakubun.Caption()); }

void fPR::Grid1_Click() {
    // A click on a remark brings its text into the box below the grid, from where Command7_Click
    // can write it back changed. Clicks in other columns leave the box alone.
    if (Grid1.Col() != trend::pcBiko) return;
    remarks_ = Grid1.Text();
    txtDetBikou.setText(remarks_);
}

void fPR::Grid1_KeyPress(int& KeyAscii) {
    // Kept before the parameter is cleared, since FcGridKeyEdit still needs the key.
    const int key = KeyAscii;
    KeyAscii = 0;  // the grid itself takes no key
    if (Grid1.Row() < 1) return;
    if (Grid1.Col() == trend::pcBiko) {
        mdlGrid::FcGridKeyEdit(Grid1, static_cast<std::int16_t>(key));
        // The box below follows each key typed into the cell, so Command7_Click does not put an
        // older text back over it.
        remarks_ = Grid1.Text();
        txtDetBikou.setText(remarks_);
        return;
    }
    // Apart from remarks, one cell takes typing: the distance in the first data row, for kinds "0"
    // and "2", and only when the report starts at the top of its route.
    const std::string kind = kindOfLoad();
    if ((kind == "0" || kind == "2") && Grid1.Row() == 1 && Grid1.Col() == trend::pcDist &&
        txtRosenTop.Text() == "1") {
        // Enter ends the edit and rewrites the distances from the starting distance typed.
        if (!mdlGrid::FcGridKeyEdit(Grid1, static_cast<std::int16_t>(key))) {
            // The distance pass works on `grid` and `state`, so the typed cell and the key boxes
            // must be collected first. On success the recomputed distances are shown; on failure
            // the notices appear and the typed cell stays on the screen.
            pullGrid();
            takeKeyBoxes();
            const Common::Outcome o = trend::FcPrAccKyoriRuikei(grid, state);
            if (o)
                showGrid();
            else
                Common::ShowNotices(o.notices);
        }
    }
}

// Writes the remark into the current row whichever column is selected, but not into the heading.
// Row and column are noted first because setFocus triggers FcPrGridSelectRow, which moves the
// cursor to column 0; without the last two lines the operator would lose the cell.
void fPR::Command7_Click() {
    const int row = Grid1.Row();
    const int col = Grid1.Col();
    remarks_ = txtDetBikou.Text();
    if (row >= 1) Grid1.setTextMatrix(row, trend::pcBiko, remarks_);
    Grid1.setFocus();
    Grid1.setCol(col);
    Grid1.setRow(row);
}

void fPR::cmdMap_Click() {
    try {
        // The picture is named after the report number, so number 12 gives 速報12.bmp.
        Common::RunImagePasteTool(this, Start.ExeDir + "map_app/Fotolay.exe",
                                  "速報" + trimBlanks(txtSokuhouNo.Text()) + ".bmp");
    } catch (const std::exception& e) {
        reportError(e, "cmdMap_Click");
    }
}

// ---- Menu, save and closing ----

void fPR::m1item_Click(int Index) {
    switch (Index) {
    case 0:
        // Empties the report without the question that closing asks. FcPrInitGrid does not touch
        // `state`, so recCount is cleared separately; otherwise the next showGrid would still
        // reserve rows for the old report.
        FcPrInitGrid();
        Form_Resize();
        PrDataUpdated = false;
        state.recCount = 0;
        lblDatakubun.setCaption("");
        txtJigyobango.setText("");
        txtRosenBangou.setText("");
        txtDetBikou.setText("");
        m1item[1].setEnabled(false);
        break;
    case 2: {
        if (saveReport()) {
            ui::MsgBox("保存しました");
            // Cleared only after a successful save. After a failed one the mark stays, and closing
            // asks again.
            PrDataUpdated = false;
        }
        break;
    }
    case 8:
        // One closing question; the form stays when the operator's save failed.
        Unload();
        break;
    default:
        break;
    }
}

// Collects key, report number and years from the boxes. It must run before the distance pass and
// the save, which receive them only through `state`.
void fPR::takeKeyBoxes() {
    state.jigyoBox = txtJigyobango.Text();
    state.rosenBox = txtRosenBangou.Text();
    state.sokuhouNo = txtSokuhouNo.Text();
    state.kind = kindOfLoad();
    state.rosenTop = txtRosenTop.Text();
    state.kansokuNen = txtKansokuNen.Text();
    state.kansokuZennen = TxtKansokuZennen.Text();
}

// The cell check comes first, so a refused grid returns before `grid`, `state` or the database is
// touched. Only then are the cells and boxes collected, since the save step sees nothing of the
// controls. The caller decides about PrDataUpdated.
bool fPR::saveReport() {
    if (!mdlGrid::FcGridCheckCells(Grid1)) return false;
    Common::SetMousePointer(11);
    pullGrid();
    takeKeyBoxes();
    const Common::Outcome saved = onJob("FcPrintDataSave", [&](dao::Database& db) {
        return trend::saveReport(db, currentJob(), grid, state);
    });
    // The distance pass before the save rewrites the cumulative distances shown.
    showGrid();
    Common::SetMousePointer(0);
    if (!saved) Common::ShowNotices(saved.notices);
    return bool(saved);
}

// Returns true when the form may close. Without unsaved data it asks nothing. An answer other than
// Yes drops the mark and lets the form go; a failed save returns false with the mark still set, so
// the next attempt asks again.
bool fPR::FcPrUnloadCheck() {
    if (!PrDataUpdated) return true;
    const int answer =
        ui::MsgBox("データが更新されています。\r保存しますか？", ui::vbYesNo + ui::vbQuestion);
    if (answer != ui::vbYes) {
        PrDataUpdated = false;
        return true;
    }
    if (!saveReport()) return false;
    PrDataUpdated = false;
    return true;
}

// A nonzero Cancel stops the unload before Form_Unload, so the report keeps its record count and
// the menu does not appear over a form that is still open.
void fPR::Form_QueryUnload(int& Cancel, int /*UnloadMode*/) {
    // A save that failed at the question keeps the form open with the report.
    if (!FcPrUnloadCheck()) Cancel = 1;
}

// Reached only when the closing question let the form go. The menu unloaded itself before opening
// this form, so it is shown again here.
void fPR::Form_Unload(int& /*Cancel*/) {
    state.recCount = 0;
    showMenu();
}

}  // namespace ravotrend
