#pragma once
// The suite's one reading of a text as a number. Every place that takes a typed or stored
// text as a number asks here: the entry checks and the saves (what may be stored), the
// computations (what a cell is worth), the file writers and the report rows (what is written
// and printed). A text is a number only when its whole text, blanks around it removed, is an
// optional sign, digits and at most one decimal point, with at least one digit: "12", "-12",
// "+0.5", ".5" and "12." are numbers; "1-2", "0.7224-", "--1", "1.2.3", "+", ".", "1e3",
// "1,000", a blank inside ("1 2") and full-width characters ("２", "－１２") are not.

#include <string>
#include <string_view>

namespace vb {

// True when the text is a number by the rule above.
bool isNumberText(std::string_view text);

// Reads a number text into out; false (out unchanged) for any other text and for one too
// large for a double.
bool readNumberText(std::string_view text, double& out);

// Reads a number column's stored text: a number text, or a number text with an exponent
// ("4.0e-05", "1E+16"), the form in which the database and the runtime write a number that a
// save stored as a number. Typed texts are never read this way: a typed "1e3" is no number.
bool readStoredNumberText(std::string_view text, double& out);

// What a stored number column holds, read by readStoredNumberText: nothing (blanks only), a
// number, or a text that is no number (written by an older build that checked characters
// only: "1-2").
struct StoredNumber {
    enum class Kind { Blank, Number, Text } kind = Kind::Blank;
    double value = 0;  // the number; for Text the leading number the computations take (Val)
    std::string text;  // the stored text without the blanks around it
    bool blank() const { return kind == Kind::Blank; }
    bool number() const { return kind == Kind::Number; }
};

// Reads a stored number column. A text that is no number is worth its leading number, as
// the computations have always taken it ("1-2" is 1, "２" is 0), and keeps its text, so a
// printer shows what is stored instead of a number or a date made of it.
StoredNumber readStoredNumber(std::string_view text);

// The value the computations take from a cell or a stored number column: a number's value,
// 0 for blanks, a text that is no number its leading number (readStoredNumber).
double numberValue(std::string_view text);

// The text a printer or file shows for a stored number column: "" for blanks, a number
// formatted by pattern (vb::Format), a text that is no number as it is stored (trimmed),
// never a date or number read out of it.
std::string printedNumber(std::string_view text, std::string_view pattern);

}  // namespace vb
