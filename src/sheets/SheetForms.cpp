// RAVOSHEET: the menu, the pattern of the sheet forms and the four sheet forms.

#include "sheets/SheetForms.h"

#include "schema/Rows.h"
#include "shared/Common.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Strings.h"
#include "win/FileSystemObject.h"
#include "win/Process.h"
#include "win/SingleInstance.h"

#include <memory>

namespace ravosheet {

namespace sc = sheets::core;

namespace {

// Both covers store the same columns: the forms of either read and write them through the
// field-book cover's row type.
using CoverRow = schema::wShuboHyousiRow;
using BackRow = schema::wSeikahyouUraRow;
using AttachmentRow = schema::wSokuhouBessiRow;
using QualityRow = schema::wSeidoKanriRow;

// Compares name and kind position by position and ignores everything else in a column. Both
// pointers must reach at least n columns, so the caller has to compare the two sizes first. It is
// constexpr so that the static_assert below can run it at build time.
constexpr bool sameColumns(const schema::Column* a, const schema::Column* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (a[i].name != b[i].name || a[i].kind != b[i].kind) return false;
    return true;
}
// CoverForm fills and reads both cover tables by the positions of CoverRow. If one column list is
// changed without the other, the build stops here instead of values landing in the wrong column.
// The size test stands first because && then skips the column loop for lists of different length.
static_assert(CoverRow::columns.size() == schema::wSeikahyouHyousiRow::columns.size() &&
                  sameColumns(CoverRow::columns.data(), schema::wSeikahyouHyousiRow::columns.data(),
                              CoverRow::columns.size()),
              "the two covers store the same columns");

// The value of one column of a stored sheet row, by the row type's name.
template <class Row>
const vb::Variant& stored(const std::map<std::string, vb::Variant>& row, typename Row::Col c) {
    // The reference points into the map, so the row must outlive it. A column missing from the map
    // makes at() throw, which the callers' handlers tell to the operator.
    return row.at(schema::nameOf<Row>(c));
}

}  // namespace

// Set in frmMain::Form_Load and shown on the covers by CoverForm::clearValues, so a cover shows
// the name found at the menu's last load.
std::string UserName;

namespace forms {
ui::FormRef<ravosheet::frmMain> frmMain;
ui::FormRef<ravosheet::frmShubo> frmShubo;
ui::FormRef<ravosheet::frmSokuBessi> frmSokuBessi;
ui::FormRef<ravosheet::frmSeikaOmote> frmSeikaOmote;
ui::FormRef<ravosheet::frmSeikaUra> frmSeikaUra;

void resetAll() {
    frmMain.reset();
    frmShubo.reset();
    frmSokuBessi.reset();
    frmSeikaOmote.reset();
    frmSeikaUra.reset();
}
}  // namespace forms

namespace {

// Plain message: OK only, no icon, the program's name as title.
void tell(const std::string& text) { ui::MsgBox(text); }

void tellError(const std::exception& e) { tell(vb::errorDescription(e)); }

// Opens the job database into the shared connection, replacing the one held so far.
void openSharedDatabase() {
    // The old connection is closed before the new one is opened. If the open throws, the shared
    // connection stays closed and the error goes to the calling Form_Load, which tells it and ends
    // the program.
    if (Common::JobDb.isOpen()) Common::JobDb.Close();
    Common::JobDb = dao::DBEngine::Workspaces(0).OpenDatabase(Common::DbPath);
}

// Runs inside the forms' unload steps, so a failing Close must not stop them: the error is
// swallowed and the assignment at the end still drops the old database object. A connection that
// is not open is simply replaced by an empty one.
void releaseSharedDatabase() {
    try {
        if (Common::JobDb.isOpen()) Common::JobDb.Close();
    } catch (const std::exception&) {
        // Released either way.
    }
    Common::JobDb = dao::Database{};
}

// Owned at file level so that the guard lives on after Main has returned. Were it a local of Main,
// the instance lock would end with that call.
std::unique_ptr<win::SingleInstance> g_instance;

}  // namespace

// Form instances are not touched here; forms::resetAll deletes those.
void resetForTests() {
    UserName.clear();
    g_instance.reset();
}

void pasteMapPicture(ui::Form* form, const std::string& pictureName) {
    const std::string tool = Common::ExeDir + "map_app/Fotolay.exe";
    // Both must be missing for the hint to appear. If the tool is absent but map_app/temp.bmp
    // exists, the call still goes on to RunImagePasteTool with that picture in place.
    if (win::findProgram(tool).empty() && !win::FileSystemObject().FileExists(Common::ExeDir + "map_app/temp.bmp")) {
        // Nothing to take in: a further "file not found" would only repeat the hint.
        ui::MsgBox("オプション「画像貼付ツール」をインストールしてください", ui::vbInformation);
        return;
    }
    Common::RunImagePasteTool(form, tool, pictureName);
}

bool Main() {
    // A second start ends at once, without a message.
    auto guard = std::make_unique<win::SingleInstance>("RAVOSHEET");
    // On this return the local guard is destroyed and g_instance keeps what it held, since the
    // move happens after the test.
    if (guard->alreadyRunning()) return false;
    g_instance = std::move(guard);
    forms::frmMain->Show();
    return true;
}

// ---- Menu ----

frmMain::frmMain() : ui::Form("frmMain") {
    setCaption("観測地域図・路線図作成プログラムメニュー");
    setWidth(5400);
    const char* sheets[] = {"観測手簿の表紙", "速報別紙", "観測成果表の表紙", "観測成果表の表紙裏側"};
    const char* buttons[] = {"実行(&S)", "実行(&D)", "実行(&F)", "実行(&G)"};
    // Each of the four rows moves top down by 570: 240, 810, 1380, 1950. It ends at 2520, which
    // puts the return button at 2640 and makes the form 3820 high, so a further row shifts both by
    // itself.
    int top = 240;
    for (int i = 0; i < 4; ++i) {
        lblSheet[i].setCaption(sheets[i]);
        lblSheet[i].Move(240, top + 90, 3000, 300);
        Command1[i].setCaption(buttons[i]);
        Command1[i].Move(3360, top, 1680, 450);
        Command1[i].setTabIndex(i);
        top += 570;
    }
    Command1[4].setCaption("戻る (&U)");
    Command1[4].Move(240, top + 120, 4800, 450);
    Command1[4].setTabIndex(4);
    setHeight(top + 1300);
    for (int i = 0; i < 5; ++i) {
        // The lambda copies i, so each button keeps its own number after the loop has ended.
        // Command1_Click chooses the form by that number, which must therefore stay in step with
        // the captions set above.
        Command1[i].Index = i;
        Command1[i].Click = [this, i] { Command1_Click(i); };
    }
}

// The steps depend on each other: the database path must be known before the connection is opened,
// and the program folder is read through that connection. An error in any of them is told and ends
// the program, since the menu is of no use without its job.
void frmMain::Form_Load() {
    try {
        Common::DbPath = Common::GetCommandLine();
        // The current job read ahead is taken once.
        if (!Common::TakeCurrentJobReadAhead()) Common::ReadCurrentJob();
        openSharedDatabase();
        // A missing or empty stored folder leaves Common::ExeDir as it was. pasteMapPicture later
        // builds its paths by appending "map_app/" directly to this text.
        if (const auto dir = schema::readExeDir(Common::JobDb); dir && !dir->empty()) Common::ExeDir = *dir;
        std::string user;
        // When the lookup reports failure the name is emptied, so one read at an earlier load does
        // not linger.
        UserName = Common::fnc_GetSysteminfo("RAVO", "User", user, 0) ? user : std::string();
    } catch (const std::exception& e) {
        tellError(e);
        Common::EndProgram();
    }
}

void frmMain::Command1_Click(int Index) {
    // The menu must unload before the sheet form is shown. Its Form_Unload releases the shared
    // connection, and the sheet form's Form_Load opens a new one; in the other order the menu
    // would close the connection the new form had just opened.
    Unload();
    switch (Index) {
    case 0: forms::frmShubo->Show(); break;
    case 1: forms::frmSokuBessi->Show(); break;
    case 2: forms::frmSeikaOmote->Show(); break;
    case 3: forms::frmSeikaUra->Show(); break;
    default: Common::EndProgram(); break;
    }
}

// Form_Unload is not told why the form closes, so the reason is kept here for it. Form_QueryUnload
// comes first in the unload sequence.
void frmMain::Form_QueryUnload(int& /*Cancel*/, int UnloadMode) { unloadMode_ = UnloadMode; }

void frmMain::Form_Unload(int& /*Cancel*/) {
    const int mode = unloadMode_;
    // Put back to the form-code value once read, so that a close by the close box is not
    // remembered into a later unload of the same instance.
    unloadMode_ = ui::vbFormCode;
    // Done before the possible end of the program, so the database is closed on both ways out.
    releaseSharedDatabase();
    // Closed by its close box: no form is left, the program ends.
    if (mode == ui::vbFormControlMenu) Common::EndProgram();
}

// ---- The pattern of the sheet forms ----

SheetForm::SheetForm(const std::string& name, const std::string& caption, const std::string& pictureName)
    : ui::Form(name), pictureName_(pictureName) {
    // The handlers capture this, so the form must stay at its address while its controls can fire.
    // They call the shared steps, which reach the form's own parts through the virtual methods.
    setCaption(caption);
    cmbJigyoNo.Click = [this] { cmbJigyoNo_Click(); };
    cmdProc.Click = [this] { cmdProc_Click(); };
    cmdMap.Click = [this] { cmdMap_Click(); };
    mItem1.Click = [this] { mItem1_Click(); };
}

void SheetForm::Form_Load() {
    try {
        // The connection comes first because loadValues and the project list read through it.
        // clearValues runs before loadValues, so whatever a form loads is not wiped again.
        openSharedDatabase();
        clearValues();
        loadValues(Common::JobDb);
        cmbJigyoNo.Clear();
        // The empty entry lets the operator go back to no project; cmbJigyoNo_Click sends it to
        // chooseNothing.
        cmbJigyoNo.AddItem("");
        for (const std::string& no : sc::projectNumbers(Common::JobDb, Common::CurJobId)) cmbJigyoNo.AddItem(no);
    } catch (const std::exception& e) {
        tellError(e);
        Common::EndProgram();
    }
}

// An error here is told and the form stays open, unlike in Form_Load, so another number can be
// tried. Fields that chooseValues set before the error keep their new values.
void SheetForm::cmbJigyoNo_Click() {
    try {
        const std::string no = cmbJigyoNo.Text();
        if (no.empty()) {
            chooseNothing();
            return;
        }
        chooseValues(Common::JobDb, no);
    } catch (const std::exception& e) {
        tellError(e);
    }
}

void SheetForm::showProjectNames(dao::Database& db, const std::string& jigyoNo, ui::Label& district,
                                 ui::Label* grade) {
    const sc::ProjectNames names = sc::projectNames(db, Common::CurJobId, jigyoNo);
    district.setCaption(names.district.isNull() ? std::string() : vb::CStr(names.district));
    if (grade) grade->setCaption(names.grade.isNull() ? std::string() : vb::CStr(names.grade));
    // The message needs a project that was found but has a Null name; a number that is not found
    // just leaves the captions empty. Without a grade label, a Null grade is neither shown nor
    // told, and the text names the district alone.
    if (names.found && (names.district.isNull() || (grade && names.grade.isNull())))
        tell("事業番号 " + jigyoNo + " の" + std::string(grade ? "地区名漢字または等級名" : "地区名漢字") +
             "が登録されていません。コメント入力で登録してください。");
}

void SheetForm::cmdProc_Click() {
    try {
        // The refusal is noted rather than returned at once, so one press tells both a missing
        // project number and the faults found by checkValues.
        bool refused = false;
        if (vb::Trim(cmbJigyoNo.Text()).empty()) {
            tell("事業番号を選択してください");
            refused = true;
        }
        if (!checkValues()) refused = true;
        if (refused) return;
        // Nothing is written before this answer; any button but OK leaves the stored row alone.
        if (ui::MsgBox("登録します。よろしいですか？", ui::vbOKCancel) != ui::vbOK) return;
        // replaceRow gets plain texts without column names, so rowValues must follow the column
        // order of table(). If it throws, the message of success below is not reached.
        sc::replaceRow(Common::JobDb, table(), rowValues());
        tell("登録しました");
    } catch (const std::exception& e) {
        tellError(e);
    }
}

void SheetForm::cmdMap_Click() {
    try {
        pasteMapPicture(this, pictureName_);
    } catch (const std::exception& e) {
        // Unlike the other steps, this one shows its error with the critical icon and the
        // handler's name as title.
        ui::MsgBox(vb::errorDescription(e), ui::vbCritical, "cmdMap_Click");
    }
}

void SheetForm::mItem1_Click() { Unload(); }

void SheetForm::Form_Unload(int& /*Cancel*/) {
    // The release must come before the menu is shown, because the menu's Form_Load opens the
    // shared connection again. In the other order this line would close the menu's new connection.
    releaseSharedDatabase();
    forms::frmMain->Show();
}

// ---- Covers ----

CoverForm::CoverForm(const std::string& name, const std::string& caption, const std::string& pictureName,
                     const sc::SheetTable& table, int costLimit)
    : SheetForm(name, caption, pictureName), table_(table) {
    setWidth(6600);
    setHeight(4900);
    const int left = 240;
    const int field = 1800;
    const int width = 4400;
    int top = 240;
    // Places one caption and value pair and steps top down by 420 for the next. It captures top by
    // reference, so the order of the calls is the order on the form. The labels sit 40 lower than
    // an input box of the same row. Its caption parameter hides the constructor's caption text.
    auto row = [&](ui::Label& caption, ui::Label& value, int w) {
        caption.Move(left, top + 40, 1500, 300);
        value.Move(field, top + 40, w, 300);
        top += 420;
    };
    row(lblTikuNameCaption, lblTikuName, width);
    row(lblTokyuCaption, lblTokyu, width);
    row(lblUserNameCaption, lblUserName, width);
    lblJigyoNo.Move(left, top + 40, 1500, 300);
    cmbJigyoNo.Move(field, top, 2400, 330);
    top += 420;
    lblKeihiCaption.Move(left, top + 40, 1500, 300);
    txtKeihi.Move(field, top, width, 330);
    top += 420;
    row(lblNendoCaption, lblNendo, width);
    lblKikanCaption.Move(left, top + 40, 1500, 300);
    lblKikanFrom.Move(field, top + 40, 1500, 300);
    lblKara.Move(field + 1560, top + 40, 300, 300);
    lblKikanTo.Move(field + 1920, top + 40, 1500, 300);
    top += 540;
    cmdProc.Move(field, top, 1800, 450);
    cmdMap.Move(field + 2000, top, 1800, 450);
    // These texts last until Form_Load, where clearValues replaces them.
    lblTokyu.setCaption("一等");
    lblKikanFrom.setCaption("2003/12/12");
    lblKikanTo.setCaption("2003/12/12");
    txtKeihi.setMaxLength(costLimit);
    txtKeihi.setIMEMode(4);
    // The project number comes first in the tab order because choosing it overwrites the work cost
    // box; a cost typed beforehand would be lost.
    cmbJigyoNo.setTabIndex(0);
    txtKeihi.setTabIndex(1);
    cmdProc.setTabIndex(2);
    cmdMap.setTabIndex(3);
}

void CoverForm::clearValues() {
    // The company name is set here and not in chooseNothing, so it stays while the operator
    // changes projects.
    lblUserName.setCaption(UserName);
    txtKeihi.setText("");
    lblNendo.setCaption("");
    lblKikanFrom.setCaption("");
    lblKikanTo.setCaption("");
    // District and grade follow the project number chosen.
    lblTikuName.setCaption("");
    lblTokyu.setCaption("");
}

// The cover has nothing to read before a project number is chosen; chooseValues does the reading.
void CoverForm::loadValues(dao::Database&) {}

void CoverForm::chooseNothing() {
    // The work cost box keeps what was typed.
    lblNendo.setCaption("");
    lblKikanFrom.setCaption("");
    lblKikanTo.setCaption("");
    lblTikuName.setCaption("");
    lblTokyu.setCaption("");
}

void CoverForm::chooseValues(dao::Database& db, const std::string& jigyoNo) {
    // Clears the captions first, so that if a read below throws, those of the previous project do
    // not stand beside the new number.
    chooseNothing();
    lblNendo.setCaption(sc::coverYearText(jigyoNo));
    const auto row = sc::readRow(db, table_, Common::CurJobId, jigyoNo);
    // A project without a stored cover row empties the cost box, including anything typed there.
    txtKeihi.setText(row ? sc::trimOrEmpty(stored<CoverRow>(*row, CoverRow::作業経費)) : std::string());
    const sc::Period period = sc::observationPeriod(db, Common::CurJobId, jigyoNo);
    lblKikanFrom.setCaption(period.from);
    lblKikanTo.setCaption(period.to);
    // Comes last because it may stop on a message; the other values are already in place by then.
    showProjectNames(db, jigyoNo, lblTikuName, &lblTokyu);
}

bool CoverForm::checkValues() {
    // Both ends of the period are tested even when the first fails, and each abnormal one gives
    // its own message.
    bool ok = true;
    for (const ui::Label* l : {&lblKikanFrom, &lblKikanTo}) {
        if (!sc::periodTextAcceptable(l->Caption())) {
            tell("観測期間が異常です");
            ok = false;
        }
    }
    return ok;
}

std::vector<std::string> CoverForm::rowValues() const {
    // Starts with an empty text for each column, and the enumerators serve as positions. The same
    // positions fit the results-table cover because of the static_assert at the top.
    std::vector<std::string> v(CoverRow::ColumnCount);
    v[CoverRow::JobId] = Common::CurJobId;
    v[CoverRow::事業番号] = cmbJigyoNo.Text();
    v[CoverRow::地区名] = lblTikuName.Caption();
    v[CoverRow::等級名] = lblTokyu.Caption();
    v[CoverRow::会社名] = lblUserName.Caption();
    v[CoverRow::作業経費] = txtKeihi.Text();
    v[CoverRow::観測年度] = lblNendo.Caption();
    v[CoverRow::観測期間From] = lblKikanFrom.Caption();
    v[CoverRow::観測期間To] = lblKikanTo.Caption();
    return v;
}

// The two covers share all behaviour and differ in name, caption, picture, table and cost length.
frmShubo::frmShubo() : CoverForm("frmShubo", "観測手簿の表紙", "手簿表紙.bmp", sc::wShuboHyousi(), sc::kShuboCostLength) {}

frmSeikaOmote::frmSeikaOmote()
    : CoverForm("frmSeikaOmote", "観測成果表の表紙", "成果表表紙.bmp", sc::wSeikahyouHyousi(), sc::kCoverCostLength) {}

// ---- Attachment of the preliminary report ----

frmSokuBessi::frmSokuBessi() : SheetForm("frmSokuBessi", "速報別紙", "速報別紙.bmp") {
    setWidth(6600);
    setHeight(3400);
    const int left = 240;
    const int field = 1800;
    lblTikuNameCaption.Move(left, 280, 1500, 300);
    lblTikuName.Move(field, 280, 4400, 300);
    lblJigyoNo.Move(left, 700, 1500, 300);
    cmbJigyoNo.Move(field, 660, 2400, 330);
    lblNendoCaption.Move(left, 1120, 1500, 300);
    lblNendo.Move(field, 1120, 2400, 300);
    lblHudoutenCaption.Move(left, 1540, 1500, 300);
    txtHudouten.Move(field, 1500, 4400, 330);
    txtHudouten.setMaxLength(sc::kFixedPointLength);
    cmdProc.Move(field, 2040, 1800, 450);
    cmdMap.Move(field + 2000, 2040, 1800, 450);
    cmbJigyoNo.setTabIndex(0);
    txtHudouten.setTabIndex(1);
    cmdProc.setTabIndex(2);
    cmdMap.setTabIndex(3);
}

void frmSokuBessi::loadValues(dao::Database&) {
    // District follows the project number chosen.
    lblTikuName.setCaption("");
}

void frmSokuBessi::chooseNothing() {
    // The fixed-point name keeps what was typed.
    lblNendo.setCaption("");
    lblTikuName.setCaption("");
}

void frmSokuBessi::chooseValues(dao::Database& db, const std::string& jigyoNo) {
    chooseNothing();
    // The year is derived from the project number itself, by a rule separate from that of the
    // covers, and is not read back from the stored row.
    lblNendo.setCaption(sc::attachmentYearText(jigyoNo));
    const auto row = sc::readRow(db, table(), Common::CurJobId, jigyoNo);
    txtHudouten.setText(row ? sc::trimOrEmpty(stored<AttachmentRow>(*row, AttachmentRow::不動点名)) : std::string());
    // The attachment has no grade, so nullptr keeps a missing grade from being told here.
    showProjectNames(db, jigyoNo, lblTikuName, nullptr);
}

std::vector<std::string> frmSokuBessi::rowValues() const {
    std::vector<std::string> v(AttachmentRow::ColumnCount);
    v[AttachmentRow::JobId] = Common::CurJobId;
    v[AttachmentRow::事業番号] = cmbJigyoNo.Text();
    v[AttachmentRow::地区名] = lblTikuName.Caption();
    v[AttachmentRow::観測年度] = lblNendo.Caption();
    // Blanks around the name are dropped on saving, so a box of blanks is stored as an empty text.
    v[AttachmentRow::不動点名] = vb::Trim(txtHudouten.Text());
    return v;
}

// ---- Back of the results-table cover ----

frmSeikaUra::frmSeikaUra() : SheetForm("frmSeikaUra", "観測成果表の表紙裏側", "成果表表紙裏.bmp") {
    setWidth(6600);
    setHeight(3800);
    const int left = 240;
    const int field = 1800;
    lblJigyoNo.Move(left, 280, 1500, 300);
    cmbJigyoNo.Move(field, 240, 2400, 330);
    lblSyukusaykuCaption.Move(left, 700, 1500, 300);
    lblIti.Move(field, 700, 400, 300);
    txtSyukusayku.Move(field + 420, 660, 1800, 330);
    lblKeihiCaption.Move(left, 1120, 1500, 300);
    txtKeihi.Move(field, 1080, 4400, 330);
    lblMokutekiCaption.Move(left, 1540, 1500, 300);
    lblMokuteki.Move(field, 1540, 4400, 300);
    lblKekkaCaption.Move(left, 1960, 1500, 300);
    txtKekka.Move(field, 1920, 4400, 330);
    cmdProc.Move(field, 2460, 1800, 450);
    cmdMap.Move(field + 2000, 2460, 1800, 450);
    txtSyukusayku.setMaxLength(sc::kBackScaleLength);
    txtKeihi.setMaxLength(sc::kBackCostLength);
    txtKekka.setMaxLength(sc::kBackResultLength);
    for (ui::TextBox* t : {&txtSyukusayku, &txtKeihi, &txtKekka}) t->setIMEMode(4);
    cmbJigyoNo.setTabIndex(0);
    txtSyukusayku.setTabIndex(1);
    txtKeihi.setTabIndex(2);
    txtKekka.setTabIndex(3);
    cmdProc.setTabIndex(4);
    cmdMap.setTabIndex(5);
}

void frmSeikaUra::clearValues() {
    txtKeihi.setText("");
    txtKekka.setText("");
    lblMokuteki.setCaption("");
    txtSyukusayku.setText("");
}

// chooseNothing does nothing in this form, so the four fields must be set on both paths below; one
// left out would still show the previous project's value.
void frmSeikaUra::chooseValues(dao::Database& db, const std::string& jigyoNo) {
    lblMokuteki.setCaption(sc::workPurposeText(jigyoNo));
    // A saved row wins as a whole: if its work result is empty, the box stays empty and no loop
    // closure is proposed.
    if (const auto row = sc::readRow(db, table(), Common::CurJobId, jigyoNo)) {
        txtSyukusayku.setText(sc::trimOrEmpty(stored<BackRow>(*row, BackRow::縮尺)));
        txtKeihi.setText(sc::trimOrEmpty(stored<BackRow>(*row, BackRow::作業経費)));
        txtKekka.setText(sc::trimOrEmpty(stored<BackRow>(*row, BackRow::作業結果)));
        return;
    }
    txtSyukusayku.setText("");
    txtKeihi.setText("");
    // Without a saved row the loop closure of the accuracy-control header is proposed.
    const auto header = sc::readRow(db, sc::wSeidoKanri(), Common::CurJobId, jigyoNo);
    // The proposal is only placed in the box. It is stored when the operator registers the sheet,
    // and from then on the saved row is used instead. Without an accuracy-control header the box
    // is empty.
    txtKekka.setText(header ? sc::loopClosureLine(stored<QualityRow>(*header, QualityRow::総距離),
                                                  stored<QualityRow>(*header, QualityRow::閉合差),
                                                  stored<QualityRow>(*header, QualityRow::許容範囲))
                            : std::string());
}

std::vector<std::string> frmSeikaUra::rowValues() const {
    std::vector<std::string> v(BackRow::ColumnCount);
    v[BackRow::JobId] = Common::CurJobId;
    v[BackRow::事業番号] = cmbJigyoNo.Text();
    v[BackRow::作業経費] = vb::Trim(txtKeihi.Text());
    // Saved as derived from the project number by chooseValues; the operator cannot type it.
    v[BackRow::作業目的] = lblMokuteki.Caption();
    v[BackRow::作業結果] = vb::Trim(txtKekka.Text());
    v[BackRow::縮尺] = vb::Trim(txtSyukusayku.Text());
    return v;
}

}  // namespace ravosheet
