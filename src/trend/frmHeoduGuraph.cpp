// The continuous variation diagram form: steps A (the report) to E (the code and the
// save), each on one page of SSTab1; the pages are reached only by the step buttons.

#include "trend/Program.h"
#include "trend/VariationForms.h"

#include "shared/Common.h"
#include "vb/Blanks.h"
#include "vb/Error.h"

namespace ravotrend {

namespace forms {
ui::FormRef<ravotrend::frmHeoduGuraph> frmHeoduGuraph;
ui::FormRef<ravotrend::fHKsnb> fHKsnb;
}  // namespace forms

namespace variation {

// Copies every cell of the model, row 0 included, so the headings come from the model too. Only
// the row count is set here: the columns must already be laid out by layOutGrid, with at least
// g.Cols() of them.
void showGrid(const vb::TextGrid& g, ui::FlexGrid& grid) {
    // Redraw stays off while the cells are written, so the grid is painted once at the end and not
    // cell by cell.
    grid.setRedraw(false);
    grid.setRows(g.Rows());
    for (int r = 0; r < g.Rows(); ++r)
        for (int c = 0; c < g.Cols(); ++c) grid.setTextMatrix(r, c, g.at(r, c));
    grid.setRedraw(true);
}

std::vector<std::string> listItems(const ui::ListBox& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.ListCount(); ++i) out.push_back(list.List(i));
    return out;
}

// Replaces the list rather than adding to it, so a refill never doubles items and an empty vector
// leaves an empty list.
void fillList(ui::ListBox& list, const std::vector<std::string>& items) {
    list.Clear();
    for (const std::string& s : items) list.AddItem(s);
}

// Tries the move on copies of both lists and touches the controls only if it took place. The size
// of the target copy is the test: if it grows from 3 to 4 items, its new last item is added to the
// target control and the selected row leaves the source.
void moveSelected(ui::ListBox& from, ui::ListBox& to) {
    std::vector<std::string> a = listItems(from), b = listItems(to);
    const std::size_t before = b.size();
    trend::moveListItem(a, from.ListIndex(), b);
    if (b.size() == before) return;
    to.AddItem(b.back());
    from.RemoveItem(from.ListIndex());
}


// Runs one piece of database work between opening and closing the job. A failed open is reported
// under the routine name and returned as false without running call. A failed outcome has its
// notices shown here, so callers need not show them again; notices of a successful outcome are
// only returned.
trend::Outcome withJob(const char* routine, const std::function<trend::Outcome(dao::Database&)>& call) {
    dao::Database db;
    try {
        db = openJob();
    } catch (const std::exception& e) {
        reportError(e, routine);
        return false;
    }
    trend::Outcome o = call(db);
    // Closed before the notices show, so the job is not held open while the user reads them.
    db.Close();
    if (!o) Common::ShowNotices(o.notices);
    return o;
}

// Empties the grid and gives it one heading row, one blank row and the columns of cols. The
// heading texts are not written here; they arrive with showGrid.
void layOutGrid(ui::FlexGrid& grid, const std::vector<trend::GridColumn>& cols) {
    // A FlexGrid needs more rows than fixed rows, so the fixed counts drop to 0 before the shrink
    // to one row, and the heading row is fixed again only once there are two.
    grid.setFixedRows(0);
    grid.setFixedCols(0);
    grid.setRows(1);
    grid.setRows(2);
    grid.setFixedRows(1);
    const int n = static_cast<int>(cols.size());
    grid.setCols(n);
    for (int c = 0; c < n; ++c) {
        grid.setColWidth(c, cols[static_cast<std::size_t>(c)].width);
        grid.setFixedAlignment(c, ui::flexAlignLeftBottom);
        grid.setColAlignment(c, ui::flexAlignLeftCenter);
    }
}

// The selection is tested first, so a list with nothing selected gives an empty string.
std::string selectedText(const ui::ListBox& list) {
    return list.ListIndex() >= 0 ? trend::detail::trimText(list.Text()) : std::string();
}

}  // namespace variation

using variation::withJob;

namespace {

using vb::trimmed;

}  // namespace

frmHeoduGuraph::frmHeoduGuraph() : ui::Form("frmHeoduGuraph") {
    setCaption("連続変動図作成");
    setWidth(7800);
    setHeight(6300);
    lblShoriShiji.Move(120, 60, 1500, 270);
    SSTab1.Move(60, 360, 7560, 5200);
    const char* captions[5] = {"処理(&A)", "処理(&B)", "処理(&C)", "処理(&D)", "処理(&E)"};
    for (int i = 0; i < 5; ++i) SSTab1.setTabCaption(i, captions[i]);

    // The blocks below place the controls of one page each, A to E. They reuse the same
    // coordinates because one page shows at a time.
    Label1.Move(240, 240, 1800, 270);
    cmbJIgyoBango1.Move(2100, 200, 2000, 300);
    Label2.Move(240, 720, 1800, 270);
    cmbRosenBango1.Move(2100, 680, 2000, 300);
    Label3.Move(240, 1200, 1800, 270);
    cmbSokuhouNo1.Move(2100, 1160, 2000, 300);
    CmdExeA1.Move(5700, 4100, 1400, 420);

    Label4.Move(240, 240, 2500, 270);
    LstHendouzCode.Move(240, 540, 3600, 3200);
    CmdExeB3.Move(4100, 540, 1800, 420);
    CmdExeB4.Move(4100, 1080, 1800, 420);
    CmdExeB1.Move(4100, 4100, 1400, 420);

    Label5.Move(240, 240, 3000, 270);
    LstSokuhouNo1.Move(240, 540, 3000, 2800);
    lblSelectSokuhou.Move(240, 3400, 3000, 270);
    CmdExeC3.Move(3350, 1200, 500, 420);
    CmdExeC4.Move(3350, 1800, 500, 420);
    Label6.Move(4000, 240, 3000, 270);
    LstSokuhouNo2.Move(4000, 540, 3000, 2800);
    CmdExeC1.Move(4100, 4100, 1400, 420);
    CmdExeC2.Move(5700, 4100, 1400, 420);

    Grid1.Move(240, 240, 4933, 2600);
    Label7.Move(5300, 240, 1800, 270);
    LstHyousekiNo.Move(5300, 540, 1900, 2300);
    lblStartNo.Move(1500, 3000, 1500, 300);
    CmdExeD3.Move(900, 3000, 500, 300);
    lblUe.Move(1600, 3330, 300, 270);
    lblSita.Move(2000, 3330, 300, 270);
    CmdExeD5.Move(2600, 3330, 1200, 360);
    lblEndNo.Move(1500, 3720, 1500, 300);
    CmdExeD4.Move(900, 3720, 500, 300);
    CmdExeD1.Move(4100, 4100, 1400, 420);
    CmdExeD2.Move(5700, 4100, 1400, 420);

    Label8.Move(240, 240, 2500, 270);
    lblHendouzCode.Move(240, 600, 3600, 300);
    CmdExeE1.Move(4100, 4100, 1400, 420);
    CmdExeE2.Move(5700, 4100, 1400, 420);

    SSTab1.Click = [this](int previous) { SSTab1_Click(previous); };
    // The project and route boxes act when the focus leaves them: each then fills the next box
    // from the value it holds at that moment.
    cmbJIgyoBango1.LostFocus = [this] { cmbJIgyoBango1_LostFocus(); };
    cmbRosenBango1.LostFocus = [this] { cmbRosenBango1_LostFocus(); };
    CmdExeA1.Click = [this] { CmdExeA1_Click(); };
    CmdExeB1.Click = [this] { CmdExeB1_Click(); };
    CmdExeB3.Click = [this] { CmdExeB3_Click(); };
    CmdExeB4.Click = [this] { CmdExeB4_Click(); };
    CmdExeC1.Click = [this] { CmdExeC1_Click(); };
    CmdExeC2.Click = [this] { CmdExeC2_Click(); };
    CmdExeC3.Click = [this] { CmdExeC3_Click(); };
    CmdExeC4.Click = [this] { CmdExeC4_Click(); };
    CmdExeD1.Click = [this] { CmdExeD1_Click(); };
    CmdExeD2.Click = [this] { CmdExeD2_Click(); };
    CmdExeD3.Click = [this] { CmdExeD3_Click(); };
    CmdExeD4.Click = [this] { CmdExeD4_Click(); };
    CmdExeD5.Click = [this] { CmdExeD5_Click(); };
    CmdExeE1.Click = [this] { CmdExeE1_Click(); };
    CmdExeE2.Click = [this] { CmdExeE2_Click(); };
    mnuExit.Click = [this] { Unload(); };
}

// These three read step A's boxes on each call and keep no copy, so the later steps load and save
// under whatever the boxes hold then. The text is not trimmed.
std::string frmHeoduGuraph::project() const { return cmbJIgyoBango1.Text(); }
std::string frmHeoduGuraph::route() const { return cmbRosenBango1.Text(); }
std::string frmHeoduGuraph::report() const { return cmbSokuhouNo1.Text(); }

// Only the project box is filled at the start; the route and report boxes follow as the focus
// leaves the box before them.
void frmHeoduGuraph::Form_Load() {
    Common::SetMousePointer(11);
    Common::FcClearTabStop(*this);
    HndzSetFcTabindexToCtrl();
    variation::fillFromJob("HndzGetDbCmbJIgyoBangoFromKansokuData", cmbJIgyoBango1,
                           [](dao::Database& db, auto& items) {
                               return trend::HndzGetDbCmbJIgyoBangoFromKansokuData(db, currentJob(), items);
                           });
    initGrid();
    Common::SetMousePointer(0);
}

// Cancel is left alone, so the close goes on and the menu takes the form's place.
void frmHeoduGuraph::Form_Unload(int& /*Cancel*/) { showMenu(); }

// Resets the model and the control together. The loads of step D call it first, so rows of an
// earlier series are gone even when the new load brings nothing.
void frmHeoduGuraph::initGrid() {
    grid = trend::HndzSetFcInitToGrid1();
    variation::layOutGrid(Grid1, trend::hndzColumns());
    // 11-byte benchmark numbers and full dates show whole.
    Grid1.widenColumnFor(trend::hcBench, "00000000000");
    // Widening has to come after layOutGrid, which sets each column back to its listed width.
    Grid1.widenColumnFor(trend::hcDate, "0000/00/00");
    showSeries();
    Grid1.setRow(1);
    Grid1.setCol(0);
}

void frmHeoduGuraph::showSeries() { variation::showGrid(grid, Grid1); }

// The step's page shows and its controls take the tab order; a click on another page's
// header brings the step's page back.
bool frmHeoduGuraph::HndzSetFcTabindexToCtrl() {
    // setTab below can raise the tab's Click, which leads back here. busy_ makes that inner call
    // return at once, while the outer one finishes the tab order.
    if (busy_) return true;
    busy_ = true;
    try {
        const std::string step = lblShoriShiji.Caption();
        // The step is the last character of the caption: a caption ending in C gives 'C' - 'A' =
        // 2, the third page. An empty caption gives a blank, which fails the range test and leaves
        // the page as it is.
        const char last = step.empty() ? ' ' : step.back();
        if (last >= 'A' && last <= 'E' && SSTab1.Tab() != last - 'A') SSTab1.setTab(last - 'A');
        SSTab1.setTabIndex(0);
        // The tab control itself holds index 0, so the page's controls count from 1 in the order
        // they are listed below.
        int index = 1;
        // Tab stops and indexes through the controls' own properties.
        auto set = [&index](auto& c) {
            c.setTabStop(true);
            c.setTabIndex(index++);
        };
        switch (SSTab1.Tab()) {
        case 0:
            set(cmbJIgyoBango1), set(cmbRosenBango1), set(cmbSokuhouNo1), set(CmdExeA1);
            break;
        case 1:
            set(LstHendouzCode), set(CmdExeB1), set(CmdExeB3), set(CmdExeB4);
            break;
        case 2:
            set(LstSokuhouNo1), set(CmdExeC3), set(LstSokuhouNo2), set(CmdExeC4), set(CmdExeC1), set(CmdExeC2);
            break;
        case 3:
            set(Grid1), set(LstHyousekiNo), set(CmdExeD3), set(CmdExeD4), set(CmdExeD5), set(CmdExeD1), set(CmdExeD2);
            break;
        default:
            set(CmdExeE1), set(CmdExeE2);
            break;
        }
    } catch (const std::exception& e) {
        // Cleared on the error path too; left set, it would make every later page click be
        // ignored.
        busy_ = false;
        reportError(e, "HndzSetFcTabindexToCtrl");
        return false;
    }
    busy_ = false;
    return true;
}

void frmHeoduGuraph::SSTab1_Click(int /*PreviousTab*/) {
    if (busy_) return;
    Common::FcClearTabStop(*this);
    HndzSetFcTabindexToCtrl();
}

// The caption must change before the tab, because the Click handler reads the step from it and
// would otherwise switch back to the old page. When the page already shows, the tab does not
// change and no Click can be relied on, so the tab order is set directly.
void frmHeoduGuraph::goStep(char step) {
    lblShoriShiji.setCaption(std::string("処理") + step);
    if (SSTab1.Tab() != step - 'A') {
        SSTab1.setTab(step - 'A');
    } else {
        Common::FcClearTabStop(*this);
        HndzSetFcTabindexToCtrl();
    }
}

void frmHeoduGuraph::cmbJIgyoBango1_LostFocus() {
    variation::fillFromJob("HndzGetDbCmbRosenBangoFromKansokuData", cmbRosenBango1,
                           [this](dao::Database& db, auto& items) {
                               return trend::HndzGetDbCmbRosenBangoFromKansokuData(db, currentJob(), project(), items);
                           });
}

void frmHeoduGuraph::cmbRosenBango1_LostFocus() {
    variation::fillFromJob("HndzGetDbCmbSokuhouNoFromKansokuData", cmbSokuhouNo1,
                           [this](dao::Database& db, auto& items) {
                               return trend::HndzGetDbCmbSokuhouNoFromKansokuData(db, currentJob(), project(), route(),
                                                                                   items);
                           });
}

void frmHeoduGuraph::CmdExeA1_Click() {
    // Steps B to E build on all three values, so a blank one keeps the form on step A without a
    // message.
    if (trimmed(project()).empty() || trimmed(route()).empty() || trimmed(report()).empty()) return;
    goStep('B');
    variation::fillFromJob("HndzGetDbLsthendouzCodeFromHendouGraph", LstHendouzCode,
                           [](dao::Database& db, auto& items) {
                               return trend::HndzGetDbLsthendouzCodeFromHendouGraph(db, currentJob(), items);
                           });
}

void frmHeoduGuraph::CmdExeB1_Click() { goStep('A'); }

// The way to a new series: step C opens with the report chosen in step A shown under the list of
// reports to pick from.
void frmHeoduGuraph::CmdExeB3_Click() {
    goStep('C');
    lblSelectSokuhou.setCaption(trend::reportItem(project(), route(), report()));
    variation::fillFromJob("HndzGetDbLstSokuhouNoFromKansokuData", LstSokuhouNo1,
                           [](dao::Database& db, auto& items) {
                               return trend::HndzGetDbLstSokuhouNoFromKansokuData(db, currentJob(), items);
                           });
}

// The way to a saved series: it skips step C and fills step D's grid by the selected code. With no
// code selected an empty one is passed on.
void frmHeoduGuraph::CmdExeB4_Click() {
    goStep('D');
    initGrid();
    const std::string code = LstHendouzCode.ListIndex() >= 0 ? LstHendouzCode.Text() : std::string();
    withJob("HndzGetDbGirid1FromRenzokuGraph", [&](dao::Database& db) {
        return trend::HndzGetDbGirid1FromRenzokuGraph(db, currentJob(), code, project(), route(), report(), grid);
    });
    // Runs whatever the outcome, since withJob has already shown the notices; grid, control and
    // benchmark list then agree even after a failed load.
    showSeries();
    variation::fillList(LstHyousekiNo, trend::HndzSetFcGrid1ToHyousekiNo(grid));
}

void frmHeoduGuraph::CmdExeC1_Click() { goStep('B'); }

// Builds the series from the reports moved to the right-hand list, passed in the order they stand
// there. From here on step D works the same as after CmdExeB4.
void frmHeoduGuraph::CmdExeC2_Click() {
    goStep('D');
    initGrid();
    const std::vector<std::string> items = variation::listItems(LstSokuhouNo2);
    withJob("HndzGetDbGrid1FromKansokuData", [&](dao::Database& db) {
        return trend::HndzGetDbGrid1FromKansokuData(db, currentJob(), items, grid);
    });
    showSeries();
    variation::fillList(LstHyousekiNo, trend::HndzSetFcGrid1ToHyousekiNo(grid));
}

void frmHeoduGuraph::CmdExeC3_Click() { variation::moveSelected(LstSokuhouNo1, LstSokuhouNo2); }
void frmHeoduGuraph::CmdExeC4_Click() { variation::moveSelected(LstSokuhouNo2, LstSokuhouNo1); }

void frmHeoduGuraph::CmdExeD1_Click() { goStep('C'); }

void frmHeoduGuraph::CmdExeD2_Click() {
    goStep('E');
    // The code is made afresh from step A's values on each entry to step E, and the save takes it
    // from this label.
    lblHendouzCode.setCaption(trend::diagramCode(project(), route(), report()));
}

// Pressing the button with no benchmark selected empties the label, which clears that end of the
// range.
void frmHeoduGuraph::CmdExeD3_Click() { lblStartNo.setCaption(variation::selectedText(LstHyousekiNo)); }
void frmHeoduGuraph::CmdExeD4_Click() { lblEndNo.setCaption(variation::selectedText(LstHyousekiNo)); }

// Reorders the model in place between the two labelled benchmarks, then redraws from it. The list
// is refilled so that it follows the new row order, while the start and end labels keep their
// text.
void frmHeoduGuraph::CmdExeD5_Click() {
    if (const trend::Outcome o = trend::HndzSetFcSortToGrid1(grid, lblStartNo.Caption(), lblEndNo.Caption()); !o)
        Common::ShowNotices(o.notices);
    showSeries();
    variation::fillList(LstHyousekiNo, trend::HndzSetFcGrid1ToHyousekiNo(grid));
}

void frmHeoduGuraph::CmdExeE1_Click() { goStep('D'); }

// Saves the model grid, not the control, under step A's values and the code shown. The form stays
// on step E either way; the completion message appears only on success, as withJob reports
// failures itself.
void frmHeoduGuraph::CmdExeE2_Click() {
    Common::SetMousePointer(11);
    const bool ok = bool(withJob("HndzSetDbRenzokuGraphFromGrid1", [this](dao::Database& db) {
        return trend::HndzSetDbRenzokuGraphFromGrid1(db, currentJob(), project(), route(), report(),
                                                     lblHendouzCode.Caption(), grid);
    }));
    Common::SetMousePointer(0);
    if (ok) ui::MsgBox("完了しました");
}

}  // namespace ravotrend
