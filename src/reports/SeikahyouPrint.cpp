// The results-table print forms: project (and route) choice, preview, print and PDF.

#include "reports/SeikahyouPrint.h"

#include "shared/Common.h"

namespace reports {

namespace rc = reports::core;

namespace forms {
// Four forms that print results tables share one path from button to sheet. A button passes its
// mode to output, which checks the controls through input() and then hands a run, made of the same
// controls and the program-wide job state, to the output chain. Because input() is virtual, the
// forms with a route add it to both the check and the run without an output path of their own.
// Loading has to come first: it opens Common::JobDb, which the lists and the chain read.
ui::FormRef<reports::frmSeikaDaenPrint> frmSeikaDaenPrint;
ui::FormRef<reports::frmSeikaHendoPrint> frmSeikaHendoPrint;
ui::FormRef<reports::frmSeikaSeihyouPrint> frmSeikaSeihyouPrint;
ui::FormRef<reports::frmSeikaTanrosenPrint> frmSeikaTanrosenPrint;
}  // namespace forms

void resetSeikahyouPrintForTests() {
    forms::frmSeikaDaenPrint.reset();
    forms::frmSeikaHendoPrint.reset();
    forms::frmSeikaSeihyouPrint.reset();
    forms::frmSeikaTanrosenPrint.reset();
}

namespace {
const char* const kBoxFont = "ＭＳ ゴシック";
const char* const kButtonFontP = "ＭＳ Ｐゴシック";
}  // namespace

SeikahyouPrintForm::SeikahyouPrintForm(const std::string& name, const std::string& caption, rc::SeikahyouKind kind)
    : ReportForm(name, caption), kind_(kind) {
    setWidth(5730);
    setHeight(2835);
    setStyleSheet("QDialog { background: white; }");
    lbl事業番号.Move(120, 240, 1260, 255);
    cmb事業番号.Move(1815, 240, 1695, 315);
    cmb事業番号.setFontName(kBoxFont);
    cmb事業番号.setFontSize(9.75);
    cmb事業番号.setTabIndex(0);
    cmb事業番号.EnterMovesFocus = true;
    int top = 240, tab = 1;
    // The buttons stand 600 apart with a height of 448, so their tops are 240, 840, 1440 and 2040
    // and the last ends at 2488, inside the form height of 2835. Their tab indexes run from 1 to
    // 4, after the project box at 0.
    for (ui::CommandButton* b : {&cmdPrvBtn, &cmdPrtBtn, &cmdPdf, &cmdClsBtn}) {
        b->Move(3840, top, 1701, 448);
        b->setFontName(kButtonFontP);
        b->setFontSize(12);
        b->setTabIndex(tab++);
        top += 600;
    }
    cmdPrvBtn.Click = [this] { cmdPrvBtn_Click(); };
    cmdPrtBtn.Click = [this] { cmdPrtBtn_Click(); };
    cmdPdf.Click = [this] { cmdPdf_Click(); };
    cmdClsBtn.Click = [this] { cmdClsBtn_Click(); };
}

void SeikahyouPrintForm::Form_Load() {
    runUntrapped([this] {
        openJobDatabase();
        // The list is read through Common::JobDb, so the database has to be open before this step.
        fillList(cmb事業番号, [] { return rc::seikahyouProjectNumbers(Common::JobDb, Common::CurJobId); });
        // Emptied after the fill, so that the form opens with no project chosen.
        cmb事業番号.setText("");
    });
}

rc::SeikahyouFormInput SeikahyouPrintForm::input() const {
    rc::SeikahyouFormInput in;
    in.kind = kind_;
    in.projectText = cmb事業番号.Text();
    return in;
}

bool SeikahyouPrintForm::fnc_InputCheck() {
    const std::string message = rc::seikahyouInputMessage(input());
    if (message.empty()) return true;
    ui::MsgBox(message);
    return false;
}

void SeikahyouPrintForm::output(int mode) {
    runOutput(mode, Hourglass::AfterCheck, [this] { return fnc_InputCheck(); },
              [this, mode](const std::string& printer) {
                  // The controls are read again here rather than kept from the check, and the job
                  // state is copied at the moment of output, so the chain gets everything it needs
                  // in one object.
                  rc::SeikahyouRun run;
                  run.input = input();
                  run.jobId = Common::CurJobId;
                  run.tokyu = Common::CurTokyu;
                  run.mode = mode;
                  run.printerText = printer;
                  run.programFolder = Common::ProgramFolder();
                  run.jobFolder = JobFolder;
                  const rc::SeikahyouRunResult r =
                      rc::runSeikahyouOutput(spreadsheet(), Common::JobDb, run, chainSteps);
                  // The chain decides the text, the title and whether the failure is critical; the
                  // form only turns that into a message box.
                  if (!r.ok()) ui::MsgBox(r.message, r.critical ? ui::vbCritical : ui::vbOKOnly, r.title);
              });
}

void SeikahyouPrintForm::cmdPrvBtn_Click() { output(rc::ModePreview); }
void SeikahyouPrintForm::cmdPrtBtn_Click() { output(rc::ModePrint); }
void SeikahyouPrintForm::cmdPdf_Click() { output(rc::ModePdf); }
void SeikahyouPrintForm::cmdClsBtn_Click() { Unload(); }

// ---- the forms with a route ----

SeikahyouRoutePrintForm::SeikahyouRoutePrintForm(const std::string& name, const std::string& caption,
                                                 rc::SeikahyouKind kind, const std::string& buttonFont)
    : SeikahyouPrintForm(name, caption, kind) {
    lbl路線番号.Move(120, 615, 1260, 255);
    cmb路線番号.Move(1815, 615, 1695, 315);
    chkPortrait.Move(1815, 1200, 1695, 255);
    for (ui::ComboBox* c : {&cmb事業番号, &cmb路線番号}) {
        c->setFontName(kBoxFont);
        c->setFontSize(9.75);
    }
    chkPortrait.setFontName(kBoxFont);
    chkPortrait.setFontSize(9.75);
    // Replaces the font the base constructor gave the buttons, as the two route forms pass
    // different ones.
    for (ui::CommandButton* b : {&cmdPrvBtn, &cmdPrtBtn, &cmdPdf, &cmdClsBtn}) b->setFontName(buttonFont);
    // Project 0, route 1, the buttons 2 to 5, the check box after them.
    cmb事業番号.setTabIndex(0);
    cmb路線番号.setTabIndex(1);
    int tab = 2;
    // The base constructor numbered the buttons 1 to 4; they move up by one to make room for the
    // route box at 1.
    for (ui::CommandButton* b : {&cmdPrvBtn, &cmdPrtBtn, &cmdPdf, &cmdClsBtn}) b->setTabIndex(tab++);
    chkPortrait.setTabIndex(8);
    cmb路線番号.EnterMovesFocus = true;
    // Starts disabled to match the check box, which is not ticked yet; from then on
    // chkPortrait_Click keeps the two in step.
    cmb路線番号.setEnabled(false);
    cmb事業番号.Click = [this] { cmb事業番号_Click(); };
    chkPortrait.Click = [this] { chkPortrait_Click(); };
}

void SeikahyouRoutePrintForm::Form_Load() {
    // The base load comes first: it opens the database and fills the projects. Routes depend on a
    // chosen project, so their list is left empty until cmb事業番号_Click fills it.
    SeikahyouPrintForm::Form_Load();
    cmb路線番号.Clear();
    cmb路線番号.setText("");
    // Taken from the check box instead of being set to a fixed value, so a tick that is already
    // there still leaves the route box usable.
    cmb路線番号.setEnabled(chkPortrait.Value() == ui::vbChecked);
}

void SeikahyouRoutePrintForm::cmb事業番号_Click() {
    runUntrapped([this] {
        fillList(cmb路線番号, [this] {
            return rc::seikahyouRouteNumbers(Common::JobDb, Common::CurJobId, kind_, cmb事業番号.Text());
        });
        // Without this a route of the project chosen before could stay in the box and be output
        // with the new one.
        cmb路線番号.setText("");
    });
}

void SeikahyouRoutePrintForm::chkPortrait_Click() {
    if (chkPortrait.Value() == ui::vbChecked) {
        cmb路線番号.setEnabled(true);
    } else {
        // input() passes the route text on even when the box is disabled, so a route the user can
        // no longer change must not remain. The list itself keeps its items, so ticking again
        // offers the routes without choosing the project anew.
        cmb路線番号.setText("");
        cmb路線番号.setEnabled(false);
    }
}

rc::SeikahyouFormInput SeikahyouRoutePrintForm::input() const {
    // Extends the base input instead of building a new one, so the kind and the project are filled
    // in one place for all four forms.
    rc::SeikahyouFormInput in = SeikahyouPrintForm::input();
    in.routeText = cmb路線番号.Text();
    in.portrait = chkPortrait.Value() == ui::vbChecked;
    return in;
}

frmSeikaDaenPrint::frmSeikaDaenPrint()
    : SeikahyouRoutePrintForm("frmSeikaDaenPrint", "成果表(楕円補正)の印刷", rc::SeikahyouKind::Daen, kButtonFontP) {}

frmSeikaHendoPrint::frmSeikaHendoPrint()
    : SeikahyouRoutePrintForm("frmSeikaHendoPrint", "成果表（変動補正）の印刷", rc::SeikahyouKind::Hend, kBoxFont) {}

// Built on the form without a route, so its input() leaves the route text and the portrait choice
// at their defaults.
frmSeikaSeihyouPrint::frmSeikaSeihyouPrint()
    : SeikahyouPrintForm("frmSeikaSeihyouPrint", "成果表（正標高補正）の印刷", rc::SeikahyouKind::Seihyou) {}

frmSeikaTanrosenPrint::frmSeikaTanrosenPrint()
    : SeikahyouPrintForm("frmSeikaTanrosenPrint", "成果表(単路線閉合差補正)の印刷", rc::SeikahyouKind::Tanrosen) {}

}  // namespace reports
