#pragma once
// The file shown in the conversion grid, one character per cell, and the grid's text saved
// back to a file the operator names.

#include <string>
#include <vector>

namespace hdfile::core {

// The lines of a Shift-JIS text file (as UTF-8, without their ends); the file is deleted
// afterwards. Raises 53 when the file does not exist.
std::vector<std::string> readLinesAndDelete(const std::string& path);

// The characters of a line, one per grid cell (a double-byte character is one cell).
std::vector<std::string> lineCells(const std::string& line);

// The name under which the save dialog's answer is saved: "" when nothing is saved (an
// empty name or "*.txt"); ".txt" is appended to a name that holds no full stop anywhere.
std::string saveFileName(const std::string& chosen);

// Writes every non-empty row text as a line (Shift-JIS, CR LF), replacing the file only when
// the whole text was written. Raises the file error otherwise.
void saveGridText(const std::string& path, const std::vector<std::string>& rowTexts);

}  // namespace hdfile::core
