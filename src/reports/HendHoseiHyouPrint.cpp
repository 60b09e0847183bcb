// The form of the variation-correction computation table: project and route choice,
// preview, print and PDF.

#include "reports/Reports.h"

#include "reports/core/HendHoseiHyou.h"
#include "shared/Common.h"
#include "vb/Error.h"

namespace reports {

namespace rc = reports::core;

frmHendHoseichiHyouPrint::frmHendHoseichiHyouPrint() : ReportForm("frmHendHoseichiHyouPrint", "変動補正計算の印刷") {
    setWidth(5200);
    setHeight(2900);
    lbl事業番号.Move(240, 300, 900, 300);
    cmb事業番号.Move(1140, 240, 2000, 330);
    lbl路線番号.Move(240, 840, 900, 300);
    cmb路線番号.Move(1140, 780, 2000, 330);
    int top = 240;
    for (ui::CommandButton* b : {&cmdPrvBtn, &cmdPrtBtn, &cmdPdf, &cmdClsBtn}) {
        b->Move(3420, top, 1440, 420);
        top += 540;
    }
    cmb事業番号.setTabIndex(0);
    cmb路線番号.setTabIndex(1);
    cmdPrvBtn.setTabIndex(2);
    cmdPrtBtn.setTabIndex(3);
    cmdPdf.setTabIndex(4);
    cmdClsBtn.setTabIndex(5);
    cmb事業番号.EnterMovesFocus = true;
    cmb路線番号.EnterMovesFocus = true;
    cmb事業番号.Click = [this] { cmb事業番号_Click(); };
    cmdPrvBtn.Click = [this] { cmdPrvBtn_Click(); };
    cmdPrtBtn.Click = [this] { cmdPrtBtn_Click(); };
    cmdPdf.Click = [this] { cmdPdf_Click(); };
    cmdClsBtn.Click = [this] { cmdClsBtn_Click(); };
}

void frmHendHoseichiHyouPrint::Form_Load() {
    try {
        openJobDatabase();
        cmb事業番号.Clear();
        for (const std::string& no : rc::hendProjectNumbers(Common::JobDb, Common::CurJobId)) cmb事業番号.AddItem(no);
    } catch (const std::exception& e) {
        reportUntrapped(e);
        Common::EndProgram();
    }
}

void frmHendHoseichiHyouPrint::cmb事業番号_Click() {
    try {
        cmb路線番号.Clear();
        for (const std::string& no : rc::hendRouteNumbers(Common::JobDb, Common::CurJobId, cmb事業番号.Text()))
            cmb路線番号.AddItem(no);
    } catch (const std::exception& e) {
        reportUntrapped(e);
        Common::EndProgram();
    }
}

bool frmHendHoseichiHyouPrint::fnc_CheckHendInput() {
    if (cmb事業番号.Text().empty()) {
        ui::MsgBox("事業番号が未入力です。");
        return false;
    }
    if (cmb路線番号.Text().empty()) {
        ui::MsgBox("路線番号が未入力です。");
        return false;
    }
    return true;
}

bool frmHendHoseichiHyouPrint::buildAndOutput(int mode, const std::string& printerText) {
    const std::string project = cmb事業番号.Text();
    const std::string route = cmb路線番号.Text();
    try {
        rc::sub_CreateHendHoseiChiHyouRpt(Common::JobDb, Common::CurJobId, Common::CurTokyu, project, route);
    } catch (const std::exception& e) {
        // A table built only in part is not printed: the report stops here.
        ui::MsgBox(vb::errorDescription(e), ui::vbCritical, "sub_CreateHendHoseiChiHyouRpt");
        return false;
    }
    rc::OutputResult r = rc::fnc_PrintHendHoseichiHyou(Common::JobDb, mode, printerText, project, route, HeightFormat,
                                                       Common::ProgramFolder());
    if (!r.ok()) ui::MsgBox(r.message);
    return r.ok();
}

void frmHendHoseichiHyouPrint::cmdPrvBtn_Click() {
    try {
        if (!fnc_CheckHendInput()) return;
        Common::SetMousePointer(11);
        buildAndOutput(rc::ModePreview, {});
        Common::SetMousePointer(0);
    } catch (const std::exception& e) {
        reportUntrapped(e);
        Common::EndProgram();
    }
}

void frmHendHoseichiHyouPrint::cmdPrtBtn_Click() {
    try {
        if (!fnc_CheckHendInput()) return;
        Common::SetMousePointer(11);
        buildAndOutput(rc::ModePrint, {});
        Common::SetMousePointer(0);
    } catch (const std::exception& e) {
        reportUntrapped(e);
        Common::EndProgram();
    }
}

void frmHendHoseichiHyouPrint::cmdPdf_Click() {
    try {
        Common::SetMousePointer(11);
        if (fnc_CheckHendInput()) buildAndOutput(rc::ModePdf, rc::choosePdfPrinter());
        Common::SetMousePointer(0);
    } catch (const std::exception& e) {
        reportUntrapped(e);
        Common::EndProgram();
    }
}

void frmHendHoseichiHyouPrint::cmdClsBtn_Click() { Unload(); }

}  // namespace reports
