#pragma once
// One service for every message box, input box, file dialog and modal form show.
// The real prompter shows Qt dialogs; tests install a scripted one that records what
// was asked and answers as the test says.

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QDateTime;
class QFileDialog;
class QFont;
class QWidget;

namespace ui {

// Button sets, icons and default buttons of a message box (added together).
enum MsgBoxStyle : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton1 = 0,
    vbDefaultButton2 = 256,
    vbDefaultButton3 = 512,
};

// Answer codes of a message box.
enum MsgBoxResult : int {
    vbOK = 1,
    vbCancel = 2,
    vbAbort = 3,
    vbRetry = 4,
    vbIgnore = 5,
    vbYes = 6,
    vbNo = 7,
};

// File dialog flags the programs set (as the original's dialog control numbered them).
enum FileOpenConstants : int {
    cdlOFNOverwritePrompt = 0x2,   // a save dialog asks before it names an existing file
    cdlOFNHideReadOnly = 0x4,
    cdlOFNPathMustExist = 0x800,
    cdlOFNFileMustExist = 0x1000,  // only an existing file can be chosen (also when saving)
};

struct FileDialogRequest {
    bool save = false;          // Save As rather than Open
    std::string title;          // DialogTitle
    std::string filter;         // "Text (*.txt)|*.txt|All (*.*)|*.*" as the original wrote it
    int filterIndex = 1;
    std::string initDir;        // InitDir
    std::string fileName;       // FileName proposed
    std::string defaultExt;     // DefaultExt
    bool folderOnly = false;    // choose a folder instead of a file
    int flags = 0;              // FileOpenConstants added together
};

// A print dialog: the printer, all pages or a page range, and the number of copies.
struct PrintDialogRequest {
    std::string printer;     // the printer the dialog starts from (the program's current one)
    int minPage = 1;         // pages that can be chosen
    int maxPage = 1;
    int fromPage = 1;        // range proposed
    int toPage = 1;
    int copies = 1;
};
struct PrintDialogAnswer {
    std::string printer;     // the printer chosen
    bool allPages = true;    // all pages, or the range fromPage to toPage
    int fromPage = 1;
    int toPage = 1;
    int copies = 1;
};

class Prompter {
public:
    virtual ~Prompter() = default;
    // MsgBox: returns one of MsgBoxResult.
    virtual int msgBox(const std::string& prompt, int buttons, const std::string& title) = 0;
    // InputBox: the typed text, or "" when cancelled (as the original returned).
    virtual std::string inputBox(const std::string& prompt, const std::string& title,
                                 const std::string& defaultText) = 0;
    // File dialog: the chosen path, or nothing when cancelled.
    virtual std::optional<std::string> fileDialog(const FileDialogRequest& request) = 0;
    // Modal show of a form: runs `show` (which shows the window modally) and returns when it closes.
    // The scripted prompter may instead run the test's handler for that form.
    virtual void showModal(QWidget* form, const std::function<void()>& show) = 0;
    // Print dialog: the choice, or nothing when cancelled. A prompter that offers none
    // answers as if cancelled.
    virtual std::optional<PrintDialogAnswer> printDialog(const PrintDialogRequest& request);
    // Printer set-up dialog, started from `printer`: the printer chosen when it closes
    // (whether by OK or Cancel); a prompter that offers none leaves the printer as it was.
    virtual std::string printerSetup(const std::string& printer);
};

// The real prompter's print dialogs live in platform_ui_print (with Qt's printer support),
// linked only by the programs that print; installPrintDialogs connects them (the printing
// programs' start calls it through sheet::installQtOutput). Until then the real prompter
// answers a print dialog as cancelled and a printer set-up with the printer it was given.
void installPrintDialogs();
namespace detail {
struct PrintDialogs {
    std::optional<PrintDialogAnswer> (*printDialog)(const PrintDialogRequest&, QWidget* parent) = nullptr;
    std::string (*printerSetup)(const std::string& printer, QWidget* parent) = nullptr;
};
void setPrintDialogs(const PrintDialogs& dialogs);
}  // namespace detail

// The prompter in use (the real one unless a test installed another).
Prompter& prompter();
// Installs a prompter; nullptr restores the real one. The caller keeps ownership.
void setPrompter(Prompter* p);
// The installed prompter, or nullptr while the real one is in use.
Prompter* installedPrompter();

// The buttons of a message box style in order (MsgBoxResult codes), its icon part and
// the 1-based default button (clamped to the buttons there are).
std::vector<int> msgBoxButtons(int style);
inline int msgBoxIcon(int style) { return style & 0x70; }
int msgBoxDefaultButton(int style);
// The original's file filter ("Text (*.txt)|*.txt|All|*.*") as Qt writes it
// ("Text (*.txt);;All (*.*)").
std::string qtFileFilter(const std::string& filter);

// The folder a file dialog opens in: the request's folder when it exists, else the
// program's own folder.
std::string fileDialogFolder(const std::string& initDir);
// The least width of a message box in pixels that shows `title` whole in `font`.
int msgBoxMinimumWidth(const std::string& title, const QFont& font);

// Sets a Qt file dialog up as the request asks: open or save, filters, folder, name,
// extension; a save dialog confirms overwriting only with cdlOFNOverwritePrompt and takes
// only existing files with cdlOFNFileMustExist; an open dialog takes only existing files.
void setUpFileDialog(QFileDialog& dlg, const FileDialogRequest& request);
// The dialog's title: the request's, else "ファイルを開く", "名前を付けて保存" or
// "フォルダーの参照".
std::string fileDialogTitle(const FileDialogRequest& request);
// The file list's kind column ("ファイル フォルダー", "TXT ファイル") and date column
// ("2024/01/05 9:07").
std::string fileDialogKindText(bool folder, const std::string& suffix);
std::string fileDialogDateText(const QDateTime& when);

// The application's title, used when a message box is given no title.
void setAppTitle(const std::string& title);
const std::string& appTitle();

inline int MsgBox(const std::string& prompt, int buttons = vbOKOnly, const std::string& title = {}) {
    return prompter().msgBox(prompt, buttons, title.empty() ? appTitle() : title);
}
inline std::string InputBox(const std::string& prompt, const std::string& title = {},
                            const std::string& defaultText = {}) {
    return prompter().inputBox(prompt, title.empty() ? appTitle() : title, defaultText);
}

}  // namespace ui
