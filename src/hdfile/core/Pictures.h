#pragma once
// Number pictures and fixed-width fields of the observed height-difference file.
//
// A picture writes a number (given as the text it was read as) with a least number of
// integer digits (zeros in front), a least and a most number of decimals and, for "###",
// nothing at all for zero. Decimals are rounded half away from zero on the digits of the
// text, so "1.00005" gives 0001.0001 in "0000.0000". A negative value gets a "-" in front.
//
// Fixed fields count characters. A value that needs more room than its field is never
// cut: the writer raises FieldTooWide, naming the row and the field.

#include "vb/Error.h"
#include "vb/Variant.h"

#include <optional>
#include <string>
#include <string_view>

namespace hdfile::core {

struct Picture {
    int minInt;          // integer digits at least (zeros in front)
    int minDec;          // decimals at least (zeros behind)
    int maxDec;          // decimals at most (rounded half away from zero)
    bool point;          // the decimal point, also when no decimal follows
    bool zeroIsEmpty;    // "###": zero gives nothing at all
};

namespace pictures {
inline constexpr Picture P0000_0000{4, 4, 4, true, false};  // "0000.0000"
inline constexpr Picture P00_0{2, 1, 1, true, false};       // "00.0"
inline constexpr Picture P00000{5, 0, 0, false, false};     // "00000"
inline constexpr Picture Hash3{0, 0, 0, false, true};       // "###"
inline constexpr Picture P_0_0{1, 1, 1, true, false};       // "##0.0"
inline constexpr Picture P0_00{1, 2, 2, true, false};       // "#0.00"
inline constexpr Picture P00{2, 0, 0, false, false};        // "00"
inline constexpr Picture P000{3, 0, 0, false, false};       // "000"
inline constexpr Picture P00_4{2, 0, 4, true, false};       // "00.####"
inline constexpr Picture P000000_00{6, 2, 2, true, false};  // "000000.00"
}  // namespace pictures

// A number read from text: sign, integer digits without leading zeros, decimals as written.
struct Decimal {
    bool negative = false;
    std::string intDigits;
    std::string fracDigits;
    bool isZero() const;
};

// Reads a number written as text (blanks around it, a sign, digits, one point, an
// exponent "E+05"); nullopt when the text is no number. The decimals of the text are kept.
std::optional<Decimal> parseDecimal(std::string_view text);

// The text of a value as the file writer reads it: "" for Null, Empty or blanks, else the
// value as text without blanks around it (numbers with 15 significant digits).
std::string trimOrEmpty(const vb::Variant& v);
// As trimOrEmpty, with "0" in place of "".
std::string trimOrZero(const vb::Variant& v);

// The picture of the number in text: "" for an empty text; nullopt when the text is no number.
std::optional<std::string> formatPicture(std::string_view text, const Picture& p);

// Characters counted as the file's fields count them (a double-byte character is one).
long charCount(std::string_view utf8);
// Blanks in front up to n characters (the value when it is longer).
std::string padLeft(std::string_view s, long n, char fill = ' ');
// Blanks behind up to n characters (the value when it is longer).
std::string padRight(std::string_view s, long n);
// The first n characters.
std::string firstChars(std::string_view s, long n);

// A value that does not fit its fixed field, or that the field cannot take (no number, a
// date in another form), in one row of a table.
// Where the value in hand comes from, for the messages of the writers.
struct FieldPlace {
    std::string table;
    std::string row;  // what identifies the row to the operator ("RECNO 12（事業番号 1 415101）")
};

class FieldTooWide : public vb::Error {
public:
    FieldTooWide(const FieldPlace& at, const std::string& field, const std::string& value, const std::string& reason);
};

// The message of a row whose field holds Null or nothing where a value is required.
[[noreturn]] void raiseMissing(const FieldPlace& at, const std::string& field);

// The picture of a number field written in exactly `width` characters, right-aligned;
// raises FieldTooWide when the value is no number or needs more room.
std::string fitNumber(const FieldPlace& at, const std::string& field, std::string_view text, const Picture& p,
                      long width);
// The picture of a number field without a fixed width (the history record's fields move),
// raising FieldTooWide when it is longer than maxWidth or no number.
std::string numberAtMost(const FieldPlace& at, const std::string& field, std::string_view text, const Picture& p,
                         long maxWidth);
// A text right-aligned in width (blanks in front); raises when it is longer, unless what
// would be cut are blanks.
std::string fitRight(const FieldPlace& at, const std::string& field, std::string_view text, long width);
// A text zero-filled to width; raises when it is longer.
std::string fitZeroFilled(const FieldPlace& at, const std::string& field, std::string_view text, long width);
// A text of at most width characters, as it stands; raises when longer.
std::string atMost(const FieldPlace& at, const std::string& field, std::string_view text, long width);

}  // namespace hdfile::core
