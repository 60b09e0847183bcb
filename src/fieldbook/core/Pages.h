#pragma once
// Stored field-book pages (ShuboData) and the page grid of the file-intake form: the
// two readers of field-book text files, the save of the page grid, the stored dates,
// the read of stored lines back into the grid, and the old-listing check.

#include "fieldbook/core/Fieldbook.h"

#include <array>
#include <set>
#include <cstdint>
#include <string>
#include <vector>

namespace fieldbook {

inline constexpr int PageCols = 5;
using PageRow = std::array<std::string, PageCols>;
enum PageCol : int { pcDelete = 0, pcFile = 1, pcDate = 2, pcPage = 3, pcData = 4 };

// The headings of the page grid.
const PageRow& pageHeadings();

// The page grid as plain rows: row 0 the heading row; a fresh grid has one empty row.
struct PageGrid {
    std::vector<PageRow> rows;
    // Where the rows came from, for the save: the date range of the stored lines that
    // FcShOpenSaved read (empty when none), and the files read whole from disk.
    std::string savedFrom, savedTo;
    std::set<std::string> filesRead;
    PageGrid();
    int Rows() const { return static_cast<int>(rows.size()); }
    // Heading row and one empty row again.
    void clear();
    std::string& cell(int r, int c) { return rows.at(static_cast<std::size_t>(r)).at(static_cast<std::size_t>(c)); }
    const std::string& cell(int r, int c) const {
        return rows.at(static_cast<std::size_t>(r)).at(static_cast<std::size_t>(c));
    }
};

// The grid takes at most this many rows (heading row included) minus 2 before a read.
inline constexpr int PageGridReadLimit = 3000;

// What a reader did, and what to tell: the outcome went through only when the file was Read.
enum class ReadResult { Read, Refused, Failed };
struct ReadOutcome {
    ReadResult result = ReadResult::Failed;
    bool beep = false;  // the limit refusal beeps
    Outcome outcome{false};
};

// Reads a field-book text file chosen directly (kind A: full-width heads, kind B:
// half-width katakana keys) into the page grid, after the rows already there. A broken
// page (a head among the last two lines, a page number or date that is not a number,
// a kind A head without its date) is reported and the grid is left as it was; so is a
// file that is empty or holds only blank lines (EmptyListing).
ReadOutcome readFieldBookFile(const std::string& path, const std::string& fileName, PageGrid& grid);

// Reads a converted collector file (second layout) into the page grid and adds one
// empty row after its last line. Broken pages as above.
ReadOutcome readConvertedFile(const std::string& path, const std::string& fileName, PageGrid& grid);

// The stored observation dates of the job, each once, ascending, into dates. Fails with the
// database's message when they cannot be read; dates then holds those read before.
Outcome FcShSetListDate(const Job& job, std::vector<std::string>& dates);

// Replaces the grid's data rows by the stored lines whose date lies between from and to
// (both trimmed; nothing happens when either is empty or no line is in range). True
// when the grid was replaced.
Outcome FcShOpenSaved(const Job& job, const std::string& from, const std::string& to, PageGrid& grid);

// Saves the page grid into ShuboData in one transaction: every file with a named row in
// the grid loses its stored lines of the job, then the grid's lines are stored (a "Del"
// mark on a named row drops that row's run). The message tells the outcome; on failure
// nothing has changed.
Outcome FcShSave(const Job& job, const PageGrid& grid);

// Old section listing or field book, by the twelve column titles of the file's first
// line. Code -1: examined (answer "Old" or "New"); 1: empty file (answer left as it was);
// 0: error, the outcome failed with the error's notice. Leaves the twelve cut fields in
// GridRowBuf.
CodedOutcome FcShOldNewCheck(const std::string& path, std::string& answer);

// folder and name joined by one separator.
std::string FcShJoinPath(const std::string& folder, const std::string& name);
// True when the file's first byte is ESC (a collector file); an empty file is text.
bool isCollectorFile(const std::string& path);
// The converter's output name: name up to and including its first "." and "txt".
std::string convertedFileName(const std::string& name);
// The first line of an answer file, trimmed; false when the file is missing or empty.
bool readCheckAnswer(const std::string& path, std::string& line);

}  // namespace fieldbook
