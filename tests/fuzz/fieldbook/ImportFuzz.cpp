// Fuzz target of the field-book intake: any bytes as a received listing or a field-book
// file. A listing taken in must hold only what the store and the section editor can use:
// lines the store takes, calendar dates in "yyyy/mm/dd", pages one after another; the lines
// it stores are then read into sections as the editor reads them.
#include "fieldbook/core/Listing.h"
#include "fieldbook/core/Parsers.h"
#include "fieldbook/core/ReceivedImport.h"

#include "vb/CalendarDate.h"
#include "vb/Error.h"
#include "vb/Unicode.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace fieldbook;
    const ListingText text = listingFromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    ListingPages pages;
    std::string error;
    const bool taken = cutPages(text, pages, error);
    if (!taken) {
        check(!error.empty() && pages.pages.empty());
        return 0;
    }
    std::size_t next = 0;
    for (const ListingPage& p : pages.pages) {
        check(p.head >= next && p.head < p.end && p.end <= text.lines.size());
        next = p.end;
        check(vb::readDate(p.date, vb::DateForm::Slashed).has_value());
    }
    check(next == text.lines.size());
    const std::vector<StoredLine> stored = storedLines(text, pages);
    std::vector<LineRow> rows;
    for (const StoredLine& s : stored) {
        check(vb::toCodePoints(s.data).size() <= MaxStoredLineChars);
        check(s.data.find('\0') == std::string::npos);
        check(vb::readDate(s.date, vb::DateForm::Slashed).has_value());
        rows.push_back({s.data, s.date});
    }
    // The received-import route cuts the same lines the same way.
    if (text.lastEnded) {
        std::vector<StoredLine> again;
        check(cutListing(text.lines, again, nullptr));
        check(again == stored);
    }
    SectionGroupNo = 0;
    SectionRowCount = 0;
    for (std::int16_t tokyu : {std::int16_t(1), std::int16_t(3)}) {
        SectionGrid grid;
        try {
            parsePages(rows, grid, tokyu);
        } catch (const vb::Error&) {
        }
    }
    return 0;
}
