#pragma once
// The four results-table (成果表) print forms: ellipse and variation corrections (project,
// optionally the portrait sheet of one route), orthometric and single-route corrections
// (project only, landscape sheet). Their rules are in core/SeikahyouPrintRun.h; the forms copy
// their controls into it and show its messages.

#include "reports/Reports.h"
#include "reports/core/SeikahyouPrintRun.h"

namespace reports {

// What all four forms share: the project box, the four buttons and the output chain.
class SeikahyouPrintForm : public ReportForm {
public:
    SeikahyouPrintForm(const std::string& name, const std::string& caption, core::SeikahyouKind kind);

    ui::Label lbl事業番号{this, "事業番号"};
    ui::ComboBox cmb事業番号{this, ui::ComboBox::vbComboDropdown};
    ui::CommandButton cmdPrvBtn{this, "プレビュー"};
    ui::CommandButton cmdPrtBtn{this, "印刷"};
    ui::CommandButton cmdPdf{this, "PDF"};
    ui::CommandButton cmdClsBtn{this, "閉じる"};

    // The steps of the output chain (tests put a failing or recording step in).
    core::SeikahyouChainSteps chainSteps;

    void Form_Load() override;
    // True when the chain may run; otherwise its message has been shown.
    bool fnc_InputCheck();
    void cmdPrvBtn_Click();
    void cmdPrtBtn_Click();
    void cmdPdf_Click();
    void cmdClsBtn_Click();

protected:
    core::SeikahyouKind kind_;
    // What the controls hold for the chain.
    virtual core::SeikahyouFormInput input() const;

private:
    void output(int mode);
};

// The two forms with the portrait sheet of one route.
class SeikahyouRoutePrintForm : public SeikahyouPrintForm {
public:
    SeikahyouRoutePrintForm(const std::string& name, const std::string& caption, core::SeikahyouKind kind,
                            const std::string& buttonFont);

    ui::Label lbl路線番号{this, "路線番号"};
    ui::ComboBox cmb路線番号{this, ui::ComboBox::vbComboDropdown};
    ui::CheckBox chkPortrait{this, "縦帳票出力"};

    void Form_Load() override;
    // A project chosen from the list: the routes of that project.
    void cmb事業番号_Click();
    // Ticked: the route box is enabled; cleared: its text is emptied and it is disabled.
    void chkPortrait_Click();

protected:
    core::SeikahyouFormInput input() const override;
};

class frmSeikaDaenPrint : public SeikahyouRoutePrintForm {
public:
    frmSeikaDaenPrint();
};

class frmSeikaHendoPrint : public SeikahyouRoutePrintForm {
public:
    frmSeikaHendoPrint();
};

class frmSeikaSeihyouPrint : public SeikahyouPrintForm {
public:
    frmSeikaSeihyouPrint();
};

class frmSeikaTanrosenPrint : public SeikahyouPrintForm {
public:
    frmSeikaTanrosenPrint();
};

namespace forms {
extern ui::FormRef<reports::frmSeikaDaenPrint> frmSeikaDaenPrint;
extern ui::FormRef<reports::frmSeikaHendoPrint> frmSeikaHendoPrint;
extern ui::FormRef<reports::frmSeikaSeihyouPrint> frmSeikaSeihyouPrint;
extern ui::FormRef<reports::frmSeikaTanrosenPrint> frmSeikaTanrosenPrint;
}  // namespace forms

// Puts the four forms back to the start (tests).
void resetSeikahyouPrintForTests();

}  // namespace reports
