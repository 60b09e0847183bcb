#pragma once
// The display program's state and file work apart from its windows: the start (working
// folder, data folder, the two path files), the id list and its lines, the messages of
// failed file steps, the list files handed to the outside programs, and the lists of the
// selection windows.
//
// Paths are built as the program always built them (CurDir & "\name"); the platform layer
// turns the separators. Every file step raises vb::Error; errorMessage() gives the text the
// windows show for it.

#include "bookview/core/Model.h"

#include <string>
#include <vector>

namespace vb {
class TextFile;
}

namespace bookview::core {

// Error number of the program's own messages (start failures, pictures that cannot be opened):
// the description is the text to show.
inline constexpr long kOwnMessage = 1000;

// The text of a message box for a failed step: the file error's text (or the program's own
// message) followed by the Japanese full stop "。", except after a closing parenthesis
// ("I/O エラー (n)"); when the step was opening a file, its path follows on a line of its own.
std::string errorMessage(const std::exception& e);

// Opens `f` on the file at `path` (a path as this system writes it) for reading, or for
// writing anew; a failure raises the file error with the path as its source, so that the
// message names the file.
void openFile(vb::TextFile& f, const std::string& path, bool forOutput = false);

// Folder that holds the two path files that the original wrote to the root of drive C:.
// Set by setRootFolder, else by the environment variable RAVO_BOOKVIEW_ROOT, else "C:\" on
// Windows and the program's own folder elsewhere.
std::string rootFolder();
void setRootFolder(const std::string& folder);  // empty: back to the default

// Program state shared by every window.
struct State {
    std::string CurDir;   // working folder, no trailing separator
    std::string DataDir;  // CurDir followed by the first line of dir.tmp
    std::vector<std::string> dataList;  // id lines of the data window
    int DataCount() const { return static_cast<int>(dataList.size()); }
};

// Creation of the start window: CurDir := curDir, DataDir from dir.tmp, and Path.tmp and
// Path_DIR.tmp written anew in rootFolder(). Raises on a failed file step and on a first line
// that checkDataFolderLine refuses; CurDir is set before dir.tmp is read, DataDir only once it
// was read and checked.
void startUp(State& state, const std::string& curDir);
// Refuses (kOwnMessage) a first line of dir.tmp that does not name one folder inside the
// working folder: a separator other than the leading one, a drive, "." or "..".
void checkDataFolderLine(const std::string& line);

// The non-empty lines of the model's id list, unchanged. Raises (53 when it is missing).
std::vector<std::string> readIdList(const Model& model, const std::string& dataDir);

// "ＯＫ" of the start window: the data list becomes the id list's lines (a second press lists
// each set once, not twice) and check.tmp is written anew with "0". On a failed step the
// data list and check.tmp stay as they were; without a data folder from the start (dir.tmp
// missing or refused) it refuses (kOwnMessage) naming the working folder.
void loadDataList(const Model& model, State& state);

// Writes "0" into CurDir\check.tmp (start window "ＯＫ", data window "戻る(&U)").
void resetCheckFlag(const std::string& curDir);

// What an id line names.
struct IdInfo {
    std::string fileName;  // page file name inside the model's data folder
    int DataKind = 1;      // 1, 2 or 3
    int StartPage = 0, EndPage = 0, PageCount = 1;
};
// Reads the columns of an id line (UTF-8 text; columns count Shift-JIS bytes). Bytes past
// the end of a short line count as blanks.
IdInfo ReadIdLine(const Model& model, const std::string& idLine);
// Four page-number columns: each position holding a digit adds digit × its weight.
int pageNumber(const std::string& fourBytes);
// DataDir\folder\file name of an id line.
std::string dataFilePath(const Model& model, const std::string& dataDir, const std::string& idLine);

// Writes a Shift-JIS list file, one line each, CR LF (replaced as a whole).
void writeListFile(const std::string& path, const std::vector<std::string>& lines);
// The same, unless the file already holds exactly these lines (then it is left untouched).
void writeListFileIfChanged(const std::string& path, const std::vector<std::string>& lines);

// Starts the outside program CurDir\name with no arguments and CurDir as its working folder,
// and waits for it (the windows stay alive meanwhile). Raises kOwnMessage with
// "\name" + "を起動できません" when it cannot be started.
void runOutsideProgram(const std::string& curDir, const std::string& name);

// The selection windows' lists. `selected` holds indexes into the list it names.
struct PickLists {
    std::vector<std::string> received;  // ListBox1
    std::vector<std::string> chosen;    // ListBox2
};
// "＞＞" of the print and save windows: appends the selected received entries that are not
// chosen yet (compared by their first model.compareBytes Shift-JIS bytes).
void addChosen(const Model& model, PickLists& lists, const std::vector<int>& selected);
// "＜＜" of the print and save windows: drops the selected chosen entries.
void removeChosen(PickLists& lists, const std::vector<int>& selected);
// "All＞": the chosen list becomes a copy of the received list.
void chooseAll(PickLists& lists);
// Moves the selected entries of `from` to the end of `to`, in order ("＞＞" and "＜＜" of the
// delete window).
void moveEntries(std::vector<std::string>& from, std::vector<std::string>& to, const std::vector<int>& selected);

// The printer driver refused for printing (exact name only).
bool isRefusedPrinter(const std::string& name);

}  // namespace bookview::core
