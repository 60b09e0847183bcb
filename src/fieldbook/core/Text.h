#pragma once
// Small text helpers of the field-book core: fixed character columns of a printed line,
// right alignment into a width, and the numeric readings the layouts use.

#include <cstddef>
#include <string>
#include <string_view>

namespace vb {
class Variant;
}

namespace fieldbook::text {

// A printed line with its characters decoded once, on the first cut, so that many
// fields can be cut cheaply and a line only searched for words is never decoded.
// Positions count characters from 1; a half-width and a full-width character count
// one each.
class Line {
public:
    explicit Line(std::string_view utf8);
    const std::string& str() const { return utf8_; }
    // The characters from start, length long; past the end gives what there is ("" when
    // nothing). start below 1 raises error 5, as the runtime's Mid did.
    std::string mid(long start, long length) const;
    // mid() without leading and trailing blanks.
    std::string field(long start, long length) const;
    bool contains(std::string_view key) const { return utf8_.find(key) != std::string::npos; }
    // Character position of key (1-based), 0 when absent.
    long find(std::string_view key) const;
    long length() const { return static_cast<long>(chars().size()); }

private:
    const std::u32string& chars() const;
    std::string utf8_;
    mutable std::u32string cps_;
    mutable bool decoded_ = false;
};

// A listing line as printed on its page: without the form feeds that a printer's page
// break puts before it. Character positions of a line are counted from here.
std::string_view printedLine(std::string_view line);

// Text without leading and trailing blanks (U+0020).
std::string trim(std::string_view s);
// The last n characters of n blanks followed by s.
std::string rightAlign(const std::string& s, long n);
// True when the text, blanks around it removed, is a number by the suite's one rule
// (vb::isNumberText): a field of a listing read as a number is formatted, counted or stored as
// one only then; any other text ("1-2", "1e3", "1,000") stays the text it is.
bool isNumber(const std::string& s);
// The number a text reads as, 0 when it does not read as one.
double numberOr0(const std::string& s);
// True when the text reads as a number other than 0.
bool isNonZeroNumber(const std::string& s);
// A field's text: "" for Null.
std::string asText(const vb::Variant& v);
// A field's text without surrounding blanks: "" for Null and blanks.
std::string trimOrEmpty(const vb::Variant& v);
// True when the text's last character is c.
inline bool endsWith(std::string_view s, char c) { return !s.empty() && s.back() == c; }
// The first n characters of s (bytes when they are ASCII).
std::string leftChars(const std::string& s, std::size_t n);
// Byte position (1-based) of key in the Shift-JIS form of s, 0 when absent.
long sjisBytePos(std::string_view s, std::string_view key);

}  // namespace fieldbook::text
