// RAVOFILE's form: the two choices, the save dialog and one output per "OK".

#include "resultsfile/frmSeif.h"

#include "resultsfile/core/ResultsFile.h"
#include "shared/Common.h"
#include "ui/Units.h"
#include "vb/Error.h"
#include "vb/Strings.h"

namespace ravofile {

namespace core = resultsfile::core;

namespace forms {
ui::FormRef<ravofile::frmSeif> frmSeif;
}

namespace {
void tell(const std::string& text) { ui::MsgBox(text); }
}  // namespace

void Main() { forms::frmSeif->Show(); }

ui::FileDialogRequest saveDialogRequest() {
    ui::FileDialogRequest req;
    req.save = true;
    req.filter = "テキスト(*.txt)|*.txt|CSV(*.csv)|*.csv|すべて(*.*)|*.*";
    req.filterIndex = 1;
    // Asks before an existing file is replaced; a new name is taken as well.
    req.flags = ui::cdlOFNOverwritePrompt | ui::cdlOFNHideReadOnly;
    req.initDir = Common::ProgramFolder();
    return req;
}

bool frmSeif::setFace() {
    setFont(ui::makeFont("ＭＳ ゴシック", 0));
    return true;
}

frmSeif::frmSeif() : ui::Form("frmSeif") {
    setCaption("成果表ファイル出力");
    // Only the size: the window opens where a dialog opens, centred on the screen.
    setWidth(5400);
    setHeight(3465 + 900);
    Label2.Move(1680, 360, 1455, 300);
    cmbJigyoBango.Move(1680, 720, 1935, 330);
    Label1.Move(1680, 1200, 1335, 300);
    Combo1.Move(1680, 1560, 1935, 330);
    Command1.Move(2040, 2520, 1215, 495);
    int tab = 0;
    cmbJigyoBango.setTabIndex(tab++);
    Combo1.setTabIndex(tab++);
    Command1.setTabIndex(tab);

    Command1.Click = [this] { Command1_Click(); };
    mitem[0].Index = 0;
    mitem[0].Click = [this] { mitem_Click(0); };
}

void frmSeif::Form_Load() {
    try {
        // The current job read ahead is taken once.
        const bool readAhead = Common::TakeCurrentJobReadAhead();
        Common::DbPath = Common::GetCommandLine();
        Common::JobDb = dao::DBEngine::Workspaces(0).OpenDatabase(Common::DbPath);
        if (!readAhead) Common::ReadCurrentJob();
        // Each list filled in one go.
        Combo1.Clear();
        const auto& items = core::correctionItems();
        Combo1.AddItems({items.begin(), items.end()});
        cmbJigyoBango.Clear();
        cmbJigyoBango.AddItems(core::projectNumbers(Common::JobDb, Common::CurJobId));
        Combo1.setListIndex(-1);
        cmbJigyoBango.setListIndex(-1);
    } catch (const std::exception& e) {
        // Without the job database the program cannot work: say why and end.
        tell("成果表ファイル出力を開始できません。\n" + vb::errorDescription(e) + "\n" + Common::DbPath);
        Common::EndProgram();
    }
}

void frmSeif::Form_Unload(int& /*Cancel*/) {
    // The only form: the program ends with it.
    Common::EndProgram();
}

void frmSeif::mitem_Click(int /*Index*/) { Unload(); }

void frmSeif::Command1_Click() {
    core::Request req;
    try {
        req.project = vb::Trim(cmbJigyoBango.Text());
        if (req.project.empty()) {
            tell(core::kNoProject);
            return;
        }
        req.kind = core::correctionKind(Combo1.Text());
        if (req.kind.empty()) {
            tell(core::kNoCorrection);
            return;
        }
    } catch (const std::exception& e) {
        tell(vb::errorDescription(e));
        return;
    }
    // A kind other than the four listed would write a file without its corrections.
    if (!core::knownCorrectionKind(req.kind)) {
        tell(core::kUnknownCorrection);
        return;
    }
    try {
        Common::FcGetJigyoToukyu(req.project);
    } catch (const std::exception& e) {
        tell(vb::errorDescription(e));
        return;
    }
    req.jobId = Common::CurJobId;
    req.grade = Common::CurTokyu;
    req.useTemperature = Common::UseTemperature;
    // The file is read from the job before a name is asked for: what keeps it from being
    // written (no results, no correction saved, a value it cannot carry) is said first.
    std::vector<std::string> lines;
    if (const core::Outcome read = core::readResultsFile(Common::JobDb, req, lines);
        read.status != core::Status::Written) {
        tell(read.message);
        return;
    }
    const std::optional<std::string> chosen = ui::prompter().fileDialog(saveDialogRequest());
    if (!chosen || chosen->empty()) return;  // cancelled
    OutputPath = *chosen;
    const core::Outcome out = core::putResultsFile(lines, OutputPath);
    if (out.status == core::Status::Written)
        tell(core::kDone);
    else
        tell(out.message);
}

}  // namespace ravofile
