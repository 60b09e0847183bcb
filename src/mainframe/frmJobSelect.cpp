// Job selection: lists the jobs of JobData.txt and prepares the chosen job (its folder and
// database, map data, the job row, A_ExePath, jobid.tmp and JobSel.txt) for the menu.

#include "Forms.h"
#include "Mainframe.h"

#include "mainframe/core/JobFolders.h"
#include "mainframe/core/JobSelect.h"
#include "shared/Common.h"
#include "shared/KeptNotice.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/FileSystem.h"
#include "vb/Strings.h"
#include "vb/TextFile.h"
#include "win/FileSystemObject.h"

#include <optional>
#include <utility>

namespace mainframe {

namespace {

bool holdsFile(const std::string& folder) { return !vb::Dir(folder + "/*").empty(); }

// Filled by keepJobSelectReads and emptied by the first Form_Load that follows, so a later load
// reads the files afresh.
std::optional<JobSelectReads> g_ahead;

// A failed lookup gives "", whatever the call may have left in value.
std::string systemInfo(const std::string& key, std::int16_t mode) {
    std::string value;
    if (!Common::fnc_GetSysteminfo("RAVO", key, value, mode)) value.clear();
    return value;
}

}  // namespace

// A read error is kept in the result rather than thrown, together with the lines read before it,
// so that sub_cmbAddItem can list those and then raise it. A missing file gives no lines and no
// failure.
JobListRead readJobList(const std::string& path) {
    JobListRead read;
    try {
        win::FileSystemObject fso;
        if (!fso.FileExists(path)) return read;
        vb::TextFile file;
        file.openInput(path);
        while (!file.eof()) read.lines.push_back(file.lineInput());
        file.close();
    } catch (const std::exception&) {
        read.failure = std::current_exception();
    }
    return read;
}

// Touches no control, so it can run before the form exists. The folder goes along with the reads
// so that Form_Load can tell whether they still apply.
JobSelectReads readJobSelect(const std::string& appDir) {
    JobSelectReads reads;
    reads.appDir = appDir;
    reads.user = systemInfo("User", 0);
    reads.version = systemInfo("Ver", 1);
    reads.jobList = readJobList(appDir + JobListFile);
    return reads;
}

void keepJobSelectReads(std::optional<JobSelectReads> reads) { g_ahead = std::move(reads); }

frmJobSelect::frmJobSelect() : ui::Form("frmJobSelect") {
    setCaption("ジョブ選択");
    setWidth(6600);
    setHeight(5200);
    Label1.setCaption("ヌベラ水準測量観測成果表作成プログラム");
    Label1.Move(360, 240, 5800, 360);
    Label2.setCaption("Ｖａｎｄｒｅｌ");
    Label2.Move(360, 600, 5800, 360);
    lblSyamei.Move(360, 1000, 5800, 300);
    lblVersion.Move(360, 1320, 5800, 300);
    cmbDisp.Move(360, 1800, 5800, 360);
    const int labelTop = 2350;
    const std::pair<ui::Label*, const char*> captions[] = {
        {&lblId, "ＩＤ"}, {&lblChikumei, "地区名"}, {&lblChikumeiKanji, "地区名漢字"}, {&lblTohkyu, "等級"}};
    ui::Label* values[] = {&lblSelectId, &lblSelectChiku, &lblSelectChikuKanji, &lblSelectToukyu};
    // Four rows 360 apart: the last starts at 2350 + 3 * 360 = 3430 and ends at 3730, clear of the
    // buttons at 4000.
    for (int i = 0; i < 4; ++i) {
        captions[i].first->setCaption(captions[i].second);
        captions[i].first->Move(360, labelTop + i * 360, 1400, 300);
        values[i]->Move(1800, labelTop + i * 360, 4360, 300);
    }
    cmdOk.setCaption("選択(&O)");
    cmdOk.Move(360, 4000, 2600, 480);
    cmdOk.setTabIndex(1);
    cmdJobIds.setCaption("ジョブ登録・変更(&U)");
    cmdJobIds.Move(3560, 4000, 2600, 480);
    cmdJobIds.setTabIndex(2);
    cmbDisp.setTabIndex(0);

    cmbDisp.Click = [this] { cmbDisp_Click(); };
    cmdOk.Click = [this] { cmdOk_Click(); };
    cmdJobIds.Click = [this] { cmdJobIds_Click(); };
}

void frmJobSelect::Form_Load() {
    try {
        sub_LabelClear();
        // The files as the start read them ahead of the window, else read here.
        std::optional<JobSelectReads> ahead = std::exchange(g_ahead, std::nullopt);
        // Reads made for another program folder are dropped as a whole, user and version included.
        if (ahead && ahead->appDir != Common::AppDir) ahead.reset();
        const std::string user = ahead ? ahead->user : systemInfo("User", 0);
        const std::string version = ahead ? ahead->version : systemInfo("Ver", 1);
        // Must be handed over before sub_cmbAddItem runs, which takes the list from here and
        // otherwise reads the file itself.
        if (ahead) aheadList_ = std::move(ahead->jobList);
        cmbDisp.setListIndex(-1);
        lblSyamei.setCaption(user);
        lblVersion.setCaption(version);
        sub_cmbAddItem();
    } catch (const std::exception& e) {
        ui::MsgBox(numberedError(e), ui::vbExclamation, "frmJobSelect_Form_Load");
    }
}

// The reason for closing is passed only to this event, so it is kept for Form_Unload.
void frmJobSelect::Form_QueryUnload(int& /*Cancel*/, int UnloadMode) { unloadMode_ = UnloadMode; }

void frmJobSelect::Form_Unload(int& /*Cancel*/) {
    // Closed by its close box with no other window left: the program ends.
    const int mode = unloadMode_;
    // Reset so that a close-box reason does not carry over to a later unload.
    unloadMode_ = ui::vbFormCode;
    // An unload made by cmdOk_Click or cmdJobIds_Click stops here, as those open the next window
    // themselves afterwards.
    if (mode != ui::vbFormControlMenu) return;
    for (ui::Form* f : ui::Forms())
        if (f != this) return;
    Common::EndProgram();
}

void frmJobSelect::cmbDisp_Click() { sub_Display(); }

void frmJobSelect::sub_cmbAddItem() {
    // The file is read once: the lines fill the list, and the display of the first job
    // looks through the same lines.
    std::optional<JobListRead> read = std::exchange(aheadList_, std::nullopt);
    // loadLines_ points into the local `read`, so the guard clears it on every way out, an
    // exception included. It is declared after `read` and is therefore destroyed first.
    struct LoadLines {
        const std::vector<std::string>*& at;
        ~LoadLines() { at = nullptr; }
    } loadLines{loadLines_};
    try {
        // The blank entry takes index 0, so jobs start at 1; sub_Display and cmdOk_Click rely on
        // this.
        cmbDisp.AddItem("");
        if (!read) read = readJobList(Common::AppDir + JobListFile);
        std::vector<std::string> items;
        for (const std::string& line : read->lines) {
            if (line.empty()) continue;
            // The split fields land in the shared gstrCsvField, which the next call overwrites. A
            // line "A,North,X,2" is listed as "A North 2"; field 2, the kanji name, shows only in
            // the labels.
            gsub_strReadCsvFile(vb::Trim(line));
            items.push_back(gstrCsvField[0] + " " + gstrCsvField[1] + " " + gstrCsvField[3]);
        }
        cmbDisp.AddItems(items);
        // Raised after the lines that could be read are in the list; the first job is then not
        // selected.
        if (read->failure) std::rethrow_exception(read->failure);
        loadLines_ = &read->lines;
        if (cmbDisp.ListCount() > 1) {
            cmbDisp.setListIndex(1);
            if (!cmbDisp.Text().empty()) sub_Display();
        }
    } catch (const std::exception& e) {
        ui::MsgBox(numberedError(e), ui::vbExclamation, "sub_cmbAddItem");
    }
}

void frmJobSelect::sub_Display() {
    try {
        // The blank entry clears the labels, while no selection at all (a negative index) leaves
        // them as they are.
        if (cmbDisp.ListIndex() == 0) {
            sub_LabelClear();
            return;
        }
        if (cmbDisp.ListIndex() < 0) return;
        const std::string letter = vb::Left(cmbDisp.Text(), 1);
        // Fills the labels and returns true when the line's first character is the chosen letter,
        // so both loops below stop at the first match and a later line with the same letter is not
        // reached.
        const auto show = [&](const std::string& line) {
            if (vb::Left(line, 1) != letter) return false;
            gsub_strReadCsvFile(vb::Trim(line));
            lblSelectId.setCaption(gstrCsvField[0]);
            lblSelectChiku.setCaption(gstrCsvField[1]);
            lblSelectChikuKanji.setCaption(gstrCsvField[2]);
            lblSelectToukyu.setCaption(gstrCsvField[3]);
            return true;
        };
        if (loadLines_) {
            // The load's list: the lines it was filled from.
            for (const std::string& line : *loadLines_)
                if (show(line)) break;
            return;
        }
        const std::string list = Common::AppDir + JobListFile;
        win::FileSystemObject fso;
        if (!fso.FileExists(list)) return;
        vb::TextFile file;
        file.openInput(list);
        while (!file.eof())
            if (show(file.lineInput())) break;
        file.close();
    } catch (const std::exception& e) {
        ui::MsgBox(numberedError(e), ui::vbExclamation, "sub_Display");
    }
}

void frmJobSelect::sub_LabelClear() {
    lblSelectId.setCaption("");
    lblSelectChiku.setCaption("");
    lblSelectChikuKanji.setCaption("");
    lblSelectToukyu.setCaption("");
}

void frmJobSelect::cmdOk_Click() {
    // Covers both no selection (-1) and the blank entry (0).
    if (cmbDisp.ListIndex() < 1) {
        ui::MsgBox("ジョブを選択してください", ui::vbExclamation);
        return;
    }
    Common::SetMousePointer(ui::vbHourglass);
    const std::string dbPathBefore = Common::DbPath;
    try {
        sub_PrepareJob();
        // Set only once the job is prepared, and before Unload, while the labels still hold the
        // choice.
        gstrJobId = lblSelectId.Caption();
        gintTokyu = vb::CInt(vb::Variant(lblSelectToukyu.Caption()));
        gstrChikumei = lblSelectChiku.Caption();
        gstrChikumeiKanji = lblSelectChikuKanji.Caption();
    } catch (const std::exception& e) {
        // The form stays open for another choice; what was prepared so far stays, but the
        // main frame works on the master again, not on the job that failed.
        Common::DbPath = dbPathBefore;
        Common::SetMousePointer(ui::vbDefault);
        ui::MsgBox(numberedError(e), ui::vbExclamation, "frmJobSelect_cmdOk_Click");
        return;
    }
    Unload();
    Common::SetMousePointer(ui::vbDefault);
    forms::frmMainFrm->Show();
}

// Without a catalogue handler the button does nothing and the form stays open.
void frmJobSelect::cmdJobIds_Click() {
    if (!ShowJobCatalog) return;
    Unload();
    ShowJobCatalog();
}

// Runs from the map data through the folder and the database to the two text files. Those come
// last, so a failure in an earlier step leaves jobid.tmp and JobSel.txt naming the previous job.
void frmJobSelect::sub_PrepareJob() {
    win::FileSystemObject fso;
    const std::string letter = lblSelectId.Caption();
    // Tested here although prepareJobFolder tests it too, because map files are deleted before
    // that call.
    if (letter.empty() || letter == "." || letter == ".." || letter.find_first_of("/\\:") != std::string::npos)
        vb::raise(5);  // a job id that could leave the program folder
    const std::string& appDir = Common::AppDir;
    const std::string workMap = appDir + "map_data";

    // The program folder's map data belongs to the job chosen last: it is cleared when any
    // job folder holds map files of its own.
    bool anyJobMap = false;
    for (char x : std::string("ABCDEFGHIJ")) {
        const std::string jobMap = appDir + x + "/map_data";
        if (fso.FolderExists(jobMap) && holdsFile(jobMap)) {
            anyJobMap = true;
            break;
        }
    }
    // When no job folder from A to J holds map files, the working map data stays, since no job has
    // a copy of its own.
    if (anyJobMap && fso.FolderExists(workMap) && holdsFile(workMap)) fso.DeleteFile(workMap + "/*");

    const std::string jobDir = appDir + letter;
    // Noted before prepareJobFolder creates the folder: a new job's map_data is empty, so there is
    // nothing to copy for it below.
    const bool existed = fso.FolderExists(jobDir);
    // A new job's folder comes into place whole; one left without its database is made whole.
    std::vector<std::string> told;
    // Called on both the failing and the normal path, because messages about finished or undone
    // changes may have been gathered before the error.
    const auto tell = [&told] {
        Common::showTold(told, [](const std::string& t) { ui::MsgBox(t, ui::vbExclamation); });
    };
    try {
        core::prepareJobFolder(appDir, letter, &told);
    } catch (...) {
        tell();
        throw;
    }
    tell();
    if (existed && fso.FolderExists(jobDir + "/map_data")) fso.CopyFolder(jobDir + "/map_data", workMap, true);
    // sub_MarkJob opens whatever DbPath names, so it is switched first; cmdOk_Click puts the old
    // path back if a later step raises.
    Common::DbPath = jobDir + "/RAVOBASE.mdb";
    sub_MarkJob();

    vb::TextFile file;
    file.openOutput(appDir + "jobid.tmp");
    file.print(letter);
    file.close();
    file.openOutput(appDir + "JobSel.txt");
    // Job A with grade 2 is written as "A,2".
    file.print(letter + "," + lblSelectToukyu.Caption());
    file.close();
}

void frmJobSelect::sub_MarkJob() {
    // markChosenJob needs its database open in the default workspace, hence Workspaces(0).
    dao::Workspace& ws = dao::DBEngine::Workspaces(0);
    SharedDb = ws.OpenDatabase(Common::DbPath);
    // The braces fill ChosenJob in field order: letter, name, kanji, grade.
    core::markChosenJob(SharedDb,
                        {lblSelectId.Caption(), lblSelectChiku.Caption(), lblSelectChikuKanji.Caption(),
                         lblSelectToukyu.Caption()},
                        Common::AppDir);
    SharedDb.Close();
    ws.Close();
}

}  // namespace mainframe
