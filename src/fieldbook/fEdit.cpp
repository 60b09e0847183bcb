// The section editor: loading the job's sections into the grid, typing into cells and
// the setting buttons, the file menu (reading stored pages and field-book files in,
// saving) and the edit menu with its two-step edits. The form copies between its grid
// and the core's section rows; the rules are SectionEdit's.

#include "fieldbook/Forms.h"

#include "fieldbook/core/Masters.h"
#include "fieldbook/core/Text.h"
#include "fieldbook/fAutoSort.h"
#include "shared/Common.h"
#include "shared/mdlGrid.h"
#include "vb/Error.h"

namespace fieldbook {

// Copies the grid's texts into a model whose row numbers are the grid's own. Row 0, the headings,
// stays blank in the model and only holds the place. The model has that row even for a grid
// without rows, and columns the grid lacks are left empty.
SectionGrid sectionModel(const ui::FlexGrid& grid) {
    SectionGrid m;
    m.rows.resize(static_cast<std::size_t>(std::max(grid.Rows(), 1)));
    for (int r = 1; r < grid.Rows(); ++r)
        for (int c = 0; c < SectionCols && c < grid.Cols(); ++c) m.cell(r, c) = grid.TextMatrix(r, c);
    // The core functions get the cursor through this field, and some callers read the row to
    // select back from it.
    m.current = grid.Row();
    return m;
}

// Writes the model's rows below the headings, which are not touched. The grid keeps at least two
// rows, so one row stays under the fixed heading even when the model has no sections. The model's
// current row is not applied: callers place the cursor themselves afterwards.
void showSections(ui::FlexGrid& grid, const SectionGrid& model) {
    grid.setRedraw(false);
    grid.setRows(std::max(model.Rows(), 2));
    for (int r = 1; r < model.Rows(); ++r)
        for (int c = 0; c < SectionCols; ++c) grid.setTextMatrix(r, c, model.cell(r, c));
    grid.setRedraw(true);
}

namespace {

// Menu items the edit steps switch on and off together.
constexpr int editItemsFirst = 1, editItemsLast = 6;

}  // namespace

fEdit::fEdit() : ui::Form("fEdit") {
    setCaption("手簿並替編集");
    setWidth(10125);
    setHeight(7125);
    // The null entry fills index 0, so that the menu indexes agree with cases 1 to 5 of
    // m1item_Click.
    static const char* const files[] = {nullptr, "保存(&S)", "手簿データ読込(&R)", "手簿データファイル読込(&D)", "-",
                                        "終了(&X)"};
    addMenuItems(m1, m1item, files, [this](int i) { m1item_Click(i); }, 1);
    static const char* const edits[] = {"自動並替え(&S)",      "切り取り(区間単位)(&C)", "切り取り(鎖部単位)(&D)",
                                        "貼り付け（区間単位）(&P)", "移動(区間単位)(&M)",     "移動(鎖部単位)(&A)",
                                        "鎖部の接合(&J)"};
    addMenuItems(m2, m2item, edits, [this](int i) { m2item_Click(i); });
    Grid1.Move(120, 120, 9800, 4500);
    // Top of the first line of controls below the grid, here 120 + 4500 + 240 = 4860. The second
    // line is 600 lower and labels sit 50 below their boxes; Form_Resize repeats these offsets and
    // must change with them.
    const int T = 120 + 4500 + 240;
    lblJigyoNo.Move(240, T + 50, 1000, 300);
    txtJigyobango.Move(1320, T, 2200, 300);
    lblDataKbn.Move(4920, T + 50, 1000, 300);
    cmbDatakbn.Move(6000, T, 2600, 300);
    lblRosenNo.Move(240, T + 650, 1000, 300);
    txtRosenBangou.Move(1320, T + 600, 2200, 300);
    lblOuhuku.Move(4920, T + 650, 1000, 300);
    CMB_SetGB.Move(6000, T + 600, 2600, 300);
    static const int buttonLeft[] = {3600, 3600, 8700, 8700};
    static const int buttonTop[] = {0, 600, 0, 600};
    // Even buttons go on the first line and odd ones on the second: 0 project, 1 route, 2 data
    // kind, 3 run, the order cmdSetGrid_Click expects. The handler captures k by value because the
    // loop variable is gone when the click comes.
    for (int k = 0; k < 4; ++k) {
        auto& b = cmdSetGrid[static_cast<std::size_t>(k)];
        b = std::make_unique<ui::CommandButton>(this, "設定");
        b->Index = k;
        b->Move(buttonLeft[k], T + buttonTop[k], 900, 300);
        b->Click = [this, k] { cmdSetGrid_Click(k); };
    }
    Grid1.Click = [this] { Grid1_Click(); };
    Grid1.KeyPress = [this](int& k) { Grid1_KeyPress(k); };
    Grid1.setNumberCols({colDist, colSetups, colHeight, colMeanTemp, colTemp1, colTemp2});
    Grid1.GotFocus = [this] { Grid1_GotFocus(); };
    txtJigyobango.Click = [this] { txtJigyobango_Click(); };
}

SectionGrid fEdit::model() const { return sectionModel(Grid1); }

void fEdit::show(const SectionGrid& g) { showSections(Grid1, g); }

void fEdit::FcEditInitGrid() {
    // The last four columns have width 0: they are not seen, but sectionModel and showSections
    // carry their texts along with the row.
    static const int widths[SectionCols] = {1120, 1120, 1120, 1120, 1400, 1400, 1190, 840, 840, 1400,
                                            980,  700,  700,  700,  700,  0,    0,    0,   0};
    // Going down to the heading row first drops the old section rows, so that the row added next
    // starts empty.
    Grid1.setRows(1);
    Grid1.setRows(2);
    Grid1.setCols(SectionCols);
    Grid1.setFixedRows(1);
    Grid1.setFixedCols(0);
    for (int c = 0; c < SectionCols; ++c) {
        Grid1.setColWidth(c, widths[c]);
        Grid1.setTextMatrix(0, c, sectionHeadings()[static_cast<std::size_t>(c)]);
        Grid1.setColAlignment(c, c == colPage ? ui::flexAlignLeftBottom : ui::flexAlignLeftCenter);
        if (c < 18) {
            const bool bottom = c <= 8 || c == 12 || c == 13;
            Grid1.setFixedAlignment(c, bottom ? ui::flexAlignLeftBottom : ui::flexAlignLeftCenter);
        }
    }
    // A full date and benchmark numbers of their 11 bytes are shown whole in the dialog face.
    Grid1.widenColumnFor(colDate, "0000/00/00");
    for (int c : {static_cast<int>(colFrom), static_cast<int>(colTo)}) Grid1.widenColumnFor(c, "00000000000");
    Grid1.setRow(1);
    Grid1.setCol(0);
}

bool fEdit::FcEditSetLstDataKubun() {
    try {
        cmbDatakbn.Clear();
        for (const std::string& k : sectionDataKinds()) cmbDatakbn.AddItem(k);
        return true;
    } catch (const std::exception& e) {
        ui::MsgBox(vb::errorDescription(e), ui::vbCritical, "FcEditSetLstDataKubun");
        return false;
    }
}

// Fills the lists before the grid. A failure to read the projects or the sections is reported and
// the form still opens, with an empty list or the blank grid made by FcEditInitGrid. The edit
// items start switched off until a row is clicked or pages are read in.
void fEdit::Form_Load() {
    Common::SetMousePointer(ui::vbHourglass);
    edit.tokyu = Common::CurTokyu;
    FcEditInitGrid();
    setEditItems(false);
    SectionRowCount = 1;
    FcEditSetLstDataKubun();
    CMB_SetGB.Clear();
    for (const char* run : {"往路", "復路", "取消"}) CMB_SetGB.AddItem(run);
    std::vector<std::string> projects;
    if (const Outcome o = FcAccComJigyoBangoMstSetCmb(currentJob(), projects); !o) showMessages(o.notices);
    txtJigyobango.Clear();
    for (const std::string& p : projects) txtJigyobango.AddItem(p);
    try {
        show(loadSections(currentJob()));
    } catch (const std::exception& e) {
        ui::MsgBox(vb::errorDescription(e), ui::vbCritical, "Form_Load");
    }
    SectionRowCount = 0;
    Grid1.setCol(0);
    Grid1.setRow(1);
    Common::SetMousePointer(ui::vbDefault);
}

void fEdit::Form_Unload(int& /*Cancel*/) {
    Common::SetMousePointer(ui::vbDefault);
    SectionGroupNo = 0;
    SectionRowCount = 0;
    forms::fMain->Show();
}

// Scales the grid by the form's size against its design size of 10125 by 7125 and moves the
// controls below it up or down only. At a height of 14250, y is 2, the grid becomes 9000 high and
// T is 120 + 9000 + 240 = 9360.
void fEdit::Form_Resize() {
    const double x = Width() / 10125.0, y = Height() / 7125.0;
    Grid1.Move(120, Grid1.Top(), static_cast<int>(x * 9800), static_cast<int>(y * 4500));
    const int T = static_cast<int>(Grid1.Top() + y * 4500 + 240);
    txtJigyobango.setTop(T);
    cmbDatakbn.setTop(T);
    lblJigyoNo.setTop(T + 50);
    lblDataKbn.setTop(T + 50);
    txtRosenBangou.setTop(T + 600);
    CMB_SetGB.setTop(T + 600);
    lblRosenNo.setTop(T + 650);
    lblOuhuku.setTop(T + 650);
    // The buttons are null until the constructor's loop makes them, so a resize before that has to
    // pass them by.
    for (int k = 0; k < 4; ++k)
        if (cmdSetGrid[static_cast<std::size_t>(k)]) cmdSetGrid[static_cast<std::size_t>(k)]->setTop(k % 2 == 0 ? T : T + 600);
}

// The routes are read for the job alone; the chosen project is not part of the request.
void fEdit::txtJigyobango_Click() {
    std::vector<std::string> routes;
    if (const Outcome o = FcAccComRosenBangoMstSetCmb(currentJob(), routes); !o) showMessages(o.notices);
    txtRosenBangou.Clear();
    for (const std::string& r : routes) txtRosenBangou.AddItem(r);
}

// Item 0, the automatic re-ordering, is outside the range and keeps its state.
void fEdit::setEditItems(bool on) {
    for (int i = editItemsFirst; i <= editItemsLast; ++i) m2item[static_cast<std::size_t>(i)]->setEnabled(on);
}

void fEdit::pagesRead() {
    m1item[1]->setEnabled(true);
    for (int i = 0; i <= 5; ++i) m2item[static_cast<std::size_t>(i)]->setEnabled(true);
}

// Selects one row from col to the last column. The current cell is set first and the far corner
// after it, since the corner is counted from that cell.
void fEdit::FcEditSelectFrom(int row, int col) {
    Grid1.setRow(row);
    Grid1.setCol(col);
    Grid1.setRowSel(row);
    Grid1.setColSel(Grid1.Cols() - 1);
}

void fEdit::Grid1_GotFocus() {
    // A selection over several rows is left alone, because the setting buttons work on exactly
    // those rows and taking the focus must not shrink it.
    if (Grid1.RowSel() == Grid1.Row()) mdlGrid::FcGridSelectRow(Grid1);
}

// ---- Typing and the setting buttons ----

void fEdit::Grid1_KeyPress(int& KeyAscii) {
    if (KeyAscii == ui::vbKeySpace) {
        // Read before the click is carried out, since Grid1_Click may end the pending step and
        // clear the flag.
        const bool picking = edit.EditPending;
        Grid1_Click();
        // A space that picked a destination is not typed as well: it would leave a blank
        // label that the save takes for a section row.
        if (picking) {
            KeyAscii = 0;
            return;
        }
    }
    // Return on the last row adds an empty row below it, so that entry can go on past the end of
    // the grid.
    if (KeyAscii == ui::vbKeyReturn && Grid1.Row() == Grid1.Rows() - 1) Grid1.setRows(Grid1.Rows() + 1);
    const int col = Grid1.Col();
    if (!sectionKeyTaken(col, KeyAscii)) return;
    mdlGrid::FcGridKeyEditLimit(Grid1, static_cast<std::int16_t>(KeyAscii),
                                static_cast<std::int16_t>(sectionKeyLimit(col)));
}

void fEdit::cmdSetGrid_Click(int index) {
    std::string chosen;
    switch (index) {
    case 0: chosen = txtJigyobango.Text(); break;
    case 1: chosen = txtRosenBangou.Text(); break;
    case 2: chosen = cmbDatakbn.Text(); break;
    case 3: chosen = CMB_SetGB.Text(); break;
    default: return;
    }
    // The selection may have been made upwards: dragged from row 7 to row 3, Row is 7 and RowSel
    // 3, giving r1 = 3 and r2 = 7. Both are taken before the grid is rewritten and put back at the
    // end, so another button can be applied to the same rows.
    const int r1 = std::min(Grid1.Row(), Grid1.RowSel()), r2 = std::max(Grid1.Row(), Grid1.RowSel());
    SectionGrid g = model();
    FcEditSetGridColumn(g, index, chosen, r1, r2);
    show(g);
    // The walk over the rows leaves the current column on 0.
    Grid1.setCol(0);
    Grid1.setRow(r1);
    Grid1.setRowSel(r2);
}

// ---- File menu ----

void fEdit::m1item_Click(int index) {
    switch (index) {
    case 1: {
        // Both checks run on the grid itself before anything is copied or stored; if one fails,
        // the save is given up with the grid as typed.
        if (!mdlGrid::FcGridCheckCells(Grid1) ||
            !mdlGrid::FcGridCheckNumbers(Grid1))
            return;
        Common::SetMousePointer(ui::vbHourglass);
        SectionGrid g = model();
        const CodedOutcome saved = FcEditSaveGrid(currentJob(), g);
        // Shown whatever the outcome, so that changes the save made to the model reach the screen
        // before its messages do.
        show(g);
        Common::SetMousePointer(ui::vbDefault);
        showMessages(saved.outcome.notices);
        break;
    }
    case 2:
        // The editor is hidden while the modal form is open; Show(vbModal) returns only when that
        // form closes, and the editor then comes back.
        Hide();
        forms::fShuboRead->Show(ui::vbModal);
        Show();
        break;
    case 3:
        Hide();
        forms::fShubo->Show(ui::vbModal);
        Show();
        break;
    case 5:
        Common::SetMousePointer(ui::vbHourglass);
        GridRowBuf = {};
        Unload();
        Common::SetMousePointer(ui::vbDefault);
        break;
    default:
        break;
    }
}

// ---- Edit menu and the two-step edits ----

void fEdit::scrollBack(int top, int offset) {
    // The view's scroll range follows the removed rows first, so the top row set below
    // is the one it keeps.
    Grid1.doItemsLayout();
    const int last = Grid1.Rows() - 1;
    // Keeps the last 14 rows in view when the old top lies too near the new end. With 30 rows and
    // top 20, 33 is past the last row 29, so top becomes 16 and rows 16 to 29 show. A short grid
    // starts at row 1.
    if (top + 13 > last) top = std::max(Grid1.Rows() - 14, 1);
    Grid1.setTopRow(top);
    // TopRow is read back because the grid may have settled on another top than the one asked for.
    // The row at the old distance from it is selected, held between 1 and the last row.
    int row = Grid1.TopRow() + offset;
    if (row > last) row = last;
    FcEditSelectFrom(std::max(row, 1), 0);
}

// Items 0 to 2 do their work at once. Items 3 to 6 only note the kind of edit and its source and
// set EditPending; the next Grid1_Click then takes the clicked row as the destination. Column and
// row are read first because the steps below move the current cell.
void fEdit::m2item_Click(int index) {
    const int col = Grid1.Col();
    const int row = Grid1.Row();
    const Job job = currentJob();
    edit.tokyu = Common::CurTokyu;
    // The callback stays in edit after this method returns, so it holds its own copy of the job.
    // Only failures are reported.
    edit.flagDeleted = [job](const std::string& key) {
        if (const Outcome o = FccAccSetDelFlg(job, key, -1); !o) showMessages(o.notices);
    };
    switch (index) {
    case 0:
        Hide();
        // Must be set before the dialog is shown, as its Form_Load reads it to find the group to
        // start on.
        SelectedIndex = row;
        forms::fAutoSort->Show(ui::vbModal);
        Show();
        Grid1.setFocus();
        mdlGrid::FcGridSelectRow(Grid1);
        break;
    case 1: {
        // The row's place in the view, noted before the cut: row 12 under top row 8 gives offset
        // 4, and scrollBack selects the row at that distance again.
        const int top = Grid1.TopRow(), offset = row - top;
        Common::SetMousePointer(ui::vbHourglass);
        Grid1.setCol(0);
        SectionGrid g = model();
        // The cut row goes to ClipRow, which a later paste reads, so the paste item is switched on
        // only after a cut that succeeded.
        if (const Outcome cut = FcEditCutSection(g, edit, row, ClipRow); cut) {
            show(g);
            showMessages(cut.notices);
            scrollBack(top, offset);
            m2item[3]->setEnabled(true);
        }
        // scrollBack leaves the cursor in column 0, so the operator's column is put back.
        Grid1.setCol(col);
        Common::SetMousePointer(ui::vbDefault);
        break;
    }
    case 2: {
        const int top = Grid1.TopRow(), offset = row - top;
        Common::SetMousePointer(ui::vbHourglass);
        Grid1.setCol(0);
        edit.EditSourceNo = text::trim(Grid1.TextMatrix(row, colLabel));
        // A row without a label names no chain, and then nothing is cut; the view and the menu
        // items are still reset.
        if (!edit.EditSourceNo.empty()) {
            SectionGrid g = model();
            FcEditCutChain(g, edit);
            show(g);
        }
        scrollBack(top, offset);
        Common::SetMousePointer(ui::vbDefault);
        setEditItems(false);
        break;
    }
    case 3:
        // No source is noted here: the paste takes its row from ClipRow.
        edit.EditPending = true;
        edit.EditKind = kindPaste;
        ui::MsgBox("貼り付け先を選択してください。！");
        setEditItems(false);
        break;
    case 4:
        edit.EditPending = true;
        edit.EditKind = kindOverwrite;
        ui::MsgBox("移動さきを選択してください。！");
        edit.EditSourceNo = Grid1.TextMatrix(row, colLabel);
        Grid1.setCol(col);
        setEditItems(false);
        break;
    case 5:
        edit.EditPending = true;
        edit.EditKind = kindMoveGroup;
        ui::MsgBox("挿入さきを選択してください。！");
        // Group and number both start from the label of the row that was current when the menu was
        // chosen.
        edit.EditSourceGroup = edit.EditSourceNo = Grid1.TextMatrix(row, colLabel);
        Grid1.setCol(col);
        setEditItems(false);
        break;
    case 6: {
        edit.EditKind = kindJoin;
        edit.EditPending = true;
        edit.EditSourceGroup = edit.EditSourceNo = Grid1.TextMatrix(row, colLabel);
        // The model passed is a temporary, so what the search finds can only come back through
        // edit. Grid1_Click later compares JoinSourceFrom there with the destination.
        FcEditFindJoinSource(model(), edit);
        ui::MsgBox("接合さきを選択してください。！");
        Grid1.setRow(row);
        Grid1.setCol(col);
        setEditItems(false);
        break;
    }
    default:
        break;
    }
}

// Runs the step noted in edit with the clicked row as the model's current row. The grid is shown
// again even when the step fails, and its notices follow.
void fEdit::runPending() {
    Common::SetMousePointer(ui::vbHourglass);
    SectionGrid g = model();
    g.current = Grid1.Row();
    const Outcome done = FcEditExecute(g, edit);
    show(g);
    Common::SetMousePointer(ui::vbDefault);
    showMessages(done.notices);
    // The step may have removed rows, so the row to select is clamped to the grid as now shown.
    // showSections keeps at least two rows, so the upper bound is never below 1.
    FcEditSelectFrom(std::clamp(g.current, 1, Grid1.Rows() - 1), 0);
    setEditItems(false);
}

// A click has two meanings. With no step pending it only switches the edit items on; with one
// pending, the clicked row is the destination, and the kind of edit decides whether the row is
// accepted and what is asked. A row that is not accepted is ignored and the step stays pending.
void fEdit::Grid1_Click() {
    if (!edit.EditPending) {
        // Paste, item 3, is left as it stands, since it depends on a cut row and not on the click.
        for (int i : {1, 2, 4, 5, 6}) m2item[static_cast<std::size_t>(i)]->setEnabled(true);
        return;
    }
    setEditItems(false);
    const int row = Grid1.Row();
    FcEditSelectFrom(row, Grid1.Col());
    Grid1.setCol(0);
    const std::string label = text::trim(Grid1.TextMatrix(row, colLabel));
    const int ask = ui::vbYesNoCancel | ui::vbQuestion;
    switch (edit.EditKind) {
    case kindOverwrite: {
        // Overwriting needs a row with a label, as that label becomes EditTargetNo.
        if (label.empty()) return;
        edit.EditTargetNo = Grid1.TextMatrix(row, colLabel);
        FcEditSelectFrom(row, 0);
        // Yes carries the step out, No keeps it pending for another pick, and Cancel drops it. The
        // insert, join and paste questions below work alike.
        const int a = ui::MsgBox("上書きしますか。", ask, "操作確認");
        if (a == ui::vbYes) {
            edit.EditApplyMode = applyOverwrite;
            runPending();
        } else if (a == ui::vbNo) {
            ui::MsgBox("移動さきを選択してください。！");
        } else {
            edit.EditPending = false;
        }
        break;
    }
    case kindMoveGroup: {
        // A group is inserted at a row with a blank label only. The label therefore cannot tell
        // where to insert; the place is the current row that runPending hands over.
        if (!label.empty()) return;
        edit.EditTargetNo = Grid1.TextMatrix(row, colLabel);
        FcEditSelectFrom(row, 0);
        const int a = ui::MsgBox("挿入しますか。", ask, "操作確認");
        if (a == ui::vbYes) {
            edit.EditApplyMode = applyInsert;
            runPending();
        } else if (a == ui::vbNo) {
            ui::MsgBox("挿入先を選択してください。！");
        } else {
            edit.EditPending = false;
        }
        break;
    }
    case kindJoin: {
        if (label.empty()) return;
        edit.EditTargetNo = Grid1.TextMatrix(row, colLabel);
        edit.JoinTargetTo = Grid1.TextMatrix(row, colTo);
        edit.JoinTargetDate = Grid1.TextMatrix(row, colDate);
        FcEditSelectFrom(row, 0);
        // A join needs the destination's to-benchmark to equal the source's from-benchmark,
        // compared as exact text. On a mismatch this click joins nothing: Yes leaves the step
        // pending so that another row can be picked, any other answer ends it.
        if (edit.JoinTargetTo != edit.JoinSourceFrom) {
            if (ui::MsgBox("接合先に誤りがあります。処理を続けますか。", ui::vbYesNo | ui::vbQuestion, "操作確認") !=
                ui::vbYes)
                edit.EditPending = false;
            return;
        }
        const int a = ui::MsgBox("接合しますか。", ask, "操作確認");
        if (a == ui::vbYes) {
            edit.EditApplyMode = applyInsert;
            runPending();
        } else if (a == ui::vbNo) {
            ui::MsgBox("接合先を選択してください。！");
        } else {
            edit.EditPending = false;
        }
        break;
    }
    case kindPaste: {
        if (!label.empty()) return;
        const int a = ui::MsgBox("貼り付けますか。", ask, "操作確認");
        if (a == ui::vbYes) {
            // Pasting does not go through runPending: it needs only the clicked row and ClipRow.
            // The grid is rewritten only if the paste succeeds, but the step ends either way.
            SectionGrid g = model();
            if (FcEditPasteSection(g, row, ClipRow)) show(g);
            edit.EditPending = false;
        } else if (a == ui::vbNo) {
            ui::MsgBox("貼り付け先を選択してください。！");
        } else {
            edit.EditPending = false;
        }
        break;
    }
    default:
        break;
    }
}

}  // namespace fieldbook
