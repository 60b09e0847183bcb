#pragma once
// RAVOPRINT: the menu of printed reports (frmRAVOPRINT) with the program-wide state every
// report form reads, and the report forms. One report form is open at a time: the menu
// hides while it is shown, and the report form shows the menu again when it unloads.

#include "reports/core/ReportOutput.h"
#include "ui/Ui.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace reports::core {
struct SheetOutputContext;
}

namespace reports {

// Program-wide state set by the menu's load (besides Common::DbPath, Common::JobDb,
// Common::CurJobId and Common::CurTokyu).
extern std::string JobFolder;          // Exe_Dir & CurJobId & "\", or empty
extern std::string HeightFormat;       // "###0.0000" for grade 1, else "###0.000"
extern std::string ShuboPrintCommand;  // the field-book display launcher, between double quotes
extern std::string UserCompanyName;    // key User of section RAVO in RAVOinf.ini

// Shows the menu (its load sets the state above).
void Main();
// The menu's read that needs neither window nor job database, taken ahead while the
// application's fonts are still being read (main): the company name and the current job
// (Common::ReadCurrentJobAhead). The menu's load takes what was read; without this call it
// reads itself.
void prepareStart();
// Puts the state and the forms back to the start (tests).
void resetForTests();

// The message of an error that no procedure traps, before the program ends: its number and text.
void reportUntrapped(const std::exception& e);

// The menu.
class frmRAVOPRINT : public ui::Form {
public:
    frmRAVOPRINT();

    // The program's spreadsheet application: every report form outputs through it, a preview
    // leaves it open for the next output, and it is quit with the menu, when the program ends.
    core::Spreadsheet spreadsheet;

    static constexpr int kRows = 14;
    ui::Label lblReport[kRows] = {ui::Label(this), ui::Label(this), ui::Label(this), ui::Label(this), ui::Label(this),
                                  ui::Label(this), ui::Label(this), ui::Label(this), ui::Label(this), ui::Label(this),
                                  ui::Label(this), ui::Label(this), ui::Label(this), ui::Label(this)};
    ui::CommandButton cmdShuboPrint{this, "印刷(&A)"};
    ui::CommandButton cmdSokuhouPrint{this, "印刷(&B)"};
    ui::CommandButton cmdSeihyoukouHoseiPrint{this, "印刷(&C)"};
    ui::CommandButton cmdSeikaDaenPrint{this, "印刷(&D)"};
    ui::CommandButton cmdSeikaHendoPrint{this, "印刷(&E)"};
    ui::CommandButton Command1{this, "印刷(&F)"};
    ui::CommandButton cmdDaenHoseichiHyouPrint{this, "印刷(&G)"};
    ui::CommandButton cmdHendHoseichiHyouPrint{this, "印刷(&H)"};
    ui::CommandButton cmdKansokushaHensahyouPrint{this, "印刷(&I)"};
    ui::CommandButton cmdZensenHensahyouPrint{this, "印刷(&J)"};
    ui::CommandButton cmdHendKnsbPrint{this, "印刷(&K)"};
    ui::CommandButton cmdSeikHKNSBPrint{this, "印刷(&L)"};
    ui::CommandButton cmdSeiKan{this, "印刷(&M)"};
    ui::CommandButton cmdTiikiRosen{this, "印刷(&N)"};
    ui::CommandButton MainFrmCmdEnd{this, "戻る(&U)"};

    // The button of a menu row (1 to 14).
    ui::CommandButton& button(int row);

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void cmdShuboPrint_Click();
    // A report button (rows 2 to 14): hides the menu and shows the row's report form.
    void showReport(int row);
    void MainFrmCmdEnd_Click();
};

// The report forms of the menu rows: each shows (loading it afresh when it was closed) the
// form of its row. Rows without a form keep their button disabled.
using ReportFormShow = std::function<void()>;
void registerReportForm(int row, ReportFormShow show);

// Every report form: opens the job database at its load and closes it at its unload, which
// shows the menu again.
class ReportForm : public ui::Form {
public:
    ReportForm(const std::string& name, const std::string& caption);
    void Form_Unload(int& Cancel) override;

protected:
    // Takes DbPath from the command line again and opens the job database into JobDb.
    void openJobDatabase();
    // Closes JobDb when open and opens the database at the DbPath the menu left.
    void reopenJobDatabase();
    // Runs `work`; an error nobody traps is told and ends the program.
    static void runUntrapped(const std::function<void()>& work);
    // The list emptied, then filled with what `items` gives, in its order.
    static void fillList(ui::ComboBox& list, const std::function<std::vector<std::string>()>& items);
    // Places the buttons one below another from the top at `left`, tab indexes from `firstTab` on.
    static void placeButtonColumn(std::initializer_list<ui::CommandButton*> buttons, int left, int firstTab);

    // When a report button shows the hourglass: after the input check and back on an error
    // (the sheet reports), or already during the PDF button's check (the table reports).
    enum class Hourglass { AfterCheck, DuringPdfCheck };
    // A preview, print or PDF button (by `mode`): `inputOk` first, then `produce` under the
    // hourglass with the PDF printer for a PDF output (else empty text). An error nobody traps
    // is told and ends the program.
    static void runOutput(int mode, Hourglass hourglass, const std::function<bool()>& inputOk,
                          const std::function<void(const std::string& printer)>& produce);
    // The output context of a sheet report for the current job; its notices are shown.
    static core::SheetOutputContext sheetContext(int mode, const std::string& printerName);
    // The program's spreadsheet application, which the menu holds, for the form's outputs.
    static core::Spreadsheet& spreadsheet();
};

// The ellipse-correction amount table.
class frmDaenHoseichiHyouPrint : public ReportForm {
public:
    frmDaenHoseichiHyouPrint();

    ui::Label lbl事業番号{this, "事業番号"};
    ui::ComboBox cmb事業番号{this, ui::ComboBox::vbComboDropdown};
    ui::CommandButton cmdPrvBtn{this, "プレビュー"};
    ui::CommandButton cmdPrtBtn{this, "印刷"};
    ui::CommandButton cmdPdf{this, "PDF"};
    ui::CommandButton cmdClsBtn{this, "閉じる"};

    void Form_Load() override;
    bool fnc_CheckDaenInput();
    void cmdPrvBtn_Click();
    void cmdPrtBtn_Click();
    void cmdPdf_Click();
    void cmdClsBtn_Click();

private:
    // The builders, then the output; false when the report was not produced.
    bool buildAndOutput(int mode, const std::string& printerText);
    void output(int mode);
};

// The variation-correction computation table.
class frmHendHoseichiHyouPrint : public ReportForm {
public:
    frmHendHoseichiHyouPrint();

    ui::ComboBox cmb事業番号{this, ui::ComboBox::vbComboDropdown};
    ui::ComboBox cmb路線番号{this, ui::ComboBox::vbComboDropdown};
    ui::CommandButton cmdPrvBtn{this, "プレビュー"};
    ui::CommandButton cmdPrtBtn{this, "印刷"};
    ui::CommandButton cmdPdf{this, "PDF"};
    ui::CommandButton cmdClsBtn{this, "閉じる"};
    ui::Label lbl事業番号{this, "事業番号"};
    ui::Label lbl路線番号{this, "路線番号"};

    void Form_Load() override;
    void cmb事業番号_Click();
    bool fnc_CheckHendInput();
    void cmdPrvBtn_Click();
    void cmdPrtBtn_Click();
    void cmdPdf_Click();
    void cmdClsBtn_Click();

private:
    // The build, then the output; false when the report was not produced.
    bool buildAndOutput(int mode, const std::string& printerText);
    void output(int mode);
};

// The area and route-map cover sheets: one of four sheet kinds for a project.
class frmTiikiRosen : public ReportForm {
public:
    frmTiikiRosen();

    ui::Frame Frame1{this};
    ui::OptionButton optSentaku[4] = {ui::OptionButton(&Frame1), ui::OptionButton(&Frame1), ui::OptionButton(&Frame1),
                                      ui::OptionButton(&Frame1)};
    ui::Label lbl事業番号{this, "事業番号"};
    ui::ComboBox cmb事業番号{this, ui::ComboBox::vbComboDropdown};
    ui::CommandButton cmdPrvBtn{this, "プレビュー"};
    ui::CommandButton cmdPrtBtn{this, "印刷"};
    ui::CommandButton cmdPdf{this, "PDF"};
    ui::CommandButton cmdClsBtn{this, "閉じる"};

    void Form_Load() override;
    void optSentaku_Click(int index);
    bool fnc_InputCheck();
    // The sheet of the chosen kind; false after a message.
    bool fnc_SheetOutput(int kind, int mode, const std::string& printerName);
    void cmdPrvBtn_Click();
    void cmdPrtBtn_Click();
    void cmdPdf_Click();
    void cmdClsBtn_Click();

private:
    // Fills the project list for the kind of the option index.
    void fillProjects(int index);
    // The kind of the option selected at the moment.
    int chosenKind() const;
    void output(int mode);
};

// The accuracy-control sheet of a project.
class frmSeidoKanri : public ReportForm {
public:
    frmSeidoKanri();

    ui::Label lbl事業番号{this, "事業番号"};
    ui::ComboBox cmb事業番号{this, ui::ComboBox::vbComboDropdown};
    ui::CommandButton cmdPrvBtn{this, "プレビュー"};
    ui::CommandButton cmdPrtBtn{this, "印刷"};
    ui::CommandButton cmdPdf{this, "PDF"};
    ui::CommandButton cmdClsBtn{this, "閉じる"};

    void Form_Load() override;
    bool fnc_InputCheck();
    // The sheet of the chosen project; false after a message.
    bool fnc_SheetOutput(int mode, const std::string& printerName);
    void cmdPrvBtn_Click();
    void cmdPrtBtn_Click();
    void cmdPdf_Click();
    void cmdClsBtn_Click();

private:
    void output(int mode);
};

// The notice shown by some report forms while a preview is being made.
class frmSyorityu : public ui::Form {
public:
    frmSyorityu();
    ui::Label Label1{this, "処理中です．．．お待ちください"};
};

// Unloads the notice form when it is open; does nothing otherwise.
void sub_UnloadSyorityu();

namespace forms {
extern ui::FormRef<frmRAVOPRINT> frmRAVOPRINT;
extern ui::FormRef<reports::frmSyorityu> frmSyorityu;
extern ui::FormRef<reports::frmDaenHoseichiHyouPrint> frmDaenHoseichiHyouPrint;
extern ui::FormRef<reports::frmHendHoseichiHyouPrint> frmHendHoseichiHyouPrint;
extern ui::FormRef<reports::frmTiikiRosen> frmTiikiRosen;
extern ui::FormRef<reports::frmSeidoKanri> frmSeidoKanri;
}  // namespace forms

}  // namespace reports
