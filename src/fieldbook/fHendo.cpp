// The variation form: loading and computing the grid, the entry pages of previous
// heights, previous means and relocation amounts, typing into the grid and the save of
// the previous-survey columns.

#include "fieldbook/fHendo.h"

#include "fieldbook/Forms.h"
#include "fieldbook/core/HeightDiff.h"
#include "fieldbook/core/Text.h"

#include "shared/Common.h"
#include "shared/mdlGrid.h"
#include "vb/Error.h"
#include "vb/Strings.h"

#include <QFont>

#include <cmath>
#include <optional>

namespace fieldbook {

// Lets an operator open one project's variation data, enter previous-survey values and save them.
// Form_Load prepares the job database, the kind list and the number formats, and must run before
// CmdSeiDataOpen_Click, which loads and computes model_ for the chosen kind and project. Edits
// come from the entry pages or from keys typed in the grid; they change model_ through the core
// functions, and showGrid then copies model_ back to Grid1. changed_ records edits not yet saved,
// which Form_QueryUnload asks about before the form closes. The captions lblJigyobango and
// lblDatakubun hold what is open, and the save uses them.
std::function<void()> fHendo::ShowMenu;

namespace forms {
ui::FormRef<fieldbook::fHendo> fHendo;
}

void showVariationGrid(ui::FlexGrid& grid, const VarGrid& model) { showGridModel(grid, model, VarCols); }

fHendo::fHendo() : ui::Form("fHendo") {
    setCaption("変動量編集");
    // Every control of the form takes the form's font.
    QFont font = this->font();
    font.setFamily(QString::fromStdString(ui::mapFontName("ＭＳ ゴシック")));
    setFont(font);
    setWidth(9315);
    setHeight(6675);
    static const char* const pages[] = {"計算表(&A)", "ﾃﾞｰﾀ開く(&B)"};
    for (int t = 0; t < 2; ++t) SSTab1.setTabCaption(t, pages[t]);
    static const char* const entry[] = {"前回標高(&H)", "前回中数(&J)", "移転量(&K)"};
    for (int t = 0; t < 3; ++t) SSTab2.setTabCaption(t, entry[t]);
    static const char* const items[] = {"クリア(&C)", "保存(&S)", "終了(&X)"};
    // The position in items is the index m1item0_Click switches on, so the texts and its cases
    // must keep the same order.
    addMenuItems(m1item, m1item0, items, [this](int i) { m1item0_Click(i); });

    // Page 0.
    Label18.Move(120, 60, 900, 260);
    lblJigyobango.Move(1080, 60, 2000, 260);
    lblDatakubun.Move(3240, 60, 3600, 260);
    // Controls at the same place, such as this box, CmbZenkaiData and txtDetIten, sit on different
    // pages of SSTab2 and so do not cover each other.
    txtZenkaiHyoko.Move(120, 380, 1800, 300);
    cmdHyoko.Move(2040, 360, 1000, 340);
    CmbZenkaiData.Move(120, 380, 4200, 300);
    txtZenakiKansokubi.Move(4440, 380, 1400, 300);
    txtDetZenkai.Move(5940, 380, 1300, 300);
    cmdZenkai.Move(7340, 360, 1000, 340);
    txtDetIten.Move(120, 380, 1800, 300);
    cmdIten.Move(2040, 360, 1000, 340);
    // Page 1.
    LstDataKubun.Move(240, 240, 3600, 1500);
    Label21.Move(4080, 240, 2400, 260);
    cmbJIgyoBango1.Move(4080, 540, 2400, 300);
    CmdSeiDataOpen.Move(4080, 1020, 1000, 380);
    Label11.setVisible(false);
    Label8.setVisible(false);
    Label2.setVisible(false);

    LstDataKubun.Click = [this] { LstDataKubun_Click(); };
    CmdSeiDataOpen.Click = [this] { CmdSeiDataOpen_Click(); };
    SSTab1.Click = [this](int p) { SSTab1_Click(p); };
    SSTab2.Click = [this](int p) { SSTab2_Click(p); };
    Grid1.Click = [this] { Grid1_Click(); };
    Grid1.GotFocus = [this] { Grid1_GotFocus(); };
    Grid1.KeyPress = [this](int& k) { Grid1_KeyPress(k); };
    Grid1.setNumberCols({vcPrevHeight, vcRelocation});
    for (ui::TextBox* b : {&txtZenkaiHyoko, &txtDetZenkai, &txtDetIten}) b->setNumberEntry(true);
    cmdHyoko.Click = [this] { cmdHyoko_Click(); };
    cmdZenkai.Click = [this] { cmdZenkai_Click(); };
    cmdIten.Click = [this] { cmdIten_Click(); };
    CmbZenkaiData.Click = [this] { CmbZenkaiData_Click(); };
    // SSTab1, Grid1 and SSTab2 get no Move above; this call gives them their first position and
    // size.
    Form_Resize();
}

// The code is the first character of the caption, not of the list selection, so picking another
// kind in the list changes nothing until OK is pressed. After the clear of the menu the caption is
// empty and so is the code.
std::string fHendo::kind() const { return vb::Left(lblDatakubun.Caption(), 1); }

void fHendo::showGrid() { showVariationGrid(Grid1, model_); }

// The model is cleared first because the headings below are read from its row 0. The typed cell is
// forgotten too, since its row number belonged to the old rows. changed_ is left alone: a caller
// that drops edits resets it itself.
void fHendo::Fnc_HendoInitGrid() {
    model_.clear();
    typedRow_ = typedCol_ = -1;
    resetHeadedGrid(Grid1, variationColumnWidths(), vcPrevHeight);
    // The headings of positions 1 to 12; the hidden 0 and 13 have none.
    for (int c = vcRosen; c <= vcSaveOrder; ++c) Grid1.setTextMatrix(0, c, model_.cell(0, c));
    // Full dates and heights of four decimals shown whole in the dialog face.
    for (int c : {3, 8}) Grid1.widenColumnFor(c, "0000/00/00");
    for (int c : {7, 9}) Grid1.widenColumnFor(c, "0000.0000");
    Grid1.setCol(0);
    Grid1.setRow(1);
}

// Numbers just the controls of the pages in front, starting from SSTab1 at 0. It does not remove
// stops given earlier; SSTab1_Click clears them before calling here. The result is true on both
// paths.
bool fHendo::FcSeiSetTabindex() {
    SSTab1.setTabStop(true);
    SSTab1.setTabIndex(0);
    TabOrder order;
    if (SSTab1.Tab() == 1) {
        order(LstDataKubun);
        order(cmbJIgyoBango1);
        order(CmdSeiDataOpen);
        return true;
    }
    order(Grid1);
    order(SSTab2);
    switch (SSTab2.Tab()) {
    case 0:
        order(txtZenkaiHyoko);
        order(cmdHyoko);
        break;
    case 1:
        order(CmbZenkaiData);
        order(txtZenakiKansokubi);
        order(txtDetZenkai);
        order(cmdZenkai);
        break;
    default:
        order(txtDetIten);
        order(cmdIten);
        break;
    }
    return true;
}

void fHendo::Form_Load() {
    try {
        Common::JobDb = dao::DBEngine::Workspaces(0).OpenDatabase(Common::DbPath);
        Common::SetMousePointer(ui::vbHourglass);
        FcSeiSetTabindex();
        LstDataKubun.Clear();
        // The first character of each text becomes the kind code once the text is copied to
        // lblDatakubun, and CmdSeiDataOpen_Click compares it with "0" to "4".
        for (const std::string& k : levelDataKinds()) LstDataKubun.AddItem(k);
        // The display formats follow the grade at this moment; a project looked up later
        // changes the grade but not the formats.
        ctx_ = variationContext(Common::CurTokyu, "");
        ctx_.useTemperature = Common::UseTemperature;
        loadFormats_ = ctx_.formats;
        Fnc_HendoInitGrid();
        std::vector<std::string> items;
        if (const Outcome o = Fnc_SetCmbZenkaiData(Common::JobDb, currentJob(), items); !o) {
            // Reported as the load's own failure: the form cannot work without its list.
            Common::SetMousePointer(ui::vbDefault);
            ui::MsgBox(o.notice().text, ui::vbCritical, "Form_Load");
            Common::EndProgram();
            return;
        }
        CmbZenkaiData.Clear();
        for (const std::string& it : items) CmbZenkaiData.AddItem(it);
        cmdHyoko.setEnabled(false);
        cmdZenkai.setEnabled(false);
        cmdIten.setEnabled(false);
        // Start on the page where kind and project are chosen, as the grid has no data yet.
        SSTab1.setTab(1);
        Common::SetMousePointer(ui::vbDefault);
    } catch (const std::exception& e) {
        Common::SetMousePointer(ui::vbDefault);
        ui::MsgBox(vb::errorDescription(e), ui::vbCritical, "Form_Load");
        Common::EndProgram();
    }
}

bool fHendo::unloadCheck() {
    if (!changed_) return true;
    // The words every editor of the suite asks with before it closes on unsaved data.
    if (ui::MsgBox("データが更新されています。\r保存しますか？", ui::vbYesNo + ui::vbQuestion) != ui::vbYes) {
        // Cleared on No as well, so that a second call does not ask about values already given up.
        changed_ = false;
        return true;
    }
    return saveGrid();
}

void fHendo::Form_QueryUnload(int& Cancel, int /*UnloadMode*/) {
    // A save that failed at the question keeps the form open with the typed values.
    if (!unloadCheck()) Cancel = 1;
}

void fHendo::Form_Unload(int& /*Cancel*/) { closeTaskForm(ShowMenu); }

// Scales from the design size of 9315 by 6675. At twice that size fx and fy are 2: the grid
// becomes 16710 by 7000 and SSTab2 moves to 400 + 7000 + 100 = 7500. The margins and the 1200
// height of SSTab2 do not scale. Grid1 has to be moved before SSTab2, whose top is taken from it.
void fHendo::Form_Resize() {
    const float fx = static_cast<float>(Width()) / 9315.0f, fy = static_cast<float>(Height()) / 6675.0f;
    const int tabW = static_cast<int>(std::lround(8970 * fx)), tabH = static_cast<int>(std::lround(5895 * fy));
    const int gridW = static_cast<int>(std::lround(8355 * fx)), gridH = static_cast<int>(std::lround(3500 * fy));
    SSTab1.Move(120, 120, tabW, tabH);
    Grid1.Move(120, 400, gridW, gridH);
    SSTab2.Move(120, Grid1.Top() + gridH + 100, gridW, 1200);
}

void fHendo::LstDataKubun_Click() { listProjects(cmbJIgyoBango1, TblKansokuSeikaData, LstDataKubun.Text()); }

void fHendo::CmdSeiDataOpen_Click() {
    // Nothing is read, and nothing cleared, until a data kind and a project are chosen.
    if (LstDataKubun.ListIndex() < 0) {
        ui::MsgBox("データ区分が未入力です。");
        return;
    }
    if (text::trim(cmbJIgyoBango1.Text()).empty()) {
        ui::MsgBox("事業番号が未入力です。");
        return;
    }
    Common::SetMousePointer(ui::vbHourglass);
    // These captions are state as well as display: kind() reads the second one just below, and
    // saveGrid later passes both to name what is saved.
    lblJigyobango.setCaption(cmbJIgyoBango1.Text());
    lblDatakubun.setCaption(LstDataKubun.Text());
    const std::string k = kind();
    ctx_.kind = k;
    ctx_.formats = loadFormats_;
    try {
        // The result goes into locals first; if projectGrade throws, the assignments after it are
        // skipped and the shared grade and temperature setting are not overwritten here.
        int tokyu = Common::CurTokyu;
        bool useTemperature = Common::UseTemperature;
        projectGrade(Common::JobDb, currentJob(), text::trim(lblJigyobango.Caption()), tokyu, useTemperature);
        Common::CurTokyu = static_cast<std::int16_t>(tokyu);
        Common::UseTemperature = useTemperature;
        ctx_.useTemperature = useTemperature;
    } catch (const std::exception& e) {
        Common::SetMousePointer(ui::vbDefault);
        ui::MsgBox(vb::errorDescription(e), ui::vbCritical, "CmdSeiDataOpen_Click");
        return;
    }
    Fnc_HendoInitGrid();
    Form_Resize();
    changed_ = false;
    // A kind outside these five loads nothing, and the form goes on to an empty grid.
    if (k == "0" || k == "1" || k == "2" || k == "3" || k == "4") {
        const std::string project = cmbJIgyoBango1.Text();
        // Kind "1" has its own loader; the other four share Fnc_HendoOpen. Both fill model_.
        Outcome o = k == "1" ? Fnc_Hendo4AvrgFix(Common::JobDb, currentJob(), project, ctx_, model_)
                             : Fnc_HendoOpen(Common::JobDb, currentJob(), project, ctx_, model_);
        // Computed only after a load that succeeded. Its outcome replaces the load's, so the one
        // test below covers a failure of either step.
        if (o) o = Fnc_Calculate(model_, ctx_);
        // The grid keeps what was loaded, also when the computation stops.
        showGrid();
        if (!o) {
            Common::SetMousePointer(ui::vbDefault);
            showMessages(o.notices);
            return;
        }
    }
    // Reached only when nothing stopped; after a failed load or computation the return above
    // leaves the page in front as it is.
    SSTab1.setTab(0);
    Fnc_HendoShowDetail();
    Grid1.setRow(1);
    mdlGrid::FcGridSelectRow(Grid1);
    Common::SetMousePointer(ui::vbDefault);
}

void fHendo::SSTab1_Click(int /*previousTab*/) {
    Common::SetMousePointer(ui::vbHourglass);
    // Without this the controls of the page just left would keep their tab stops, and the Tab key
    // could lead to controls that are not in front.
    Common::FcClearTabStop(*this);
    FcSeiSetTabindex();
    Common::SetMousePointer(ui::vbDefault);
}

void fHendo::SSTab2_Click(int previousTab) {
    // SSTab1_Click ignores its argument, so it serves both tab strips. The tab order has to follow
    // the front page of SSTab2 too.
    SSTab1_Click(previousTab);
    Fnc_HendoShowDetail();
}

void fHendo::Fnc_HendoShowDetail() {
    const std::string k = kind();
    const int col = Grid1.Col(), row = Grid1.Row();
    // With all three disabled first, at most the button of the front entry page is enabled
    // afterwards. When the core allows no entry for the row, none is, and the boxes keep the text
    // they had.
    cmdHyoko.setEnabled(false);
    cmdIten.setEnabled(false);
    cmdZenkai.setEnabled(false);
    const int tab = SSTab2.Tab();
    // The qualified name reaches the core's free function; the bare name would find this member,
    // which takes no arguments.
    const VarDetail d = fieldbook::Fnc_HendoShowDetail(model_, k, row, tab);
    if (d.enabled) {
        switch (tab) {
        case 0:
            txtZenkaiHyoko.setText(d.height);
            cmdHyoko.setEnabled(true);
            break;
        case 1:
            // Only the kinds that keep a previous date per interval show it.
            if (k == "0" || k == "3" || k == "4") txtZenakiKansokubi.setText(d.date);
            txtDetZenkai.setText(d.mean);
            cmdZenkai.setEnabled(true);
            break;
        default:
            txtDetIten.setText(d.relocation);
            cmdIten.setEnabled(true);
            break;
        }
    }
    Grid1.setCol(col);
    Grid1.setRow(row);
}

void fHendo::Grid1_Click() { Fnc_HendoShowDetail(); }

void fHendo::Grid1_GotFocus() {
    Fnc_HendoShowDetail();
    mdlGrid::FcGridSelectRow(Grid1);
}

void fHendo::restoreTypedCell() {
    // Row -1 means no cell is being typed into, and row 0 holds the headings. Past this test the
    // model and the control get the old text together, which keeps them equal.
    if (typedRow_ < 1 || typedRow_ >= model_.Rows()) return;
    model_.cell(typedRow_, typedCol_) = typedBefore_;
    Grid1.setTextMatrix(typedRow_, typedCol_, typedBefore_);
}

// Enter finishes an entry: the text is checked, handed to the core and the grid shown again. Other
// keys edit the cell text at once, in the control and then in model_, without computing. If a cell
// held "12.3450" and the text typed over it fails the check at Enter, it shows "12.3450" again.
void fHendo::Grid1_KeyPress(int& KeyAscii) {
    const int row = Grid1.Row(), col = Grid1.Col();
    const int key = KeyAscii;
    // Zero tells the control to ignore the key, because the editing is done here.
    KeyAscii = 0;
    if (row < 1 || row >= model_.Rows()) return;
    if (key == 13) {
        if (col != vcPrevHeight && col != vcRelocation) return;
        // The model already has the typed text, since each key below copies the cell into it.
        const std::string text = model_.cell(row, col);
        // A typed number that fails the check gets its message and the cell goes back to
        // what it held before the typing; nothing is computed.
        if (const Outcome checked = numberCheck(text); !checked) {
            showMessages(checked.notices);
            // Put back only if the remembered text belongs to this cell; Enter on some other cell
            // must not undo typing done elsewhere.
            if (typedRow_ == row && typedCol_ == col) restoreTypedCell();
            typedRow_ = typedCol_ = -1;
            return;
        }
        typedRow_ = typedCol_ = -1;
        changed_ = true;
        const Outcome entered = enterVariationCell(model_, ctx_, row, col, text);
        showGrid();
        if (!entered) showMessages(entered.notices);
        Grid1.setCol(col);
        Grid1.setRow(row);
        return;
    }
    const int limit = variationKeyLimit(model_, row, col);
    // A limit of zero or less means the cell takes no typing.
    if (limit <= 0) return;
    // The old text is taken at the first key in a cell and not at later ones, or it would be a
    // half-typed value. Typing in another cell replaces it, so one cell at a time can be put back.
    if (typedRow_ != row || typedCol_ != col) {
        typedRow_ = row;
        typedCol_ = col;
        typedBefore_ = model_.cell(row, col);
    }
    mdlGrid::FcGridKeyEditLimit(Grid1, static_cast<std::int16_t>(key), static_cast<std::int16_t>(limit));
    // Compared before the copy on the next line makes both equal; a key that leaves the text as it
    // was does not count as a change.
    if (model_.cell(row, col) != Grid1.TextMatrix(row, col)) changed_ = true;
    model_.cell(row, col) = Grid1.TextMatrix(row, col);
    Grid1.setCol(col);
    Grid1.setRow(row);
}

void fHendo::cmdHyoko_Click() {
    if (const Outcome checked = numberCheck(txtZenkaiHyoko.Text()); !checked) {
        showMessages(checked.notices);
        txtZenkaiHyoko.setFocus();
        return;
    }
    // The position is read before showGrid refills the control and put back at the end, so the row
    // just set stays the current one.
    const int col = Grid1.Col(), row = Grid1.Row();
    // Starts as the typed text, so the box keeps that text if setPreviousHeight does not write a
    // formatted one.
    std::string formatted = txtZenkaiHyoko.Text();
    const Outcome set = setPreviousHeight(model_, ctx_, row, txtZenkaiHyoko.Text(), formatted);
    changed_ = true;
    txtZenkaiHyoko.setText(formatted);
    showGrid();
    if (!set) showMessages(set.notices);
    // Focus brings Grid1_GotFocus, which shows the row's detail and selects the row, so the cell
    // position is set after it.
    Grid1.setFocus();
    Grid1.setCol(col);
    Grid1.setRow(row);
}

// The mean and the date are both checked before the model is touched. A refusal of either leaves
// the row unchanged and puts the focus in the box to correct.
void fHendo::cmdZenkai_Click() {
    if (const Outcome checked = numberCheck(txtDetZenkai.Text()); !checked) {
        showMessages(checked.notices);
        txtDetZenkai.setFocus();
        return;
    }
    const int col = Grid1.Col(), row = Grid1.Row();
    // The date is taken in every form the suite's date cells show as a day ("2005/4/1",
    // "2005年4月1日", "平成17年4月1日", "H17.4.1", full-width digits) and kept as the column
    // keeps it, yyyy/mm/dd; a text that names no day is refused.
    const std::optional<std::string> date = previousDateToKeep(txtZenakiKansokubi.Text());
    if (!date) {
        ui::MsgBox("前回観測日を正しく入力してください");
        txtZenakiKansokubi.setFocus();
        return;
    }
    txtZenakiKansokubi.setText(*date);
    const Outcome set = setPreviousMean(model_, ctx_, row, *date, txtDetZenkai.Text());
    changed_ = true;
    showGrid();
    if (!set) showMessages(set.notices);
    Grid1.setFocus();
    Grid1.setCol(col);
    Grid1.setRow(row);
}

// The number check is the one refusal on this path; no outcome of setRelocation is looked at.
void fHendo::cmdIten_Click() {
    if (const Outcome checked = numberCheck(txtDetIten.Text()); !checked) {
        showMessages(checked.notices);
        txtDetIten.setFocus();
        return;
    }
    const int col = Grid1.Col(), row = Grid1.Row();
    setRelocation(model_, ctx_, row, txtDetIten.Text());
    changed_ = true;
    showGrid();
    Grid1.setFocus();
    Grid1.setCol(col);
    Grid1.setRow(row);
}

// Copies the chosen item's date and mean into the boxes. The row itself changes only when
// cmdZenkai is pressed, so both can still be edited. An index below 0 means nothing is chosen.
void fHendo::CmbZenkaiData_Click() {
    if (CmbZenkaiData.ListIndex() < 0) return;
    std::string date, mean;
    zenkaiItemValues(CmbZenkaiData.List(CmbZenkaiData.ListIndex()), date, mean);
    txtZenakiKansokubi.setText(date);
    txtDetZenkai.setText(mean);
}

// The checks read the control while the save takes model_, which works only because the two are
// kept equal.
bool fHendo::saveGrid() {
    // A number column whose text is no number is named by row and column before the save.
    if (!mdlGrid::FcGridCheckCells(Grid1) || !mdlGrid::FcGridCheckNumbers(Grid1)) return false;
    Common::SetMousePointer(ui::vbHourglass);
    const Outcome saved = Fnc_HendoSave(currentJob(), lblJigyobango.Caption(), lblDatakubun.Caption(), model_, ctx_);
    showGrid();
    Common::SetMousePointer(ui::vbDefault);
    showMessages(saved.notices);
    // changed_ stays as it was after a failure, so edits still count as unsaved and unloadCheck,
    // by returning false, keeps the form open.
    if (!saved) return false;
    changed_ = false;
    ui::MsgBox("保存しました");
    return true;
}

void fHendo::m1item0_Click(int index) {
    switch (index) {
    case 0:
        Common::SetMousePointer(ui::vbHourglass);
        Fnc_HendoInitGrid();
        Form_Resize();
        mdlGrid::FcGridSelectRow(Grid1);
        lblJigyobango.setCaption("");
        lblDatakubun.setCaption("");
        for (ui::TextBox* t : {&txtZenkaiHyoko, &txtZenakiKansokubi, &txtDetZenkai, &txtDetIten}) t->setText("");
        cmdHyoko.setEnabled(false);
        cmdZenkai.setEnabled(false);
        cmdIten.setEnabled(false);
        // Filled again only when the form is opened again.
        CmbZenkaiData.Clear();
        changed_ = false;
        Common::SetMousePointer(ui::vbDefault);
        break;
    // The result is not needed here, as saveGrid shows its own messages.
    case 1: saveGrid(); break;
    case 2: Unload(); break;
    default: break;
    }
}

}  // namespace fieldbook
