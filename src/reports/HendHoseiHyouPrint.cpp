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
    cmb事業番号.setTabIndex(0);
    cmb路線番号.setTabIndex(1);
    // The two combo boxes hold tab positions 0 and 1, so the four buttons take 2 to 5.
    placeButtonColumn({&cmdPrvBtn, &cmdPrtBtn, &cmdPdf, &cmdClsBtn}, 3420, 2);
    cmb事業番号.EnterMovesFocus = true;
    cmb路線番号.EnterMovesFocus = true;
    cmb事業番号.Click = [this] { cmb事業番号_Click(); };
    cmdPrvBtn.Click = [this] { cmdPrvBtn_Click(); };
    cmdPrtBtn.Click = [this] { cmdPrtBtn_Click(); };
    cmdPdf.Click = [this] { cmdPdf_Click(); };
    cmdClsBtn.Click = [this] { cmdClsBtn_Click(); };
}

// Fills the project list only. The route list depends on a project and is filled by cmb事業番号_Click.
void frmHendHoseichiHyouPrint::Form_Load() {
    runUntrapped([this] {
        openJobDatabase();
        fillList(cmb事業番号, [] { return rc::hendProjectNumbers(Common::JobDb, Common::CurJobId); });
        // The list names the projects whose correction was saved: an empty list says why.
        if (cmb事業番号.ListCount() == 0)
            ui::MsgBox("変動補正の結果が保存されていないため、事業番号を選べません。\r"
                       "補正計算で変動補正の路線を読み込んで保存すれば印刷できます。",
                       ui::vbExclamation);
    });
}

void frmHendHoseichiHyouPrint::cmb事業番号_Click() {
    runUntrapped([this] {
        // fillList clears the list before it queries, so routes of the previously chosen project
        // do not stay among the new ones.
        fillList(cmb路線番号, [this] { return rc::hendRouteNumbers(Common::JobDb, Common::CurJobId, cmb事業番号.Text()); });
    });
}

// Stops at the first empty box, project before route, so the operator gets one message at a time.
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
    // Both choices are copied before the build, so the table and the sheet use the same project
    // and route.
    const std::string project = cmb事業番号.Text();
    const std::string route = cmb路線番号.Text();
    try {
        // Every std::exception of the build is caught here, so a failed build leaves the form
        // open. An exception from the print call below is not caught here: it reaches runOutput,
        // which ends the program.
        rc::sub_CreateHendHoseiChiHyouRpt(Common::JobDb, Common::CurJobId, Common::CurTokyu, project, route);
    } catch (const std::exception& e) {
        // A table built only in part is not printed: the report stops here.
        ui::MsgBox(vb::errorDescription(e), ui::vbCritical, "sub_CreateHendHoseiChiHyouRpt");
        return false;
    }
    // HeightFormat was set when the menu loaded: four decimals when CurTokyu is 1, otherwise
    // three.
    rc::OutputResult r = rc::fnc_PrintHendHoseichiHyou(spreadsheet(), Common::JobDb, mode, printerText, project, route,
                                                       HeightFormat, Common::ProgramFolder());
    if (!r.ok()) ui::MsgBox(r.message);
    return r.ok();
}

void frmHendHoseichiHyouPrint::output(int mode) {
    // runOutput calls the second function only when the check passed, so buildAndOutput can rely
    // on both boxes being filled. The printer text is empty except in PDF mode.
    runOutput(mode, Hourglass::DuringPdfCheck, [this] { return fnc_CheckHendInput(); },
              [this, mode](const std::string& printer) { buildAndOutput(mode, printer); });
}

void frmHendHoseichiHyouPrint::cmdPrvBtn_Click() { output(rc::ModePreview); }
void frmHendHoseichiHyouPrint::cmdPrtBtn_Click() { output(rc::ModePrint); }
void frmHendHoseichiHyouPrint::cmdPdf_Click() { output(rc::ModePdf); }
void frmHendHoseichiHyouPrint::cmdClsBtn_Click() { Unload(); }

}  // namespace reports
