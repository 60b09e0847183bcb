/*
 * Turns the small files in the working folder into the display program's state, and hands lists to
 * outside programs as files. startUp must come first: it derives DataDir, without which
 * loadDataList refuses. The id lines that loadDataList keeps can then be cut into columns by
 * ReadIdLine, steered by the Model passed in. The selection list functions work on vectors alone
 * and touch no file. Opening through openFile carries the path of a failed file up to
 * errorMessage.
 */
#include "bookview/core/BookView.h"

#include "vb/Error.h"
#include "vb/Sjis.h"
#include "vb/TextFile.h"
#include "win/Path.h"
#include "win/Process.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>

namespace bookview::core {

namespace {

std::string& rootSetting() {
    static std::string s;
    return s;
}

std::set<int> asSet(const std::vector<int>& v) { return {v.begin(), v.end()}; }

}  // namespace

std::string errorMessage(const std::exception& e) {
    const auto* v = dynamic_cast<const vb::Error*>(&e);
    std::string text;
    if (!v) {
        text = e.what();
    } else {
        switch (v->Number) {
        case 53: text = "ファイルが見つかりません"; break;
        case 52:
        case 64:
        case 76: text = "不正なファイル名です"; break;
        case 67: text = "オープンしたファイルが多すぎます"; break;
        case 70:
        case 75: text = "ファイルへのアクセスが拒否されました"; break;
        case 62: text = "ファイルの末尾以降を読み込みました"; break;
        case 61: text = "ディスクがいっぱいです"; break;
        case kOwnMessage: text = v->Description; break;
        default: text = "I/O エラー (" + std::to_string(v->Number) + ")"; break;
        }
    }
    // The full stop follows unless the text already ends in one or in a closing parenthesis.
    static const std::string stop = "。";
    // The stop takes several bytes in UTF-8, so the tail is compared as a string; the size test
    // comes first because the subtraction would wrap on a shorter text.
    const bool stopped = text.size() >= stop.size() && text.compare(text.size() - stop.size(), stop.size(), stop) == 0;
    if (!text.empty() && !stopped && text.back() != ')') {
        if (text.back() == '.') text.pop_back();
        text += stop;
    }
    // The program's own errors can carry a plain name such as "bookview" as source, not a path, so
    // it is not shown for them.
    if (v && v->Number != kOwnMessage && !v->Source.empty()) text += "\r" + win::nativePath(v->Source);
    return text;
}

void openFile(vb::TextFile& f, const std::string& path, bool forOutput) {
    try {
        if (forOutput)
            f.openOutput(win::resolvePath(path));
        else
            f.openInput(win::resolvePath(path));
    } catch (const vb::Error& e) {
        throw vb::Error(e.Number, e.Description, path);
    }
}

std::string rootFolder() {
    if (!rootSetting().empty()) return rootSetting();
    if (const char* env = std::getenv("RAVO_BOOKVIEW_ROOT"); env && *env) return env;
#ifdef _WIN32
    return "C:\\";
#else
    return win::AppPath();
#endif
}

void setRootFolder(const std::string& folder) { rootSetting() = folder; }

void checkDataFolderLine(const std::string& line) {
    // One folder inside the working folder, with or without the separator before it: no
    // further separator, no drive, no "." or "..", so the path stays inside the working folder.
    std::string name = line;
    // Just one leading separator is dropped: "\data" leaves "data", while "\\data" keeps one and
    // is refused below.
    if (!name.empty() && (name[0] == '\\' || name[0] == '/')) name.erase(0, 1);
    // A lone separator is refused, but an empty line passes and makes DataDir equal to CurDir. The
    // cast keeps Japanese bytes, negative where char is signed, from counting as control
    // characters.
    const bool bad = (!line.empty() && name.empty()) || name == "." || name == ".." ||
                     name.find_first_of("\\/:") != std::string::npos ||
                     std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    if (bad)
        throw vb::Error(kOwnMessage, "dir.tmp の1行目「" + line + "」は作業フォルダの中のフォルダ名ではありません");
}

void startUp(State& state, const std::string& curDir) {
    state.CurDir = curDir;
    // Cleared before the steps that can raise, so a failed restart leaves no old folder behind for
    // loadDataList to use.
    state.DataDir.clear();
    std::string first;
    {
        vb::TextFile f;
        openFile(f, curDir + "\\dir.tmp");
        if (!f.eof()) first = f.lineInput();
    }
    checkDataFolderLine(first);
    state.DataDir = curDir + first;
    // Outside programs read these: the folders as this system writes paths. They hold the same
    // folders at nearly every start, and a file rewritten is synced to the disk twice (its
    // bytes, then its folder's entry): one that already holds the lines is left as it is.
    writeListFileIfChanged(rootFolder() + "\\Path.tmp", {win::nativePath(state.CurDir)});
    writeListFileIfChanged(rootFolder() + "\\Path_DIR.tmp", {win::nativePath(state.DataDir)});
}

std::vector<std::string> readIdList(const Model& model, const std::string& dataDir) {
    vb::TextFile f;
    openFile(f, model.dataPath(dataDir, model.idList));
    std::vector<std::string> lines;
    while (!f.eof()) {
        std::string line = f.lineInput();
        if (!line.empty()) lines.push_back(std::move(line));
    }
    return lines;
}

void loadDataList(const Model& model, State& state) {
    // Without dir.tmp read at the start the data folder is not known: the list is not looked
    // for below the file system's root, and the message names where dir.tmp was looked for.
    if (state.DataDir.empty())
        throw vb::Error(kOwnMessage, "データフォルダが分からないため、データの一覧を読み込めません。\r"
                                     "データフォルダを指定する dir.tmp を作業フォルダ " +
                                         win::nativePath(state.CurDir) +
                                         " で読めませんでした。手簿の表示プログラムから起動してください。");
    std::vector<std::string> lines = readIdList(model, state.DataDir);
    resetCheckFlag(state.CurDir);
    state.dataList = std::move(lines);
}

// CheckProc runs a check only while this file starts with "0"; with other content it reports a
// pass at once.
void resetCheckFlag(const std::string& curDir) { writeListFile(curDir + "\\check.tmp", {"0"}); }

int pageNumber(const std::string& b) {
    static const int weights[4] = {1000, 100, 10, 1};
    int n = 0;
    // A position without a digit adds nothing but keeps its weight: " 12 " gives 100 + 20 = 120,
    // and "7" alone gives 7000.
    for (size_t i = 0; i < 4 && i < b.size(); ++i)
        if (b[i] >= '0' && b[i] <= '9') n += weights[i] * (b[i] - '0');
    return n;
}

IdInfo ReadIdLine(const Model& model, const std::string& idLine) {
    const std::string bytes = vb::toSjis(idLine);
    // Byte at a 1-based column, a blank past the end of the line.
    auto at = [&](int col) -> unsigned char {
        return col >= 1 && static_cast<size_t>(col) <= bytes.size() ? static_cast<unsigned char>(bytes[col - 1]) : ' ';
    };
    auto span = [&](int col, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += static_cast<char>(at(col + i));
        return s;
    };
    IdInfo info;
    // Column 11 is looked at only after 0x93, which alone does not settle the kind. Without
    // kindColumns the default kind 1 stands.
    if (model.kindColumns) {
        const unsigned char k = at(10);
        if (k == 0x88 || k == 0x82) info.DataKind = 1;
        else if (k == 0x93) info.DataKind = at(11) == 0xF1 ? 1 : 2;
        else if (k == 0x83) info.DataKind = 3;
        else info.DataKind = 2;
    }
    info.StartPage = pageNumber(span(model.startPageCol, 4));
    info.EndPage = pageNumber(span(model.endPageCol, 4));
    // Both ends count: 3 to 7 is 5 pages, and blank columns give 0 to 0, hence 1.
    info.PageCount = info.EndPage - info.StartPage + 1;
    int nameLen = 12;
    // With the name starting at column 58, as in firstModel, twelve bytes end at column 69; a
    // non-blank at 70 is the thirteenth.
    if (model.kindColumns && bytes.size() >= 70 && at(70) != ' ') nameLen = 13;
    // The file name is taken as its bytes stand; only what the line holds (no padding).
    const size_t from = static_cast<size_t>(model.fileNameCol - 1);
    // substr throws when the start lies past the end, so a line too short gives an empty name
    // instead.
    std::string name = from < bytes.size() ? bytes.substr(from, static_cast<size_t>(nameLen)) : std::string();
    info.fileName = vb::fromSjis(name);
    return info;
}

std::string dataFilePath(const Model& model, const std::string& dataDir, const std::string& idLine) {
    return model.dataPath(dataDir, ReadIdLine(model, idLine).fileName);
}

void writeListFile(const std::string& path, const std::vector<std::string>& lines) {
    vb::TextFile f;
    openFile(f, path, true);
    for (const std::string& l : lines) f.print(l);
    f.close();
}

void writeListFileIfChanged(const std::string& path, const std::vector<std::string>& lines) {
    std::string bytes;
    // Must match byte for byte what writeListFile produces, or the file would be rewritten at each
    // start.
    for (const std::string& l : lines) bytes += vb::toSjis(l) + "\r\n";
    {
        std::ifstream in(win::resolvePath(path), std::ios::binary);
        // One byte more than expected is asked for, so the read has to fail: for 6 expected bytes,
        // 7 are requested and a count of 6 proves the file ends there. A longer file fills the
        // buffer and is rewritten.
        std::string held(bytes.size() + 1, '\0');
        if (in && !in.read(held.data(), static_cast<std::streamsize>(held.size())) &&
            in.gcount() == static_cast<std::streamsize>(bytes.size()) && held.compare(0, bytes.size(), bytes) == 0)
            return;
    }
    writeListFile(path, lines);
}

void runOutsideProgram(const std::string& curDir, const std::string& name) {
    const std::string path = win::nativePath(curDir + "\\" + name);
    try {
        // The program path alone, quoted: no argument, no shell.
        win::ShellAndWait("\"" + path + "\"", win::WindowStyle::NormalFocus, win::nativePath(curDir));
    } catch (const vb::Error&) {
        throw vb::Error(kOwnMessage, "\\" + name + "を起動できません", "bookview");
    }
}

void addChosen(const Model& model, PickLists& lists, const std::vector<int>& selected) {
    const std::set<int> sel = asSet(selected);
    auto key = [&](const std::string& s) {
        std::string b = vb::toSjis(s);
        // The cut may split a two-byte character; the key is only compared, never shown or stored.
        if (b.size() > static_cast<size_t>(model.compareBytes)) b.resize(static_cast<size_t>(model.compareBytes));
        return b;
    };
    for (int i = 0; i < static_cast<int>(lists.received.size()); ++i) {
        if (!sel.count(i)) continue;
        const std::string k = key(lists.received[static_cast<size_t>(i)]);
        // chosen is searched as it grows, so two selected entries with equal keys add just the
        // first.
        const bool known = std::any_of(lists.chosen.begin(), lists.chosen.end(),
                                       [&](const std::string& c) { return key(c) == k; });
        if (!known) lists.chosen.push_back(lists.received[static_cast<size_t>(i)]);
    }
}

void removeChosen(PickLists& lists, const std::vector<int>& selected) {
    std::vector<std::string> none;
    moveEntries(lists.chosen, none, selected);
}

// No keys are compared here, so received entries that share a key all end up chosen.
void chooseAll(PickLists& lists) { lists.chosen = lists.received; }

void moveEntries(std::vector<std::string>& from, std::vector<std::string>& to, const std::vector<int>& selected) {
    // The set merges repeated indexes and drops the order of selection: with {a, b, c} and
    // selected {2, 0, 2}, a and c are appended in that order and b stays. Indexes outside the list
    // match nothing.
    const std::set<int> sel = asSet(selected);
    std::vector<std::string> keep;
    for (int i = 0; i < static_cast<int>(from.size()); ++i)
        (sel.count(i) ? to : keep).push_back(from[static_cast<size_t>(i)]);
    // from is replaced whole, so the two arguments must be different lists.
    from = std::move(keep);
}

bool isRefusedPrinter(const std::string& name) { return name == "Acrobat Distiller"; }

}  // namespace bookview::core
