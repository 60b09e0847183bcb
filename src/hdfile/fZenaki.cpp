// RAVOPREV's window: reading a previous survey's file into the grid, editing it, saving it
// under a key code and opening a saved set again.

#include "hdfile/fZenaki.h"

#include "hdfile/core/ZenkaiSets.h"

#include "shared/Common.h"
#include "shared/mdlGrid.h"
#include "vb/Error.h"
#include "vb/Strings.h"
#include "win/SingleInstance.h"

#include <memory>
#include <optional>

namespace ravoprev {

namespace forms {
ui::FormRef<ravoprev::fZenaki> fZenaki;
}

namespace core = hdfile::core;

namespace {

std::unique_ptr<win::SingleInstance> g_instance;

// The job database, closed on every way out.
class JobDb {
public:
    JobDb() : db_(dao::DBEngine::Workspaces(0).OpenDatabase(Common::DbPath)) {}
    ~JobDb() {
        try {
            if (db_.isOpen()) db_.Close();
        } catch (...) {
        }
    }
    dao::Database& operator*() { return db_; }

private:
    dao::Database db_;
};

void failure(const std::exception& e, const char* title) {
    Common::SetMousePointer(0);
    ui::MsgBox(vb::errorDescription(e), ui::vbCritical, title);
}

}  // namespace

void resetForTests() { g_instance.reset(); }

bool Main() {
    // A second start ends at once, without a message.
    auto guard = std::make_unique<win::SingleInstance>("RAVOPREV");
    if (guard->alreadyRunning()) return false;
    g_instance = std::move(guard);
    forms::fZenaki->Show();
    return true;
}

fZenaki::fZenaki() : ui::Form("fZenaki") {
    setCaption("前回データ");
    Tab1.setTabCaption(0, "前回ﾃﾞｰﾀ(&A)");
    Tab1.setTabCaption(1, "ファイルを開く(&B)");
    Tab1.setTabCaption(2, "保存データ開く(&C)");

    CmdSanshou.Click = [this] { CmdSanshou_Click(); };
    LstFilName.Click = [this] { LstFilName_Click(); };
    CmdReopen.Click = [this] { CmdReopen_Click(); };
    for (int i = 0; i < 3; ++i) {
        m1item[i].Index = i;
        m1item[i].Click = [this, i] { m1item_Click(i); };
    }
    Grid1.RowColChange = [this] { Grid1_RowColChange(); };
    Grid1.KeyDown = [this](int& k, int s) { Grid1_KeyDown(k, s); };
    Grid1.KeyPress = [this](int& k) { Grid1_KeyPress(k); };
    Grid1.setNumberCols({core::zcMean});
    txtEditBox.KeyDown = [this](int& k, int s) { txtEditBox_KeyDown(k, s); };
    layout();
    // The window opens on the page and with the era box as its load leaves them (the load sets
    // both again): its first paint draws the page the operator gets, and the load changes no
    // page and heads the grid while the grid's page is hidden.
    Tab1.setTab(1);
    txtWarekiChk.setValue(ui::vbChecked);
}

void fZenaki::layout() {
    setWidth(8145);
    setHeight(6315);
    // The page controls' places count from the tab control's top, the strip included.
    Tab1.CountFromTop = true;
    Tab1.Move(120, 0, 7815, 5535);
    txtFileName.Move(120, 480, 2415, 285);
    Grid1.Move(120, 1200, 7575, 4095);
    txtWarekiChk.Move(240, 480, 2415, 255);
    CmdSanshou.Move(240, 840, 1335, 375);
    LstFilName.Move(480, 960, 2655, 2205);
    LblFileName.Move(480, 3240, 2535, 375);
    CmdReopen.Move(480, 3720, 1695, 615);
    txtEditBox.Move(3360, 360, 4335, 735);
    txtEditBox.raise();
    txtEditBox.setVisible(false);
}

void fZenaki::Form_Load() {
    Common::DbPath = Common::GetCommandLine();
    // The current job read ahead is taken once.
    if (!Common::TakeCurrentJobReadAhead()) Common::ReadCurrentJob();
    FcGridHead();
    {
        // Both steps on one opening of the job. A job that cannot be opened is left to each
        // step, which tries again and tells it under its own title, as it always has.
        std::optional<JobDb> job;
        try {
            job.emplace();
        } catch (const std::exception&) {
        }
        FcZeFileList(job ? &**job : nullptr);
        FcZeAlterTable(job ? &**job : nullptr);
    }
    txtWarekiChk.setValue(ui::vbChecked);
    Tab1.setTab(1);
}

void fZenaki::Form_Resize() {
    const double rw = Width() / 8145.0, rh = Height() / 6315.0;
    Tab1.setWidth(static_cast<int>(rw * 7815));
    Tab1.setHeight(static_cast<int>(rh * 5535));
    Grid1.setWidth(static_cast<int>(rw * 7575));
    Grid1.setHeight(static_cast<int>(rh * 4095));
}

// ---- the grid --------------------------------------------------------------------------

void fZenaki::FcGridHead() {
    Grid1.setFixedRows(0);
    Grid1.setFixedCols(0);
    Grid1.setRows(1);
    Grid1.setRows(2);
    Grid1.setFixedRows(1);
    Grid1.setFixedCols(0);
    Grid1.setRow(1);
    Grid1.setRows(2);
    Grid1.setCols(core::kZenkaiCols);
    for (int c = 0; c < core::kZenkaiCols; ++c) {
        Grid1.setColWidth(c, core::zenkaiHeads()[static_cast<size_t>(c)].width);
        Grid1.setTextMatrix(0, c, core::zenkaiHeads()[static_cast<size_t>(c)].head);
        Grid1.setTextMatrix(1, c, "");
    }
    // Project and route numbers, the 13 characters of grade and benchmark number and full
    // dates show whole.
    Grid1.widenColumnFor(1, "0 0000000");
    Grid1.widenColumnFor(2, "Z 000000");
    Grid1.widenColumnFor(3, "0000000000000");
    Grid1.widenColumnFor(4, "0000/00/00");
}

std::vector<core::ZenkaiRow> fZenaki::gridRows() const {
    std::vector<core::ZenkaiRow> rows;
    for (int r = 1; r < Grid1.Rows(); ++r) {
        core::ZenkaiRow row{};
        for (int c = 0; c < core::kZenkaiCols && c < Grid1.Cols(); ++c) row[static_cast<size_t>(c)] = Grid1.TextMatrix(r, c);
        rows.push_back(row);
    }
    return rows;
}

void fZenaki::showRows(const std::vector<core::ZenkaiRow>& rows) {
    Grid1.setRedraw(false);
    FcGridHead();
    Grid1.setRows(std::max<int>(2, static_cast<int>(rows.size()) + 1));
    for (size_t r = 0; r < rows.size(); ++r)
        for (int c = 1; c < core::kZenkaiCols; ++c)
            if (!rows[r][static_cast<size_t>(c)].empty())
                Grid1.setTextMatrix(static_cast<int>(r) + 1, c, rows[r][static_cast<size_t>(c)]);
    Grid1.setRedraw(true);
}

bool fZenaki::editable(int row, int col) {
    if (row < 1) return false;
    if (row % 2 == 1) return col == core::zcHyoseki || col == core::zcDate;
    return col == core::zcMean;
}

void fZenaki::Grid1_RowColChange() {
    CurRow = Grid1.Row();
    CurCol = Grid1.Col();
}

void fZenaki::Grid1_KeyDown(int& KeyCode, int /*Shift*/) {
    if (CurCol == 0) {
        FcGridRowKey(KeyCode);
        return;
    }
    if (KeyCode == ui::vbKeyDelete && editable(Grid1.Row(), Grid1.Col())) Grid1.setText("");
}

void fZenaki::Grid1_KeyPress(int& KeyAscii) {
    if (CurCol == 0) return;
    if (KeyAscii == ui::vbKeyReturn) {
        if (CurRow < 1) return;
        txtEditBox.setNumberEntry(Grid1.NumberCol(CurCol));
        txtEditBox.setText(Grid1.TextMatrix(CurRow, CurCol));
        txtEditBox.setVisible(true);
        txtEditBox.raise();
        txtEditBox.SetFocus();
        return;
    }
    if (editable(Grid1.Row(), Grid1.Col())) mdlGrid::FcGridKeyEdit(Grid1, static_cast<std::int16_t>(KeyAscii));
}

void fZenaki::txtEditBox_KeyDown(int& KeyCode, int /*Shift*/) {
    if (KeyCode != ui::vbKeyReturn || CurRow == 0) return;
    if (CurRow < Grid1.Rows() && CurCol < Grid1.Cols()) Grid1.setTextMatrix(CurRow, CurCol, txtEditBox.Text());
    txtEditBox.setText("");
    txtEditBox.setVisible(false);
    Grid1.SetFocus();
    Grid1.setCol(CurCol);
    Grid1.setRow(CurRow);
    KeyCode = 0;
}

void fZenaki::FcGridRowKey(int KeyCode) {
    const int row = Grid1.Row();
    if (row < 1) return;
    if (KeyCode == ui::vbKeyReturn) {
        Grid1.AddItem("", row + 1);
    } else if (KeyCode == ui::vbKeyDelete) {
        // One data row always remains.
        if (Grid1.Rows() == 2) Grid1.AddItem("", 2);
        Grid1.RemoveItem(row);
    } else {
        return;
    }
    Grid1.setRedraw(true);
}

// ---- reading a file ----------------------------------------------------------------------

void fZenaki::CmdSanshou_Click() {
    ui::FileDialogRequest req;
    req.filter = "*.txt";
    req.fileName = "*.txt";
    const std::optional<std::string> chosen = ui::prompter().fileDialog(req);
    if (!chosen) return;  // cancelled
    const std::string name = vb::Trim(*chosen);
    if (name.empty() || name == "*.txt") return;
    FilePath = *chosen;
    Common::SetMousePointer(11);
    FcShRead();
    Common::SetMousePointer(0);
    Tab1.setTab(0);
}

void fZenaki::FcShRead() {
    core::ZenkaiRead read;
    try {
        read = core::readZenkaiFile(FilePath, txtWarekiChk.Value() == ui::vbChecked, Common::DbPath, Common::CurJobId);
    } catch (const std::exception& e) {
        // Nothing of a broken file is shown: the grid keeps what it held.
        Common::SetMousePointer(0);
        ui::MsgBox(vb::errorDescription(e) + "\n" + FilePath, ui::vbCritical, "FcShRead");
        return;
    }
    // A file without records leaves the grid as it was; any other replaces its content.
    if (!read.rows.empty()) showRows(read.rows);
    Common::SetMousePointer(0);
    ui::MsgBox("読み込みました");
}

// ---- the saved sets ----------------------------------------------------------------------

void fZenaki::FcZeSaveDB() {
    const std::string key = core::zenkaiKey(txtFileName.Text());
    if (key.empty()) {
        ui::MsgBox("キーコードを入力してください");
        return;
    }
    if (!mdlGrid::FcGridCheckCells(Grid1) || !mdlGrid::FcGridCheckNumbers(Grid1)) return;
    const std::vector<core::ZenkaiRow> rows = gridRows();
    Common::SetMousePointer(11);
    try {
        JobDb db;
        // A grid without a benchmark would only delete the saved set: ask first.
        if (core::zenkaiRowsToSave(rows) == 0 && core::zenkaiSetExists(*db, Common::CurJobId, key)) {
            Common::SetMousePointer(0);
            const int answer = ui::MsgBox("グリッドに保存するデータがありません。\nキーコード「" + key +
                                              "」の保存データを削除しますか？",
                                          ui::vbYesNo + ui::vbQuestion + ui::vbDefaultButton2);
            if (answer != ui::vbYes) return;
            Common::SetMousePointer(11);
        }
        core::FcZeSaveDB(*db, Common::CurJobId, key, rows);
    } catch (const std::exception& e) {
        failure(e, "FcZeSaveDB");
        return;
    }
    Common::SetMousePointer(0);
    ui::MsgBox("保存しました");
}

void fZenaki::FcZeReadDB() {
    const std::string name = vb::Trim(LblFileName.Caption());
    if (name.empty()) return;
    Common::SetMousePointer(11);
    std::vector<core::ZenkaiRow> rows;
    try {
        JobDb db;
        rows = core::FcZeReadDB(*db, Common::CurJobId, name);
    } catch (const std::exception& e) {
        failure(e, "FcZeReadDB");
        return;
    }
    txtFileName.setText(name);
    showRows(rows);
    Common::SetMousePointer(0);
}

void fZenaki::FcZeFileList(dao::Database* job) {
    Common::SetMousePointer(11);
    LstFilName.Clear();
    try {
        std::optional<JobDb> own;
        if (!job) job = &*own.emplace();
        for (const std::string& name : core::FcZeFileList(*job, Common::CurJobId)) LstFilName.AddItem(name);
    } catch (const std::exception& e) {
        failure(e, "FcZeFileList");
        return;
    }
    Common::SetMousePointer(0);
}

void fZenaki::FcZeAlterTable(dao::Database* job) {
    try {
        std::optional<JobDb> own;
        if (!job) job = &*own.emplace();
        core::FcZeAlterTable(*job);
    } catch (const std::exception& e) {
        failure(e, "FcZeAlterTable");
    }
}

// ---- handlers ----------------------------------------------------------------------------

void fZenaki::LstFilName_Click() { LblFileName.setCaption(LstFilName.Text()); }

void fZenaki::CmdReopen_Click() {
    FcZeReadDB();
    Tab1.setTab(0);
}

void fZenaki::m1item_Click(int Index) {
    switch (Index) {
    case 0: FcGridHead(); break;
    case 1: FcZeSaveDB(); break;
    case 2: Unload(); break;
    default: break;
    }
}

}  // namespace ravoprev
