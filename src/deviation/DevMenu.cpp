// RAVODEV: the start, the menu and what the two screens share.

#include "deviation/Forms.h"

#include "shared/Common.h"
#include "shared/mdlGrid.h"
#include "vb/Error.h"
#include "vb/Strings.h"

#include <QColor>
#include <QPalette>

namespace ravodev {

StartValues Start;

namespace forms {
ui::FormRef<ravodev::frmHensaMenu> frmHensaMenu;
ui::FormRef<ravodev::frmKansoku> frmKansoku;
ui::FormRef<ravodev::frmZensen> frmZensen;

void resetAll() {
    frmHensaMenu.reset();
    frmKansoku.reset();
    frmZensen.reset();
}
}  // namespace forms

void resetForTests() {
    Start = StartValues{};
    Common::TakeCurrentJobReadAhead();
}

bool Main() {
    forms::frmHensaMenu->Show();
    return true;
}

frmHensaMenu::frmHensaMenu() : ui::Form("frmHensaMenu") {
    setCaption("偏差表データ作成");
    setWidth(5600);
    setHeight(2800);
    Label1.Move(120, 120, 5200, 1320);
    // The grey panel behind the two rows, filled from the label's palette (no style sheet,
    // which would give the label a style of its own to make and apply).
    QPalette panel = Label1.palette();
    panel.setColor(QPalette::Window, QColor(0xc0, 0xc0, 0xc0));
    Label1.setPalette(panel);
    Label1.setAutoFillBackground(true);
    Label2.Move(240, 300, 3300, 300);
    CmdKanoskuOpen.Move(3720, 220, 1440, 450);
    Label3.Move(240, 900, 3300, 300);
    CmdZensenOpen.Move(3720, 820, 1440, 450);
    Command2.Move(120, 1620, 5200, 450);
    CmdKanoskuOpen.setTabIndex(0);
    CmdZensenOpen.setTabIndex(1);
    Command2.setTabIndex(2);
    CmdKanoskuOpen.Click = [this] {
        forms::frmKansoku->Show();
        Unload();
    };
    CmdZensenOpen.Click = [this] {
        forms::frmZensen->Show();
        Unload();
    };
    Command2.Click = [this] {
        Unload();
        Common::EndProgram();
    };
}

void frmHensaMenu::Form_Load() {
    Start.DbPath = Common::GetCommandLine();
    Common::DbPath = Start.DbPath;
    // Without a current job the program goes on with an empty job id: every list stays empty.
    // The job read ahead at the start is taken once.
    if (!Common::TakeCurrentJobReadAhead()) Common::ReadCurrentJob();
    Start.CurJobId = Common::CurJobId;
    Start.CurTokyu = Common::CurTokyu;
}

void frmHensaMenu::Form_QueryUnload(int& /*Cancel*/, int UnloadMode) { unloadMode_ = UnloadMode; }

void frmHensaMenu::Form_Unload(int& /*Cancel*/) {
    const int mode = unloadMode_;
    unloadMode_ = ui::vbFormCode;
    // Closed by its close box: no window is left, the program ends.
    if (mode == ui::vbFormControlMenu) Common::EndProgram();
}

// ---- What the screens share ----

DeviationScreen::DeviationScreen(const std::string& name, const std::string& caption) : ui::Form(name) {
    setCaption(caption);
}

void DeviationScreen::Form_Unload(int& /*Cancel*/) {
    // Unsaved rows are dropped; the menu comes back.
    forms::frmHensaMenu->Show();
}

dao::Database DeviationScreen::openJob() { return core::openJob(Start.DbPath); }

void DeviationScreen::show(const core::TextGrid& g, ui::FlexGrid& grid) {
    grid.setRedraw(false);
    grid.setCols(g.Cols());
    grid.setRows(g.Rows());
    for (int r = 0; r < g.Rows(); ++r)
        for (int c = 0; c < g.Cols(); ++c) grid.setTextMatrix(r, c, g.at(r, c));
    grid.setRedraw(true);
}

void DeviationScreen::pull(ui::FlexGrid& grid, core::TextGrid& g) {
    g.setRows(grid.Rows());
    for (int r = 0; r < grid.Rows(); ++r)
        for (int c = 0; c < g.Cols() && c < grid.Cols(); ++c) g.set(r, c, grid.TextMatrix(r, c));
}

bool DeviationScreen::saveGrid(ui::FlexGrid& grid, core::TextGrid& g,
                               const std::function<void(dao::Database&)>& save, const std::string& routine) {
    if (!mdlGrid::FcGridCheckCells(grid)) return false;
    Common::SetMousePointer(11);
    pull(grid, g);
    bool saved = false;
    try {
        dao::Database db = openJob();
        save(db);
        db.Close();
        saved = true;
    } catch (const std::exception& e) {
        Common::SetMousePointer(0);
        report(e, routine);
    }
    if (saved) ui::MsgBox("保存しました");
    Common::SetMousePointer(0);
    return saved;
}

void DeviationScreen::report(const std::exception& e, const std::string& routine) {
    ui::MsgBox(vb::errorDescription(e), ui::vbCritical, routine);
}

bool DeviationScreen::chosen(std::initializer_list<std::pair<std::string, const char*>> choices) {
    for (const auto& [text, message] : choices)
        if (vb::Trim(text).empty()) {
            ui::MsgBox(message);
            return false;
        }
    return true;
}

void DeviationScreen::fill(ui::ComboBox& box, const std::vector<std::string>& items) {
    for (const std::string& s : items) box.AddItem(s);
}

void DeviationScreen::fill(ui::ListBox& box, const std::vector<std::string>& items) {
    for (const std::string& s : items) box.AddItem(s);
}

}  // namespace ravodev
