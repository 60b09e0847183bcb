/*
 * Carries text between files and the grid: a file is read into lines, a line is cut into cells,
 * and row texts are joined and written back in one go. Between these steps the text is UTF-8, and
 * Shift-JIS appears only in the files.
 */
#include "hdfile/core/GridText.h"

#include "vb/AtomicFile.h"
#include "vb/Sjis.h"
#include "vb/Strings.h"
#include "vb/TextFile.h"

#include <filesystem>

namespace hdfile::core {

std::vector<std::string> readLinesAndDelete(const std::string& path) {
    std::vector<std::string> lines;
    {
        vb::TextFile f;
        f.openInput(path);
        while (!f.eof()) lines.push_back(f.lineInput());
        f.close();
    }
    // The file is removed only after it has been read and closed, so a read error leaves it in
    // place. The char8_t cast marks the path as UTF-8, which keeps Japanese names intact.
    std::filesystem::remove(std::filesystem::path(reinterpret_cast<const char8_t*>(path.c_str())));
    return lines;
}

std::vector<std::string> lineCells(const std::string& line) {
    std::vector<std::string> cells;
    cells.reserve(line.size());  // no more characters than bytes
    for (size_t i = 0; i < line.size();) {
        size_t n = 1;
        // The first byte tells the length of a character: あ begins with 0xE3, so its three bytes
        // go into one cell.
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (c >= 0xF0) n = 4;
        else if (c >= 0xE0) n = 3;
        else if (c >= 0xC0) n = 2;
        cells.push_back(line.substr(i, n));
        i += n;
    }
    return cells;
}

std::string saveFileName(const std::string& chosen) {
    const std::string t = vb::Trim(chosen);
    if (t.empty() || t == "*.txt") return {};
    const bool endsTxt = t.size() >= 4 && vb::LCase(t.substr(t.size() - 4)) == ".txt";
    if (!endsTxt && chosen.find('.') == std::string::npos) return chosen + ".txt";
    return chosen;
}

void saveGridText(const std::string& path, const std::vector<std::string>& rowTexts) {
    std::string bytes;
    size_t size = 0;
    for (const std::string& t : rowTexts) size += t.size() + 2;
    bytes.reserve(size);  // Shift-JIS takes no more bytes than UTF-8
    for (const std::string& t : rowTexts) {
        if (t.empty()) continue;
        bytes += vb::toSjis(t);
        bytes += "\r\n";
    }
    vb::replaceFile(path, bytes);
}

}  // namespace hdfile::core
