// The levelling form: loading and computing the grid, the entry pages, the reversal of a
// stretch, typing into the grid and the save of the observed results.

#include "fieldbook/fSuijyun.h"

#include "fieldbook/Forms.h"

#include "shared/Common.h"
#include "shared/mdlGrid.h"
#include "vb/Error.h"
#include "vb/Strings.h"

#include <cmath>

namespace fieldbook {

// Loads levelling data of a chosen kind and project, computes it, and lets the operator edit and
// save it. CmdSeiDataOpen_Click fills model_ and ctx_ through the core, which also does the
// computing, sorting and saving; the form then copies the model to Grid1. An edit must reach both
// model_ and Grid1, since the save takes the model while the checks before it look at the control.
// The caption of lblDatakubun doubles as state: empty means that no data is open, and its first
// character selects the processing.
std::function<void()> fSuijyun::ShowMenu;

namespace forms {
ui::FormRef<fieldbook::fSuijyun> fSuijyun;
}

void showLevelGrid(ui::FlexGrid& grid, const LevelGrid& model) { showGridModel(grid, model, LevelCols); }

fSuijyun::fSuijyun() : ui::Form("fSuijyun") {
    setCaption("水準点編集");
    setWidth(9315);
    setHeight(6675);
    static const char* const pages[] = {"計算表(&A)", "ﾃﾞｰﾀ開く(&B)", "並べ替え(&C)"};
    for (int t = 0; t < 3; ++t) SSTab1.setTabCaption(t, pages[t]);
    static const char* const entry[] = {"図、所在地(&I)", "水準点編集(&J)", "標高(&K)"};
    for (int t = 0; t < 3; ++t) SSTab2.setTabCaption(t, entry[t]);
    // The position in this array is the index m1item_Click switches on, so the two must keep the
    // same order.
    static const char* const items[] = {"クリア(&C)", "保存(&S)", "終了(&X)"};
    addMenuItems(m1, m1item, items, [this](int i) { m1item_Click(i); });

    // Page 0.
    lblJigyobangoCaption.Move(120, 60, 900, 260);
    lblJigyobango.Move(1080, 60, 2000, 260);
    lblDatakubun.Move(3240, 60, 3600, 260);
    int x = 120;
    ui::Label* placeLabels[] = {&lblZu, &lblKen, &lblSi, &lblTyou};
    ui::TextBox* placeBoxes[] = {&txtZu, &txtKen, &txtSi, &txtTyou};
    // Places four label and box pairs 1620 apart, at 120, 1740, 3360 and 4980; x ends at 6600,
    // where the set button goes.
    for (int k = 0; k < 4; ++k) {
        placeLabels[k]->Move(x, 120, 1500, 240);
        placeBoxes[k]->Move(x, 380, 1500, 300);
        x += 1620;
    }
    cmdSet1.Move(x, 360, 1000, 340);
    txtHyouseki.Move(120, 380, 2400, 300);
    cmdSet2.Move(2640, 360, 1000, 340);
    txtHyoukou.Move(120, 380, 1800, 300);
    Cmdset3.Move(2040, 360, 1000, 340);
    // Page 1.
    LstDataKubun.Move(240, 240, 3600, 1500);
    lblJigyoSitei.Move(4080, 240, 2400, 260);
    cmbJIgyoBango1.Move(4080, 540, 2400, 300);
    CmdSeiDataOpen.Move(4080, 1020, 1000, 380);
    // Page 2.
    lblNoCaption1.Move(240, 120, 1500, 240);
    lblRosenCaption1.Move(1860, 120, 1200, 240);
    LstHyousekiNo3.Move(240, 380, 1500, 3600);
    LstRosen.Move(1860, 380, 1200, 3600);
    CmdStartNo.Move(3240, 900, 500, 380);
    CmdEndNo.Move(3240, 2700, 500, 380);
    lblRosenCaption2.Move(3900, 600, 1200, 240);
    lblNoCaption2.Move(5220, 600, 1500, 240);
    lblStartRosen.Move(3900, 900, 1200, 300);
    lblStartNo.Move(5220, 900, 1500, 300);
    lblUp.Move(5220, 1500, 300, 300);
    lblDown.Move(5220, 2100, 300, 300);
    lblEndRosen.Move(3900, 2700, 1200, 300);
    lblEndNo.Move(5220, 2700, 1500, 300);
    CmdLstHyousekiNoSrt.Move(6900, 2700, 1000, 380);
    for (ui::Label* l : {&lblStartRosen, &lblStartNo, &lblEndRosen, &lblEndNo}) l->setBorderStyle(1);
    lblHyousekiBangou.setVisible(false);
    lblItenryou.setVisible(false);
    lblBikou.setVisible(false);

    LstDataKubun.Click = [this] { LstDataKubun_Click(); };
    CmdSeiDataOpen.Click = [this] { CmdSeiDataOpen_Click(); };
    LstHyousekiNo3.Click = [this] { LstHyousekiNo3_Click(); };
    CmdStartNo.Click = [this] { CmdStartNo_Click(); };
    CmdEndNo.Click = [this] { CmdEndNo_Click(); };
    CmdLstHyousekiNoSrt.Click = [this] { CmdLstHyousekiNoSrt_Click(); };
    SSTab1.Click = [this](int p) { SSTab1_Click(p); };
    SSTab2.Click = [this](int p) { SSTab2_Click(p); };
    Grid1.Click = [this] { Grid1_Click(); };
    Grid1.GotFocus = [this] { Grid1_GotFocus(); };
    Grid1.KeyPress = [this](int& k) { Grid1_KeyPress(k); };
    Grid1.setNumberCols({lcHeight});
    txtHyoukou.setNumberEntry(true);
    cmdSet1.Click = [this] { cmdSet1_Click(); };
    cmdSet2.Click = [this] { cmdSet2_Click(); };
    Cmdset3.Click = [this] { Cmdset3_Click(); };
    // SSTab1, SSTab2 and Grid1 are given no position above; this call supplies it.
    Form_Resize();
}

// The kind is the first character of the caption of the opened data, not of the current list
// choice, so picking another kind in the list changes nothing until it is opened.
std::string fSuijyun::kind() const { return vb::Left(lblDatakubun.Caption(), 1); }

bool fSuijyun::FcSuijyunInitGrid() {
    // A new model brings its headings in row 0, which the loop below copies to the control;
    // earlier data is dropped from both.
    model_ = LevelGrid();
    resetHeadedGrid(Grid1, levelColumnWidths(), 16);
    for (int c = 0; c < LevelCols; ++c) Grid1.setTextMatrix(0, c, std::string(model_.cell(0, c)));
    // The widest values shown whole in the dialog face: sheet, county and town names of 20
    // bytes, the benchmark as shown of 20 bytes, a full date, a height of four decimals.
    for (int c : {2, 4, 5}) Grid1.widenColumnFor(c, "郡市区町村郡市区町村");
    Grid1.widenColumnFor(7, "00000000000000000000");
    Grid1.widenColumnFor(8, "0000/00/00");
    Grid1.widenColumnFor(13, "0000.0000");
    Grid1.setRow(1);
    Grid1.setCol(0);
    return true;
}

void fSuijyun::showGrid() { showLevelGrid(Grid1, model_); }

// Writes just the cells that differ from the model and stops at the shorter of the two row counts.
// It serves the steps after which heights in several rows may have changed.
void fSuijyun::showColumn(int col) {
    for (int r = 1; r < model_.Rows() && r < Grid1.Rows(); ++r)
        if (Grid1.TextMatrix(r, col) != model_.cell(r, col)) Grid1.setTextMatrix(r, col, std::string(model_.cell(r, col)));
}

void fSuijyun::Form_Load() {
    Common::SetMousePointer(ui::vbHourglass);
    LstDataKubun.Clear();
    for (const std::string& k : levelDataKinds()) LstDataKubun.AddItem(k);
    ctx_ = LevelContext();
    ctx_.tokyu = Common::CurTokyu;
    ctx_.useTemperature = Common::UseTemperature;
    ctx_.formats = levelFormatsFor(Common::CurTokyu);
    // A second copy of the starting formats, because ctx_ is handed to the loads and may come back
    // changed; kind 1 is opened with this copy.
    loadFormats_ = ctx_.formats;
    FcSuijyunInitGrid();
    cmdSet1.setEnabled(false);
    cmdSet2.setEnabled(false);
    Cmdset3.setEnabled(false);
    if (!FcSeiDataExists(currentJob())) {
        Common::SetMousePointer(ui::vbDefault);
        ui::MsgBox("対象データが存在しません。テキスト編集画面にて処理を行ってください。", ui::vbCritical);
    }
    try {
        // The connection is kept in Common, where CmdSeiDataOpen_Click takes it for its loads.
        Common::JobDb = dao::DBEngine::Workspaces(0).OpenDatabase(Common::DbPath);
    } catch (const std::exception& e) {
        // Without its database the form has nothing to work on: say why and go back.
        Common::SetMousePointer(ui::vbDefault);
        ui::MsgBox(vb::errorDescription(e), ui::vbCritical, "Form_Load");
        Unload();
        return;
    }
    // The form opens on the choice of data, since the grid page is still empty.
    SSTab1.setTab(1);
    Common::SetMousePointer(ui::vbDefault);
}

void fSuijyun::Form_Unload(int& /*Cancel*/) { closeTaskForm(ShowMenu); }

void fSuijyun::Form_Resize() {
    const double rw = Width() / 9315.0, rh = Height() / 6675.0;
    // At its own size the window lays the page and the grid out as drawn; enlarged, the page
    // and the grid take every twip of the width the window gains (their margins stay as they
    // are, the grid's right margin first narrowing to its left one), so that at twice its size
    // the columns up to the height are seen whole without scrolling sideways.
    const int gained = std::max(0, Width() - 9315);
    // At a width of 10315, gained is 1000: the tab becomes 9970 wide and the grid 8355 + 1000 +
    // 375 = 9730. That leaves 120 on the grid's right, the same as on its left. Below the design
    // width gained is 0 and both shrink in proportion.
    const int tabW = static_cast<int>(std::lround(8970 * std::min(rw, 1.0))) + gained;
    const int gridW = static_cast<int>(std::lround(8355 * std::min(rw, 1.0))) + gained + std::min(gained, 375);
    const int tabH = static_cast<int>(std::lround(5895 * rh)), gridH = static_cast<int>(std::lround(3500 * rh));
    SSTab1.Move(120, 120, tabW, tabH);
    Grid1.Move(120, 400, gridW, gridH);
    // The entry pages take the height left under the grid, 5895 - 3500 - 1000 = 1395 at the design
    // size, but no less than 900 in a low window.
    SSTab2.Move(120, 400 + gridH + 100, gridW, std::max(900, tabH - gridH - 1000));
}

// The project list depends on the data kind, so it is filled again on each click here.
void fSuijyun::LstDataKubun_Click() { listProjects(cmbJIgyoBango1, TblEditTextData, LstDataKubun.Text()); }

void fSuijyun::CmdSeiDataOpen_Click() {
    // Nothing is read, and nothing cleared, until a data kind and a project are chosen.
    if (LstDataKubun.ListIndex() < 0) {
        ui::MsgBox("データ区分が未入力です。");
        return;
    }
    if (vb::Trim(cmbJIgyoBango1.Text()).empty()) {
        ui::MsgBox("事業番号が未入力です。");
        return;
    }
    Common::SetMousePointer(ui::vbHourglass);
    FcSuijyunInitGrid();
    Form_Resize();
    // Both captions must be set before kind() is called, because it reads the kind from
    // lblDatakubun.
    lblJigyobango.setCaption(cmbJIgyoBango1.Text());
    lblDatakubun.setCaption(LstDataKubun.Text());
    const std::string k = kind();
    ctx_.kind = k;
    // The load's notes come first; a failed load or computation adds its notice last.
    Outcome o;
    if (k == "0" || k == "2" || k == "3" || k == "4") {
        o = FcSuijyuntenOpen(Common::JobDb, currentJob(), cmbJIgyoBango1.Text(), ctx_, model_);
        // The grade and temperature setting the load leaves in ctx_ become the program-wide ones,
        // even when the load reports failure.
        Common::CurTokyu = static_cast<std::int16_t>(ctx_.tokyu);
        Common::UseTemperature = ctx_.useTemperature;
        if (o) o.add(FcCalculate(model_, ctx_));
    } else if (k == "1") {
        // Puts back the formats worked out in Form_Load, so that those of a project opened earlier
        // do not carry over.
        ctx_.formats = loadFormats_;
        o = FcSuijyun4AvrgFix(Common::JobDb, currentJob(), cmbJIgyoBango1.Text(), ctx_, model_);
        // The computation runs only on a successful load; its notices are added behind those of
        // the load, and its failure makes the whole opening fail.
        if (o) o.add(FcCalculateDataKbn1(model_, ctx_));
    }
    // Shown before the result is tested, so after a failure the grid still matches whatever the
    // model now holds, and the choice page stays in front.
    showGrid();
    if (!o) {
        Common::SetMousePointer(ui::vbDefault);
        showMessages(o.notices);
        return;
    }
    showMessages(o.notices);
    FcSeiSetLstHyouseki();
    // Selects the last row, for example row 4 of 5 counting the headings as row 0; the lower bound
    // of 1 keeps the selection off the headings.
    Grid1.setRow(std::max(1, model_.Rows() - 1));
    SSTab1.setTab(0);
    mdlGrid::FcGridSelectRow(Grid1);
    Common::SetMousePointer(ui::vbDefault);
}

// Fills two parallel lists: the same index in both means the same entry, and LstHyousekiNo3_Click
// depends on that.
void fSuijyun::FcSeiSetLstHyouseki() {
    std::vector<std::string> names, routes;
    fieldbook::FcSeiSetLstHyouseki(model_, names, routes);
    LstHyousekiNo3.Clear();
    LstRosen.Clear();
    for (std::size_t i = 0; i < names.size(); ++i) {
        LstHyousekiNo3.AddItem(names[i]);
        LstRosen.AddItem(routes[i]);
    }
}

void fSuijyun::LstHyousekiNo3_Click() {
    const int i = LstHyousekiNo3.ListIndex();
    if (i < 0 || i >= LstRosen.ListCount()) return;
    // The route list follows the benchmark list in scroll position and selection, so that the
    // arrow buttons pick up a matching pair.
    LstRosen.setTopIndex(LstHyousekiNo3.TopIndex());
    LstRosen.setListIndex(i);
}

// The chosen pair is copied to labels, which frees the lists for choosing the other end; the sort
// reads the labels.
void fSuijyun::CmdStartNo_Click() {
    lblStartNo.setCaption(LstHyousekiNo3.Text());
    lblStartRosen.setCaption(LstRosen.Text());
}

void fSuijyun::CmdEndNo_Click() {
    lblEndNo.setCaption(LstHyousekiNo3.Text());
    lblEndRosen.setCaption(LstRosen.Text());
}

void fSuijyun::CmdLstHyousekiNoSrt_Click() {
    Common::SetMousePointer(ui::vbHourglass);
    const Outcome sorted = FcSeiSort(model_, ctx_, lblStartRosen.Caption(), lblStartNo.Caption(),
                                     lblEndRosen.Caption(), lblEndNo.Caption());
    Common::SetMousePointer(ui::vbDefault);
    showMessages(sorted.notices);
    // A refused sort leaves the grid, the lists and the page in view untouched. After a successful
    // one the lists are rebuilt, because they follow the order of the model.
    if (!sorted) return;
    showGrid();
    FcSeiSetLstHyouseki();
    SSTab1.setTab(0);
}

// Takes all controls out of the tab sequence, then passes those of the visible page to order in
// the sequence wanted. On the grid page, SSTab2_Click goes on with the controls of the entry page
// in view.
void fSuijyun::SSTab1_Click(int /*previousTab*/) {
    Common::FcClearTabStop(*this);
    SSTab1.setTabStop(true);
    SSTab1.setTabIndex(0);
    TabOrder order;
    switch (SSTab1.Tab()) {
    case 0:
        order(Grid1);
        order(SSTab2);
        SSTab2_Click(SSTab2.Tab());
        break;
    case 1:
        order(LstDataKubun);
        order(cmbJIgyoBango1);
        order(CmdSeiDataOpen);
        break;
    default:
        order(LstHyousekiNo3);
        order(CmdStartNo);
        order(CmdEndNo);
        order(CmdLstHyousekiNoSrt);
        break;
    }
}

void fSuijyun::SSTab2_Click(int /*previousTab*/) {
    SSTab2.setTabIndex(0);
    TabOrder order;
    switch (SSTab2.Tab()) {
    case 0:
        order(txtZu);
        order(txtKen);
        order(txtSi);
        order(txtTyou);
        order(cmdSet1);
        break;
    case 1:
        order(txtHyouseki);
        order(cmdSet2);
        break;
    default:
        order(txtHyoukou);
        order(Cmdset3);
        break;
    }
    // With data open, changing the entry page also loads it from the current grid row.
    if (!lblDatakubun.Caption().empty()) FcSeiSetEntry();
}

void fSuijyun::FcSeiSetEntry() {
    const int row = Grid1.Row();
    SelectedPointRow = row;
    // The buttons are switched off first, so that each early return below leaves them off; only
    // the button of the page in view comes back on, and only if entryEditable allows the row.
    cmdSet1.setEnabled(false);
    cmdSet2.setEnabled(false);
    Cmdset3.setEnabled(false);
    if (row < 1 || row >= model_.Rows()) return;
    const std::string k = kind();
    const int page = SSTab2.Tab();
    if (!entryEditable(model_, row, page, k)) return;
    switch (page) {
    case 0:
        txtZu.setText(std::string(model_.cell(row, lcZu)));
        txtKen.setText(std::string(model_.cell(row, lcKen)));
        txtSi.setText(std::string(model_.cell(row, lcSi)));
        txtTyou.setText(std::string(model_.cell(row, lcTyou)));
        cmdSet1.setEnabled(true);
        txtZu.setFocus();
        break;
    case 1:
        txtHyouseki.setText(std::string(model_.cell(row, lcBenchShown)));
        cmdSet2.setEnabled(true);
        txtHyouseki.setFocus();
        break;
    default:
        txtHyoukou.setText(std::string(model_.cell(row, lcHeight)));
        Cmdset3.setEnabled(true);
        txtHyoukou.setFocus();
        break;
    }
}

void fSuijyun::Grid1_Click() {
    if (!lblDatakubun.Caption().empty()) FcSeiSetEntry();
}

void fSuijyun::Grid1_GotFocus() {
    if (lblDatakubun.Caption().empty()) return;
    // Read before FcSeiSetEntry, which may move the focus to an entry box. A selection over
    // several rows is left as it is instead of being reduced to one row.
    const bool single = Grid1.RowSel() == Grid1.Row();
    FcSeiSetEntry();
    if (single) mdlGrid::FcGridSelectRow(Grid1);
}

void fSuijyun::Grid1_KeyPress(int& KeyAscii) {
    const int row = Grid1.Row(), col = Grid1.Col();
    const int limit = levelKeyLimit(model_, row, col, kind());
    // A limit of 0 or less means the cell takes no typing. Otherwise the key is applied to the
    // control first, and the resulting text is then copied to the model.
    if (limit > 0) {
        mdlGrid::FcGridKeyEditLimit(Grid1, static_cast<std::int16_t>(KeyAscii), static_cast<std::int16_t>(limit));
        model_.set(row, col, Grid1.TextMatrix(row, col));
        // A height typed over a carried one is the office's: the save keeps it (or names it
        // beside another height given for the benchmark), never carries over it.
        if (col == lcHeight) heightTypedOn(model_, row);
    }
    // Clears the key in both cases, so that the control does not act on it a second time.
    KeyAscii = 0;
}

void fSuijyun::cmdSet1_Click() {
    // Uses the row remembered when the boxes were filled, not the grid's current row, so the
    // values go back to where they came from. The range is tested again because the model may have
    // been replaced since.
    const int r = SelectedPointRow;
    if (r < 1 || r >= model_.Rows()) return;
    model_.set(r, lcZu, txtZu.Text());
    model_.set(r, lcKen, txtKen.Text());
    model_.set(r, lcSi, txtSi.Text());
    model_.set(r, lcTyou, txtTyou.Text());
    for (int c : {int(lcZu), int(lcKen), int(lcSi), int(lcTyou)}) Grid1.setTextMatrix(r, c, std::string(model_.cell(r, c)));
}

void fSuijyun::cmdSet2_Click() {
    const int r = SelectedPointRow;
    if (r < 1 || r >= model_.Rows()) return;
    model_.set(r, lcBenchShown, txtHyouseki.Text());
    // The cell is written from the model and not from the text box, so the grid shows what the
    // model really holds.
    Grid1.setTextMatrix(r, lcBenchShown, std::string(model_.cell(r, lcBenchShown)));
}

void fSuijyun::Cmdset3_Click() {
    std::string formatted;
    // A refused height keeps the typed text and returns the focus to it for correction. An
    // accepted one comes back in formatted, and the whole height column is refreshed.
    if (const Outcome set = FcSeiSetHeight(model_, SelectedPointRow, txtHyoukou.Text(), ctx_.tokyu, formatted); !set) {
        ui::MsgBox(set.notice().text, ui::vbOKOnly);
        txtHyoukou.setFocus();
        return;
    }
    txtHyoukou.setText(formatted);
    showColumn(lcHeight);
}

void fSuijyun::m1item_Click(int index) {
    switch (index) {
    case 0:
        Common::SetMousePointer(ui::vbHourglass);
        FcSuijyunInitGrid();
        Form_Resize();
        mdlGrid::FcGridSelectRow(Grid1);
        lblJigyobango.setCaption("");
        // An empty caption puts the form back into its state without data, in which grid clicks
        // and page changes no longer fill the entry boxes.
        lblDatakubun.setCaption("");
        for (ui::TextBox* t : {&txtZu, &txtKen, &txtSi, &txtTyou, &txtHyouseki, &txtHyoukou}) t->setText("");
        cmdSet1.setEnabled(false);
        cmdSet2.setEnabled(false);
        Cmdset3.setEnabled(false);
        Common::SetMousePointer(ui::vbDefault);
        break;
    case 1: {
        // Both checks look at the control and must pass before the save starts; if one fails,
        // nothing is saved.
        if (!mdlGrid::FcGridCheckCells(Grid1) || !mdlGrid::FcGridCheckNumbers(Grid1)) return;
        Common::SetMousePointer(ui::vbHourglass);
        const Outcome saved = FcSuijyunSaveAll(currentJob(), lblJigyobango.Caption(), lblDatakubun.Caption(), model_, ctx_);
        // The save is handed the model and may alter heights, so the column is refreshed whether
        // or not the save succeeded.
        showColumn(lcHeight);
        Common::SetMousePointer(ui::vbDefault);
        showMessages(saved.notices);
        if (saved) ui::MsgBox("保存しました");
        break;
    }
    case 2: Unload(); break;
    default: break;
    }
}

}  // namespace fieldbook
