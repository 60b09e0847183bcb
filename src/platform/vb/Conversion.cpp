/*
 * Converts Variants to text, numbers, Booleans and dates, and reads numbers out of text. Text is
 * read either strictly, by parseNumber, which wants the whole text to be one number, or leniently,
 * by Val, which takes the leading part; both hand the digits they gathered to decimalToDouble.
 * CLng, CInt and CBool build on CDbl, while Str and the Variant form of Val build on CStr.
 * Failures leave as a thrown Error: 94 for Null, 13 for unreadable text, 6 for overflow, 5 for a
 * bad argument. Date texts and serials go to DateTime, which in turn calls CDbl for plain numbers.
 */
#include "vb/Conversion.h"

#include "vb/DateTime.h"
#include "vb/Error.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace vb {

// Does not return. CStr and CDbl rely on this: their Null case has no break and would otherwise
// run on into the Boolean case.
void raise(long number, const std::string& description, const std::string& source) {
    throw Error(number, localDescription(number, description), source);
}

namespace {

// Text of a number with at most `digits` significant digits: plain decimals, or the
// exponent form ("1E+15", "1.5E-05") from 10^digits up and below 0.0001.
std::string numberText(double d, int digits) {
    // Negative zero also ends here, so it prints without a sign.
    if (d == 0) return "0";
    if (std::isnan(d)) return "NaN";
    if (std::isinf(d)) return d < 0 ? "-Inf" : "Inf";
    // to_chars writes no terminator; the zeroed buffer, with its last byte held back, ends the
    // text for the loop and atoi below. The precision is digits - 1 because it counts the digits
    // after the point only.
    char buf[64] = {};
    // Not printf: its decimal sign follows the process locale.
    std::to_chars(buf, buf + sizeof buf - 1, std::fabs(d), std::chars_format::scientific, digits - 1);
    std::string mant;
    const char* p = buf;
    // Keeps the digits and drops the point: 150 arrives as "1.5000...e+02", leaves mantissa "15"
    // once the zeros are trimmed, has e = 2, and is padded back to "150".
    for (; *p && *p != 'e'; ++p)
        if (std::isdigit(static_cast<unsigned char>(*p))) mant += *p;
    int e = std::atoi(p + 1);
    while (mant.size() > 1 && mant.back() == '0') mant.pop_back();
    std::string out = d < 0 ? "-" : "";
    // The exponent is taken after rounding, so with 15 digits 999999999999999.9 has already become
    // 1e+15 and prints as "1E+15". Otherwise e places the point: 0.00015 (e = -4) gets three zeros
    // after "0.", and 123.45 (e = 2) is cut after its third digit.
    if (e >= digits || e < -4) {
        out += mant[0];
        if (mant.size() > 1) out += "." + mant.substr(1);
        std::string ed = std::to_string(std::abs(e));
        if (ed.size() < 2) ed.insert(0, "0");
        out += std::string("E") + (e < 0 ? "-" : "+") + ed;
    } else if (e < 0) {
        out += "0." + std::string(static_cast<size_t>(-e - 1), '0') + mant;
    } else if (static_cast<int>(mant.size()) <= e + 1) {
        out += mant + std::string(static_cast<size_t>(e + 1) - mant.size(), '0');
    } else {
        out += mant.substr(0, static_cast<size_t>(e) + 1) + "." + mant.substr(static_cast<size_t>(e) + 1);
    }
    return out;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Reads "digits[.digits][e[+-]digits]" with a point whatever the process locale says
// (strtod would take the locale's decimal sign). Too large gives infinity, too small 0.
double decimalToDouble(const std::string& t) {
    // from_chars refuses a leading plus sign and leaves d at 0 then, so both callers keep the sign
    // out of t and apply it to the result.
    double d = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), d, std::chars_format::general);
    if (r.ec != std::errc::result_out_of_range) return d;
    // Out of range: the decimal exponent of the first significant digit says which way.
    const size_t ePos = t.find_first_of("eE");
    const std::string mant = t.substr(0, ePos);
    long exp = 0;
    if (ePos != std::string::npos) {
        const char* p = t.c_str() + ePos + 1;
        const bool negExp = *p == '-';
        if (*p == '+' || *p == '-') ++p;
        // The cap keeps a very long exponent from overflowing exp; 100000 is already far outside
        // the range of a double.
        for (; *p >= '0' && *p <= '9'; ++p) exp = std::min(exp * 10 + (*p - '0'), 100000L);
        if (negExp) exp = -exp;
    }
    const size_t point = std::min(mant.find('.'), mant.size());
    const size_t first = mant.find_first_of("123456789");
    if (first == std::string::npos) return 0;
    // Power of ten of the first nonzero digit: "123.4" gives 2, "0.001" gives -3. With the written
    // exponent added, 1e400 comes out positive and becomes infinity, 1e-400 negative and becomes
    // 0.
    const long magnitude = first < point ? static_cast<long>(point - first) - 1 : -static_cast<long>(first - point);
    return magnitude + exp > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

// "&H" / "&O" numbers: up to 16 bits they are Integers (&HFFFF is -1), up to
// 32 bits Longs; beyond that error 6. Reads as many digits as there are at p.
bool readRadix(std::string_view s, size_t& p, double& out) {
    // Without a prefix p and out stay as they were, so the caller can go on reading a decimal
    // number from the same place.
    if (p + 1 >= s.size() || s[p] != '&') return false;
    char k = static_cast<char>(std::toupper(static_cast<unsigned char>(s[p + 1])));
    int base = k == 'H' ? 16 : k == 'O' ? 8 : 0;
    if (!base) return false;
    size_t q = p + 2;
    unsigned long long v = 0;
    size_t start = q;
    while (q < s.size()) {
        int dv;
        char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[q])));
        if (c >= '0' && c <= '9') dv = c - '0';
        else if (base == 16 && c >= 'A' && c <= 'F') dv = c - 'A' + 10;
        else break;
        if (dv >= base) break;
        v = v * static_cast<unsigned>(base) + static_cast<unsigned>(dv);
        // Testing after each digit also keeps v small enough that the next multiplication cannot
        // overflow 64 bits. Leading zeros do no harm.
        if (v > 0xFFFFFFFFull) raise(6);
        ++q;
    }
    if (q == start) {
        // A bare prefix still succeeds, with p just behind it: Val takes it as 0, parseNumber
        // refuses it by its p <= 2 test.
        out = 0;
    } else if (v <= 0xFFFF) {
        // The narrow signed type supplies the sign: &H8000 is -32768, while &H10000 is past 16
        // bits and stays 65536.
        out = static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
    } else {
        out = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    }
    p = q;
    return true;
}

}  // namespace

std::string numberToText(double d) { return numberText(d, 15); }

std::string CStr(const Variant& v) {
    switch (v.type()) {
    case VarType::Empty: return "";
    case VarType::Null: raise(94);
    case VarType::Boolean: return std::get<bool>(v.storage()) ? "True" : "False";
    case VarType::String: return v.str();
    case VarType::Byte: return std::to_string(std::get<std::uint8_t>(v.storage()));
    case VarType::Integer: return std::to_string(std::get<std::int16_t>(v.storage()));
    case VarType::Long: return std::to_string(std::get<std::int32_t>(v.storage()));
    // A float widened to double shows its binary remainder from about the eighth digit on; seven
    // digits keep 0.1 as "0.1".
    case VarType::Single: return numberText(static_cast<double>(std::get<float>(v.storage())), 7);
    case VarType::Double:
    case VarType::Currency: return numberToText(std::get<double>(v.storage()));
    case VarType::Date: return dateToText(v.dateSerial());
    }
    return "";
}

std::string Str(const Variant& v) {
    if (v.isNull()) raise(94);
    std::string s = CStr(v);
    if (!v.isNumber()) return s;
    // Str writes no zero before the decimal point: " .5", "-.25".
    if (s.rfind("0.", 0) == 0) s.erase(0, 1);
    else if (s.rfind("-0.", 0) == 0) s.erase(1, 1);
    if (s[0] != '-') s.insert(s.begin(), ' ');
    return s;
}

// Strips blanks, sign and commas and leaves plain digits in t: " -1,234.5 " becomes "1234.5" and
// then -1234.5. Any character left over refuses the text. out counts only when the result is true,
// and a hex or octal number past 32 bits throws error 6 instead of returning false.
bool parseNumber(std::string_view s, double& out) {
    size_t a = 0, b = s.size();
    while (a < b && isBlank(s[a])) ++a;
    while (b > a && isBlank(s[b - 1])) --b;
    s = s.substr(a, b - a);
    if (s.empty()) return false;
    size_t p = 0;
    if (s[0] == '&') {
        if (!readRadix(s, p, out) || p != s.size() || p <= 2) return false;
        return true;
    }
    bool neg = false, parens = false;
    // Parentheses mean negative: "(12)" is -12. A sign inside them is not consumed, so "(-12)"
    // finds no digit and is refused.
    if (s[p] == '(' && s.back() == ')') {
        parens = neg = true;
        ++p;
        s.remove_suffix(1);
    }
    if (!parens && p < s.size() && (s[p] == '+' || s[p] == '-')) neg = s[p++] == '-';
    std::string t;
    int digits = 0;
    // Commas are dropped without checking the groups, so "1,2,3" reads as 123. After the decimal
    // point a comma ends the number and the text is refused.
    while (p < s.size() && (std::isdigit(static_cast<unsigned char>(s[p])) || s[p] == ',')) {
        if (s[p] != ',') {
            t += s[p];
            ++digits;
        } else if (digits == 0) {
            return false;  // a thousands comma needs a digit before it
        }
        ++p;
    }
    if (p < s.size() && s[p] == '.') {
        t += s[p++];
        while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p]))) {
            t += s[p++];
            ++digits;
        }
    }
    if (digits == 0) return false;
    // D marks an exponent as E does and is rewritten to "e", the mark from_chars knows: "1D3" is
    // 1000. An exponent without digits refuses the whole text, unlike in Val.
    if (p < s.size() && (s[p] == 'e' || s[p] == 'E' || s[p] == 'd' || s[p] == 'D')) {
        std::string e = "e";
        ++p;
        if (p < s.size() && (s[p] == '+' || s[p] == '-')) e += s[p++];
        size_t ds = p;
        while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p]))) e += s[p++];
        if (p == ds) return false;
        t += e;
    }
    if (p != s.size()) return false;
    out = decimalToDouble(t);
    if (neg) out = -out;
    return true;
}

double CDbl(const Variant& v) {
    switch (v.type()) {
    case VarType::Empty: return 0;
    case VarType::Null: raise(94);
    // True counts as -1, not 1, and CLng and CInt inherit that.
    case VarType::Boolean: return std::get<bool>(v.storage()) ? -1 : 0;
    case VarType::Byte: return std::get<std::uint8_t>(v.storage());
    case VarType::Integer: return std::get<std::int16_t>(v.storage());
    case VarType::Long: return std::get<std::int32_t>(v.storage());
    case VarType::Single: return std::get<float>(v.storage());
    case VarType::Double:
    case VarType::Currency: return std::get<double>(v.storage());
    case VarType::Date: return v.dateSerial();
    case VarType::String: {
        double d;
        if (!parseNumber(v.str(), d)) raise(13);
        // parseNumber accepts a number too large for a double and delivers infinity; here it
        // becomes an overflow rather than a type mismatch.
        if (std::isinf(d)) raise(6);
        return d;
    }
    }
    return 0;
}

namespace {
// Half to even, as the runtime's integer conversions round.
double roundHalfEven(double d) {
    double f = std::floor(d);
    double diff = d - f;
    if (diff > 0.5) return f + 1;
    if (diff < 0.5) return f;
    return std::fmod(f, 2.0) == 0 ? f : f + 1;
}
}  // namespace

std::int32_t CLng(const Variant& v) {
    double d = roundHalfEven(CDbl(v));
    // The range is tested after rounding, so 2147483647.4 fits and 2147483647.5 does not. The
    // negated form also catches NaN, which must not reach the cast.
    if (!(d >= -2147483648.0 && d <= 2147483647.0)) raise(6);
    return static_cast<std::int32_t>(d);
}

std::int16_t CInt(const Variant& v) {
    double d = roundHalfEven(CDbl(v));
    if (!(d >= -32768.0 && d <= 32767.0)) raise(6);
    return static_cast<std::int16_t>(d);
}

// The words true and false are taken in any case with blanks around them. Other text has to be a
// number: "0.0" is False, "abc" raises 13.
bool CBool(const Variant& v) {
    if (v.isString()) {
        std::string t;
        for (char c : v.str()) t += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        size_t a = t.find_first_not_of(" \t"), b = t.find_last_not_of(" \t");
        if (a != std::string::npos) t = t.substr(a, b - a + 1);
        if (t == "true") return true;
        if (t == "false") return false;
    }
    return CDbl(v) != 0;
}

double Val(std::string_view s) {
    std::string t;
    // Blanks go first, even between digits, so "12 34 abc" reads as 1234.
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\n') t.push_back(c);
    size_t p = 0;
    double radix;
    if (readRadix(t, p, radix)) return radix;
    std::string num;
    if (p < t.size() && (t[p] == '+' || t[p] == '-')) num += t[p++];
    size_t digits = 0;
    while (p < t.size() && std::isdigit(static_cast<unsigned char>(t[p]))) {
        num += t[p++];
        ++digits;
    }
    if (p < t.size() && t[p] == '.') {
        num += t[p++];
        while (p < t.size() && std::isdigit(static_cast<unsigned char>(t[p]))) {
            num += t[p++];
            ++digits;
        }
    }
    if (digits == 0) return 0;
    // The exponent is collected apart and joined only when it has digits; "5e+x" is therefore 5.
    if (p < t.size() && (t[p] == 'e' || t[p] == 'E' || t[p] == 'd' || t[p] == 'D')) {
        size_t q = p + 1;
        std::string e = "e";
        if (q < t.size() && (t[q] == '+' || t[q] == '-')) e += t[q++];
        size_t ds = q;
        while (q < t.size() && std::isdigit(static_cast<unsigned char>(t[q]))) e += t[q++];
        if (q > ds) num += e;
    }
    const bool negative = !num.empty() && num[0] == '-';
    if (!num.empty() && (num[0] == '-' || num[0] == '+')) num.erase(0, 1);
    double d = decimalToDouble(num);
    if (negative) d = -d;
    if (std::isinf(d)) raise(6);
    return d == 0 ? 0.0 : d;
}

// Goes through the text of the value, so results differ from CDbl: True becomes "True" and gives
// 0, and a date gives its year, the digits before the first slash.
double Val(const Variant& v) {
    if (v.isNull()) raise(94);
    return Val(std::string_view(CStr(v)));
}

double Int(double d) { return std::floor(d); }
double Fix(double d) { return std::trunc(d); }

double Round(double d, int digits) {
    if (digits < 0) raise(5);
    if (digits > 22) return d;
    // Works on the binary value: Round(2.675, 2) is 2.67 since 2.675 is stored as 2.67499999...
    double p = std::pow(10.0, digits);  // exact for up to 22 digits
    double prod = d * p;
    double err = std::fma(d, p, -prod);  // what the product lost: prod + err is exact
    double f = std::floor(prod);
    double r;
    // The product itself may have been rounded onto a tie. 2.675 * 100 yields exactly 267.5 with a
    // negative err, so the true value lies below the tie and 267 is right; half to even alone
    // would give 268.
    if (prod - f == 0.5 && err != 0) r = err > 0 ? f + 1 : f;
    else r = roundHalfEven(prod);
    r /= p;
    return r == 0 ? 0.0 : r;
}

bool IsNumeric(const Variant& v) {
    if (v.isNumber() || v.isBoolean() || v.isEmpty()) return true;
    if (!v.isString()) return false;
    double d;
    try {
        return parseNumber(v.str(), d);
    } catch (const Error&) {
        return false;  // a hex number beyond 32 bits
    }
}

// A number is no date here, although CDate converts one as a serial.
bool IsDate(const Variant& v) {
    if (v.isDate()) return true;
    return v.isString() && parseDate(v.str()).has_value();
}

bool IsNull(const Variant& v) { return v.isNull(); }
bool IsEmpty(const Variant& v) { return v.isEmpty(); }

Variant CDate(const Variant& v) {
    if (v.isDate()) return v;
    if (v.isNull()) raise(94);
    if (v.isString()) {
        auto d = parseDate(v.str());
        if (!d) raise(13);
        return Variant::date(*d);
    }
    // Numbers, Booleans and Empty are taken as serials; one outside the calendar raises 6.
    return Variant::date(toDateSerial(v));
}

}  // namespace vb
