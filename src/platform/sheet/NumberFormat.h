#pragma once
// Number formats of the spreadsheet: the text a cell shows for its value and format, and
// how a text written into a cell is read (a number or a date becomes one).

#include "vb/Variant.h"

#include <string>

namespace sheet {

// The text a value shows under a number format, as the spreadsheet application displays it
// in a column wide enough: "General" (or its local name "G/標準"), numeric patterns with up
// to four sections (positive; negative; zero; text), date and time patterns, "@" for text.
// Colours, conditions and locale tags in brackets are ignored; "_x" leaves one blank, "*x"
// fills nothing.
std::string formatValue(const vb::Variant& value, const std::string& numberFormat);

// "General" of a number: up to `width` characters (11 in a column wide enough; a narrower
// column shows fewer decimals), scientific from 1E+11, below 1E-04 and where the integer
// digits do not fit.
std::string generalText(double value, int width = 11);

// True when the format shows numbers as "General" (the section that a number uses).
bool isGeneralFor(double value, const std::string& numberFormat);

// What a text written into a cell becomes. A text that reads as a number (signs, thousands
// commas, decimals, exponent, percent, a negative in parentheses) or as a date or time
// becomes that number or date, unless the cell's format is text ("@"). `impliedFormat` is
// the format the application gives a cell whose format is "General" on such an entry
// ("yyyy/m/d" for a date, "0%" for a percentage, ...), empty when it keeps its format.
// An empty text makes the cell empty.
struct Entry {
    vb::Variant value;
    std::string impliedFormat;
};
// A text with a leading apostrophe is entered as the text after it; in a cell whose format
// is a number format (not "General", no date, not "@") a text that is no number stays text and
// is never read as a date.
Entry readEntry(const std::string& text, const std::string& currentFormat);

// True when the format's first section shows numbers as numbers: neither "General" nor a date
// nor the text format.
bool isNumberFormat(const std::string& format);

// The text to write into a cell so that it is held as that text, never read as a number or a
// date (a leading apostrophe, which the cell does not keep). "" stays "".
std::string textEntry(const std::string& text);

// The value to write into a cell for a stored number column, read by the runtime's one rule
// (vb::readStoredNumber): a number as its text, which the cell reads as that number with the
// decimals it shows, blanks as nothing (the cell empties), any
// other text (an older build's "1-2", "1e3") as a text entry, so that a cell never reads it as
// a date or through a looser reading than the save's. A value that is no text stays as it is.
vb::Variant numberEntry(const vb::Variant& stored);

// The format as NumberFormatLocal shows it ("General" -> "G/標準") and back.
std::string toLocalFormat(const std::string& format);
std::string fromLocalFormat(const std::string& local);

// True when the format's first section is the text format "@".
bool isTextFormat(const std::string& format);
// True when the format shows numbers as dates or times.
bool isDateFormat(const std::string& format);

}  // namespace sheet
