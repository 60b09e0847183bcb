#pragma once
// A field-book listing as both intake routes see it (the received listing and a field-book
// file chosen in the file form): its lines, its layout, and its pages with their page
// numbers and observation dates. Both routes cut a listing here, so they store the same
// lines under the same pages and dates and refuse a broken listing with the same words.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fieldbook {

// Layouts of a listing.
inline constexpr std::int16_t LayoutNone = 0;
inline constexpr std::int16_t LayoutFirst = 1;   // half-width katakana keys ("ﾄｳｷｭｳ")
inline constexpr std::int16_t LayoutSecond = 2;  // full-width heads ("水準観測", "点検")

// The layout a line shows: the second when it contains "水準観測" or "点検", else the
// first when it contains "ﾄｳｷｭｳ", else none.
std::int16_t FcTempKind(const std::string& line);

// The longest line the store takes (characters of ShuboData.FilData).
inline constexpr std::size_t MaxStoredLineChars = 255;

// What the file-intake route says of a file without a single byte; both routes say it of a
// listing of blank lines only.
inline constexpr const char* EmptyListing = "ファイルが空です。";

// A listing's text: its lines (UTF-8, without their ends) and what the bytes showed.
struct ListingText {
    std::vector<std::string> lines;
    bool empty = true;        // the file holds no byte at all
    bool lastEnded = true;    // the last line ended with a line end
    std::vector<bool> badBytes;  // per line: bytes that are no Shift-JIS text
};

// Splits Shift-JIS bytes into lines (CR LF, LF or CR end a line). A last line without a line
// end holding only the end-of-file mark (0x1A), form feeds and blanks is no line.
ListingText listingFromBytes(std::string_view bytes);
// The same from a file; raises the file error (53 missing, 75 unreadable).
ListingText readListing(const std::string& path);

// One page of a listing.
struct ListingPage {
    std::size_t head = 0;  // index of its page head line
    std::size_t end = 0;   // one past its last line
    std::int16_t layout = LayoutNone;
    std::int16_t page = 0;
    std::string date;      // the observation date of its first date line, "yyyy/mm/dd" (a date
                           // printed without leading zeros is stored with them)
};

// The pages of a listing. Lines before the first page head belong to no page and are
// never stored.
struct ListingPages {
    std::int16_t layout = LayoutNone;  // the layout of the first line that shows one
    std::vector<ListingPage> pages;
    // Per line, the date it is stored under: its page's date up to the page's second date
    // line, that line's date from there on; empty for lines of no page.
    std::vector<std::string> lineDate;
};

// Cuts a listing into pages. False, with error naming the line or page and what is wrong,
// when the listing holds nothing but blank lines (EmptyListing), is no field book (no line
// shows a layout, no page head) or a page is
// broken: a page number that is no whole number of 0 to 32767, a date line missing from
// the page's first eleven lines, a date that is not a calendar date in a form of the layout
// (vb::DatePlace::SecondLayoutHead, FirstLayoutHead: "yyyy/mm/dd" or as printed "yyyy/m/d"
// in the second layout, "yy/mm/dd" or "yy/m/d" in the first), a
// stored line longer than the store takes or holding control characters or bytes that are
// no Shift-JIS, or a listing that ends inside a page (no line end after its last line, a
// last page without its date line, or a last leg without its second line).
bool cutPages(const ListingText& text, ListingPages& out, std::string& error);

}  // namespace fieldbook
