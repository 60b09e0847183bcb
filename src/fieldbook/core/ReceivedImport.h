#pragma once
// Import of a received field-book listing (temp.dat) into ShuboData: the listing is cut
// into pages, each line stored with the page number and the observation date of its
// page. The whole listing is checked first and then stored in one transaction, so a
// broken listing stores nothing.

#include "fieldbook/core/Fieldbook.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fieldbook {

// Layouts of a received listing.
inline constexpr std::int16_t LayoutNone = 0;
inline constexpr std::int16_t LayoutFirst = 1;   // half-width katakana keys ("ﾄｳｷｭｳ")
inline constexpr std::int16_t LayoutSecond = 2;  // full-width heads ("水準観測", "点検")

// The layout a line shows: the second when it contains "水準観測" or "点検", else the
// first when it contains "ﾄｳｷｭｳ", else none.
std::int16_t FcTempKind(const std::string& line);

// One line to store.
struct StoredLine {
    std::string date;        // Fil観測日
    std::int16_t page = 0;   // FilPAGE
    std::string data;        // FilData
    bool operator==(const StoredLine&) const = default;
};

// Cuts a listing into the lines to store. Lines before the first line that shows a
// layout, and lines between it and the first page head, are not stored. Each page head
// is read in the layout it shows (the listing's layout when it shows none). False with
// *error set when a page is broken: a page number that is not a whole number, a date
// that does not begin with a number, or a page whose date line does not come within
// its first ten lines or is missing at the end of the listing.
bool cutListing(const std::vector<std::string>& lines, std::vector<StoredLine>& out, std::string* error);

// What became of an import.
struct ImportOutcome {
    bool stored = false;  // true when the listing's lines were stored
    long rows = 0;
    Messages messages;
};

// Imports the listing file into ShuboData of the job: "File NOT FOUND" for a missing
// listing, "NO DATA" for an empty one; a broken listing or a failing write is reported
// and stores nothing. SaveOrder continues after the highest of the whole table.
ImportOutcome FcTempImport(const Job& job, const std::string& listingPath);

// The answer file of the outside receiving programs: missing, empty, or its first line.
enum class AnswerState { Missing, Empty, Ok, Other };
AnswerState readReceiveAnswer(const std::string& answerPath);

}  // namespace fieldbook
