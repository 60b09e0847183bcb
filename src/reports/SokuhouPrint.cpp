// The print form of the preliminary report.

#include "reports/SokuhouPrint.h"

#include "reports/core/Sokuhou.h"
#include "shared/Common.h"
#include "vb/Error.h"

namespace reports {

namespace rc = reports::core;

namespace forms {
// Prints the preliminary report from a chain of choices: data kind, project, route and report
// number, where choosing in one box refills the next. Two axis minima are read from the job
// database at load and can be edited. An output button has all six entries checked, then the
// report tables are built, the minima saved and the report output, in that order. The check also
// stores the parsed minima in the form, so the output step relies on it having just succeeded.
ui::FormRef<reports::frmSokuhouPrint> frmSokuhouPrint;
}

void showSokuhouPrint() { forms::frmSokuhouPrint->Show(); }
void resetSokuhouPrintForTests() { forms::frmSokuhouPrint.reset(); }

frmSokuhouPrint::frmSokuhouPrint() : ReportForm("frmSokuhouPrint", "速報の印刷") {
    setWidth(6200);
    setHeight(3900);
    ui::Label* labels[] = {&lblDataKubun, &lbl事業番号, &lbl路線番号, &lbl速報No, &lbl変動量メモリ, &lbl標高メモリ};
    for (int i = 0; i < 6; ++i) labels[i]->Move(240, 300 + i * 540, 1300, 300);
    ui::ComboBox* combos[] = {&cmbDataKubun, &cmb事業番号, &cmb路線番号, &cmb速報No};
    // Rows are 540 apart. The combo boxes take rows 0 to 3 with tops 240 to 1860, and the text
    // boxes below take rows 4 and 5 at 2400 and 2940. Tab indexes follow the rows, so the buttons
    // start at 6.
    for (int i = 0; i < 4; ++i) {
        combos[i]->Move(1560, 240 + i * 540, 2700, 330);
        combos[i]->setTabIndex(i);
        combos[i]->EnterMovesFocus = true;
    }
    ui::TextBox* boxes[] = {&txtHendoMin, &txtHyokoMin};
    for (int i = 0; i < 2; ++i) {
        boxes[i]->Move(1560, 240 + (4 + i) * 540, 900, 330);
        boxes[i]->setTabIndex(4 + i);
        // Four characters allow whole numbers from -999 to 9999, which fit the short that the
        // check stores.
        boxes[i]->setMaxLength(4);
        // Only a (signed, decimal) number can be typed: the box holds a whole number of the
        // axis scale, and a text such as "9e99" must never reach it.
        boxes[i]->setKeyRule(ui::TextBox::KeyRule::Decimal);
    }
    placeButtonColumn({&cmdPrvBtn, &cmdPrtBtn, &cmdPdf, &cmdClsBtn}, 4560, 6);
    cmbDataKubun.Click = [this] { cmbDataKubun_Click(); };
    cmb事業番号.Click = [this] { cmb事業番号_Click(); };
    cmb路線番号.Click = [this] { cmb路線番号_Click(); };
    cmdPrvBtn.Click = [this] { cmdPrvBtn_Click(); };
    cmdPrtBtn.Click = [this] { cmdPrtBtn_Click(); };
    cmdPdf.Click = [this] { cmdPdf_Click(); };
    cmdClsBtn.Click = [this] { cmdClsBtn_Click(); };
}

void frmSokuhouPrint::Form_Load() {
    runUntrapped([this] {
        openJobDatabase();
        const rc::MemoriTexts m = rc::readMemori(Common::JobDb);
        txtHendoMin.setText(m.hendo);
        txtHyokoMin.setText(m.hyoko);
        // Only this list is filled at load; the other three depend on a choice made in the box
        // above them.
        for (const char* item : rc::kSokuhouDataKinds) cmbDataKubun.AddItem(item);
    });
}

// A list that cannot be read is told; the program goes on.
static void refill(ui::ComboBox& list, const std::function<std::vector<std::string>()>& items) {
    try {
        // Cleared before the read, so a failing read leaves an empty list and not the items of the
        // former choice.
        list.Clear();
        for (const std::string& item : items()) list.AddItem(item);
    } catch (const std::exception& e) {
        ui::MsgBox(vb::errorDescription(e));
    }
}

void frmSokuhouPrint::cmbDataKubun_Click() {
    refill(cmb事業番号, [this] { return rc::sokuhouProjects(Common::JobDb, Common::CurJobId, cmbDataKubun.Text()); });
}

void frmSokuhouPrint::cmb事業番号_Click() {
    refill(cmb路線番号, [this] {
        return rc::sokuhouRoutes(Common::JobDb, Common::CurJobId, cmbDataKubun.Text(), cmb事業番号.Text());
    });
}

void frmSokuhouPrint::cmb路線番号_Click() {
    refill(cmb速報No, [this] {
        // A report number is looked up by all three choices above it, so each of them is passed.
        return rc::sokuhouReportNumbers(Common::JobDb, Common::CurJobId, cmbDataKubun.Text(), cmb事業番号.Text(),
                                        cmb路線番号.Text());
    });
}

bool frmSokuhouPrint::fnc_InputCheck() {
    const std::pair<ui::ComboBox*, const char*> choices[] = {{&cmbDataKubun, "データ区分が未入力です。"},
                                                             {&cmb事業番号, "事業番号が未入力です。"},
                                                             {&cmb路線番号, "路線番号が未入力です。"},
                                                             {&cmb速報No, "速報Noが未入力です。"}};
    // Checked from top to bottom and stopped at the first empty box, so one click gives one
    // message.
    for (const auto& [box, message] : choices) {
        if (box->Text().empty()) {
            ui::MsgBox(message);
            return false;
        }
    }
    const std::pair<ui::TextBox*, const char*> minima[] = {{&txtHendoMin, "変動量最小値"}, {&txtHyokoMin, "標高最小値"}};
    // Both values are held here until both have parsed. If the second is refused, the first is not
    // stored either, and the members keep their former pair.
    short values[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        const std::optional<short> v = rc::memoriValue(minima[i].first->Text());
        if (!v) {
            ui::MsgBox(rc::memoriMessage(minima[i].second, minima[i].first->Text()));
            return false;
        }
        values[i] = *v;
    }
    hendoMin_ = values[0];
    hyokoMin_ = values[1];
    return true;
}

void frmSokuhouPrint::buildAndOutput(int mode, const std::string& printer) {
    rc::SokuhouChain chain =
        rc::fnc_CreateSokuhouTables(Common::JobDb, Common::CurJobId, UserCompanyName, cmb事業番号.Text(),
                                    cmb路線番号.Text(), cmb速報No.Text(), cmbDataKubun.Text());
    // Leaving here means that a failed build neither saves the minima nor outputs anything.
    if (!chain.ok) {
        // A builder's failure carries its name as the title; the chain's own has none.
        if (chain.failedStep.empty()) ui::MsgBox(chain.message);
        else ui::MsgBox(chain.message, ui::vbCritical, chain.failedStep);
        return;
    }
    try {
        // Saved before the output, as the request below is given no minima. A failed save is told,
        // but the report is still output.
        rc::sub_SaveMemori(Common::JobDb, hendoMin_, hyokoMin_);
    } catch (const std::exception& e) {
        ui::MsgBox(vb::errorDescription(e));
    }
    blnPdfFlg = mode == rc::ModePdf;
    rc::SokuhouPrintRequest rq;
    rq.run = chain.run;
    rq.tokyu = Common::CurTokyu;
    // The menu's format is used when it is set. If it is empty, the same rule is applied here:
    // grade 1 shows 12.3456 as 12.3456, any other grade as 12.346.
    rq.heightFormat = HeightFormat.empty() ? (Common::CurTokyu == 1 ? "###0.0000" : "###0.000") : HeightFormat;
    rq.pdf = blnPdfFlg;
    const rc::OutputResult r = rc::fnc_PrintSokuhou(spreadsheet(), Common::JobDb, rq, sheetContext(mode, printer));
    // The flag holds only while one output runs, so the next one starts with it cleared.
    blnPdfFlg = false;
    if (!r.ok()) ui::MsgBox(r.message);
}

void frmSokuhouPrint::output(int mode) {
    // The check has to run before buildAndOutput, because it sets the minima that are saved there.
    runOutput(mode, Hourglass::DuringPdfCheck, [this] { return fnc_InputCheck(); },
              [this, mode](const std::string& printer) { buildAndOutput(mode, printer); });
}

void frmSokuhouPrint::cmdPrvBtn_Click() { output(rc::ModePreview); }
void frmSokuhouPrint::cmdPrtBtn_Click() { output(rc::ModePrint); }
void frmSokuhouPrint::cmdPdf_Click() { output(rc::ModePdf); }
void frmSokuhouPrint::cmdClsBtn_Click() { Unload(); }

}  // namespace reports
