// The height-difference editor form: building the grid when the form loads, the attribute
// tabs, typing into the grid, and the save.

#include "fieldbook/fText.h"

#include "fieldbook/Forms.h"

#include "fieldbook/core/Masters.h"
#include "shared/Common.h"
#include "shared/mdlGrid.h"
#include "vb/Error.h"
#include "vb/Strings.h"

#include <cmath>

namespace fieldbook {

// The editor keeps its rows twice, in model_ and in the control Grid1. Loading, typing, the set
// buttons and a new run mark change model_ first, and the cells are then copied to the control.
// Form_Load opens the job database, resets the form through m1item_Click(0) and only then builds
// the rows. A build also yields failed_ and unmarked_, which stay on the form because the save
// needs them along with the rows. The runs in marks_ are handed to each rebuild until a save has
// stored them.
std::function<void()> fText::ShowMenu;

namespace forms {
ui::FormRef<fieldbook::fText> fText;
}

namespace {

// AppDir is used as it stands while the other folder gets a slash here, so AppDir has to end in a
// separator: the save appends the file name directly.
std::string programFolder() {
    if (!Common::AppDir.empty()) return Common::AppDir;
    return Common::ProgramFolder() + "/";
}

}  // namespace

void showTextGrid(ui::FlexGrid& grid, const TextGrid& model) { showGridModel(grid, model, TextCols); }

fText::fText() : ui::Form("fText") {
    setCaption("比高データファイル編集");
    setWidth(10125);
    setHeight(7395);
    // Entry 0 has no caption because m1item_Click(0) is the reset that Form_Load calls itself; 1
    // saves, 2 is the separator and 3 closes the form.
    static const char* const captions[] = {nullptr, "保存(&S)", "-", "終了(&X)"};
    addMenuItems(m1, m1item, captions, [this](int i) { m1item_Click(i); }, 1);
    // The order of these captions is the attribute index used throughout: combo, codeLabel,
    // nameLabel, pickAttribute, FcTextSetGrid and attributeColumn take the same 0 to 4, so a tab
    // cannot be moved here alone.
    static const char* const tabs[] = {"観測者(&A)", "使用測器(&B)", "使用標尺(&C)", "水準点等級(&D)", "新旧区分(&E)"};
    for (int t = 0; t < 5; ++t) {
        SSTab2.setTabCaption(t, tabs[t]);
        combo(t).Move(240, 240, 4200, 300);
        combo(t).Click = [this, t] { comboClick(t); };
        codeLabel(t).Move(4680, 240, 600, 300);
        nameLabel(t).Move(5400, 240, 3000, 300);
        cmdSetGrid[static_cast<std::size_t>(t)] = std::make_unique<ui::CommandButton>(SSTab2.page(t), "設定");
        cmdSetGrid[static_cast<std::size_t>(t)]->Move(8520, 200, 1000, 380);
        cmdSetGrid[static_cast<std::size_t>(t)]->Click = [this, t] { cmdSetGrid_Click(t); };
    }
    // The sections left out for want of a run mark: the list, the run and its button.
    SSTab2.setTabCaption(5, "往路・復路(&G)");
    lstKubunNashi.Move(240, 60, 6600, 720);
    CmbOuhuku.Move(6960, 240, 1400, 300);
    for (const char* run : {"往路", "復路", "取消"}) CmbOuhuku.AddItem(run);
    cmdSetGrid[5] = std::make_unique<ui::CommandButton>(SSTab2.page(5), "設定");
    cmdSetGrid[5]->Move(8520, 200, 1000, 380);
    cmdSetGrid[5]->Click = [this] { cmdSetGrid_Click(5); };
    lblToukyu.setCaption("ｺｰﾄﾞ");
    lbToukyumongon.setCaption("名称");
    lblShinkyuKubun.setCaption("ｺｰﾄﾞ");
    lblShinkyuKubunMei.setCaption("名称");
    Grid1.Move(120, 120, 9800, 4500);
    SSTab2.Move(120, 120 + 4500 + 460, 9800, 1200);
    Grid1.KeyPress = [this](int& k) { Grid1_KeyPress(k); };
    Grid1.setNumberCols({tcObserver, tcInstrument, tcRod, tcKind, tcOldNew, tcDist, tcDate});
    Grid1.GotFocus = [this] { Grid1_GotFocus(); };
}

ui::ComboBox& fText::combo(int tab) {
    switch (tab) {
    case 0: return CmbKansokushamei;
    case 1: return CmbShiyouKikaimei;
    case 2: return CmbShiyouHyoushakumei;
    case 3: return CmbToukyu;
    default: return CmbShinkyuKubun;
    }
}

ui::Label& fText::codeLabel(int tab) {
    switch (tab) {
    case 0: return lblKansokushaNo;
    case 1: return lblShiyoukikaiNo;
    case 2: return lblHyosyakuNo;
    case 3: return lblToukyu;
    default: return lblShinkyuKubun;
    }
}

ui::Label& fText::nameLabel(int tab) {
    switch (tab) {
    case 0: return lblKansokushaName;
    case 1: return lblShiyoukikaiName;
    case 2: return lblHyousyaku;
    case 3: return lbToukyumongon;
    default: return lblShinkyuKubunMei;
    }
}

bool fText::FcTextInitGrid() {
    model_ = TextGrid();
    // The heading row alone first, so that no cell of an earlier build stays.
    Grid1.setRows(1);
    // Fifteen rows serve only to work out the height, 15 * 300 = 4500, as in the constructor; the
    // count drops to 2 at the end, the heading and one empty row.
    Grid1.setRows(15);
    Grid1.setCols(TextCols);
    Grid1.setHeight(Grid1.Rows() * 300);
    for (int c = 0; c < TextCols; ++c) {
        Grid1.setColWidth(c, textColumnWidths()[static_cast<std::size_t>(c)]);
        Grid1.setFixedAlignment(c, ui::flexAlignLeftBottom);
        Grid1.setColAlignment(c, ui::flexAlignLeftCenter);
        Grid1.setTextMatrix(0, c, textHeadings()[static_cast<std::size_t>(c)]);
    }
    // A full date and an interval's distance shown whole in the dialog face.
    Grid1.widenColumnFor(5, "0000/00/00");
    Grid1.widenColumnFor(8, "0000.0");
    Grid1.setFixedRows(1);
    Grid1.setFixedCols(0);
    Grid1.setRow(1);
    Grid1.setCol(0);
    Grid1.setRows(2);
    return true;
}

// The database must be open before the lists and rows are read, and the reset must come before the
// build because it empties model_ and marks_. An exception on the way is shown and ends the
// program, so the tab and focus steps at the end are then skipped.
void fText::Form_Load() {
    Common::SetMousePointer(ui::vbHourglass);
    try {
        Common::JobDb = dao::DBEngine::Workspaces(0).OpenDatabase(Common::DbPath);
        m1item_Click(0);
        const Job job = currentJob();
        std::vector<std::string> items;
        // lists and fillers are paired by position, so both arrays have to be changed together. A
        // filler that reports failure only shows its notices, and the load goes on.
        ui::ComboBox* lists[] = {&CmbShiyouHyoushakumei, &CmbShiyouKikaimei, &CmbKansokushamei};
        Outcome (*fillers[])(dao::Database&, const Job&, std::vector<std::string>&) = {
            FcAccSetCmbShiyouHyoushakumei, FcAccSetCmbShiyouKikaimei, FcAccSetCmbKansokushamei};
        for (int i = 0; i < 3; ++i) {
            lists[i]->Clear();
            if (const Outcome o = fillers[i](Common::JobDb, job, items); !o) showMessages(o.notices);
            for (const std::string& it : items) lists[i]->AddItem(it);
        }
        std::vector<std::string> kinds, oldNew;
        FcTextSetCmbKubun(kinds, oldNew);
        CmbToukyu.Clear();
        for (const std::string& it : kinds) CmbToukyu.AddItem(it);
        CmbShinkyuKubun.Clear();
        for (const std::string& it : oldNew) CmbShinkyuKubun.AddItem(it);

        const BuildResult r = buildTextGrid(job, model_, marks_);
        failed_ = r.failed;
        unmarked_ = r.unmarked;
        showTextGrid(Grid1, model_);
        showUnmarked();
        Common::SetMousePointer(ui::vbDefault);
        showMessages(r.outcome.notices);
    } catch (const std::exception& e) {
        Common::SetMousePointer(ui::vbDefault);
        ui::MsgBox(vb::errorDescription(e), ui::vbCritical, "Form_Load");
        Common::EndProgram();
        return;
    }
    SSTab2.setTab(0);
    Grid1.setRow(1);
    Grid1.setCol(0);
    Grid1.setFocus();
    Common::SetMousePointer(ui::vbDefault);
}

void fText::Form_Unload(int& /*Cancel*/) { closeTaskForm(ShowMenu); }

// Grid width and height follow the form in the proportions of the constructor, while the tabs keep
// their height of 1200. A form of 20250 by 14790 gives a grid of 19600 by 9000 and puts the tabs
// at 120 + 9000 + 460 = 9580.
void fText::Form_Resize() {
    const int w = static_cast<int>(std::lround(Width() * 9800.0 / 10125.0));
    const int h = static_cast<int>(std::lround(Height() * 4500.0 / 7395.0));
    Grid1.Move(120, 120, w, h);
    SSTab2.Move(120, 120 + h + 460, w, 1200);
}

void fText::m1item_Click(int index) {
    switch (index) {
    case 0:
        FcTextInitGrid();
        // FcTextInitGrid has just set the fixed height of 4500, so the layout is worked out again
        // from the form's present size.
        Form_Resize();
        for (int t = 0; t < 3; ++t) {
            codeLabel(t).setCaption("");
            nameLabel(t).setCaption("");
        }
        for (int t = 0; t < 5; ++t) combo(t).setListIndex(-1);
        failed_.clear();
        unmarked_.clear();
        marks_.clear();
        lstKubunNashi.Clear();
        CmbOuhuku.setListIndex(-1);
        break;
    case 1: {
        Common::SetMousePointer(ui::vbHourglass);
        if (!mdlGrid::FcGridCheckCells(Grid1)) {
            Common::SetMousePointer(ui::vbDefault);
            return;
        }
        if (const Outcome checked = FcTextInputCheck(model_, failed_); !checked) {
            Common::SetMousePointer(ui::vbDefault);
            showMessages(checked.notices);
            return;
        }
        if (ui::MsgBox("データを保存します。前内容は削除されます。よろしいですか？", ui::vbOKCancel, "確認") ==
            ui::vbOK) {
            Common::SetMousePointer(ui::vbHourglass);
            const Outcome saved =
                FcTextSave(currentJob(), model_, programFolder() + "Ravotext.txt", failed_, unmarked_);
            Common::SetMousePointer(ui::vbDefault);
            if (saved) {
                // The runs given here are stored now: their sections leave the list.
                std::erase_if(unmarked_, [](const UnmarkedSection& s) { return !s.mark.empty(); });
                // The marks are dropped only after a successful save, so the runs given by the
                // operator are still there for another try when it fails.
                marks_.clear();
                showUnmarked();
                ui::MsgBox("保存しました");
                if (const std::string left = unmarkedSaveMessage(unmarked_); !left.empty())
                    ui::MsgBox(left, ui::vbExclamation);
            } else {
                showMessages(saved.notices);
            }
        }
        Common::SetMousePointer(ui::vbDefault);
        break;
    }
    case 3: Unload(); break;
    default: break;
    }
}

// The code label is more than display: cmdSetGrid_Click reads the code back from it. When
// pickAttribute returns false, both labels keep their earlier texts.
void fText::comboClick(int tab) {
    std::string code, name;
    if (!pickAttribute(tab, combo(tab).Text(), code, name)) return;
    codeLabel(tab).setCaption(code);
    nameLabel(tab).setCaption(name);
}

// The list has one line per entry of unmarked_ in the same order, because setRun uses the list
// position as the index. The selection is kept by position, and dropped when the list has become
// too short for it.
void fText::showUnmarked() {
    const int keep = lstKubunNashi.ListIndex();
    lstKubunNashi.Clear();
    for (const UnmarkedSection& s : unmarked_) lstKubunNashi.AddItem(unmarkedLine(s));
    if (keep >= 0 && keep < lstKubunNashi.ListCount()) lstKubunNashi.setListIndex(keep);
}

void fText::setRun() {
    const int i = lstKubunNashi.ListIndex();
    if (i < 0 || i >= static_cast<int>(unmarked_.size())) {
        ui::MsgBox("往路・復路を指定する区間を一覧から選んでください", ui::vbExclamation);
        return;
    }
    const std::string chosen = vb::Trim(CmbOuhuku.Text());
    // An empty run stands for 取消 and removes the mark below; a text that is none of the three
    // words ends the method before anything changes.
    std::string run;
    if (chosen == "往路") run = "I";
    else if (chosen == "復路") run = "II";
    else if (chosen != "取消") {
        ui::MsgBox("往路・復路を入力して下さい", ui::vbExclamation);
        return;
    }
    // This reference points into unmarked_, which is replaced after the build, so s must not be
    // used beyond the marks_ update.
    const UnmarkedSection& s = unmarked_[static_cast<std::size_t>(i)];
    if (s.key < 0) {
        ui::MsgBox("この区間は手簿並替編集で往路・復路を指定してください", ui::vbExclamation);
        return;
    }
    if (run.empty()) marks_.erase(s.key);
    else marks_[s.key] = run;
    // The grid is built again with the runs given; what the operator set in it stays.
    Common::SetMousePointer(ui::vbHourglass);
    try {
        // Building into a separate grid leaves model_, failed_ and unmarked_ at the earlier build
        // if buildTextGrid throws. The typed values have to be carried over before the move, since
        // model_ is where they are kept.
        TextGrid rebuilt;
        const BuildResult r = buildTextGrid(currentJob(), rebuilt, marks_, false);
        keepTypedValues(model_, rebuilt);
        model_ = std::move(rebuilt);
        failed_ = r.failed;
        unmarked_ = r.unmarked;
        const int row = Grid1.Row();
        showTextGrid(Grid1, model_);
        if (row < Grid1.Rows()) Grid1.setRow(row);
        showUnmarked();
        Common::SetMousePointer(ui::vbDefault);
        showMessages(r.outcome.notices);
    } catch (const std::exception& e) {
        Common::SetMousePointer(ui::vbDefault);
        ui::MsgBox(vb::errorDescription(e), ui::vbCritical);
    }
}

void fText::cmdSetGrid_Click(int index) {
    if (index == 5) {
        setRun();
        return;
    }
    // Nothing chosen on the tab: say which attribute is missing, as the save's check does,
    // and leave the grid and its selection as they are.
    if (vb::Trim(combo(index).Text()).empty()) {
        static const char* const names[] = {"観測者", "使用測器", "使用標尺", "水準点等級", "新旧区分"};
        if (index >= 0 && index < 5) {
            ui::MsgBox(std::string(names[index]) + "を入力して下さい", ui::vbExclamation);
            return;
        }
    }
    const SelectionAfter s = FcTextSetGrid(model_, index, Grid1.Row(), Grid1.RowSel(), combo(index).Text(),
                                           codeLabel(index).text().toStdString());
    const int col = attributeColumn(index);
    // Only the column of this attribute is copied, over the rows returned in s; the heading row 0
    // and rows that the model or the control lacks are skipped.
    for (int r = s.row; r <= s.endRow && r < model_.Rows() && r < Grid1.Rows(); ++r)
        if (r >= 1) Grid1.setTextMatrix(r, col, model_.cell(r, col));
    Grid1.setCol(s.col);
    Grid1.setRow(s.row);
    Grid1.setRowSel(s.endRow);
}

// FcTextKeyPress decides what a key does to the cell, and the control is brought in line only when
// the model changed. Clearing KeyAscii keeps the control from handling the key a second time.
void fText::Grid1_KeyPress(int& KeyAscii) {
    const int row = Grid1.Row(), col = Grid1.Col();
    if (row >= model_.Rows()) model_.moveRow(row);
    const Job job = currentJob();
    const bool changed = FcTextKeyPress(model_, row, col, KeyAscii, [&](const std::string& code) {
        try {
            return FcAccGetShiyouKikaimei(job, code);
        } catch (const std::exception& e) {
            ui::MsgBox(vb::errorDescription(e), ui::vbCritical, "FcAccGetShiyouKikaimei");
            return std::string();
        }
    });
    if (changed) Grid1.setTextMatrix(row, col, model_.cell(row, col));
    KeyAscii = 0;
}

// A range of several rows is left alone here, so that coming back to the grid does not lose the
// rows chosen for the next setting.
void fText::Grid1_GotFocus() {
    if (Grid1.RowSel() == Grid1.Row()) mdlGrid::FcGridSelectRow(Grid1);
}

}  // namespace fieldbook
