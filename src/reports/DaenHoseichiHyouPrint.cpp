// The form of the ellipse-correction amount table: project choice, preview, print and PDF.

#include "reports/Reports.h"

#include "reports/core/DaenHoseichiHyou.h"
#include "shared/Common.h"
#include "vb/Error.h"

namespace reports {

namespace rc = reports::core;

frmDaenHoseichiHyouPrint::frmDaenHoseichiHyouPrint() : ReportForm("frmDaenHoseichiHyouPrint", "楕円補正値表の印刷") {
    setWidth(5200);
    setHeight(2900);
    lbl事業番号.Move(240, 300, 900, 300);
    cmb事業番号.Move(1140, 240, 2000, 330);
    cmb事業番号.setTabIndex(0);
    // The combo box has tab position 0, so the buttons take 1 to 4. Their tops come out at 240,
    // 780, 1320 and 1860.
    placeButtonColumn({&cmdPrvBtn, &cmdPrtBtn, &cmdPdf, &cmdClsBtn}, 3420, 1);
    cmb事業番号.EnterMovesFocus = true;
    cmdPrvBtn.Click = [this] { cmdPrvBtn_Click(); };
    cmdPrtBtn.Click = [this] { cmdPrtBtn_Click(); };
    cmdPdf.Click = [this] { cmdPdf_Click(); };
    cmdClsBtn.Click = [this] { cmdClsBtn_Click(); };
}

// The database has to be open before the list is filled, because the query reads Common::JobDb. An
// error in either step is reported by runUntrapped and ends the program.
void frmDaenHoseichiHyouPrint::Form_Load() {
    runUntrapped([this] {
        openJobDatabase();
        fillList(cmb事業番号, [] { return rc::daenProjectNumbers(Common::JobDb, Common::CurJobId); });
        // The list names the projects whose correction was saved: an empty list says why.
        if (cmb事業番号.ListCount() == 0)
            ui::MsgBox("楕円補正の結果が保存されていないため、事業番号を選べません。\r"
                       "補正計算で楕円補正の路線を読み込んで保存すれば印刷できます。",
                       ui::vbExclamation);
    });
}

bool frmDaenHoseichiHyouPrint::fnc_CheckDaenInput() {
    if (cmb事業番号.Text().empty()) {
        ui::MsgBox("事業番号が未入力です。");
        return false;
    }
    return true;
}

bool frmDaenHoseichiHyouPrint::buildAndOutput(int mode, const std::string& printerText) {
    // Read once, so the work tables and the printed sheet are for the same project.
    const std::string project = cmb事業番号.Text();
    try {
        // Only a WorkTableError is handled here, and the form stays usable after it. Other
        // exceptions travel up to runOutput, which reports them and ends the program.
        rc::buildDaenWorkTables(Common::JobDb, Common::CurJobId, project);
    } catch (const rc::WorkTableError& e) {
        // Work tables that could not be built whole are not printed: the report stops here.
        ui::MsgBox(e.what(), ui::vbCritical, e.procedure);
        return false;
    }
    rc::OutputResult r = rc::fnc_PrintDaenHoseichiHyou(spreadsheet(), Common::JobDb, mode, printerText, project,
                                                       Common::ProgramFolder());
    if (!r.ok()) ui::MsgBox(r.message);
    return r.ok();
}

void frmDaenHoseichiHyouPrint::output(int mode) {
    // In PDF mode the hourglass is already up while the input is checked. The result of
    // buildAndOutput is dropped because it has shown its own message by then.
    runOutput(mode, Hourglass::DuringPdfCheck, [this] { return fnc_CheckDaenInput(); },
              [this, mode](const std::string& printer) { buildAndOutput(mode, printer); });
}

void frmDaenHoseichiHyouPrint::cmdPrvBtn_Click() { output(rc::ModePreview); }
void frmDaenHoseichiHyouPrint::cmdPrtBtn_Click() { output(rc::ModePrint); }
void frmDaenHoseichiHyouPrint::cmdPdf_Click() { output(rc::ModePdf); }
// Unloading leads to ReportForm::Form_Unload, which closes the job database and shows the menu
// again.
void frmDaenHoseichiHyouPrint::cmdClsBtn_Click() { Unload(); }

}  // namespace reports
