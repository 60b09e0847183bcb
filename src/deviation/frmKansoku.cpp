// The per-observer (or per-instrument) deviation screen.

#include "deviation/Forms.h"

#include "shared/Common.h"
#include "shared/mdlGrid.h"
#include "vb/Error.h"

#include <QHeaderView>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace ravodev {

namespace k = deviation::core::kansoku;

// Lays out the controls of the three tabs and ties their events to the handlers below, but reads
// no data: Form_Load fills the lists and grids. Positions are twips, and each tab starts its own
// coordinates again near the top left corner.
frmKansoku::frmKansoku() : DeviationScreen("frmKansoku", "観測者毎の１km当たりの標準偏差") {
    setWidth(10200);
    setHeight(7400);
    SSTab1.Move(60, 60, 9960, 6600);
    SSTab1.setTabCaption(0, "計算表(&A)");
    SSTab1.setTabCaption(1, "元データ開く(&B)");
    SSTab1.setTabCaption(2, "保存データ開く(&C)");
    // Tab 0: the heading lines, the section grid, the totals.
    Label19.Move(120, 120, 600, 300);
    lblNo.Move(720, 120, 900, 300);
    Label16.Move(1740, 120, 900, 300);
    lblJigyoBango.Move(2700, 120, 1200, 300);
    lblDatakubun.Move(4020, 120, 3600, 300);
    Label0.Move(120, 480, 900, 300);
    lblJISuiJunTen2.Move(1020, 480, 1800, 300);
    Label12.Move(3000, 480, 900, 300);
    lblItaruSuiJunTen2.Move(3900, 480, 1800, 300);
    lblKanTitle.Move(120, 840, 900, 300);
    lblKansokushaBunruiBango2.Move(1020, 840, 300, 300);
    lblKansokushaMei2.Move(1380, 840, 2400, 300);
    lblKansokushaMeiKanji2.Move(3900, 840, 2400, 300);
    lblKititle.Move(120, 1200, 900, 300);
    lblKiki.Move(1020, 1200, 2400, 300);
    Label11.Move(3600, 1200, 900, 300);
    lblHyoushaku.Move(4500, 1200, 2400, 300);
    Label9.Move(120, 1560, 900, 300);
    lblKikanFrom.Move(1020, 1560, 1300, 300);
    Label14.Move(2400, 1560, 240, 300);
    lblKikanTo.Move(2700, 1560, 1300, 300);
    Grid1.Move(120, 1920, 9600, 2860);
    CmdHensa.Move(120, 5000, 900, 420);
    Grid2.Move(1140, 4900, 8600, 600);
    // Tab 1: the source chain.
    Label13.Move(120, 120, 1000, 300);
    Frame1.Move(1200, 60, 2400, 420);
    optSyori[0].Move(60, 120, 1000, 260);
    optSyori[1].Move(1200, 120, 1000, 260);
    lblList.Move(120, 600, 5200, 300);
    LstKansokushaBango1.Move(120, 900, 5200, 1200);
    lblKansokushaBunruiBango1.Move(120, 2160, 300, 300);
    lblKansokushaMei1.Move(480, 2160, 2400, 300);
    lblKansokushaMeiKanji1.Move(3000, 2160, 2400, 300);
    LstDataKubun.Move(5520, 120, 3600, 900);
    Label1.Move(5520, 1140, 1000, 300);
    CmbJigyoBango1.Move(6600, 1140, 2400, 300);
    Label2.Move(5520, 1560, 1000, 300);
    CmbRosenBango1.Move(6600, 1560, 2400, 300);
    Label15.Move(120, 2580, 1000, 300);
    LstJISuiJunTen.Move(120, 2880, 2400, 1500);
    LstItaruSuiJunTen.Move(2640, 2880, 2400, 1500);
    lblJISuiJunTen.Move(120, 4440, 2400, 300);
    Label24.Move(2520, 4440, 240, 300);
    lblItaruSuiJunTen.Move(2760, 4440, 2400, 300);
    Label25.Move(5520, 2880, 600, 300);
    txtNo.Move(6120, 2880, 1200, 300);
    CmdOpen.Move(5520, 3420, 1200, 420);
    // Tab 2: the saved-data chain.
    Label17.Move(120, 120, 1000, 300);
    Frame2.Move(1200, 60, 2400, 420);
    optSyori2[0].Move(60, 120, 1000, 260);
    optSyori2[1].Move(1200, 120, 1000, 260);
    Label3.Move(120, 600, 1000, 300);
    CmbJigyoBango2.Move(1200, 600, 2400, 300);
    Label4.Move(3900, 600, 1000, 300);
    CmbRosenBango2.Move(4980, 600, 2400, 300);
    lblList2.Move(120, 1080, 5200, 300);
    LstKansokushaBango2.Move(120, 1380, 5200, 1500);
    lblKansokushaBunruiBango3.Move(120, 2940, 300, 300);
    lblKansokushaMei3.Move(480, 2940, 2400, 300);
    lblKansokushaMeiKanji3.Move(3000, 2940, 2400, 300);
    Label6.Move(120, 3360, 600, 300);
    CmbHensahyouNo.Move(720, 3360, 1800, 300);
    CmdReOpen.Move(120, 3840, 1200, 420);
    // Marked before the handlers are attached, so this sets the button and nothing else. The
    // member mode gets its starting value in Form_Load.
    optSyori2[0].setValue(true);

    // The index is captured by value, so each handler keeps its own number, which becomes the
    // mode: 0 for observers, 1 for instruments. The first pair reacts to a click, the second to
    // receiving the focus.
    for (int i = 0; i < 2; ++i) {
        optSyori[i].Index = i;
        optSyori[i].Click = [this, i] { optSyori_Click(i); };
        optSyori2[i].Index = i;
        optSyori2[i].GotFocus = [this, i] { optSyori2_GotFocus(i); };
    }
    LstKansokushaBango1.Click = [this] { LstKansokushaBango1_Click(); };
    LstDataKubun.Click = [this] { LstDataKubun_Click(); };
    CmbJigyoBango1.Click = [this] { CmbJigyoBango1_Click(); };
    CmbRosenBango1.Click = [this] { CmbRosenBango1_Click(); };
    // The chosen benchmark is copied to the label below the list, and CmdOpen_Click takes the name
    // from that label. Code that empties the list must therefore empty the label too, or an old
    // name would still count as chosen.
    LstJISuiJunTen.Click = [this] { lblJISuiJunTen.setCaption(LstJISuiJunTen.Text()); };
    LstItaruSuiJunTen.Click = [this] { lblItaruSuiJunTen.setCaption(LstItaruSuiJunTen.Text()); };
    CmdOpen.Click = [this] { CmdOpen_Click(); };
    CmdHensa.Click = [this] { CmdHensa_Click(); };
    CmbJigyoBango2.Click = [this] { CmbJigyoBango2_Click(); };
    CmbRosenBango2.Click = [this] { CmbJigyoBango2_Click(); };
    LstKansokushaBango2.Click = [this] { LstKansokushaBango2_Click(); };
    LstKansokushaBango2.LostFocus = [this] { LstKansokushaBango2_LostFocus(); };
    CmdReOpen.Click = [this] { CmdReOpen_Click(); };
    SSTab1.Click = [this](int prev) { SSTab1_Click(prev); };
    Grid1.KeyPress = [this](int& key) { Grid1_KeyPress(key); };
    Grid1.setNumberCols({k::SABUSU, k::U, k::S, k::UUS});
    for (int i = 0; i < 3; ++i) {
        m0item0[i].Index = i;
        m0item0[i].Click = [this, i] { m0item0_Click(i); };
    }
}

// Writes the whole model over the screen. Cells typed into Grid1 are lost here unless they were
// pulled into model.g1 first. The two headings that depend on the mode are not touched; setTitles
// does those.
void frmKansoku::showModel() {
    show(model.g1, Grid1);
    show(model.g2, Grid2);
    lblNo.setCaption(model.no);
    lblJigyoBango.setCaption(model.jigyo);
    lblDatakubun.setCaption(model.datakubun);
    lblJISuiJunTen2.setCaption(model.ji2);
    lblItaruSuiJunTen2.setCaption(model.itaru2);
    lblKansokushaBunruiBango2.setCaption(model.bunrui2);
    lblKansokushaMei2.setCaption(model.mei2);
    lblKansokushaMeiKanji2.setCaption(model.meiKanji2);
    lblKiki.setCaption(model.kiki);
    lblHyoushaku.setCaption(model.hyoushaku);
    lblKikanFrom.setCaption(model.kikanFrom);
    lblKikanTo.setCaption(model.kikanTo);
}

// Reads model.mode, which belongs to the table on tab 0, and not the member mode, which follows
// the option buttons of the other two tabs. The two can differ while the user is choosing another
// source.
void frmKansoku::setTitles() {
    // The heading lines follow the mode of the table shown.
    const bool instrument = model.mode == 1;
    lblKanTitle.setCaption(instrument ? "器　機：" : "観測者：");
    lblKititle.setCaption(instrument ? "観測者：" : "器　機：");
}

// Lists the projects saved under the current mode, so mode must be set before the call. The box is
// emptied first, so after a failed query it stays empty and does not offer entries of the other
// mode.
void frmKansoku::fillSavedProjects() {
    CmbJigyoBango2.Clear();
    try {
        dao::Database db = openJob();
        // The items are held in memory and the database is closed before the box is filled, so no
        // handler that opens the job again can meet this connection still open. The other list
        // handlers keep the same order.
        const auto items = k::savedProjects(db, Start.CurJobId, mode);
        db.Close();
        fill(CmbJigyoBango2, items);
    } catch (const std::exception& e) {
        report(e, "FcKanSetCmbJigyoBango2");
    }
}

// Refills the saved-data tab after a save and puts the user's choices back from the top down:
// project, observer, table number. Each level depends on the one above, so the work stops at the
// first choice that is no longer listed.
void frmKansoku::refreshSavedLists() {
    auto pick = [](auto& box, const std::string& text) {
        // An empty text means that nothing was chosen before, so it must not match an empty entry.
        // With equal entries the first one is taken.
        if (text.empty()) return false;
        for (int i = 0; i < box.ListCount(); ++i)
            if (box.List(i) == text) {
                box.setListIndex(i);  // raises its click: the lists below it filled again
                return true;
            }
        return false;
    };
    // Text counts as a choice only when an entry is selected; with an index of -1 the result is
    // empty and pick then refuses it.
    auto chosenOf = [](auto& box) { return box.ListIndex() >= 0 ? box.Text() : std::string(); };
    // All three choices must be read before the refill, because fillSavedProjects empties the
    // project box and the click raised by picking the project clears the observers and numbers.
    const std::string project = chosenOf(CmbJigyoBango2), entry = chosenOf(LstKansokushaBango2),
                      number = CmbHensahyouNo.Text();
    fillSavedProjects();
    // When the project is found, its click handler clears and refills the levels below. When it is
    // not, no click is raised, so the same controls are emptied by hand here.
    if (!pick(CmbJigyoBango2, project)) {
        LstKansokushaBango2.Clear();
        lblKansokushaBunruiBango3.setCaption("");
        lblKansokushaMei3.setCaption("");
        lblKansokushaMeiKanji3.setCaption("");
        CmbHensahyouNo.Clear();
        return;
    }
    if (!pick(LstKansokushaBango2, entry)) return;
    // Picking the observer only clears the numbers, and selecting from code does not move the
    // focus out of the list. The handler that reads the numbers is therefore called directly,
    // before the old number is looked for.
    LstKansokushaBango2_LostFocus();
    pick(CmbHensahyouNo, number);
}

// Sets mode before the first query, since the saved projects are listed by it. The grids are built
// before the source tab is brought up, and the tab order comes last because it depends on which
// tab is showing.
void frmKansoku::Form_Load() {
    core::FcKansokuReadIni();
    mode = 0;
    fillSavedProjects();
    LstDataKubun.Clear();
    fill(LstDataKubun, k::kindItems());
    FcKansokuInitGrids();
    SSTab1.setTab(1);
    lblList2.setCaption(k::listHeader2(0));
    optSyori[0].setValue(true);
    // Called directly, so the observer list is filled whether or not setting the option button
    // raises a click.
    optSyori_Click(0);
    FcKansokuSetTabIndex();
}

// Resets the model, shows it and then sizes the columns. The heading row is released while the
// tables are written and fixed again afterwards, so row 0 is filled like any other row and then
// stays as the heading.
void frmKansoku::FcKansokuInitGrids() {
    k::initGrids(model);
    Grid1.setFixedRows(0);
    Grid2.setFixedRows(0);
    showModel();
    Grid1.setFixedRows(1);
    Grid2.setFixedRows(1);
    // The plain widths come first and the widening below second; in the other order these loops
    // would overwrite the wider columns.
    for (int c = 0; c < Grid1.Cols(); ++c) Grid1.setColWidth(c, c == 0 ? 850 : 1134);
    for (int c = 0; c < Grid2.Cols(); ++c) Grid2.setColWidth(c, 850);
    // Benchmark numbers of 11 bytes, full dates and the sums of a long route show whole.
    for (int c : {static_cast<int>(k::JI), static_cast<int>(k::ITARU)}) Grid1.widenColumnFor(c, "00000000000");
    Grid1.widenColumnFor(k::DATE, "0000/00/00");
    for (int c : {static_cast<int>(k::SEI_SUM), static_cast<int>(k::FU_SUM), static_cast<int>(k::U_SUM)})
        Grid2.widenColumnFor(c, "-0000.00");
    for (int c : {static_cast<int>(k::S_SUM), static_cast<int>(k::UUS_SUM)}) Grid2.widenColumnFor(c, "0000.000");
    // The totals grid is as high as its heading, its one row and a scroll bar, so the row
    // shows whole in any font.
    const int px = Grid2.horizontalHeader()->sizeHint().height() + Grid2.rowHeight(0) +
                   Grid2.horizontalScrollBar()->sizeHint().height() + 2 * Grid2.frameWidth();
    // The height is summed in pixels but set in twips, rounded up so that no part of the row is
    // cut. At 15 twips to the pixel, 45 pixels give 675 and are used, while 30 pixels give 450 and
    // the constructor's 600 is kept.
    Grid2.setHeight(std::max(600, static_cast<int>(std::ceil(ui::pixelsToTwips(px)))));
}

// Puts the tab strip first and then the controls of the tab now showing, in the order in which the
// user works through them. It has to run again after each change of tab, which SSTab1_Click does.
// The result is true in every case.
bool frmKansoku::FcKansokuSetTabIndex() {
    SSTab1.setTabStop(true);
    SSTab1.setTabIndex(0);
    switch (SSTab1.Tab()) {
    case 0: order(Grid1, CmdHensa, Grid2); break;
    case 1:
        order(optSyori[0], optSyori[1], txtNo, LstKansokushaBango1, LstDataKubun, CmbJigyoBango1, CmbRosenBango1,
              LstJISuiJunTen, LstItaruSuiJunTen, CmdOpen);
        break;
    case 2: order(CmbJigyoBango2, CmbRosenBango2, LstKansokushaBango2, CmbHensahyouNo, CmdReOpen); break;
    default: break;
    }
    return true;
}

// Empties everything that hangs on the chosen observer or instrument. The data kinds are only
// deselected, because their entries are the same for all observers and are loaded once in
// Form_Load.
void frmKansoku::clearSource() {
    LstDataKubun.setListIndex(-1);
    CmbJigyoBango1.Clear();
    CmbRosenBango1.Clear();
    LstJISuiJunTen.Clear();
    LstItaruSuiJunTen.Clear();
    lblJISuiJunTen.setCaption("");
    lblItaruSuiJunTen.setCaption("");
    // The position in either benchmark list is used as an index into bms_, so the rows go together
    // with the lists.
    bms_.clear();
}

// Switches between observers and instruments. The lists below were read under the former mode and
// would not fit the new one, so they are emptied before the query; if it fails, the list stays
// empty.
void frmKansoku::optSyori_Click(int Index) {
    // There is one mode for both option groups, so the button used last, on tab 1 or tab 2,
    // decides what the queries of both tabs ask for. It must be set before observerItems is
    // called.
    mode = Index;
    lblList.setCaption(k::listHeader(Index));
    if (Index == 0) {
        lblKanTitle.setCaption("観測者：");
        lblKititle.setCaption("器　機：");
    }
    LstKansokushaBango1.Clear();
    lblKansokushaBunruiBango1.setCaption("");
    lblKansokushaMei1.setCaption("");
    lblKansokushaMeiKanji1.setCaption("");
    clearSource();
    try {
        dao::Database db = openJob();
        const auto items = k::observerItems(db, Start.CurJobId, mode);
        db.Close();
        fill(LstKansokushaBango1, items);
    } catch (const std::exception& e) {
        report(e, "fnc_SetLstKansokushaBango");
    }
}

void frmKansoku::optSyori2_GotFocus(int Index) {
    // The lower lists are dropped only on a real change of mode. When the focus returns to the
    // button already in force, the observers and numbers stay as they are.
    if (Index != mode) {
        LstKansokushaBango2.Clear();
        lblKansokushaBunruiBango3.setCaption("");
        lblKansokushaMei3.setCaption("");
        lblKansokushaMeiKanji3.setCaption("");
        CmbHensahyouNo.Clear();
    }
    mode = Index;
    lblList2.setCaption(k::listHeader2(Index));
    fillSavedProjects();
}

// Splits the list entry into number and names, then replaces the names with the whole ones. The
// labels are set after the try block, so if the lookup fails they still receive what the entry
// itself gave.
void frmKansoku::LstKansokushaBango1_Click() {
    k::Picked p = k::pickItem(LstKansokushaBango1.Text());
    // The names whole, as the master stores them (the list item cuts them to line up).
    try {
        dao::Database db = openJob();
        p = k::wholeNames(db, Start.CurJobId, mode, p);
        db.Close();
    } catch (const std::exception& e) {
        report(e, "LstKansokushaBango1_Click");
    }
    lblKansokushaBunruiBango1.setCaption(p.bunrui);
    lblKansokushaMei1.setCaption(p.mei);
    lblKansokushaMeiKanji1.setCaption(p.meiKanji);
    // The kind, project, route and benchmarks were chosen for the previous observer, so that chain
    // starts afresh.
    clearSource();
}

// First step of the source chain: kind, project, route, benchmarks. Each step empties all the
// steps below it before it queries, and passes on every choice made above it, so the lists cannot
// show entries from an earlier choice.
void frmKansoku::LstDataKubun_Click() {
    CmbJigyoBango1.Clear();
    CmbRosenBango1.Clear();
    LstJISuiJunTen.Clear();
    LstItaruSuiJunTen.Clear();
    lblJISuiJunTen.setCaption("");
    lblItaruSuiJunTen.setCaption("");
    try {
        dao::Database db = openJob();
        const auto items = k::projects(db, Start.CurJobId, mode, lblKansokushaBunruiBango1.Caption(),
                                       core::kindCode(LstDataKubun.Text()));
        db.Close();
        fill(CmbJigyoBango1, items);
    } catch (const std::exception& e) {
        report(e, "FcKanSetCmbJigyoBango");
    }
}

void frmKansoku::CmbJigyoBango1_Click() {
    CmbRosenBango1.Clear();
    LstJISuiJunTen.Clear();
    LstItaruSuiJunTen.Clear();
    lblJISuiJunTen.setCaption("");
    lblItaruSuiJunTen.setCaption("");
    try {
        dao::Database db = openJob();
        const auto items = k::routes(db, Start.CurJobId, mode, lblKansokushaBunruiBango1.Caption(),
                                     core::kindCode(LstDataKubun.Text()), CmbJigyoBango1.Text());
        db.Close();
        fill(CmbRosenBango1, items);
    } catch (const std::exception& e) {
        report(e, "FcKanSetCmbRosenBango");
    }
}

// Last step of the chain. The benchmark rows are kept in bms_ as well as listed, because
// CmdOpen_Click needs the record number behind an entry and not just its name.
void frmKansoku::CmbRosenBango1_Click() {
    LstJISuiJunTen.Clear();
    LstItaruSuiJunTen.Clear();
    lblJISuiJunTen.setCaption("");
    lblItaruSuiJunTen.setCaption("");
    bms_.clear();
    try {
        dao::Database db = openJob();
        bms_ = k::benchmarks(db, Start.CurJobId, mode, lblKansokushaBunruiBango1.Caption(),
                             core::kindCode(LstDataKubun.Text()), CmbJigyoBango1.Text(), CmbRosenBango1.Text());
        db.Close();
        // Both lists take the rows in the order of bms_, so entry i in either list is bms_[i].
        // Sorting or filtering one of them would break that link.
        for (const auto& b : bms_) {
            LstJISuiJunTen.AddItem(b.name);
            LstItaruSuiJunTen.AddItem(b.name);
        }
    } catch (const std::exception& e) {
        report(e, "FcKanSetLstSuiJunTen");
    }
}

// Checks the table number and the choices, gathers them into one input, reads the source into the
// model and turns to the table. A failed check leaves the user on the source tab with the model
// unchanged.
void frmKansoku::CmdOpen_Click() {
    const std::string kind = core::kindCode(LstDataKubun.Text());
    const std::string message = k::checkNo(txtNo.Text());
    // An empty message means that the number is acceptable; otherwise the text is shown and the
    // focus goes back to the number field.
    if (!message.empty()) {
        ui::MsgBox(message);
        txtNo.SetFocus();
        return;
    }
    if (!chosen({{lblKansokushaBunruiBango1.Caption(), "観測者名分類番号が未入力です。"},
                 {LstDataKubun.Text(), "データ区分が未入力です。"},
                 {CmbJigyoBango1.Text(), "事業番号が未入力です。"},
                 {CmbRosenBango1.Text(), "路線番号が未入力です。"},
                 {lblJISuiJunTen.Caption(), "自水準点が未入力です。"},
                 {lblItaruSuiJunTen.Caption(), "至水準点が未入力です。"}}))
        return;
    // Data is read for kind codes 0, 2 and 4. With another code the table stays as it was, though
    // tab 0 is still brought forward.
    if (kind == "0" || kind == "2" || kind == "4") {
        k::ReadInput in;
        in.job = Start.CurJobId;
        in.tokyu = Start.CurTokyu;
        in.mode = mode;
        in.number = lblKansokushaBunruiBango1.Caption();
        in.mei1 = lblKansokushaMei1.Caption();
        in.meiKanji1 = lblKansokushaMeiKanji1.Caption();
        in.kindItem = LstDataKubun.Text();
        in.project = CmbJigyoBango1.Text();
        in.route = CmbRosenBango1.Text();
        in.no = txtNo.Text();
        in.from = lblJISuiJunTen.Caption();
        in.to = lblItaruSuiJunTen.Caption();
        in.fromPos = LstJISuiJunTen.ListIndex();
        in.toPos = LstItaruSuiJunTen.ListIndex();
        // The entries chosen name their rows, so a benchmark a loop passes twice is read
        // from the occurrence chosen.
        const int n = static_cast<int>(bms_.size());
        // The index is -1 when nothing is selected, hence the range test, and the name must agree
        // with the label. For a loop listed as A, B, C, A, choosing the last entry gives index 3
        // and the record of bms_[3], where the name alone would not tell it from bms_[0].
        if (in.fromPos >= 0 && in.fromPos < n && bms_[static_cast<size_t>(in.fromPos)].name == in.from)
            in.fromRec = bms_[static_cast<size_t>(in.fromPos)].recno;
        if (in.toPos >= 0 && in.toPos < n && bms_[static_cast<size_t>(in.toPos)].name == in.to)
            in.toRec = bms_[static_cast<size_t>(in.toPos)].recno;
        // Typed cells go into the model first, because showModel below writes the model back over
        // the grid.
        pull(Grid1, model.g1);
        try {
            dao::Database db = openJob();
            const Common::Outcome read = k::read(db, in, model);
            db.Close();
            // Shown after the database is closed, so a message waiting for the user does not hold
            // it open.
            Common::ShowNotices(read.notices);
        } catch (const std::exception& e) {
            report(e, "FcKanHensaKanoskuDataOpen");
        }
        showModel();
    }
    SSTab1.setTab(0);
}

// Computes the deviations from the cells as they stand on the screen: check, pull, calculate,
// show. Only the two grids are redrawn, and that happens after a reported failure too, so the
// screen matches the model.
void frmKansoku::CmdHensa_Click() {
    // A number cell that holds no number is named by its row and column, as the save names
    // it; nothing is computed from it.
    if (!mdlGrid::FcGridCheckNumbersToCompute(Grid1)) return;
    pull(Grid1, model.g1);
    try {
        k::calculate(model, Start.CurTokyu);
    } catch (const std::exception& e) {
        report(e, "FcKanHensaCalculate");
    }
    show(model.g1, Grid1);
    show(model.g2, Grid2);
}

void frmKansoku::CmbJigyoBango2_Click() {
    LstKansokushaBango2.Clear();
    lblKansokushaBunruiBango3.setCaption("");
    lblKansokushaMei3.setCaption("");
    lblKansokushaMeiKanji3.setCaption("");
    CmbHensahyouNo.Clear();
    try {
        dao::Database db = openJob();
        const auto items = k::savedObservers(db, Start.CurJobId, mode, CmbJigyoBango2.Text());
        db.Close();
        fill(LstKansokushaBango2, items);
    } catch (const std::exception& e) {
        report(e, "FcKanSetLstKansokushaBango2");
    }
}

// Choosing an entry fills the labels and empties the numbers but runs no query, so moving through
// the list stays cheap. The numbers are read when the list loses the focus.
void frmKansoku::LstKansokushaBango2_Click() {
    const k::Picked p = k::pickItem(LstKansokushaBango2.Text());
    lblKansokushaBunruiBango3.setCaption(p.bunrui);
    lblKansokushaMei3.setCaption(p.mei);
    lblKansokushaMeiKanji3.setCaption(p.meiKanji);
    CmbHensahyouNo.Clear();
}

// Looks up the table numbers by the label that the click handler filled, not by the list entry, so
// the click must have come first.
void frmKansoku::LstKansokushaBango2_LostFocus() {
    CmbHensahyouNo.Clear();
    try {
        dao::Database db = openJob();
        const auto items =
            k::savedNumbers(db, Start.CurJobId, mode, CmbJigyoBango2.Text(), lblKansokushaBunruiBango3.Caption());
        db.Close();
        fill(CmbHensahyouNo, items);
    } catch (const std::exception& e) {
        report(e, "FcKanSetCmbHensahyouNo");
    }
}

void frmKansoku::CmdReOpen_Click() {
    if (!chosen({{CmbJigyoBango2.Text(), "事業番号が未入力です。"},
                 {lblKansokushaBunruiBango3.Caption(), "観測者名分類番号が未入力です。"},
                 {CmbHensahyouNo.Text(), "偏差表Noが未入力です。"}}))
        return;
    try {
        dao::Database db = openJob();
        // The key is given by position as project, table number, observer number, which is not the
        // order of the checks above.
        k::reopen(db, Start.CurJobId, mode,
                  {CmbJigyoBango2.Text(), CmbHensahyouNo.Text(), lblKansokushaBunruiBango3.Caption()}, model);
        db.Close();
    } catch (const std::exception& e) {
        report(e, "FcKanHensaKanoskuDataReOpen");
    }
    showModel();
    // Follows the reopening because the headings come from model.mode, which must already be that
    // of the reopened table.
    setTitles();
    SSTab1.setTab(0);
}

void frmKansoku::SSTab1_Click(int /*PreviousTab*/) {
    FcKansokuSetTabIndex();
    // optSyori_Click may have changed the headings of tab 0 while another source was being chosen,
    // so they are set again from the table on view.
    if (SSTab1.Tab() == 0) setTitles();
}

// The key is passed on as a 16-bit value, so KeyAscii itself is left unchanged for the caller.
void frmKansoku::Grid1_KeyPress(int& KeyAscii) { mdlGrid::FcGridKeyEdit(Grid1, static_cast<std::int16_t>(KeyAscii)); }

// The menu entries by index: 0 starts an empty table, 1 checks and saves the table, 2 closes the
// screen.
void frmKansoku::m0item0_Click(int Index) {
    switch (Index) {
    case 0:
        pull(Grid1, model.g1);
        k::initGrids(model);
        show(model.g1, Grid1);
        show(model.g2, Grid2);
        break;
    case 1: {
        // The number saved is the one shown on tab 0, and it has to pass the same check as the
        // number typed on the source tab.
        const std::string message = k::checkNo(lblNo.Caption());
        if (!message.empty()) {
            ui::MsgBox(message);
            return;
        }
        // The number check runs only if the cell check has passed, and a failure in either ends
        // the save before the database is opened.
        if (!mdlGrid::FcGridCheckCells(Grid1) || !mdlGrid::FcGridCheckNumbers(Grid1))
            return;
        // What was saved is at once listed for reopening.
        if (saveGrid(Grid1, model.g1, [&](dao::Database& db) { k::save(db, Start.CurJobId, model); },
                     "FcKanHensaKanoskuDataSave"))
            refreshSavedLists();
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
