// The form of the accuracy-control sheet: project, preview, print and PDF.

#include "reports/Reports.h"

#include "reports/core/SeidoKanri.h"
#include "shared/Common.h"
#include "vb/Error.h"

namespace reports {

namespace rc = reports::core;

// Lets the user choose a project of the current job and outputs its accuracy-control sheet as a
// preview, on paper or as PDF. The output buttons differ only in the mode they hand to output,
// which has the choice checked before the sheet is made. The load has to come first, because the
// project list and the sheet both read the shared Common::JobDb that it opens.
frmSeidoKanri::frmSeidoKanri() : ReportForm("frmSeidoKanri", "精度管理表の印刷") {
    setWidth(5200);
    setHeight(2900);
    lbl事業番号.Move(240, 300, 900, 300);
    cmb事業番号.Move(1140, 240, 2000, 330);
    cmb事業番号.setTabIndex(0);
    cmb事業番号.EnterMovesFocus = true;
    placeButtonColumn({&cmdPrvBtn, &cmdPrtBtn, &cmdPdf, &cmdClsBtn}, 3420, 1);
    cmdPrvBtn.Click = [this] { cmdPrvBtn_Click(); };
    cmdPrtBtn.Click = [this] { cmdPrtBtn_Click(); };
    cmdPdf.Click = [this] { cmdPdf_Click(); };
    cmdClsBtn.Click = [this] { cmdClsBtn_Click(); };
}

void frmSeidoKanri::Form_Load() {
    // The database at the path the menu left, then the project list. A failure is told and
    // the form closes, which shows the menu again.
    try {
        reopenJobDatabase();
        // The reader hands over one number at a time and each is appended, so a box still holding
        // items would list projects twice.
        cmb事業番号.Clear();
        rc::seidoProjectNumbers(Common::JobDb, Common::CurJobId, [this](const std::string& no) { cmb事業番号.AddItem(no); });
    } catch (const std::exception& e) {
        ui::MsgBox(vb::errorDescription(e));
        Unload();
    }
}

bool frmSeidoKanri::fnc_InputCheck() {
    if (cmb事業番号.Text().empty()) {
        ui::MsgBox("事業番号が選択されていません");
        return false;
    }
    return true;
}

bool frmSeidoKanri::fnc_SheetOutput(int mode, const std::string& printerName) {
    rc::OutputResult r = rc::seidoSheetOutput(spreadsheet(), Common::JobDb, cmb事業番号.Text(), UserCompanyName,
                                              sheetContext(mode, printerName));
    if (!r.ok()) ui::MsgBox(r.message);
    return r.ok();
}

void frmSeidoKanri::output(int mode) {
    // The result of fnc_SheetOutput can be dropped here, since it has already shown its message on
    // failure.
    runOutput(mode, Hourglass::AfterCheck, [this] { return fnc_InputCheck(); },
              [this, mode](const std::string& printer) { fnc_SheetOutput(mode, printer); });
}

void frmSeidoKanri::cmdPrvBtn_Click() { output(rc::ModePreview); }
void frmSeidoKanri::cmdPrtBtn_Click() { output(rc::ModePrint); }
void frmSeidoKanri::cmdPdf_Click() { output(rc::ModePdf); }
void frmSeidoKanri::cmdClsBtn_Click() { Unload(); }

}  // namespace reports
