/*
 * Turns number and text values into the fixed-width fields of a record. Numbers stay decimal digit
 * strings throughout, so rounding is not disturbed by binary fractions: parseDecimal splits the
 * text, formatPicture rounds and shapes it, and the fitting functions check the width and pad. A
 * value that does not fit raises FieldTooWide with its table, row and field; only leading blanks
 * are ever cut off, by fitRight.
 */
#include "hdfile/core/Pictures.h"

#include "vb/Conversion.h"
#include "vb/Strings.h"

#include <cctype>

namespace hdfile::core {

// Empty digit strings count as zero too, which matters because parseDecimal strips the leading
// zeros and leaves no integer digits for 0.5.
bool Decimal::isZero() const {
    for (char c : intDigits)
        if (c != '0') return false;
    for (char c : fracDigits)
        if (c != '0') return false;
    return true;
}

// Collects the digits without the point and remembers where it stood, so an exponent only moves
// pointAt. "5E-3" has the digit 5 with the point at 1, moved to -2; two zeros are put in front,
// giving no integer digits and the fraction 005. A text without digits, with other characters
// after the number or with an exponent lacking digits gives nullopt.
std::optional<Decimal> parseDecimal(std::string_view text) {
    size_t i = 0, n = text.size();
    while (i < n && text[i] == ' ') ++i;
    while (n > i && text[n - 1] == ' ') --n;
    Decimal d;
    if (i < n && (text[i] == '-' || text[i] == '+')) d.negative = text[i++] == '-';
    std::string mantissa;  // every digit, the point at pointAt
    long pointAt = -1;
    bool anyDigit = false;
    for (; i < n; ++i) {
        const char c = text[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            mantissa += c;
            anyDigit = true;
        } else if (c == '.' && pointAt < 0) {
            pointAt = static_cast<long>(mantissa.size());
        } else {
            break;
        }
    }
    if (!anyDigit) return std::nullopt;
    if (pointAt < 0) pointAt = static_cast<long>(mantissa.size());
    if (i < n) {
        if (text[i] != 'E' && text[i] != 'e') return std::nullopt;
        ++i;
        bool expNeg = false;
        if (i < n && (text[i] == '-' || text[i] == '+')) expNeg = text[i++] == '-';
        if (i >= n) return std::nullopt;
        long e = 0;
        for (; i < n; ++i) {
            if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
            // The exponent stops growing at this limit so that a long run of digits cannot
            // overflow; the test for 400 below then also bounds the zeros added.
            if (e < 100000) e = e * 10 + (text[i] - '0');
        }
        if (e > 400) return std::nullopt;
        pointAt += expNeg ? -e : e;
    }
    // Bring the point inside the digits.
    while (pointAt < 0) {
        mantissa.insert(mantissa.begin(), '0');
        ++pointAt;
    }
    while (pointAt > static_cast<long>(mantissa.size())) mantissa += '0';
    d.intDigits = mantissa.substr(0, static_cast<size_t>(pointAt));
    d.fracDigits = mantissa.substr(static_cast<size_t>(pointAt));
    const size_t first = d.intDigits.find_first_not_of('0');
    d.intDigits = first == std::string::npos ? std::string() : d.intDigits.substr(first);
    // A zero loses its minus sign, so "-0.00" is written like "0.00".
    if (d.isZero()) d.negative = false;
    return d;
}

namespace {

bool blankText(std::string_view s) {
    for (char c : s)
        if (c != ' ') return false;
    return true;
}

}  // namespace

namespace {

std::string trimBlanks(std::string_view s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string_view::npos) return {};
    const size_t b = s.find_last_not_of(' ');
    return std::string(s.substr(a, b - a + 1));
}

}  // namespace

// Null and Empty become an empty text before CStr is reached, and only spaces are trimmed, not
// tabs.
std::string trimOrEmpty(const vb::Variant& v) {
    if (v.isNull() || v.isEmpty()) return {};
    if (v.isString()) return trimBlanks(v.str());
    return trimBlanks(vb::CStr(v));
}

std::string trimOrZero(const vb::Variant& v) {
    std::string s = trimOrEmpty(v);
    return s.empty() ? std::string("0") : s;
}

// The two ways of giving no number differ: a blank text is valid and gives an empty text, while a
// text that is not a number gives nullopt, which numberOrRaise turns into an error.
std::optional<std::string> formatPicture(std::string_view text, const Picture& p) {
    if (blankText(text)) return std::string();
    std::optional<Decimal> parsed = parseDecimal(text);
    if (!parsed) return std::nullopt;
    const bool negative = parsed->negative;
    std::string digits = parsed->intDigits;
    std::string frac = parsed->fracDigits;
    if (static_cast<int>(frac.size()) > p.maxDec) {
        // Only the first dropped digit decides. "9.996" with two decimals keeps 9 and 99, the 6
        // rounds up, the nines of 999 turn to zeros and a 1 goes in front: 1000 is split again
        // into 10 and 00.
        const bool up = frac[static_cast<size_t>(p.maxDec)] >= '5';
        frac.resize(static_cast<size_t>(p.maxDec));
        if (up) {
            // Add one unit of the last kept place to int.frac, half away from zero.
            std::string all = digits + frac;
            long k = static_cast<long>(all.size()) - 1;
            while (k >= 0 && all[static_cast<size_t>(k)] == '9') all[static_cast<size_t>(k--)] = '0';
            if (k < 0) all.insert(all.begin(), '1');
            else ++all[static_cast<size_t>(k)];
            digits = all.substr(0, all.size() - frac.size());
            frac = all.substr(all.size() - frac.size());
        }
    }
    while (static_cast<int>(frac.size()) > p.minDec && frac.back() == '0') frac.pop_back();
    while (static_cast<int>(frac.size()) < p.minDec) frac += '0';
    const size_t first = digits.find_first_not_of('0');
    digits = first == std::string::npos ? std::string() : digits.substr(first);
    // Tested after rounding, so 0.004 with two decimals is empty as well when zeroIsEmpty is set.
    if (p.zeroIsEmpty && digits.empty() && frac.find_first_not_of('0') == std::string::npos) return std::string();
    while (static_cast<int>(digits.size()) < p.minInt) digits.insert(digits.begin(), '0');
    std::string out = negative ? "-" : "";
    out += digits;
    // The point depends on the picture and not on the decimals left, so 5 with optional decimals
    // is written "5.".
    if (p.point && (p.maxDec > 0)) out += '.';
    out += frac;
    return out;
}

// Counts the bytes that do not continue a UTF-8 character, so "あ1" is 2 although it has 4 bytes.
// The field widths in the functions below are counted this way.
long charCount(std::string_view utf8) {
    long n = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// A text that already has n or more characters comes back whole, so the width has to be checked by
// the caller.
std::string padLeft(std::string_view s, long n, char fill) {
    const long len = charCount(s);
    if (len >= n) return std::string(s);
    return std::string(static_cast<size_t>(n - len), fill) + std::string(s);
}

std::string padRight(std::string_view s, long n) {
    const long len = charCount(s);
    if (len >= n) return std::string(s);
    return std::string(s) + std::string(static_cast<size_t>(n - len), ' ');
}

std::string firstChars(std::string_view s, long n) { return vb::Left(s, n); }

namespace {

std::string where(const FieldPlace& at) { return at.table + " の " + at.row + " の行"; }

std::string widthReason(long width) { return "は " + std::to_string(width) + " 桁の欄に収まりません。"; }

[[noreturn]] void tooWide(const FieldPlace& at, const std::string& field, std::string_view value, long width) {
    throw FieldTooWide(at, field, std::string(value), widthReason(width));
}

std::string numberOrRaise(const FieldPlace& at, const std::string& field, std::string_view text, const Picture& p) {
    std::optional<std::string> s = formatPicture(text, p);
    if (!s) throw FieldTooWide(at, field, std::string(text), "は数値ではありません。");
    return *s;
}

}  // namespace

FieldTooWide::FieldTooWide(const FieldPlace& at, const std::string& field, const std::string& value,
                           const std::string& reason)
    : vb::Error(6, where(at) + "、" + field + " の値「" + value + "」" + reason) {}

void raiseMissing(const FieldPlace& at, const std::string& field) {
    throw vb::Error(94, where(at) + "、" + field + " に値がありません。");
}

// The width is checked on the shaped number, after rounding, but the error shows the text as it
// was given. A blank text passes and fills the field with blanks.
std::string fitNumber(const FieldPlace& at, const std::string& field, std::string_view text, const Picture& p,
                      long width) {
    const std::string s = numberOrRaise(at, field, text, p);
    if (charCount(s) > width) tooWide(at, field, text, width);
    return padLeft(s, width);
}

std::string numberAtMost(const FieldPlace& at, const std::string& field, std::string_view text, const Picture& p,
                         long maxWidth) {
    const std::string s = numberOrRaise(at, field, text, p);
    if (charCount(s) > maxWidth) tooWide(at, field, text, maxWidth);
    return s;
}

// A text that is too long may lose blanks at its front but nothing else: for width 4, "  123"
// becomes " 123", while "12345" raises the error.
std::string fitRight(const FieldPlace& at, const std::string& field, std::string_view text, long width) {
    const long len = charCount(text);
    if (len <= width) return padLeft(text, width);
    const std::string cut = vb::Left(text, len - width);
    if (!blankText(cut)) tooWide(at, field, text, width);
    return vb::Right(text, width);
}

// An empty text passes the check and becomes a field full of zeros; "7" in a width of 3 becomes
// "007".
std::string fitZeroFilled(const FieldPlace& at, const std::string& field, std::string_view text, long width) {
    if (charCount(text) > width) tooWide(at, field, text, width);
    return padLeft(text, width, '0');
}

std::string atMost(const FieldPlace& at, const std::string& field, std::string_view text, long width) {
    if (charCount(text) > width) tooWide(at, field, text, width);
    return std::string(text);
}

}  // namespace hdfile::core
