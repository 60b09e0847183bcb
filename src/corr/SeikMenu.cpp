// RAVOCORR: the start, the menu and what the correction screens share.

#include "corr/Forms.h"
#include "corr/fHHksb.h"

#include "schema/Rows.h"
#include "shared/Common.h"
#include "shared/mdlGrid.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Strings.h"

namespace ravocorr {

// Runs the start menu and holds what the correction screens share: chooser lists, the set being
// worked on, saving, and grid setup. The menu's load fills Start from the command line and the job
// database, and the screens' helpers then read the database path and job id from it, so the menu
// has to load before any of them runs. A menu button shows a screen and unloads the menu;
// unloading a screen shows the menu again. Database work goes through openJob, either directly or
// inside withJob, which turns an exception into a message and a false result.
core::StartValues Start;

namespace forms {
ui::FormRef<ravocorr::SeikMenu> SeikMenu;
ui::FormRef<ravocorr::fSHsei> fSHsei;
ui::FormRef<ravocorr::fDHsei> fDHsei;
ui::FormRef<ravocorr::fHHsei> fHHsei;
ui::FormRef<ravocorr::fTHsei> fTHsei;

void resetAll() {
    SeikMenu.reset();
    fSHsei.reset();
    fDHsei.reset();
    fHHsei.reset();
    fTHsei.reset();
    fHHksb.reset();
    // This flag lives outside the form instances, so deleting them does not put it back.
    HksbSeihyouFlg = false;
}
}  // namespace forms

// Only Start goes back to its defaults; the copies the menu's load puts into Common stay as they
// are.
void resetForTests() { Start = core::StartValues{}; }

bool Main() {
    forms::SeikMenu->Show();
    return true;
}

// Finds the lists by walking the form's controls and comparing object names, so one routine serves
// screens with different members. An exception is shown here and gives false; loadOnChooser goes
// on regardless.
bool FcEditSetLstDataKubun(ui::Form& form) {
    try {
        for (QWidget* w : form.Controls()) {
            auto* list = dynamic_cast<ui::ListBox*>(w);
            if (!list) continue;
            const QString name = list->objectName();
            if (name != "LstDataKubun" && name != "LstDataKubun1") continue;
            // Emptied first, so that filling a form a second time does not list the kinds twice.
            list->Clear();
            for (const std::string& item : core::dataKindItems()) list->AddItem(item);
        }
        return true;
    } catch (const std::exception& e) {
        ui::MsgBox(vb::errorDescription(e), ui::vbCritical, "FcEditSetLstDataKubun");
        return false;
    }
}

// ---- Menu ----

SeikMenu::SeikMenu() : ui::Form("SeikMenu") {
    setCaption("成果表データ作成メニュー");
    setWidth(5400);
    struct Line {
        ui::Label* label;
        ui::CommandButton* button;
    } lines[] = {{&Label1, &Command1}, {&Label2, &Command2}, {&Label4, &Command4}, {&Label5, &Command5},
                 {&Label6, &Command6}};
    int top = 240;
    int tab = 0;
    // Each row takes 570 twips, so the five rows move top from 240 to 3090. The button below them
    // then stands at 3210 with tab index 5, and the form becomes 4390 high.
    for (const Line& l : lines) {
        l.label->Move(240, top + 90, 3000, 300);
        l.button->Move(3360, top, 1680, 450);
        l.button->setTabIndex(tab++);
        top += 570;
    }
    Command3.Move(240, top + 120, 4800, 450);
    Command3.setTabIndex(tab);
    setHeight(top + 1300);
    Command4.Click = [this] { Command4_Click(); };
    Command5.Click = [this] { Command5_Click(); };
    Command6.Click = [this] {
        forms::fHHksb->Show();
        Unload();
    };
    Command1.Click = [this] { Command1_Click(); };
    Command2.Click = [this] { Command2_Click(); };
    Command3.Click = [this] { Command3_Click(); };
}

void SeikMenu::Form_Load() {
    // A failure here is fatal: the error is reported and the program ends.
    try {
        Start.DbPath = Common::GetCommandLine();
        // ReadCurrentJob takes no path as an argument, so the path is put into Common before the
        // call; the job id and CurTokyu are copied to Start only after it.
        Common::DbPath = Start.DbPath;
        Common::ReadCurrentJob();
        Start.CurJobId = Common::CurJobId;
        Start.CurTokyu = Common::CurTokyu;
        // The form can be loaded again when a screen closes, so a connection still open is closed
        // before the new one replaces it.
        if (db.isOpen()) db.Close();
        db = dao::DBEngine::Workspaces(0).OpenDatabase(Start.DbPath);
        // A database that yields no folder gives an empty string here, not an error.
        Start.ExeDir = schema::readExeDir(db).value_or(std::string());
        Common::ExeDir = Start.ExeDir;
    } catch (const std::exception& e) {
        ui::MsgBox("実行時エラー '" + std::to_string(vb::errorNumber(e)) + "':\r\r" + vb::errorDescription(e),
                   ui::vbCritical);
        Common::EndProgram();
    }
}

void SeikMenu::Command1_Click() {
    forms::fSHsei->Show();
    Unload();
}

void SeikMenu::Command2_Click() {
    forms::fDHsei->Show();
    Unload();
}

void SeikMenu::Command4_Click() {
    forms::fHHsei->Show();
    Unload();
}

void SeikMenu::Command5_Click() {
    forms::fTHsei->Show();
    Unload();
}

void SeikMenu::Command3_Click() {
    Unload();
    // Form_Unload ends the program only for the close box, so this button has to do it itself,
    // after the unload has closed the connection.
    Common::EndProgram();
}

// Form_Unload is not told why the form closes, so the reason is kept here for it.
void SeikMenu::Form_QueryUnload(int& /*Cancel*/, int UnloadMode) { unloadMode_ = UnloadMode; }

void SeikMenu::Form_Unload(int& /*Cancel*/) {
    const int mode = unloadMode_;
    // Back to the default at once, so that the close-box reason cannot carry over to a later
    // unload.
    unloadMode_ = ui::vbFormCode;
    try {
        if (db.isOpen()) db.Close();
    } catch (const std::exception&) {
        // Released either way.
    }
    db = dao::Database{};
    // Closed by its close box: no window is left, the program ends.
    if (mode == ui::vbFormControlMenu) Common::EndProgram();
}

// ---- What the screens share ----

CorrectionScreen::CorrectionScreen(const std::string& name, const std::string& caption, int tabs)
    : ui::Form(name), SSTab1(this, tabs) {
    setCaption(caption);
    SSTab1.setTabCaption(0, "計算表(&A)");
    SSTab1.setTabCaption(1, "元データ開く(&B)");
    SSTab1.setTabCaption(2, "保存データ開く(&C)");
    // FcEditSetLstDataKubun looks for exactly these two object names; a list named otherwise would
    // stay empty.
    LstDataKubun.setObjectName("LstDataKubun");
    LstDataKubun1.setObjectName("LstDataKubun1");
    lblJigyoCaption.Move(120, 120, 900, 270);
    lblJigyobango.Move(1020, 120, 1400, 270);
    lblRosenCaption.Move(2520, 120, 900, 270);
    lblRosenbango.Move(3420, 120, 1200, 270);
    lblKubunCaption.Move(4720, 120, 1000, 270);
    lblDatakubun.Move(5720, 120, 2600, 270);
    Grid1.Move(120, 480, 8400, 3700);
}

void CorrectionScreen::placeChooserTab(int /*tab*/, ui::ListBox& kinds, ui::Label& l1, ui::ComboBox& projects,
                                       ui::Label& l2, ui::ComboBox& routes, ui::CommandButton& ok) {
    kinds.Move(240, 240, 3600, 1500);
    l1.Move(4080, 240, 2000, 270);
    projects.Move(4080, 540, 2400, 300);
    l2.Move(4080, 1000, 2000, 270);
    routes.Move(4080, 1300, 2400, 300);
    ok.Move(4080, 1900, 1200, 420);
}

void CorrectionScreen::Form_Unload(int& /*Cancel*/) {
    // Unsaved edits are dropped; the menu comes back.
    forms::SeikMenu->Show();
}

// Built from the labels, not the choosers, so picking something else on a chooser tab does not
// change which set a save goes to.
core::SetKey CorrectionScreen::labelKey() const {
    return core::makeKey(Start.CurJobId, lblJigyobango.Caption(), lblRosenbango.Caption(), lblDatakubun.Caption());
}

bool CorrectionScreen::setNamed() const {
    return !lblJigyobango.Caption().empty() && !lblRosenbango.Caption().empty() && !lblDatakubun.Caption().empty();
}

void CorrectionScreen::clearSet() {
    lblJigyobango.setCaption("");
    lblRosenbango.setCaption("");
    lblDatakubun.setCaption("");
}

void CorrectionScreen::loadOnChooser(const std::function<void()>& initGrid) {
    Common::SetMousePointer(11);
    initGrid();
    FcEditSetLstDataKubun(*this);
    SSTab1.setTab(1);
    Common::SetMousePointer(0);
}

// The success message depends on withJob's result, because withJob has already shown any error. It
// also catches the exception, so the pointer is restored after a failed save too.
void CorrectionScreen::saveNamedSet(const std::function<void(dao::Database&)>& save) {
    if (!setNamed()) return;
    if (!mdlGrid::FcGridCheckCells(Grid1)) return;
    Common::SetMousePointer(11);
    const bool saved = withJob("FcDbSave", save);
    if (saved) ui::MsgBox("保存しました", ui::vbOKOnly);
    Common::SetMousePointer(0);
}

void CorrectionScreen::takeChosenSet(int tab) {
    lblJigyobango.setCaption((tab == 1 ? cmbJIgyoBango1 : cmbJIgyoBango2).Text());
    lblRosenbango.setCaption((tab == 1 ? cmbRosenBango1 : cmbRosenBango2).Text());
    lblDatakubun.setCaption((tab == 1 ? LstDataKubun : LstDataKubun1).Text());
}

// Checks kind, project and route in that order and names only the first one missing. Project and
// route are trimmed, so a text of blanks counts as missing.
bool CorrectionScreen::setChosen(int tab, bool kindNeeded) const {
    const ui::ListBox& kinds = tab == 1 ? LstDataKubun : LstDataKubun1;
    const ui::ComboBox& projects = tab == 1 ? cmbJIgyoBango1 : cmbJIgyoBango2;
    const ui::ComboBox& routes = tab == 1 ? cmbRosenBango1 : cmbRosenBango2;
    const char* missing = nullptr;
    if (kindNeeded && kinds.ListIndex() < 0)
        missing = "データ区分が未入力です。";
    else if (vb::Trim(projects.Text()).empty())
        missing = "事業番号が未入力です。";
    else if (vb::Trim(routes.Text()).empty())
        missing = "路線番号が未入力です。";
    if (!missing) return true;
    ui::MsgBox(missing);
    return false;
}

void CorrectionScreen::kindChosen(int tab, core::ChooserTable table, bool raw) {
    ui::ComboBox& projects = tab == 1 ? cmbJIgyoBango1 : cmbJIgyoBango2;
    // fillProjects only appends, so the old projects must go here. The routes go as well, since
    // they belong to a project of the previous kind.
    projects.Clear();
    (tab == 1 ? cmbRosenBango1 : cmbRosenBango2).Clear();
    fillProjects(projects, table, core::kindCode((tab == 1 ? LstDataKubun : LstDataKubun1).Text()), raw);
}

void CorrectionScreen::projectChosen(int tab, core::ChooserTable table, bool raw) {
    fillRoutes(tab == 1 ? cmbRosenBango1 : cmbRosenBango2, table, (tab == 1 ? cmbJIgyoBango1 : cmbJIgyoBango2).Text(),
               core::kindCode((tab == 1 ? LstDataKubun : LstDataKubun1).Text()), raw);
}

void CorrectionScreen::scaleTabAndGrid(int designWidth, int designHeight, int tabWidth, int tabHeight,
                                       int gridWidth, int gridHeight) {
    // The cast keeps the fraction: 9000 over 6000 gives 1.5, where integer division would give 1.
    // Sizes are scaled from the design values, not the current ones, so repeated resizing does not
    // pile up rounding.
    const double w = Width() / static_cast<double>(designWidth), h = Height() / static_cast<double>(designHeight);
    SSTab1.setWidth(scaled(w, tabWidth));
    SSTab1.setHeight(scaled(h, tabHeight));
    Grid1.setWidth(scaled(w, gridWidth));
    Grid1.setHeight(scaled(h, gridHeight));
}

dao::Database openJob() { return dao::DBEngine::Workspaces(0).OpenDatabase(Start.DbPath); }

void report(const std::exception& e, const std::string& routine) {
    ui::MsgBox(vb::errorDescription(e), ui::vbCritical, routine);
}

bool withJob(const std::string& routine, const std::function<void(dao::Database&)>& op) {
    try {
        dao::Database db = openJob();
        op(db);
        // Closing inside the try makes a failed close count as a failed operation.
        db.Close();
        return true;
    } catch (const std::exception& e) {
        report(e, routine);
        return false;
    }
}

// Sets the row count but not the columns, so the control must already have at least as many
// columns as the text grid, as setUpGrid gives it.
void copyToGrid(const core::TextGrid& g, ui::FlexGrid& grid) {
    grid.setRedraw(false);
    grid.setRows(g.Rows());
    for (int r = 0; r < g.Rows(); ++r)
        for (int c = 0; c < g.Cols(); ++c) grid.setTextMatrix(r, c, g.at(r, c));
    grid.setRedraw(true);
}

void setUpGrid(ui::FlexGrid& g, std::span<const int> widths, const std::function<bool(int)>& leftAligned,
               bool headersLeftBottom) {
    const int cols = static_cast<int>(widths.size());
    // Fixed rows and columns are dropped first, because the row count may not fall to the number
    // of fixed rows. Shrinking to one row discards the old data rows, so the second row comes back
    // blank; the header row is fixed only once both exist.
    g.setFixedRows(0);
    g.setFixedCols(0);
    g.setRows(1);
    g.setRows(2);
    g.setFixedRows(1);
    g.setCols(cols);
    for (int c = 0; c < cols; ++c) {
        g.setColAlignment(c, leftAligned(c) ? ui::flexAlignLeftCenter : ui::flexAlignRightCenter);
        if (headersLeftBottom) g.setFixedAlignment(c, ui::flexAlignLeftBottom);
        g.setColWidth(c, widths[static_cast<size_t>(c)]);
    }
}

// Rounds to single precision before cutting off the fraction. With 0.29 and 100 the double product
// lies just under 29 and would be cut to 28; as a float it is 29.
int scaled(double ratio, int twips) { return static_cast<int>(static_cast<float>(ratio * twips)); }

// Errors are not trapped here but go up to the caller. The numbers are read completely and the
// connection closed before the box is filled.
void CorrectionScreen::fillProjects(ui::ComboBox& box, core::ChooserTable table, const std::string& code, bool raw) {
    dao::Database db = openJob();
    const auto items = core::projectNumbers(db, table, Start.CurJobId, code, raw);
    db.Close();
    for (const std::string& s : items) box.AddItem(s);
}

void CorrectionScreen::fillRoutes(ui::ComboBox& box, core::ChooserTable table, const std::string& project,
                                  const std::string& code, bool raw) {
    // Emptied before the database is opened, so a failed read leaves no routes of another project
    // to choose from.
    box.Clear();
    dao::Database db = openJob();
    const auto items = core::routeNumbers(db, table, Start.CurJobId, project, code, raw);
    db.Close();
    for (const std::string& s : items) box.AddItem(s);
}

}  // namespace ravocorr
