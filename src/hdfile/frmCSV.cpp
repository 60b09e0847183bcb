// RAVOEXPORT's window: the conversion of the job into ws.txt with its grid and save, and the
// benchmark history editor.

#include "hdfile/frmCSV.h"

#include "hdfile/core/GridText.h"
#include "hdfile/core/Rireki.h"
#include "hdfile/core/StartUpgrade.h"
#include "hdfile/core/WsFile.h"

#include "shared/Common.h"
#include "vb/Blanks.h"
#include "vb/Error.h"
#include "vb/Strings.h"
#include "win/SingleInstance.h"

#include <QCoreApplication>

#include <memory>

namespace ravoexport {

namespace forms {
// Runs a single window with two independent halves that both work on the job database at
// Common::DbPath. The conversion half has a text file written from the job, reads it back into the
// grid one character per cell, and on saving joins the cells into lines again. The history half
// goes from search to edit and back: cmdSearch_Click looks up one benchmark and unlocks the
// fields, and saving, deleting or clearing locks them again. RirekiFound carries the result of the
// search to the save. Form_Load has to come first, because it sets the path and upgrades the
// database that both halves open.
ui::FormRef<ravoexport::frmCSV> frmCSV;
}

namespace core = hdfile::core;

namespace {

constexpr int kCharCols = 100;  // character columns the grid starts with
constexpr int kGridRows = 20;

using vb::trimmed;

}  // namespace

namespace {
// Keeps the guard alive after Main returns; as a local it would be destroyed there and no longer
// mark the program as running.
std::unique_ptr<win::SingleInstance> g_instance;
}

void resetForTests() { g_instance.reset(); }

bool Main() {
    // A second start ends at once, without a message.
    auto guard = std::make_unique<win::SingleInstance>("RAVOEXPORT");
    if (guard->alreadyRunning()) return false;
    g_instance = std::move(guard);
    forms::frmCSV->Show();
    return true;
}

frmCSV::frmCSV() : ui::Form("frmCSV") {
    setCaption("観測比高データファイル");
    SSTab1.setTabCaption(0, "データ(&A)");
    SSTab1.setTabCaption(1, "履歴(&B)");

    CmdCSVTrans.Click = [this] { CmdCSVTrans_Click(); };
    for (int i = 0; i < 3; ++i) {
        m1item[i].Index = i;
        // The index is captured by value, because the loop variable is gone by the time a menu
        // entry is clicked.
        m1item[i].Click = [this, i] { m1item_Click(i); };
    }
    cmdSearch.Click = [this] { cmdSearch_Click(); };
    cmdOK.Click = [this] { cmdOK_Click(); };
    cmdDelete.Click = [this] { cmdDelete_Click(); };
    cmdClear.Click = [this] { cmdClear_Click(); };
    cmbSokutei.Click = [this] { cmbSokutei_Click(); };

    // Key rules: mode 1 digits, mode 2 digits, "-", "." and capitals; the apostrophe and
    // Enter never pass (Enter does not move the focus here).
    auto mode = [](ui::TextBox& box, int m) { box.KeyPress = [m](int& k) { core::FcKeyFilter(k, m); }; };
    mode(txtHyoseki, 2);
    mode(txtJyu, 2);
    for (ui::TextBox* b : {&txtNen, &txtTuki, &txtNiti, &txtIdo[0], &txtIdo[1], &txtKeido[0], &txtKeido[1]}) mode(*b, 1);
    mode(txtIdo[2], 2);
    mode(txtKeido[2], 2);
    // The height filter needs the text already in the box as well as the key, so the lambda keeps
    // a pointer to its box. The boxes are members of the form, so the pointer stays valid as long
    // as the handler does.
    for (ui::TextBox* b : {&txtOldHyoukou, &txtNewHyoukou})
        b->KeyPress = [b](int& k) { core::heightKeyFilter(b->Text(), k); };
    for (ui::TextBox* b : {&txtNen, &txtTuki, &txtNiti, &txtIdo[0], &txtIdo[1], &txtKeido[0], &txtKeido[1], &txtOldHyoukou,
                           &txtNewHyoukou})
        b->setNumberEntry(true);

    txtHyoseki.setMaxLength(11);
    for (ui::TextBox* b : {&txtNen, &txtTuki, &txtNiti, &txtIdo[0], &txtIdo[1], &txtIdo[2], &txtKeido[1], &txtKeido[2]})
        b->setMaxLength(2);
    // Longitude degrees go up to 180 and need three characters, while latitude degrees fit in two.
    // The seconds start at two and are changed later by cmbSokutei_Click.
    txtKeido[0].setMaxLength(3);
    txtOldHyoukou.setMaxLength(10);
    txtNewHyoukou.setMaxLength(10);
    txtJyu.setMaxLength(9);
    // Every box of the history tab takes Latin input, the input method switched off.
    constexpr int vbIMEOff = 2;
    for (ui::TextBox* b : {&txtHyoseki, &txtNen, &txtTuki, &txtNiti, &txtOldHyoukou, &txtNewHyoukou, &txtIdo[0],
                           &txtIdo[1], &txtIdo[2], &txtKeido[0], &txtKeido[1], &txtKeido[2], &txtJyu})
        b->setIMEMode(vbIMEOff);

    // The counter hands out consecutive positions, so the order of these lines is the order of the
    // Tab key. A new control only needs its line in the right place.
    int tab = 0;
    cmbTokyu.setTabIndex(tab++);
    txtHyoseki.setTabIndex(tab++);
    cmdSearch.setTabIndex(tab++);
    cmbHenkou.setTabIndex(tab++);
    cmbNengo.setTabIndex(tab++);
    txtNen.setTabIndex(tab++);
    txtTuki.setTabIndex(tab++);
    txtNiti.setTabIndex(tab++);
    txtOldHyoukou.setTabIndex(tab++);
    txtNewHyoukou.setTabIndex(tab++);
    for (auto& b : txtIdo) b.setTabIndex(tab++);
    for (auto& b : txtKeido) b.setTabIndex(tab++);
    txtJyu.setTabIndex(tab++);
    cmdOK.setTabIndex(tab++);
    cmdDelete.setTabIndex(tab++);
    cmdClear.setTabIndex(tab++);
    cmbSokutei.setTabIndex(tab++);
    layout();
}

// Places everything for the design size of 6930 by 6375. Form_Resize repeats the sizes of the
// form, tab control and grid as well as the top of the button row, so a change to those numbers
// has to be made in both methods.
void frmCSV::layout() {
    setWidth(6930);
    setHeight(6375);
    SSTab1.Move(120, 120, 6615, 5655);
    Grid1.Move(120, 480, 5670, 3800);
    txtWarekiChk.Move(120, 4400, 2000, 300);
    CmdCSVTrans.Move(3900, 4400, 1800, 420);

    const int labelLeft = 240, boxLeft = 1500, rowHeight = 380;
    int y = 500;
    // Each call places one label and box at y and then moves y down by 380, so the rows appear in
    // the order of the calls: the first at 500, the second at 880.
    auto row = [&](ui::Label& label, auto& box, int width) {
        label.Move(labelLeft, y + 40, 1200, 300);
        box.Move(boxLeft, y, width, 300);
        y += rowHeight;
    };
    row(lblTokyu, cmbTokyu, 2800);
    row(lblHyoseki, txtHyoseki, 1500);
    // row() has already moved y on, so one row height is taken off to put the button beside the
    // benchmark number.
    cmdSearch.Move(3200, y - rowHeight, 900, 330);
    row(lblHenkou, cmbHenkou, 1800);
    row(lblNengo, cmbNengo, 1100);
    txtNen.Move(boxLeft, y, 400, 300);
    lblNen.Move(boxLeft + 420, y + 40, 250, 300);
    txtTuki.Move(boxLeft + 700, y, 400, 300);
    lblTuki.Move(boxLeft + 1120, y + 40, 250, 300);
    txtNiti.Move(boxLeft + 1400, y, 400, 300);
    lblNiti.Move(boxLeft + 1820, y + 40, 250, 300);
    y += rowHeight;
    row(lblOldHyoukou, txtOldHyoukou, 1300);
    row(lblNewHyoukou, txtNewHyoukou, 1300);
    // Lays out degrees, minutes and seconds from left to right, each box starting 280 after the
    // end of the one before: at 1500, 2230 and 2910. The unit label stands 20 to the right of its
    // box.
    auto coordinates = [&](ui::Label& label, ui::TextBox* boxes, ui::Label* units) {
        label.Move(labelLeft, y + 40, 1200, 300);
        const int widths[3] = {450, 400, 900};
        int x = boxLeft;
        for (int i = 0; i < 3; ++i) {
            boxes[i].Move(x, y, widths[i], 300);
            units[i].Move(x + widths[i] + 20, y + 40, 250, 300);
            x += widths[i] + 280;
        }
        y += rowHeight;
    };
    // Remembers the top of the latitude row before y moves on, so that the measuring method can
    // stand to the right of it with its label 300 higher.
    const int coordinatesTop = y;
    coordinates(lblIdo, txtIdo, lblIdoUnit);
    coordinates(lblKeido, txtKeido, lblKeidoUnit);
    lblSokutei.Move(4400, coordinatesTop - 300, 1200, 300);
    cmbSokutei.Move(4400, coordinatesTop, 1900, 300);
    row(lblJyu, txtJyu, 1300);
    y += 120;
    cmdOK.Move(labelLeft, y, 1200, 420);
    cmdDelete.Move(labelLeft + 1400, y, 1200, 420);
    cmdClear.Move(labelLeft + 2800, y, 1500, 420);
}

// The path is set before the job is read or the database opened, since both depend on it. The
// upgrade runs before the fields are set up, and its failure ends the program; the return after
// EndProgram keeps the rest of the load from running.
void frmCSV::Form_Load() {
    Common::SetMousePointer(11);
    // The current job read ahead is taken once.
    const bool readAhead = Common::TakeCurrentJobReadAhead();
    Common::DbPath = Common::GetCommandLine();
    if (!readAhead) Common::ReadCurrentJob();
    try {
        dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(Common::DbPath);
        // The job database in the current layout: the history window writes, among others,
        // Rireki's measuring method and seconds with decimals.
        core::upgradeJobAtStart(db);
        db.Close();
    } catch (const std::exception& e) {
        // Without the history table the program cannot work: say why and end.
        Common::SetMousePointer(0);
        ui::MsgBox(vb::errorDescription(e) + "\n" + Common::DbPath, ui::vbCritical, "FcRirekiColumnUpgrade");
        Common::EndProgram();
        return;
    }
    for (auto [list, items] : {std::pair{&cmbHenkou, &core::kHenkouItems}, std::pair{&cmbNengo, &core::kNengoItems},
                               std::pair{&cmbTokyu, &core::kTokyuItems}, std::pair{&cmbSokutei, &core::kSokuteiItems}}) {
        list->Clear();
        list->AddItems(*items);
    }
    cmbNengo.setListIndex(4);
    txtWarekiChk.setValue(ui::vbChecked);
    FcInitCSVGrid();
    FcRirekiInputMode(false);
    // There is nothing to save until a conversion has been shown; CmdCSVTrans_Click enables this
    // entry.
    m1item[1].setEnabled(false);
    SSTab1.setTab(0);
    Common::SetMousePointer(0);
}

// Scales sizes against the design size and leaves left edges alone. At twice the design width, for
// example, the grid becomes 11340 wide. The history tab keeps its layout.
void frmCSV::Form_Resize() {
    const double a = Width() / 6930.0, b = Height() / 6375.0;
    SSTab1.setWidth(static_cast<int>(6615 * a));
    SSTab1.setHeight(static_cast<int>(5655 * b));
    Grid1.setWidth(static_cast<int>(5670 * a));
    Grid1.setHeight(static_cast<int>(3800 * b));
    // The era box and the conversion button stay below the grid's foot as laid out.
    const int below = Grid1.Top() + Grid1.Height() + (4400 - (480 + 3800));
    txtWarekiChk.setTop(below);
    CmdCSVTrans.setTop(below);
}

// ---- the conversion ------------------------------------------------------------------

void frmCSV::setGridColumns(int cols) {
    // Only columns that are new get a heading and width. Growing from 101 to 121 columns labels
    // 101 to 120; column 0 is left out because it holds the line numbers.
    const int from = Grid1.Cols();
    Grid1.setCols(cols);
    for (int c = std::max(1, from); c < cols; ++c) {
        Grid1.setTextMatrix(0, c, std::to_string(c));
        Grid1.setColWidth(c, 283.5);
        Grid1.widenColumnFor(c, std::to_string(c));
    }
}

// The fixed row and column are released first so that the grid can shrink, and a second row is
// back before one is fixed again, because a FlexGrid needs at least one row that is not fixed.
void frmCSV::FcInitCSVGrid() {
    Grid1.setFixedRows(0);
    Grid1.setFixedCols(0);
    Grid1.setRows(1);
    Grid1.setRows(2);
    Grid1.setFixedRows(1);
    Grid1.Clear();
    // Cutting the grid to one column drops those a longer line had added, so it returns to 101:
    // the line number and 100 characters.
    Grid1.setCols(1);
    Grid1.setCols(kCharCols + 1);
    Grid1.setRows(kGridRows);
    Grid1.setTextMatrix(0, 0, "行");
    Grid1.setColWidth(0, 567);
    for (int c = 1; c <= kCharCols; ++c) {
        Grid1.setTextMatrix(0, c, std::to_string(c));
        Grid1.setColWidth(c, 283.5);
        // The column's number in its heading shows whole.
        Grid1.widenColumnFor(c, std::to_string(c));
    }
    Grid1.setRow(1);
    Grid1.setCol(0);
}

bool frmCSV::FcReadCSVToGrid() {
    std::vector<std::string> lines;
    try {
        // Reading comes before the grid is emptied, so a file that cannot be read leaves the
        // earlier display in place.
        lines = core::readLinesAndDelete(CsvFilePath);
    } catch (const std::exception& e) {
        ui::MsgBox(vb::errorDescription(e) + "\n" + CsvFilePath, ui::vbCritical, "FcReadCSVToGrid");
        return false;
    }
    // Every display starts from an empty grid, so no cell of an earlier, longer file stays.
    FcInitCSVGrid();
    Grid1.setRedraw(false);
    int row = 0;
    for (const std::string& line : lines) {
        ++row;
        if (row >= Grid1.Rows()) Grid1.setRows(row + 1);
        Grid1.setTextMatrix(row, 0, std::to_string(row));
        const std::vector<std::string> cells = core::lineCells(line);
        // A line longer than the grid widens it: nothing is cut.
        if (static_cast<int>(cells.size()) + 1 > Grid1.Cols()) setGridColumns(static_cast<int>(cells.size()) + 1);
        for (size_t i = 0; i < cells.size(); ++i) Grid1.setTextMatrix(row, static_cast<int>(i) + 1, cells[i]);
    }
    Grid1.setRedraw(true);
    return true;
}

// Skips the heading row and the line numbers. Unused rows come back as empty strings: a file of 5
// lines in the starting grid gives 19 texts, the last 14 empty.
std::vector<std::string> frmCSV::gridRowTexts() const {
    std::vector<std::string> texts;
    for (int r = 1; r < Grid1.Rows(); ++r) {
        std::string t;
        for (int c = 1; c < Grid1.Cols(); ++c) t += Grid1.TextMatrix(r, c);
        texts.push_back(t);
    }
    return texts;
}

void frmCSV::CmdCSVTrans_Click() {
    CsvFilePath = Common::AppDir + "ws.txt";
    Common::SetMousePointer(11);
    // Lets the window process pending events, such as repainting, before the conversion blocks it.
    QCoreApplication::processEvents();
    const core::HikoOptions options{txtWarekiChk.Value() == ui::vbChecked, Common::CurTokyu};
    const core::WsResult r = core::writeWsFile(Common::DbPath, CsvFilePath, Common::CurJobId, options);
    if (!r.ok) {
        Common::SetMousePointer(0);
        // A master value the office can correct is a warning, refused under the program's name
        // as the program's other boxes are; a writer's failure is critical, under its name.
        const bool master = r.title == core::kMasterValueTitle;
        ui::MsgBox(r.message, master ? ui::vbExclamation : ui::vbCritical, master ? ui::appTitle() : r.title);
        return;
    }
    const bool shown = FcReadCSVToGrid();
    Common::SetMousePointer(0);
    if (!shown) return;
    ui::MsgBox("終了しました");
    m1item[1].setEnabled(true);
}

void frmCSV::m1item_Click(int Index) {
    switch (Index) {
    case 0:
        FcRirekiClear();
        FcInitCSVGrid();
        break;
    case 1: {
        ui::FileDialogRequest req;
        req.save = true;
        req.filter = "テキストファイル(*.txt)|*.txt";
        const std::optional<std::string> chosen = ui::prompter().fileDialog(req);
        if (!chosen) return;  // cancelled
        CsvFilePath = *chosen;
        // An empty result ends the save without a message; otherwise the returned name replaces
        // the chosen one.
        const std::string name = core::saveFileName(CsvFilePath);
        if (name.empty()) return;
        CsvFilePath = name;
        Common::SetMousePointer(11);
        try {
            core::saveGridText(CsvFilePath, gridRowTexts());
        } catch (const std::exception& e) {
            Common::SetMousePointer(0);
            ui::MsgBox(std::to_string(vb::errorNumber(e)) + ":" + vb::errorDescription(e));
            return;
        }
        Common::SetMousePointer(0);
        ui::MsgBox("保存しました");
        // The displayed text has now been saved, so the entry stays disabled until the next
        // conversion.
        m1item[1].setEnabled(false);
        break;
    }
    case 2: Unload(); break;
    default: break;
    }
}

// ---- the benchmark history -------------------------------------------------------------

void frmCSV::FcRirekiClear() {
    cmbTokyu.setListIndex(-1);
    // This combo box accepts typed text, which need not belong to any list entry, so the text is
    // emptied as well as the selection.
    cmbTokyu.setText("");
    cmbHenkou.setListIndex(-1);
    cmbSokutei.setListIndex(-1);
    cmbNengo.setListIndex(3);
    for (ui::TextBox* b : {&txtHyoseki, &txtNen, &txtTuki, &txtNiti, &txtOldHyoukou, &txtNewHyoukou, &txtJyu})
        b->setText("");
    for (int i = 0; i < 3; ++i) {
        txtIdo[i].setText("");
        txtKeido[i].setText("");
    }
}

// Search fields and edit fields are enabled in turn. Locking the grade and benchmark number during
// editing makes sure that save and delete build the same key as the search, and that RirekiFound
// still applies to it. cmdClear is in neither list, so editing can be abandoned at any time.
void frmCSV::FcRirekiInputMode(bool edit) {
    for (QWidget* w : std::initializer_list<QWidget*>{&cmbTokyu, &txtHyoseki, &cmdSearch}) w->setEnabled(!edit);
    for (QWidget* w : std::initializer_list<QWidget*>{&cmbHenkou, &cmbNengo, &txtNen, &txtTuki, &txtNiti,
                                                      &txtOldHyoukou, &txtNewHyoukou, &txtIdo[0], &txtIdo[1],
                                                      &txtIdo[2], &txtKeido[0], &txtKeido[1], &txtKeido[2], &txtJyu,
                                                      &cmdOK, &cmdDelete})
        w->setEnabled(edit);
}

void frmCSV::cmbSokutei_Click() {
    if (cmbSokutei.ListIndex() < 0) return;
    // A method without a length of its own leaves the current limit on the seconds unchanged.
    if (const std::optional<int> n = core::secondsMaxLength(cmbSokutei.Text())) {
        txtIdo[2].setMaxLength(*n);
        txtKeido[2].setMaxLength(*n);
    }
}

void frmCSV::cmdSearch_Click() {
    if (trimmed(cmbTokyu.Text()).empty() || trimmed(txtHyoseki.Text()).empty()) return;
    const core::RirekiKey key = core::keyOf(cmbTokyu.Text(), txtHyoseki.Text());
    try {
        dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(Common::DbPath);
        const std::optional<core::RirekiShown> s = core::searchRireki(db, Common::CurJobId, key);
        db.Close();
        // Set only after the search and the close have succeeded. On an error the window stays in
        // search mode.
        RirekiFound = s.has_value();
        if (s) {
            cmbHenkou.setListIndex(s->henkouIndex);
            cmbNengo.setListIndex(s->nengoIndex);
            txtNen.setText(s->nen);
            txtTuki.setText(s->tuki);
            txtNiti.setText(s->niti);
            cmbSokutei.setListIndex(s->sokuteiIndex);
            txtOldHyoukou.setText(s->oldHeight);
            txtNewHyoukou.setText(s->newHeight);
            txtJyu.setText(s->gravity);
            for (int i = 0; i < 3; ++i) {
                txtIdo[i].setText(s->ido[static_cast<size_t>(i)]);
                txtKeido[i].setText(s->keido[static_cast<size_t>(i)]);
            }
        }
    } catch (const std::exception& e) {
        ui::MsgBox(vb::errorDescription(e), ui::vbCritical, "cmdSearch_Click");
        return;
    }
    // Also reached when no row was found: the fields then keep their contents and the save
    // receives RirekiFound as false, for a new row.
    FcRirekiInputMode(true);
}

void frmCSV::cmdOK_Click() {
    core::RirekiInput in;
    // A list without a selection is passed on as empty text.
    in.henkou = cmbHenkou.ListIndex() >= 0 ? cmbHenkou.Text() : std::string();
    in.nengo = cmbNengo.ListIndex() >= 0 ? cmbNengo.Text() : std::string();
    in.sokutei = cmbSokutei.ListIndex() >= 0 ? cmbSokutei.Text() : std::string();
    in.nen = txtNen.Text();
    in.tuki = txtTuki.Text();
    in.niti = txtNiti.Text();
    in.oldHeight = txtOldHyoukou.Text();
    in.newHeight = txtNewHyoukou.Text();
    in.gravity = txtJyu.Text();
    for (int i = 0; i < 3; ++i) {
        in.ido[static_cast<size_t>(i)] = txtIdo[i].Text();
        in.keido[static_cast<size_t>(i)] = txtKeido[i].Text();
    }
    if (!core::saveAllowed(cmbTokyu.Text(), txtHyoseki.Text(), in)) return;
    if (ui::MsgBox("更新します。よろしいですか？", ui::vbOKCancel, ui::appTitle()) == ui::vbCancel) return;
    const core::RirekiKey key = core::keyOf(cmbTokyu.Text(), txtHyoseki.Text());
    try {
        dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(Common::DbPath);
        // Closes the database on every way out, including an exception from the save. Errors from
        // Close are swallowed because an exception leaving a destructor would terminate the
        // program.
        struct Closer {
            dao::Database& db;
            ~Closer() {
                try {
                    db.Close();
                } catch (...) {
                }
            }
        } closer{db};
        try {
            core::saveRireki(db, Common::CurJobId, RirekiFound, key, in);
        } catch (...) {
            // The seconds are copied back from the input even after a failure, so the boxes show
            // the values the save worked with. The exception then goes on to the outer handler,
            // which shows the message and leaves edit mode on for another try.
            txtIdo[2].setText(in.ido[2]);
            txtKeido[2].setText(in.keido[2]);
            throw;
        }
        txtIdo[2].setText(in.ido[2]);
        txtKeido[2].setText(in.keido[2]);
    } catch (const std::exception& e) {
        ui::MsgBox(vb::errorDescription(e), ui::vbCritical, "cmdOK_Click");
        return;
    }
    FcRirekiClear();
    FcRirekiInputMode(false);
    // The focus can move here only after the input mode has changed, because the box is disabled
    // during editing.
    cmbTokyu.SetFocus();
    ui::MsgBox("更新しました。", ui::vbOKOnly, ui::appTitle());
}

void frmCSV::cmdDelete_Click() {
    if (ui::MsgBox("削除します。よろしいですか？", ui::vbOKCancel, ui::appTitle()) == ui::vbCancel) return;
    try {
        dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(Common::DbPath);
        // The key comes from the fields that have been locked since the search, so the row deleted
        // is that of the benchmark searched.
        core::deleteRireki(db, Common::CurJobId, core::keyOf(cmbTokyu.Text(), txtHyoseki.Text()));
        db.Close();
    } catch (const std::exception& e) {
        ui::MsgBox(vb::errorDescription(e), ui::vbCritical, "cmdDelete_Click");
        return;
    }
    FcRirekiClear();
    FcRirekiInputMode(false);
    cmbTokyu.SetFocus();
    ui::MsgBox("削除しました。", ui::vbOKOnly, ui::appTitle());
}

// Leaves edit mode without asking and without touching the database; whatever was typed is
// dropped.
void frmCSV::cmdClear_Click() {
    FcRirekiClear();
    FcRirekiInputMode(false);
    cmbTokyu.SetFocus();
}

}  // namespace ravoexport
