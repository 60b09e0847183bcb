// The file-intake form: field-book files through the outside converter and checker into
// the page grid, stored lines of chosen dates, and the save of the page grid.

#include "fieldbook/Forms.h"

#include "shared/Common.h"
#include "vb/Error.h"
#include "vb/FileSystem.h"
#include "vb/TextFile.h"
#include "win/Process.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <filesystem>

namespace fieldbook {

namespace {

// Takes field-book data into one shared page set, pages, shows it in Grid1 and saves it. A file
// picked by the operator goes through Command1_Click to one of two routes, for collector files or
// for other text; on both, an outside checker must answer OK before a core reader is given pages
// to fill. CmdOk_Click fills the same pages from stored lines of the chosen dates. refreshGrid
// draws Grid1 from pages, and the save works from pages too, so a change to pages needs a redraw
// or a matching cell write.
const char* const Refused = "不正データを発見しました\r読み込みを中止します";

std::string folderOf(const std::string& path) {
    return std::filesystem::path(path).parent_path().string();
}

}  // namespace

// The width and height set here are the base that Form_Resize divides by, so changing one means
// changing the other.
fShubo::fShubo() : ui::Form("fShubo") {
    setCaption("手簿データ");
    setWidth(9225);
    setHeight(6570);
    SSTab1.setTabCaption(0, "手簿データ(&A)");
    SSTab1.setTabCaption(1, "ファイルを開く(&B)");
    SSTab1.setTabCaption(2, "保存データ開く(&C)");
    Label1.setCaption("ドライブ");
    Label2.setCaption("ディレクトリ");
    Label3.setCaption("ファイル名");
    Command1.setCaption("OK");
    CmdOk.setCaption("OK");
    Label1.Move(120, 120, 2000, 260);
    Drive1.Move(120, 400, 3000, 300);
    Label2.Move(120, 800, 2000, 260);
    Dir1.Move(120, 1080, 3000, 3000);
    File1.Move(3300, 400, 3000, 3680);
    Label3.Move(120, 4200, 2000, 260);
    Text1.Move(120, 4480, 6180, 300);
    Label4.Move(120, 4900, 8000, 260);
    Command1.Move(6500, 4480, 1200, 420);
    LstDateFrom.Move(240, 240, 2200, 3200);
    LstDateTo.Move(2640, 240, 2200, 3200);
    LblDateFrom.Move(240, 3600, 2200, 300);
    LblDateTo.Move(2640, 3600, 2200, 300);
    LblDateFrom.setBorderStyle(1);
    LblDateTo.setBorderStyle(1);
    CmdOk.Move(5040, 3600, 1200, 420);
    static const char* const items[] = {"クリア(&C)", "保存(&S)", "終了(&X)"};
    // One handler serves the three items; the index it receives is what the switch in m1item_Click
    // tells them apart by, so the order of this array matters.
    addMenuItems(m1, m1item, items, [this](int i) { m1item_Click(i); });
    Dir1.Change = [this] { folderChanged(Dir1.Path()); };
    SSTab1.Click = [this](int) { folderChanged(Dir1.Path()); };
    Drive1.Change = [this] {
        try {
            Dir1.setPath(Drive1.Drive());
        } catch (const std::exception& e) {
            // Asks again as long as the answer is Yes and the drive still cannot be opened. The
            // error number shown stays that of the first failure, because the inner catch drops
            // the error of a failed retry.
            for (;;) {
                const int answer = Common::FcShowError(static_cast<std::int16_t>(vb::errorNumber(e)), 0,
                                                       "\rディスクを指定ドライブに入れて下さい");
                if (answer != ui::vbYes) break;
                try {
                    Dir1.setPath(Drive1.Drive());
                    break;
                } catch (const std::exception&) {
                }
            }
        }
    };
    // On a change of folder the pattern replaces the file name, so a name picked in the previous
    // folder is not joined to the new one.
    File1.PathChange = [this] { Text1.setText(File1.Pattern()); };
    File1.Click = [this] { Text1.setText(File1.FileName()); };
    File1.DblClick = [this] {
        Text1.setText(File1.FileName());
        Command1_Click();
    };
    Command1.Click = [this] { Command1_Click(); };
    CmdOk.Click = [this] { CmdOk_Click(); };
    LstDateFrom.Click = [this] { LblDateFrom.setCaption(LstDateFrom.Text()); };
    LstDateTo.Click = [this] { LblDateTo.setCaption(LstDateTo.Text()); };
    Grid1.KeyDown = [this](int& key, int) { Grid1_KeyDown(key); };
}

void fShubo::Form_Load() {
    pages.clear();
    refreshGrid();
    std::vector<std::string> dates;
    const Outcome listed = FcShSetListDate(currentJob(), dates);
    LstDateFrom.Clear();
    LstDateTo.Clear();
    for (const std::string& d : dates) {
        LstDateFrom.AddItem(d);
        LstDateTo.AddItem(d);
    }
    if (!listed) showMessages(listed.notices);
    // The program's current folder, or its own folder when that is gone.
    std::string start = Dir1.Path();
    // A folder Dir1 already shows is kept if it still exists. The error_code form of current_path
    // reports a vanished folder through ec instead of throwing.
    if (start.empty() || !std::filesystem::is_directory(start)) {
        std::error_code ec;
        start = std::filesystem::current_path(ec).string();
        if (ec || !std::filesystem::is_directory(start)) start = Common::AppDir;
    }
    folderChanged(start);
    Form_Resize();
}

// Scales the tab and the grid in proportion to the design size: at a width of 18450, x is 2, the
// tab becomes 17790 wide and the grid 17310.
void fShubo::Form_Resize() {
    const double x = Width() / 9225.0, y = Height() / 6570.0;
    SSTab1.Move(120, 120, static_cast<int>(x * 8895), static_cast<int>(y * 5775));
    Grid1.Move(120, 120, static_cast<int>(x * 8655), static_cast<int>(y * 5055));
}

void fShubo::folderChanged(const std::string& path) {
    // Dir1.Change leads back here, so an equal path is not set again; this keeps the two from
    // triggering each other without end.
    if (Dir1.Path() != path) Dir1.setPath(path);
    File1.setPath(path);
    Label4.setCaption(path);
    // A folder that cannot be entered is no reason to stop: the file list and the label have
    // already been given it.
    try {
        vb::ChDir(path);
    } catch (const std::exception&) {
    }
}

// Copies pages into the control. The row count is set before the cells are written, and redrawing
// is held back until the whole copy is done.
void fShubo::refreshGrid() {
    static const int widths[PageCols] = {850, 1134, 1134, 567, 8505};
    Grid1.setRedraw(false);
    Grid1.setCols(PageCols);
    Grid1.setFixedRows(1);
    Grid1.setFixedCols(0);
    Grid1.setRows(pages.Rows());
    // The fixed widths come first, because setting them after the widening calls below would undo
    // those.
    for (int c = 0; c < PageCols; ++c) Grid1.setColWidth(c, widths[c]);
    // A collector file's 8.3 name and a full date show whole.
    Grid1.widenColumnFor(pcFile, "A0000000.TXT");
    Grid1.widenColumnFor(pcDate, "0000/00/00");
    for (int r = 0; r < pages.Rows(); ++r)
        for (int c = 0; c < PageCols; ++c) Grid1.setTextMatrix(r, c, pages.cell(r, c));
    Grid1.setRedraw(true);
}

// Passes on the result of readCheckAnswer; the callers look at answer only when it is true. Errors
// raised here end in the catch of Command1_Click.
bool fShubo::runChecker(const std::string& path, std::string& answer) {
    // The checker answers in SyuboRtn.txt: an answer left from an earlier run must not
    // count, so it is removed first and read only after the checker has ended.
    const std::string answerPath = Common::AppDir + "SyuboRtn.txt";
    std::error_code ec;
    std::filesystem::remove(answerPath, ec);
    // The removal above does not throw, so a file that could not be deleted shows up only in this
    // test. Without it, an old OK could pass for the new file.
    if (std::filesystem::exists(answerPath)) vb::raise(75);
    win::ShellAndWait("\"" + Common::AppDir + "Hobrisk.exe\" " + path, win::WindowStyle::Hide);
    if (!std::filesystem::exists(answerPath)) vb::raise(53);
    return readCheckAnswer(answerPath, answer);
}

void fShubo::readText(const std::string& path) {
    std::string answer;
    if (!runChecker(path, answer)) return;
    if (answer != "OK") {
        ui::MsgBox(Refused);
        return;
    }
    std::string kind;
    // Code 0 ends the read, with a message if there is one; code -1 with kind "Old" ends it
    // silently; other results go on to the reader.
    const CodedOutcome checked = FcShOldNewCheck(path, kind);
    if (checked.code == 0) {
        if (!checked.outcome.notice().text.empty()) showMessages(checked.outcome.notices);
        return;
    }
    // An empty file (1) goes on to the reader, which refuses it in words.
    if (checked.code == -1 && kind == "Old") return;
    const ReadOutcome o = readFieldBookFile(path, Text1.Text(), pages);
    if (o.beep) ui::Beep();
    // A refused file leaves the title as it was, while the grid and the notices are brought up to
    // date in either case.
    if (o.result != ReadResult::Refused) setCaption("手簿データ  (" + path + ")");
    refreshGrid();
    showMessages(o.outcome.notices);
}

void fShubo::readCollector(const std::string& folder, const std::string& path) {
    const std::string handOver = FcShJoinPath(folder, "DataFileName.Tmp");
    {
        // The converter's command line names no file; the path is left in the hand-over file,
        // which is closed before the program starts so that its content is complete on disk.
        vb::TextFile f;
        f.openOutput(handOver);
        f.print(path);
        f.close();
    }
    win::ShellAndWait("\"" + Common::AppDir + "Quellix.exe\"", win::WindowStyle::NormalFocus);
    // The converter leaves the hand-over file when it is done; wait for it a bounded time.
    const auto start = std::chrono::steady_clock::now();
    while (!std::filesystem::exists(handOver)) {
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(waits.handOverLimitMs)) {
            ui::MsgBox("変換プログラムの応答がありません。読み込みを中止します");
            return;
        }
        QCoreApplication::processEvents();
        QThread::msleep(static_cast<unsigned long>(waits.handOverPollMs));
    }
    // From here on the converted file is checked and read, not the collector file itself; the
    // title still shows the collector file's path.
    const std::string converted = FcShJoinPath(Label4.Caption(), convertedFileName(Text1.Text()));
    std::string answer;
    if (!runChecker(converted, answer)) return;
    if (answer != "OK") {
        ui::MsgBox(Refused);
        return;
    }
    const ReadOutcome o = readConvertedFile(converted, Text1.Text(), pages);
    if (o.beep) ui::Beep();
    if (o.result != ReadResult::Refused) setCaption("手簿データ  (" + path + ")");
    refreshGrid();
    showMessages(o.outcome.notices);
}

void fShubo::Command1_Click() {
    try {
        const std::string path = FcShJoinPath(Label4.Caption(), Text1.Text());
        // An empty name is tested separately, since joined to the folder it could give the folder
        // itself, which exists.
        if (Text1.Text().empty() || !std::filesystem::exists(path)) {
            ui::MsgBox("ファイルが存在しません。");
            Text1.SetFocus();
            return;
        }
        // The pointer is restored on both ways out: below after a read, even one that returned
        // early, and in the catch after an error.
        Common::SetMousePointer(ui::vbHourglass);
        if (isCollectorFile(path))
            readCollector(folderOf(path), path);
        else
            readText(path);
        Common::SetMousePointer(ui::vbDefault);
        Grid1.setRow(1);
        Grid1.setCol(0);
    } catch (const std::exception& e) {
        Common::SetMousePointer(ui::vbDefault);
        ui::MsgBox(vb::errorDescription(e));
        if (Text1.isVisible()) Text1.SetFocus();
    }
}

// On failure the grid is not redrawn, but the notices, the plain title and the switch to the first
// tab follow in both cases.
void fShubo::CmdOk_Click() {
    const Outcome opened = FcShOpenSaved(currentJob(), LblDateFrom.Caption(), LblDateTo.Caption(), pages);
    if (opened) refreshGrid();
    showMessages(opened.notices);
    setCaption("手簿データ");
    SSTab1.setTab(0);
}

void fShubo::Grid1_KeyDown(int& KeyCode) {
    // The row is marked, not removed. The mark goes into pages as well as the cell, because the
    // save takes pages; row 0, the headings, is left out.
    if (KeyCode == 46 && Grid1.Col() == pcDelete && Grid1.Row() >= 1 && Grid1.Row() < pages.Rows()) {
        pages.cell(Grid1.Row(), pcDelete) = "Del";
        Grid1.setText("Del");
    }
}

void fShubo::m1item_Click(int index) {
    switch (index) {
    case 0:
        pages.clear();
        refreshGrid();
        break;
    case 1: {
        Common::SetMousePointer(ui::vbHourglass);
        // Saves pages directly without reading Grid1, which is why edits in the grid must already
        // have been copied to pages.
        const Outcome saved = FcShSave(currentJob(), pages);
        Common::SetMousePointer(ui::vbDefault);
        showMessages(saved.notices);
        setCaption("手簿データ");
        break;
    }
    default:
        Unload();
        break;
    }
}

}  // namespace fieldbook
