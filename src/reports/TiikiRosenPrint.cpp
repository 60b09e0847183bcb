// The form of the area and route-map cover sheets: sheet kind, project, preview, print and PDF.

#include "reports/Reports.h"

#include "reports/core/CoverSheet.h"
#include "shared/Common.h"
#include "vb/Error.h"

namespace reports {

namespace rc = reports::core;

frmTiikiRosen::frmTiikiRosen() : ReportForm("frmTiikiRosen", "観測地域図・路線図") {
    setWidth(7400);
    setHeight(3400);
    Frame1.Move(240, 120, 3900, 2100);
    for (int i = 0; i < rc::kCoverKindCount; ++i) {
        optSentaku[i].setCaption(rc::coverKind(i).caption);
        optSentaku[i].Move(120, 300 + i * 420, 3600, 300);
        optSentaku[i].Index = i;
        optSentaku[i].setTabIndex(i);
        optSentaku[i].Click = [this, i] { optSentaku_Click(i); };
    }
    lbl事業番号.Move(240, 2460, 900, 300);
    cmb事業番号.Move(1140, 2400, 2000, 330);
    cmb事業番号.setTabIndex(4);
    cmb事業番号.EnterMovesFocus = true;
    placeButtonColumn({&cmdPrvBtn, &cmdPrtBtn, &cmdPdf, &cmdClsBtn}, 4500, 5);
    cmdPrvBtn.Click = [this] { cmdPrvBtn_Click(); };
    cmdPrtBtn.Click = [this] { cmdPrtBtn_Click(); };
    cmdPdf.Click = [this] { cmdPdf_Click(); };
    cmdClsBtn.Click = [this] { cmdClsBtn_Click(); };
}

void frmTiikiRosen::Form_Load() {
    // The database at the path the menu left; a database that cannot be opened is told and
    // the form closes, which shows the menu again.
    try {
        reopenJobDatabase();
    } catch (const std::exception& e) {
        ui::MsgBox(vb::errorDescription(e));
        Unload();
        return;
    }
    // Option 0 selected; its click fills the list.
    if (optSentaku[0].Value()) fillProjects(0);
    else optSentaku[0].setValue(true);
}

void frmTiikiRosen::fillProjects(int index) {
    cmb事業番号.Clear();
    if (index < 0 || index >= rc::kCoverKindCount) return;
    try {
        rc::coverProjectNumbers(Common::JobDb, Common::CurJobId, index,
                                [this](const std::string& no) { cmb事業番号.AddItem(no); });
    } catch (const std::exception& e) {
        // The list keeps what was added before the failure.
        ui::MsgBox(vb::errorDescription(e));
    }
}

void frmTiikiRosen::optSentaku_Click(int index) { fillProjects(index); }

int frmTiikiRosen::chosenKind() const {
    for (int i = 0; i < rc::kCoverKindCount - 1; ++i)
        if (optSentaku[i].Value()) return i;
    return rc::kCoverKindCount - 1;
}

bool frmTiikiRosen::fnc_InputCheck() {
    if (cmb事業番号.Text().empty()) {
        ui::MsgBox("事業番号が選択されていません");
        return false;
    }
    return true;
}

bool frmTiikiRosen::fnc_SheetOutput(int kind, int mode, const std::string& printerName) {
    rc::OutputResult r =
        rc::coverSheetOutput(spreadsheet(), Common::JobDb, kind, cmb事業番号.Text(), sheetContext(mode, printerName));
    if (!r.ok()) ui::MsgBox(r.message);
    return r.ok();
}

void frmTiikiRosen::output(int mode) {
    runOutput(mode, Hourglass::AfterCheck, [this] { return fnc_InputCheck(); },
              [this, mode](const std::string& printer) { fnc_SheetOutput(chosenKind(), mode, printer); });
}

void frmTiikiRosen::cmdPrvBtn_Click() { output(rc::ModePreview); }
void frmTiikiRosen::cmdPrtBtn_Click() { output(rc::ModePrint); }
void frmTiikiRosen::cmdPdf_Click() { output(rc::ModePdf); }
void frmTiikiRosen::cmdClsBtn_Click() { Unload(); }

}  // namespace reports
