#pragma once
// RAVOSHEET: the menu and the four sheet forms in which the operator enters, per project
// number, the field-book cover, the preliminary-report attachment and the front and back
// of the results-table cover. One form is shown at a time: the menu unloads itself before
// it shows a sheet form, and a sheet form shows the menu again when it unloads. All forms
// share the job database connection Common::JobDb, which each load opens anew and each
// unload releases.

#include "sheets/core/SheetData.h"
#include "ui/Ui.h"

#include <string>

namespace ravosheet {

// The company name read at the menu's load (empty when it cannot be read).
extern std::string UserName;

// The start of the program: refuses a second instance (false, nothing shown), else shows
// the menu and returns true.
bool Main();

// Puts the program-wide state back to its start (tests).
void resetForTests();

// The map picture of a sheet through the paste tool (map_app\Fotolay.exe), taken into the
// job's picture folder. Without the tool and without a picture placed there by other means
// the installation hint is all that is shown; errors pass to the caller.
void pasteMapPicture(ui::Form* form, const std::string& pictureName);

// The menu: four buttons, each beside the name of its sheet, and the return button.
class frmMain : public ui::Form {
public:
    frmMain();

    ui::Label lblSheet[4] = {ui::Label(this), ui::Label(this), ui::Label(this), ui::Label(this)};
    // Buttons 0 to 3 show the sheet forms, button 4 ends the program.
    ui::CommandButton Command1[5] = {ui::CommandButton(this), ui::CommandButton(this), ui::CommandButton(this),
                                     ui::CommandButton(this), ui::CommandButton(this)};

    void Form_Load() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;
    void Form_Unload(int& Cancel) override;
    void Command1_Click(int Index);

private:
    int unloadMode_ = ui::vbFormCode;
};

// What every sheet form has: the project list, the register and picture buttons and the
// file menu; the load, choose, register, picture and close steps around the form's own.
class SheetForm : public ui::Form {
public:
    SheetForm(const std::string& name, const std::string& caption, const std::string& pictureName);

    ui::Label lblJigyoNo{this, "事業番号"};
    ui::ComboBox cmbJigyoNo{this, ui::ComboBox::vbComboDropdownList};
    ui::CommandButton cmdProc{this, "作成(&G)"};
    ui::CommandButton cmdMap{this, "観測地図(&H)"};
    ui::Menu Menu1{*this, "ファイル(&F)"};
    ui::Menu mItem1{Menu1, "終了(&X)"};

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void cmbJigyoNo_Click();
    void cmdProc_Click();
    void cmdMap_Click();
    void mItem1_Click();

protected:
    // The form's own parts of each step.
    virtual void clearValues() = 0;
    virtual void loadValues(dao::Database& db) = 0;
    // The project number chosen (not empty).
    virtual void chooseValues(dao::Database& db, const std::string& jigyoNo) = 0;
    // The project number chosen is the empty entry.
    virtual void chooseNothing() = 0;
    // The period checks of the covers: false after their messages.
    virtual bool checkValues() { return true; }
    virtual const sheets::core::SheetTable& table() const = 0;
    // The values of the row in the table's column order (job id and project number first).
    virtual std::vector<std::string> rowValues() const = 0;

    // Sets the district (and the grade, when given) from the chosen project number; a Null
    // there is told to the operator and leaves that caption empty.
    void showProjectNames(dao::Database& db, const std::string& jigyoNo, ui::Label& district, ui::Label* grade);

private:
    std::string pictureName_;
};

// The field-book cover and the front of the results-table cover: district, grade, company
// name, work cost, observation year and period.
class CoverForm : public SheetForm {
public:
    CoverForm(const std::string& name, const std::string& caption, const std::string& pictureName,
              const sheets::core::SheetTable& table, int costLimit);

    ui::Label lblTikuNameCaption{this, "地区名"};
    ui::Label lblTikuName{this};
    ui::Label lblTokyuCaption{this, "等級"};
    ui::Label lblTokyu{this};
    ui::Label lblUserNameCaption{this, "会社名"};
    ui::Label lblUserName{this};
    ui::Label lblKeihiCaption{this, "作業経費"};
    ui::TextBox txtKeihi{this};
    ui::Label lblNendoCaption{this, "観測年度"};
    ui::Label lblNendo{this};
    ui::Label lblKikanCaption{this, "観測期間"};
    ui::Label lblKikanFrom{this};
    ui::Label lblKara{this, "～"};
    ui::Label lblKikanTo{this};

protected:
    void clearValues() override;
    void loadValues(dao::Database& db) override;
    void chooseValues(dao::Database& db, const std::string& jigyoNo) override;
    void chooseNothing() override;
    bool checkValues() override;
    const sheets::core::SheetTable& table() const override { return table_; }
    std::vector<std::string> rowValues() const override;

private:
    const sheets::core::SheetTable& table_;
};

class frmShubo : public CoverForm {
public:
    frmShubo();
};

class frmSeikaOmote : public CoverForm {
public:
    frmSeikaOmote();
};

// The attachment of the preliminary report: district, year digits and fixed-point name.
class frmSokuBessi : public SheetForm {
public:
    frmSokuBessi();

    ui::Label lblTikuNameCaption{this, "地区名"};
    ui::Label lblTikuName{this};
    ui::Label lblNendoCaption{this, "観測年度"};
    ui::Label lblNendo{this};
    ui::Label lblHudoutenCaption{this, "不動点名"};
    ui::TextBox txtHudouten{this};

protected:
    void clearValues() override {}
    void loadValues(dao::Database& db) override;
    void chooseValues(dao::Database& db, const std::string& jigyoNo) override;
    void chooseNothing() override;
    const sheets::core::SheetTable& table() const override { return sheets::core::wSokuhouBessi(); }
    std::vector<std::string> rowValues() const override;
};

// The back of the results-table cover: scale, work cost, work purpose and work result.
class frmSeikaUra : public SheetForm {
public:
    frmSeikaUra();

    ui::Label lblSyukusaykuCaption{this, "縮尺"};
    ui::Label lblIti{this, "1 :"};
    ui::TextBox txtSyukusayku{this};
    ui::Label lblKeihiCaption{this, "作業経費"};
    ui::TextBox txtKeihi{this};
    ui::Label lblMokutekiCaption{this, "作業目的"};
    ui::Label lblMokuteki{this};
    ui::Label lblKekkaCaption{this, "作業結果"};
    ui::TextBox txtKekka{this};

protected:
    void clearValues() override;
    void loadValues(dao::Database&) override {}
    void chooseValues(dao::Database& db, const std::string& jigyoNo) override;
    void chooseNothing() override {}
    const sheets::core::SheetTable& table() const override { return sheets::core::wSeikahyouUra(); }
    std::vector<std::string> rowValues() const override;
};

namespace forms {
extern ui::FormRef<frmMain> frmMain;
extern ui::FormRef<frmShubo> frmShubo;
extern ui::FormRef<frmSokuBessi> frmSokuBessi;
extern ui::FormRef<frmSeikaOmote> frmSeikaOmote;
extern ui::FormRef<frmSeikaUra> frmSeikaUra;
// Deletes every form instance at once (tests).
void resetAll();
}  // namespace forms

}  // namespace ravosheet
