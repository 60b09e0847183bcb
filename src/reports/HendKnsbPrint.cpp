// The variation-book print forms: book choice, axis minima, and the output chain (work rows,
// diagram points, the book, then the diagram). A step that fails stops the chain with its
// message, so no book or diagram is printed from a part-built table.

#include "reports/HendKnsbPrint.h"

#include "shared/Common.h"
#include "vb/Error.h"

namespace reports {

namespace rc = reports::core;

namespace forms {
ui::FormRef<reports::frmHendKnsbPrint> frmHendKnsbPrint;
ui::FormRef<reports::frmSeikHKNSBPrint> frmSeikHKNSBPrint;
}  // namespace forms

// The kind is fixed at construction and selects the stored minima, the work tables, the book and
// the diagram, so both forms can share the whole chain.
KnsbPrintForm::KnsbPrintForm(const std::string& name, const std::string& caption, rc::KnsbKind kind)
    : ReportForm(name, caption), kind_(kind) {
    setWidth(5400);
    setHeight(3000);
    lbl観測簿No.Move(240, 300, 1300, 300);
    cmb変動観測簿No.Move(1560, 240, 1600, 330);
    Label1.Move(240, 840, 1300, 300);
    txtHendoMin.Move(1560, 780, 900, 330);
    Label2.Move(240, 1380, 1300, 300);
    txtHyokoMin.Move(1560, 1320, 900, 330);
    cmb変動観測簿No.setTabIndex(0);
    txtHendoMin.setTabIndex(1);
    txtHyokoMin.setTabIndex(2);
    // The book choice and the two minima hold tab positions 0 to 2, and the buttons take 3 to 6.
    placeButtonColumn({&cmdPrvBtn, &cmdPrtBtn, &cmdPdf, &cmdClsBtn}, 3600, 3);
    cmb変動観測簿No.EnterMovesFocus = true;
    for (ui::TextBox* box : {&txtHendoMin, &txtHyokoMin}) {
        // The minus sign counts as one of the four characters, so whole numbers from -999 to 9999
        // fit.
        box->setMaxLength(4);
        box->setNumberEntry(true);
        // Digits, the minus sign, backspace and Tab; Enter and everything else are dropped.
        box->KeyPress = [](int& KeyAscii) {
            const bool pass = (KeyAscii >= '0' && KeyAscii <= '9') || KeyAscii == 8 || KeyAscii == 9 || KeyAscii == '-';
            // The filter sees one key at a time, so a text such as "1-2" can still be typed. The
            // whole text is judged in fnc_InputCheck.
            if (!pass) KeyAscii = 0;
        };
    }
    cmdPrvBtn.Click = [this] { cmdPrvBtn_Click(); };
    cmdPrtBtn.Click = [this] { cmdPrtBtn_Click(); };
    cmdPdf.Click = [this] { cmdPdf_Click(); };
    cmdClsBtn.Click = [this] { cmdClsBtn_Click(); };
}

// Replaces whatever stands in both boxes with the values stored for this job and kind.
void KnsbPrintForm::loadMinValues() {
    const auto [hendo, hyoko] = rc::loadKnsbMinValues(Common::JobDb, kind_, Common::CurJobId);
    txtHendoMin.setText(hendo);
    txtHyokoMin.setText(hyoko);
}

bool KnsbPrintForm::fnc_InputCheck() {
    if (cmb変動観測簿No.Text().empty()) {
        ui::MsgBox("変動観測簿Noが未入力です。");
        return false;
    }
    // A minimum box that is no number is named, and nothing is printed or stored.
    for (const auto& [box, caption] : {std::pair<ui::TextBox*, const char*>{&txtHendoMin, "変動図最小値"},
                                       std::pair<ui::TextBox*, const char*>{&txtHyokoMin, "標高図最小値"}}) {
        // An empty result means the box is acceptable. Otherwise the focus moves to the first box
        // with a problem and the second is not looked at.
        if (const std::string problem = rc::knsbMinimumProblem(caption, box->Text()); !problem.empty()) {
            ui::MsgBox(problem);
            box->setFocus();
            return false;
        }
    }
    return true;
}

// A failed save is told but does not stop the run: the diagram takes its minima from the boxes,
// not from the stored values.
void KnsbPrintForm::sub_SaveMinValue() {
    try {
        rc::saveKnsbMinValues(Common::JobDb, kind_, Common::CurJobId, txtHendoMin.Text(), txtHyokoMin.Text());
    } catch (const std::exception& e) {
        ui::MsgBox(vb::errorDescription(e));
    }
}

void KnsbPrintForm::runChain(int mode, const std::string& printer) {
    sub_SaveMinValue();
    CurKnsbNo = rc::knsbBookNumber(cmb変動観測簿No.Text());
    // The builders: one that fails is told under its own name and nothing is printed.
    try {
        // Has to come before both outputs, which print from what is built here. CurHoseiFlg was
        // set by output() just before the input check.
        rc::buildKnsbWorkTables(Common::JobDb, kind_, Common::CurJobId, CurKnsbNo, CurHoseiFlg, HeightFormat);
    } catch (const rc::WorkTableError& e) {
        ui::MsgBox(e.what(), ui::vbCritical, e.procedure);
        return;
    }
    const rc::OutputResult book = rc::fnc_Print_HendKnsb(spreadsheet(), Common::JobDb, kind_, mode, printer,
                                                         CurHoseiFlg, Common::ProgramFolder());
    if (!book.ok()) {
        ui::MsgBox(book.message);
        // In PDF mode the diagram is still tried after a failed book. In preview and print the run
        // ends here.
        if (mode != rc::ModePdf) return;
    }
    // The notice stays up while the diagram is made, and only in preview.
    if (mode == rc::ModePreview) forms::frmSyorityu->Show();
    rc::KnsbDiagramRequest rq;
    rq.kind = kind_;
    rq.hoseiFlg = CurHoseiFlg;
    rq.jobId = Common::CurJobId;
    rq.bookNo = CurKnsbNo;
    rq.jobFolder = JobFolder;
    rq.programFolder = Common::ProgramFolder();
    rq.hendoMin = txtHendoMin.Text();
    rq.hyokoMin = txtHyokoMin.Text();
    rq.heightFormat = HeightFormat;
    rq.mode = mode;
    rq.printerText = printer;
    // The notice goes before the preview shows, and also when the diagram fails.
    rq.beforePreview = [] { sub_UnloadSyorityu(); };
    const rc::OutputResult diagram = rc::fnc_Print_Hendouzu2(spreadsheet(), Common::JobDb, rq);
    // Does nothing when the notice is already gone or was never shown, so this second call is
    // harmless in every mode.
    sub_UnloadSyorityu();
    if (!diagram.ok()) ui::MsgBox(diagram.message);
}

void KnsbPrintForm::output(int mode) {
    runOutput(mode, Hourglass::DuringPdfCheck,
              [this] {
                  // The basis is taken when the button is pressed, so the whole run uses one
                  // value. The observed form gets 0 from the base class.
                  CurHoseiFlg = selectedBasis();
                  return fnc_InputCheck();
              },
              [this, mode](const std::string& printer) { runChain(mode, printer); });
}

void KnsbPrintForm::cmdPrvBtn_Click() { output(rc::ModePreview); }
void KnsbPrintForm::cmdPrtBtn_Click() { output(rc::ModePrint); }
void KnsbPrintForm::cmdPdf_Click() { output(rc::ModePdf); }
void KnsbPrintForm::cmdClsBtn_Click() { Unload(); }

frmHendKnsbPrint::frmHendKnsbPrint()
    : KnsbPrintForm("frmHendKnsbPrint", "変動量計算簿・変動図（観測）の印刷", rc::KnsbKind::Observed) {}

void frmHendKnsbPrint::Form_Load() {
    runUntrapped([this] {
        openJobDatabase();
        fillList(cmb変動観測簿No,
                 [] { return rc::knsbBookNumbers(Common::JobDb, rc::KnsbKind::Observed, Common::CurJobId, 0); });
        loadMinValues();
    });
}

frmSeikHKNSBPrint::frmSeikHKNSBPrint()
    : KnsbPrintForm("frmSeikHKNSBPrint", "変動量計算簿・変動図（成果）の印刷", rc::KnsbKind::Results) {
    // 700 more than the shared height, to make room for the frame with the two basis options.
    setHeight(3700);
    Frame1.Move(240, 1860, 2400, 700);
    optHosei[0].Move(120, 300, 1000, 300);
    optHosei[1].Move(1200, 300, 1000, 300);
    // Set before the Click handlers are attached below, so optHosei_Click cannot run here while
    // the job database is not yet open.
    optHosei[0].setValue(true);
    Frame1.setTabIndex(7);
    // The index is captured by value, so each button keeps its own number, which is also the
    // basis: 0 or 1.
    for (int i = 0; i < 2; ++i) optHosei[i].Click = [this, i] { optHosei_Click(i); };
}

void frmSeikHKNSBPrint::Form_Load() {
    runUntrapped([this] {
        openJobDatabase();
        // Basis 0 matches the option the constructor selected.
        sub_SetCmbHendKnsbNo(0);
    });
}

void frmSeikHKNSBPrint::sub_SetCmbHendKnsbNo(int basis) {
    fillList(cmb変動観測簿No,
             [basis] { return rc::knsbBookNumbers(Common::JobDb, rc::KnsbKind::Results, Common::CurJobId, basis); });
    // A book chosen under the other basis must not stay in the box, so the operator has to choose
    // again.
    cmb変動観測簿No.setText("");
    // Minima typed but not yet used in a run are replaced by the stored ones.
    loadMinValues();
}

void frmSeikHKNSBPrint::optHosei_Click(int index) {
    runUntrapped([this, index] { sub_SetCmbHendKnsbNo(index); });
}

}  // namespace reports
