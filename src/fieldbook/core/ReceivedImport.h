#pragma once
// Import of a received field-book listing (temp.dat) into ShuboData: the listing is cut
// into pages, each line stored with the page number and the observation date of its
// page. The whole listing is checked first and then stored in one transaction, so a
// broken listing stores nothing.

#include "fieldbook/core/Fieldbook.h"
#include "fieldbook/core/Listing.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fieldbook {

// One line to store.
struct StoredLine {
    std::string date;        // Fil観測日
    std::int16_t page = 0;   // FilPAGE
    std::string data;        // FilData
    bool operator==(const StoredLine&) const = default;
};

// The lines to store of a listing cut by cutPages: every line of every page, under its
// page number and date.
std::vector<StoredLine> storedLines(const ListingText& text, const ListingPages& pages);
// The same, taking the lines out of text instead of copying them.
std::vector<StoredLine> storedLines(ListingText&& text, const ListingPages& pages);

// Cuts listing lines (all taken as ended by a line end) into the lines to store. Lines
// before the first line that shows a layout, and lines between it and the first page
// head, are not stored. False with *error set when the listing is broken (cutPages).
bool cutListing(const std::vector<std::string>& lines, std::vector<StoredLine>& out, std::string* error);

// What became of an import: the outcome went through when the listing's lines were stored
// (rows of them).
struct ImportOutcome {
    long rows = 0;
    Outcome outcome{false};
};

// Imports the listing file into ShuboData of the job: "File NOT FOUND" for a missing
// listing, "NO DATA" for an empty one; a broken listing (cutPages, the message names the
// file and the line or page) or a failing write is reported and stores nothing. SaveOrder
// continues after the highest of the whole table.
ImportOutcome FcTempImport(const Job& job, const std::string& listingPath);

// The answer file of the outside receiving programs: missing, empty, or its first line.
enum class AnswerState { Missing, Empty, Ok, Other };
AnswerState readReceiveAnswer(const std::string& answerPath);

}  // namespace fieldbook
