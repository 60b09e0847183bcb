// The deviation-table forms: per observer or instrument (project, classification number and
// table number chained), and whole line (project only).

#include "reports/HensaHyouPrint.h"

#include "reports/core/HensaHyou.h"
#include "shared/Common.h"

namespace reports {

namespace rc = reports::core;

namespace forms {
ui::FormRef<reports::frmKansokushaHensahyouPrint> frmKansokushaHensahyouPrint;
ui::FormRef<reports::frmZensenHensahyouPrint> frmZensenHensahyouPrint;
}  // namespace forms

namespace {

// The builders' failure with their own name and the critical icon, else the sheet output's
// message; true when the report was produced.
bool buildThenPrint(const std::function<void()>& build, const std::function<rc::OutputResult()>& print) {
    // Only a WorkTableError is handled here. Any other exception, from the build or the print,
    // passes through to runOutput, which reports it and ends the program.
    try {
        build();
    } catch (const rc::WorkTableError& e) {
        // Work tables that could not be built whole are not printed.
        ui::MsgBox(e.what(), ui::vbCritical, e.procedure);
        return false;
    }
    // Reached only after the build has finished, so the sheet is never made from tables whose
    // build failed.
    const rc::OutputResult r = print();
    if (!r.ok()) ui::MsgBox(r.message);
    return r.ok();
}

}  // namespace

// ---- Per observer or instrument ----

frmKansokushaHensahyouPrint::frmKansokushaHensahyouPrint()
    : ReportForm("frmKansokushaHensahyouPrint", "観測者毎の標準偏差の印刷") {
    setWidth(5600);
    setHeight(3300);
    lbl事業番号.Move(240, 300, 900, 300);
    cmb事業番号.Move(1200, 240, 2100, 330);
    lbl観測者分類番号.Move(240, 840, 900, 300);
    cmb観測者名_分類番号.Move(1200, 780, 2100, 330);
    lblNo.Move(240, 1380, 900, 300);
    cmb偏差表No.Move(1200, 1320, 2100, 330);
    chkSokuki.Move(1200, 1860, 1500, 330);
    cmb事業番号.setTabIndex(0);
    cmb観測者名_分類番号.setTabIndex(1);
    cmb偏差表No.setTabIndex(2);
    // The three combo boxes hold tab positions 0 to 2, the buttons take 3 to 6, and the check box
    // comes last with 7.
    placeButtonColumn({&cmdPrvBtn, &cmdPrtBtn, &cmdPdf, &cmdClsBtn}, 3720, 3);
    chkSokuki.setTabIndex(7);
    for (ui::ComboBox* c : {&cmb事業番号, &cmb観測者名_分類番号, &cmb偏差表No}) c->EnterMovesFocus = true;
    chkSokuki.Click = [this] { chkSokuki_Click(); };
    // The lists form a chain: the check box decides the projects, a project decides the
    // classification numbers, and a classification number decides the table numbers.
    cmb事業番号.Click = [this] { cmb事業番号_Click(); };
    cmb観測者名_分類番号.Click = [this] { cmb観測者名_分類番号_Click(); };
    cmdPrvBtn.Click = [this] { cmdPrvBtn_Click(); };
    cmdPrtBtn.Click = [this] { cmdPrtBtn_Click(); };
    cmdPdf.Click = [this] { cmdPdf_Click(); };
    cmdClsBtn.Click = [this] { cmdClsBtn_Click(); };
}

// Follows the current kind, so the answer changes when the check box is clicked.
std::string frmKansokushaHensahyouPrint::templateName() const { return rc::kansokuTemplateName(kind_); }

void frmKansokushaHensahyouPrint::Form_Load() {
    runUntrapped([this] {
        chkSokuki.setValue(ui::vbUnchecked);
        // The query below filters by kind_, so it has to be set before the list is filled. It also
        // has to agree with the unticked box.
        kind_ = 0;
        openJobDatabase();
        fillList(cmb事業番号, [this] { return rc::kansokuProjectNumbers(Common::JobDb, Common::CurJobId, kind_); });
    });
}

// Changing the kind restarts the chain from the top, because all three lists are queried by kind.
void frmKansokushaHensahyouPrint::chkSokuki_Click() {
    runUntrapped([this] {
        kind_ = chkSokuki.Value() == ui::vbUnchecked ? 0 : 1;
        // The project list follows the kind, so a project whose tables are all of the other
        // kind can be chosen; the choice starts anew.
        fillList(cmb事業番号, [this] { return rc::kansokuProjectNumbers(Common::JobDb, Common::CurJobId, kind_); });
        // Both lower lists still hold entries of the other kind, so they are emptied until a
        // project is chosen again.
        cmb観測者名_分類番号.Clear();
        cmb偏差表No.Clear();
    });
}

// Fills only the next list in the chain; the table numbers are queried when a classification
// number is chosen.
void frmKansokushaHensahyouPrint::cmb事業番号_Click() {
    runUntrapped([this] {
        fillList(cmb観測者名_分類番号,
                 [this] { return rc::kansokuClassNumbers(Common::JobDb, Common::CurJobId, kind_, cmb事業番号.Text()); });
    });
}

void frmKansokushaHensahyouPrint::cmb観測者名_分類番号_Click() {
    runUntrapped([this] {
        fillList(cmb偏差表No, [this] {
            // Needs the kind, the project and the classification number together, so it runs last
            // in the chain.
            return rc::kansokuTableNumbers(Common::JobDb, Common::CurJobId, kind_, cmb事業番号.Text(),
                                           cmb観測者名_分類番号.Text());
        });
    });
}

bool frmKansokushaHensahyouPrint::fnc_InputCheck() {
    // The order follows the form from top to bottom, and the loop stops at the first empty box.
    // With project and table number both empty, only the project is reported.
    const std::pair<ui::ComboBox*, const char*> checks[] = {{&cmb事業番号, "事業番号が未入力です。"},
                                                            {&cmb観測者名_分類番号, "観測者名分類番号が未入力です。"},
                                                            {&cmb偏差表No, "偏差表Noが未入力です。"}};
    for (const auto& [box, message] : checks)
        if (box->Text().empty()) {
            ui::MsgBox(message);
            return false;
        }
    return true;
}

bool frmKansokushaHensahyouPrint::buildAndOutput(int mode, const std::string& printerText) {
    // The choice is taken once and used by both steps, so a table is printed for exactly what was
    // built. The lambdas may hold it by reference because buildThenPrint calls them before this
    // method returns.
    const rc::KansokuChoice choice{cmb事業番号.Text(), cmb観測者名_分類番号.Text(), cmb偏差表No.Text(), kind_};
    return buildThenPrint([&] { rc::buildKansokushaWorkTables(Common::JobDb, Common::CurJobId, choice); },
                          [&] {
                              // Unlike the whole-line table, this one also needs CurTokyu for its
                              // output.
                              return rc::fnc_Print_KansokushaHensahyou(spreadsheet(), Common::JobDb, choice,
                                                                       Common::CurTokyu, mode, printerText,
                                                                       Common::ProgramFolder());
                          });
}

void frmKansokushaHensahyouPrint::output(int mode) {
    // The boolean result of buildAndOutput is dropped here because buildThenPrint has already told
    // the operator what failed.
    runOutput(mode, Hourglass::DuringPdfCheck, [this] { return fnc_InputCheck(); },
              [this, mode](const std::string& printer) { buildAndOutput(mode, printer); });
}

void frmKansokushaHensahyouPrint::cmdPrvBtn_Click() { output(rc::ModePreview); }
void frmKansokushaHensahyouPrint::cmdPrtBtn_Click() { output(rc::ModePrint); }
void frmKansokushaHensahyouPrint::cmdPdf_Click() { output(rc::ModePdf); }
void frmKansokushaHensahyouPrint::cmdClsBtn_Click() { Unload(); }

// ---- Whole line ----

frmZensenHensahyouPrint::frmZensenHensahyouPrint() : ReportForm("frmZensenHensahyouPrint", "全線の標準偏差の印刷") {
    setWidth(5600);
    setHeight(2900);
    lbl事業番号.Move(240, 300, 900, 300);
    cmb事業番号.Move(1200, 240, 2100, 330);
    cmb事業番号.setTabIndex(0);
    // With a single combo box at position 0, the buttons take 1 to 4.
    placeButtonColumn({&cmdPrvBtn, &cmdPrtBtn, &cmdPdf, &cmdClsBtn}, 3720, 1);
    cmb事業番号.EnterMovesFocus = true;
    cmdPrvBtn.Click = [this] { cmdPrvBtn_Click(); };
    cmdPrtBtn.Click = [this] { cmdPrtBtn_Click(); };
    cmdPdf.Click = [this] { cmdPdf_Click(); };
    cmdClsBtn.Click = [this] { cmdClsBtn_Click(); };
}

// There is no second list to fill, so the project list is all this form loads. As in the other
// forms, an error here is reported and ends the program.
void frmZensenHensahyouPrint::Form_Load() {
    runUntrapped([this] {
        openJobDatabase();
        fillList(cmb事業番号, [] { return rc::zensenProjectNumbers(Common::JobDb, Common::CurJobId); });
    });
}

bool frmZensenHensahyouPrint::fnc_InputCheck() {
    if (!cmb事業番号.Text().empty()) return true;
    ui::MsgBox("事業番号が未入力です。");
    return false;
}

bool frmZensenHensahyouPrint::buildAndOutput(int mode, const std::string& printerText) {
    const std::string project = cmb事業番号.Text();
    // The same two steps as the observer table. A failed build returns false before the print
    // lambda is called.
    return buildThenPrint([&] { rc::buildZensenWorkTables(Common::JobDb, Common::CurJobId, project); },
                          [&] {
                              return rc::fnc_Print_ZensenHensahyou(spreadsheet(), Common::JobDb, project, mode,
                                                                   printerText, Common::ProgramFolder());
                          });
}

void frmZensenHensahyouPrint::output(int mode) {
    // The check runs first, so the build always gets a project text that is not empty, though it
    // may be typed rather than picked from the list.
    runOutput(mode, Hourglass::DuringPdfCheck, [this] { return fnc_InputCheck(); },
              [this, mode](const std::string& printer) { buildAndOutput(mode, printer); });
}

void frmZensenHensahyouPrint::cmdPrvBtn_Click() { output(rc::ModePreview); }
void frmZensenHensahyouPrint::cmdPrtBtn_Click() { output(rc::ModePrint); }
void frmZensenHensahyouPrint::cmdPdf_Click() { output(rc::ModePdf); }
void frmZensenHensahyouPrint::cmdClsBtn_Click() { Unload(); }

}  // namespace reports
