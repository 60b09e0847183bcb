#include "vb/NumberText.h"

#include "vb/Conversion.h"
#include "vb/Format.h"
#include "vb/Variant.h"

#include <cmath>

namespace vb {

namespace {

std::string_view trimBlanks(std::string_view s) {
    const std::size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

bool digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool isNumberText(std::string_view text) {
    const std::string_view t = trimBlanks(text);
    std::size_t p = 0;
    if (p < t.size() && (t[p] == '+' || t[p] == '-')) ++p;
    bool digits = false, point = false;
    for (; p < t.size(); ++p) {
        if (digit(t[p])) digits = true;
        else if (t[p] == '.' && !point) point = true;
        else return false;
    }
    return digits;
}

bool readNumberText(std::string_view text, double& out) {
    if (!isNumberText(text)) return false;
    // The rule's texts are a subset of what parseNumber reads, with the same value.
    double d = 0;
    if (!parseNumber(trimBlanks(text), d) || !std::isfinite(d)) return false;
    out = d == 0 ? 0.0 : d;
    return true;
}

bool readStoredNumberText(std::string_view text, double& out) {
    const std::string_view t = trimBlanks(text);
    if (readNumberText(t, out)) return true;
    // A number with an exponent, as the database and the runtime write a number column's
    // number as text (4.0e-05, 1E+16): the rule's number, "e" or "E", a sign and digits.
    const std::size_t e = t.find_first_of("eE");
    if (e == std::string_view::npos || !isNumberText(t.substr(0, e))) return false;
    std::string_view x = t.substr(e + 1);
    if (!x.empty() && (x[0] == '+' || x[0] == '-')) x.remove_prefix(1);
    if (x.empty() || x.find_first_not_of("0123456789") != std::string_view::npos) return false;
    double d = 0;
    if (!parseNumber(t, d) || !std::isfinite(d)) return false;
    out = d == 0 ? 0.0 : d;
    return true;
}

StoredNumber readStoredNumber(std::string_view text) {
    StoredNumber n;
    const std::string_view t = trimBlanks(text);
    if (t.empty()) return n;
    n.text = std::string(t);
    if (readStoredNumberText(t, n.value)) {
        n.kind = StoredNumber::Kind::Number;
        return n;
    }
    n.kind = StoredNumber::Kind::Text;
    try {
        n.value = Val(t);
    } catch (const std::exception&) {
        n.value = 0;  // a leading number past a double's range is worth nothing
    }
    return n;
}

double numberValue(std::string_view text) { return readStoredNumber(text).value; }

std::string printedNumber(std::string_view text, std::string_view pattern) {
    const StoredNumber n = readStoredNumber(text);
    switch (n.kind) {
    case StoredNumber::Kind::Blank: return {};
    case StoredNumber::Kind::Number: return Format(Variant(n.value), pattern);
    case StoredNumber::Kind::Text: break;
    }
    return n.text;
}

}  // namespace vb
