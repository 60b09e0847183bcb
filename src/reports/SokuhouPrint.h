#pragma once
// The print form of the preliminary report: data kind, project, route and report number in
// four cascading lists, the minima of the two chart axes, preview, print and PDF.

#include "reports/Reports.h"

namespace reports {

class frmSokuhouPrint : public ReportForm {
public:
    frmSokuhouPrint();

    ui::Label lblDataKubun{this, "データ区分"};
    ui::Label lbl事業番号{this, "事業番号"};
    ui::Label lbl路線番号{this, "路線番号"};
    ui::Label lbl速報No{this, "速報No"};
    ui::Label lbl変動量メモリ{this, "変動量最小値"};
    ui::Label lbl標高メモリ{this, "標高最小値"};
    ui::ComboBox cmbDataKubun{this, ui::ComboBox::vbComboDropdown};
    ui::ComboBox cmb事業番号{this, ui::ComboBox::vbComboDropdown};
    ui::ComboBox cmb路線番号{this, ui::ComboBox::vbComboDropdown};
    ui::ComboBox cmb速報No{this, ui::ComboBox::vbComboDropdown};
    ui::TextBox txtHendoMin{this};
    ui::TextBox txtHyokoMin{this};
    ui::CommandButton cmdPrvBtn{this, "プレビュー"};
    ui::CommandButton cmdPrtBtn{this, "印刷"};
    ui::CommandButton cmdPdf{this, "PDF"};
    ui::CommandButton cmdClsBtn{this, "閉じる"};

    // True while the PDF button's output runs.
    bool blnPdfFlg = false;

    void Form_Load() override;
    void cmbDataKubun_Click();
    void cmb事業番号_Click();
    void cmb路線番号_Click();
    // The four choices, then the two minima; false after a message.
    bool fnc_InputCheck();
    void cmdPrvBtn_Click();
    void cmdPrtBtn_Click();
    void cmdPdf_Click();
    void cmdClsBtn_Click();

private:
    // The minima as the boxes give them (checked by fnc_InputCheck).
    short hendoMin_ = 0, hyokoMin_ = 0;
    void output(int mode);
    void buildAndOutput(int mode, const std::string& printer);
};

namespace forms {
extern ui::FormRef<reports::frmSokuhouPrint> frmSokuhouPrint;
}

// Shows the form (the menu's preliminary-report button); put back to its start for tests.
void showSokuhouPrint();
void resetSokuhouPrintForTests();

}  // namespace reports
