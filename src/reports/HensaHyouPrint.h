#pragma once
// RAVOPRINT's two deviation-table forms: the table of one observer or instrument, and the
// table of a project's whole line. Both build their work tables, then preview, print or print
// to PDF; a build that fails is told and nothing is printed.

#include "reports/Reports.h"

#include <string>

namespace reports {

// The deviation table of one observer (or, with "測　器" ticked, one instrument).
class frmKansokushaHensahyouPrint : public ReportForm {
public:
    frmKansokushaHensahyouPrint();

    ui::Label lbl事業番号{this, "事業番号"};
    ui::ComboBox cmb事業番号{this, ui::ComboBox::vbComboDropdown};
    ui::Label lbl観測者分類番号{this, "分類番号"};
    ui::ComboBox cmb観測者名_分類番号{this, ui::ComboBox::vbComboDropdown};
    ui::Label lblNo{this, "Ｎｏ."};
    ui::ComboBox cmb偏差表No{this, ui::ComboBox::vbComboDropdown};
    ui::CommandButton cmdPrvBtn{this, "プレビュー"};
    ui::CommandButton cmdPrtBtn{this, "印刷"};
    ui::CommandButton cmdPdf{this, "PDF"};
    ui::CommandButton cmdClsBtn{this, "閉じる"};
    ui::CheckBox chkSokuki{this, "測　器"};

    // 0 per observer, 1 per instrument; the template that goes with it.
    int processingKind() const { return kind_; }
    std::string templateName() const;

    void Form_Load() override;
    void chkSokuki_Click();
    void cmb事業番号_Click();
    void cmb観測者名_分類番号_Click();
    bool fnc_InputCheck();
    void cmdPrvBtn_Click();
    void cmdPrtBtn_Click();
    void cmdPdf_Click();
    void cmdClsBtn_Click();

private:
    int kind_ = 0;
    // The work tables, then the sheet; false when the report was not produced.
    bool buildAndOutput(int mode, const std::string& printerText);
    void output(int mode);
};

// The deviation table of a project's whole line.
class frmZensenHensahyouPrint : public ReportForm {
public:
    frmZensenHensahyouPrint();

    ui::Label lbl事業番号{this, "事業番号"};
    ui::ComboBox cmb事業番号{this, ui::ComboBox::vbComboDropdown};
    ui::CommandButton cmdPrvBtn{this, "プレビュー"};
    ui::CommandButton cmdPrtBtn{this, "印刷"};
    ui::CommandButton cmdPdf{this, "PDF"};
    ui::CommandButton cmdClsBtn{this, "閉じる"};

    void Form_Load() override;
    bool fnc_InputCheck();
    void cmdPrvBtn_Click();
    void cmdPrtBtn_Click();
    void cmdPdf_Click();
    void cmdClsBtn_Click();

private:
    bool buildAndOutput(int mode, const std::string& printerText);
    void output(int mode);
};

namespace forms {
extern ui::FormRef<reports::frmKansokushaHensahyouPrint> frmKansokushaHensahyouPrint;
extern ui::FormRef<reports::frmZensenHensahyouPrint> frmZensenHensahyouPrint;
}  // namespace forms

}  // namespace reports
