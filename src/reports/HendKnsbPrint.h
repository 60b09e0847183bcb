#pragma once
// The two variation-book print forms: the book built from observed data and the book built
// from the corrected results (orthometric or ellipse basis). Each prints the book and its
// variation diagram and elevation profile.

#include "reports/Reports.h"
#include "reports/core/HendKnsb.h"

namespace reports {

// What both forms share: the book choice, the two axis minima and the output chain.
class KnsbPrintForm : public ReportForm {
public:
    KnsbPrintForm(const std::string& name, const std::string& caption, core::KnsbKind kind);

    ui::Label lbl観測簿No{this, "観測簿No"};
    ui::ComboBox cmb変動観測簿No{this, ui::ComboBox::vbComboDropdown};
    ui::Label Label1{this, "変動図最小値"};
    ui::TextBox txtHendoMin{this};
    ui::Label Label2{this, "標高図最小値"};
    ui::TextBox txtHyokoMin{this};
    ui::CommandButton cmdPrvBtn{this, "プレビュー"};
    ui::CommandButton cmdPrtBtn{this, "印刷"};
    ui::CommandButton cmdPdf{this, "PDF"};
    ui::CommandButton cmdClsBtn{this, "閉じる"};

    // The book number of the current run, as stored.
    std::string CurKnsbNo;
    // The correction basis of the current run (results form): 0 orthometric, 1 ellipse.
    int CurHoseiFlg = 0;

    bool fnc_InputCheck();
    void sub_SaveMinValue();
    void cmdPrvBtn_Click();
    void cmdPrtBtn_Click();
    void cmdPdf_Click();
    void cmdClsBtn_Click();

protected:
    core::KnsbKind kind_;
    // The basis the results form's options show; 0 on the observed form.
    virtual int selectedBasis() const { return 0; }
    void loadMinValues();

private:
    void output(int mode);
    void runChain(int mode, const std::string& printer);
};

class frmHendKnsbPrint : public KnsbPrintForm {
public:
    frmHendKnsbPrint();
    void Form_Load() override;
};

class frmSeikHKNSBPrint : public KnsbPrintForm {
public:
    frmSeikHKNSBPrint();
    ui::Frame Frame1{this};
    ui::OptionButton optHosei[2] = {ui::OptionButton(&Frame1, "正標高"), ui::OptionButton(&Frame1, "楕円")};
    void Form_Load() override;
    void sub_SetCmbHendKnsbNo(int basis);
    void optHosei_Click(int index);

protected:
    int selectedBasis() const override { return optHosei[0].Value() ? 0 : 1; }
};

namespace forms {
extern ui::FormRef<reports::frmHendKnsbPrint> frmHendKnsbPrint;
extern ui::FormRef<reports::frmSeikHKNSBPrint> frmSeikHKNSBPrint;
}  // namespace forms

}  // namespace reports
