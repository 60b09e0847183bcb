#pragma once
// The two field-book layouts and their parsers: stored page lines become rows of the
// section grid. The first layout keys its lines with half-width katakana words, the
// second carries full-width heads. A page head's layout is chosen by where "PAGE"
// stands in its Shift-JIS form.

#include "fieldbook/core/Fieldbook.h"
#include "fieldbook/core/Sections.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fieldbook {

// One stored line as the parsers read it.
struct LineRow {
    std::string data;  // FilData
    std::string date;  // Fil観測日
};

// A cursor over the stored lines, as the parsers move through them.
struct LineCursor {
    const std::vector<LineRow>& rows;
    std::size_t pos = 0;
    bool atEnd() const { return pos >= rows.size(); }
    const LineRow& row() const { return rows[pos]; }
};

// Moves the cursor on to the first line at or after it that contains "PAGE"; 1 when
// "PAGE" begins at byte 65 or 67 of that line's Shift-JIS form (the second layout), 0
// otherwise and at the end of the lines.
std::int16_t FcGetPageLayout(LineCursor& rs);

// Why a parser run ended.
enum class ParseStop {
    StopLine,     // a line containing "S.P."; the cursor stays on it
    End,          // the end of the lines
    OtherLayout,  // the page head of the other layout; the cursor stays on it
};

// The parsers. They append section rows to grid, numbering groups on from
// SectionGroupNo and counting SectionRowCount; curDate is the date in hand, changed at
// every line of another date (the section in progress is then dropped). The outcome goes
// through when the run ended normally and fails after an error (its notice last, the rows
// written stay); a title the second layout cannot read is told among its notices and
// skipped. tokyu is the job's grade.
Outcome FcSaigDbOpenFirst(SectionGrid& grid, LineCursor& rs, std::string& curDate, std::int16_t tokyu,
                          ParseStop* stop = nullptr);
Outcome FcSaigDbOpenSecond(SectionGrid& grid, LineCursor& rs, std::string& curDate, std::int16_t tokyu,
                           ParseStop* stop = nullptr);

// Parses all the lines, page head by page head, each with its layout's parser, on past a
// page whose parser failed. The parsers' notices in order; fails when one of them did.
Outcome parsePages(const std::vector<LineRow>& lines, SectionGrid& grid, std::int16_t tokyu);

// The stored lines of the job whose date lies between from and to, by date, SaveOrder
// and page.
std::vector<LineRow> loadLineRows(const Job& job, const std::string& from, const std::string& to);

// The stored-page read of the section editor: makes the grid end with an empty row,
// then parses the lines of the dates from to to into it. Fails with nothing to tell when
// either date is empty or no line lies in range; goes through with the parsers' notices
// when the lines were read. Errors of the database pass to the caller.
Outcome readStoredPages(const Job& job, const std::string& from, const std::string& to, SectionGrid& grid);

}  // namespace fieldbook
