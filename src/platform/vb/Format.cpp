#include "vb/Format.h"

#include "vb/Conversion.h"
#include "vb/DateTime.h"
#include "vb/Error.h"
#include "vb/Strings.h"
#include "vb/Unicode.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace vb {
namespace {

// Splits a pattern at the semicolons that are not quoted or escaped.
std::vector<std::string> splitSections(std::string_view p) {
    std::vector<std::string> out(1);
    for (size_t i = 0; i < p.size(); ++i) {
        char c = p[i];
        if (c == '"') {
            size_t j = p.find('"', i + 1);
            if (j == std::string_view::npos) j = p.size() - 1;
            out.back() += p.substr(i, j - i + 1);
            i = j;
        } else if (c == '\\' && i + 1 < p.size()) {
            out.back() += p.substr(i, 2);
            ++i;
        } else if (c == ';') {
            out.emplace_back();
        } else {
            out.back() += c;
        }
    }
    return out;
}

// What a pattern section formats, judged from its unquoted characters.
enum class PatternKind { Number, Date, Text };

PatternKind kindOf(std::string_view p) {
    bool date = false;
    for (size_t i = 0; i < p.size(); ++i) {
        char c = p[i];
        if (c == '"') {
            size_t j = p.find('"', i + 1);
            i = j == std::string_view::npos ? p.size() : j;
            continue;
        }
        if (c == '\\') {
            ++i;
            continue;
        }
        if (c == '@' || c == '&' || c == '<' || c == '>' || c == '!') return PatternKind::Text;
        char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (l == 'e' && i + 1 < p.size() && (p[i + 1] == '+' || p[i + 1] == '-')) continue;
        if (l == 'y' || l == 'm' || l == 'd' || l == 'h' || l == 'n' || l == 's' || l == 'w' || l == 'q' ||
            l == 'g' || l == 'c')
            date = true;
    }
    return date ? PatternKind::Date : PatternKind::Number;
}

// x as "d.dddddddddddddde±xx" with a point whatever the process locale (printf would
// take the locale's decimal sign).
void scientific15(double x, char* buf, size_t size) {
    std::to_chars(buf, buf + size - 1, x, std::chars_format::scientific, 14);
}

// The exponent of x's 15-digit decimal form (x finite and not zero).
int exponent15(double x) {
    char buf[64] = {};
    scientific15(x, buf, sizeof buf);
    return std::atoi(std::strchr(buf, 'e') + 1);
}

// Digits of x >= 0 rounded half away from zero to `decimals` places, taken from
// its decimal form with 15 significant digits: `all` receives the integer digits
// without leading zeros ("" for zero) followed by exactly `decimals` fraction
// digits; the integer digits are the first all.size() - decimals. A value that is
// not finite gives the digits of zero.
void roundedDigits(double x, int decimals, std::string& all) {
    all.clear();
    const auto dec = static_cast<size_t>(decimals);
    if (x == 0 || !std::isfinite(x)) {
        all.assign(dec, '0');
        return;
    }
    // "d.dddddddddddddde±xx": 15 digits, the point after the first one.
    char buf[64] = {};
    const auto r = std::to_chars(buf, buf + sizeof buf - 1, x, std::chars_format::scientific, 14);
    char digits[15];
    digits[0] = buf[0];
    std::memcpy(digits + 1, buf + 2, 14);
    const char* e = buf + 17;  // the exponent's sign
    int exp10 = 0;
    const bool negExp = *e == '-';
    for (const char* q = e + 1; q < r.ptr; ++q) exp10 = exp10 * 10 + (*q - '0');
    if (negExp) exp10 = -exp10;
    // Digit k of the decimal form counted from its first integer place: place
    // pointPos is the first fraction digit.
    const int pointPos = exp10 + 1;
    const auto digitAt = [&](long k) { return k < 0 || k >= 15 ? '0' : digits[k]; };
    const long intDigits = std::max(pointPos, 0);
    all.resize(static_cast<size_t>(intDigits) + dec);
    char* out = all.data();
    for (long k = 0; k < intDigits; ++k) *out++ = digitAt(k);
    for (long j = 0; j < decimals; ++j) *out++ = digitAt(pointPos + j);
    if (digitAt(pointPos + decimals) >= '5') {
        long k = static_cast<long>(all.size()) - 1;
        while (k >= 0 && all[static_cast<size_t>(k)] == '9') all[static_cast<size_t>(k--)] = '0';
        if (k >= 0) all[static_cast<size_t>(k)]++;
        else all.insert(all.begin(), '1');
    }
    // Only a value below 1 starts with a zero: its integer part is empty.
    const size_t wholeLen = all.size() - dec;
    size_t nz = 0;
    while (nz < wholeLen && all[nz] == '0') ++nz;
    if (nz) all.erase(0, nz);
}

struct Token {
    enum Kind { Zero, Hash, Point, Comma, Percent, Exp, Literal } kind;
    std::string text;       // Literal text
    bool expPlus = false;   // E+ shows the sign always
    int expDigits = 0;      // minimum exponent digits
};

std::vector<Token> numericTokens(std::string_view p) {
    std::vector<Token> t;
    bool point = false;
    auto literal = [&](std::string s) {
        if (!t.empty() && t.back().kind == Token::Literal) t.back().text += s;
        else t.push_back({Token::Literal, std::move(s)});
    };
    for (size_t i = 0; i < p.size(); ++i) {
        char c = p[i];
        if (c == '"') {
            size_t j = p.find('"', i + 1);
            if (j == std::string_view::npos) j = p.size();
            literal(std::string(p.substr(i + 1, j - i - 1)));
            i = j;
        } else if (c == '\\') {
            if (i + 1 < p.size()) {
                // Keep a whole UTF-8 character after the backslash.
                size_t n = 1;
                while (i + 1 + n < p.size() && (static_cast<unsigned char>(p[i + 1 + n]) & 0xC0) == 0x80) ++n;
                literal(std::string(p.substr(i + 1, n)));
                i += n;
            }
        } else if (c == '0') {
            t.push_back({Token::Zero, {}});
        } else if (c == '#') {
            t.push_back({Token::Hash, {}});
        } else if (c == '.' && !point) {
            point = true;
            t.push_back({Token::Point, {}});
        } else if (c == ',') {
            t.push_back({Token::Comma, {}});
        } else if (c == '%') {
            t.push_back({Token::Percent, {}});
        } else if ((c == 'E' || c == 'e') && i + 1 < p.size() && (p[i + 1] == '+' || p[i + 1] == '-')) {
            Token e{Token::Exp, std::string(1, c)};
            e.expPlus = p[i + 1] == '+';
            i += 2;
            while (i < p.size() && (p[i] == '0' || p[i] == '#')) {
                if (p[i] == '0') e.expDigits++;
                ++i;
            }
            --i;
            t.push_back(e);
        } else {
            literal(std::string(1, c));
        }
    }
    return t;
}

bool isDigitToken(const Token& t) { return t.kind == Token::Zero || t.kind == Token::Hash; }

// A numeric pattern section with what its placeholders ask for, worked out once.
struct NumberSection {
    std::vector<Token> t;
    size_t point = 0, exp = 0;  // token index of the point and of the exponent (t.size() when none)
    size_t intEnd = 0, fracEnd = 0;
    int intCount = 0, intMin = 0;    // integer placeholders, of which mandatory digits
    int fracCount = 0, fracMin = 0;  // fraction placeholders, up to the last 0
    int scale = 0;                   // commas dividing by 1000
    int percents = 0;
    bool thousands = false;
    size_t fixedBytes = 0;  // bytes the section writes besides the digits and the exponent
    // What the tokens write, in order, with neighbouring placeholders joined into runs.
    struct Step {
        enum Kind : std::uint8_t { Text, IntRun, FracRun, Exp } kind;
        int from = 0, to = 0;  // placeholder indexes of a run, both included
        std::string text;      // Text
    };
    std::vector<Step> steps;
};

NumberSection numberSection(std::string_view pattern) {
    NumberSection s;
    s.t = numericTokens(pattern);
    const auto& t = s.t;
    size_t n = t.size();
    s.point = n;
    s.exp = n;
    for (size_t i = 0; i < n; ++i) {
        if (t[i].kind == Token::Point && s.point == n) s.point = i;
        if (t[i].kind == Token::Exp && s.exp == n) s.exp = i;
        if (t[i].kind == Token::Percent) ++s.percents;
        s.fixedBytes += t[i].kind == Token::Literal ? t[i].text.size() : 1;
    }
    s.intEnd = std::min(s.point, s.exp);
    s.fracEnd = s.exp;

    // Integer placeholders, mandatory digits, thousands and scaling commas.
    bool seenZero = false;
    int lastDigit = -1, firstDigit = -1;
    for (size_t i = 0; i < s.intEnd; ++i)
        if (isDigitToken(t[i])) {
            if (firstDigit < 0) firstDigit = static_cast<int>(i);
            lastDigit = static_cast<int>(i);
            ++s.intCount;
            if (t[i].kind == Token::Zero) seenZero = true;
            if (seenZero) ++s.intMin;
        }
    for (size_t i = 0; i < s.intEnd; ++i) {
        if (t[i].kind != Token::Comma) continue;
        if (static_cast<int>(i) > firstDigit && static_cast<int>(i) < lastDigit && firstDigit >= 0) s.thousands = true;
        else if (static_cast<int>(i) > lastDigit && lastDigit >= 0) ++s.scale;
    }
    for (size_t i = s.point; i < s.fracEnd && i < n; ++i)
        if (isDigitToken(t[i])) {
            ++s.fracCount;
            if (t[i].kind == Token::Zero) s.fracMin = s.fracCount;
        }

    // The steps: a run of integer (or fraction) placeholders goes on across commas and
    // ends at anything that writes text.
    using Step = NumberSection::Step;
    auto text = [&s](std::string_view v) {
        if (!s.steps.empty() && s.steps.back().kind == Step::Text) s.steps.back().text += v;
        else s.steps.push_back({Step::Text, 0, 0, std::string(v)});
    };
    auto run = [&s](Step::Kind kind, int index) {
        if (!s.steps.empty() && s.steps.back().kind == kind && s.steps.back().to == index - 1) s.steps.back().to = index;
        else s.steps.push_back({kind, index, index, {}});
    };
    int k = 0, fk = 0;
    for (size_t i = 0; i < n; ++i) {
        switch (t[i].kind) {
        case Token::Zero:
        case Token::Hash:
            if (i < s.intEnd) run(Step::IntRun, k++);
            else if (i < s.fracEnd) run(Step::FracRun, fk++);
            break;
        case Token::Point: text("."); break;
        case Token::Comma: break;
        case Token::Percent: text("%"); break;
        case Token::Exp: s.steps.push_back({Step::Exp, 0, 0, {}}); break;
        case Token::Literal: text(t[i].text); break;
        }
    }
    return s;
}

// 10^e as std::pow gives it, kept for the exponents doubles reach.
double powerOfTen(int e) {
    constexpr int kLow = -340, kHigh = 340;
    static const auto table = [] {
        std::vector<double> t(kHigh - kLow + 1);
        for (int i = kLow; i <= kHigh; ++i) t[static_cast<size_t>(i - kLow)] = std::pow(10.0, i);
        return t;
    }();
    return e >= kLow && e <= kHigh ? table[static_cast<size_t>(e - kLow)] : std::pow(10.0, e);
}

// Writes a section's text into a character buffer known to be large enough.
struct BufferWriter {
    char* p;
    void put(char c) { *p++ = c; }
    void put(std::string_view v) {
        std::memcpy(p, v.data(), v.size());
        p += v.size();
    }
};

// Writes a section's text at the end of a string.
struct StringWriter {
    std::string& out;
    void put(char c) { out += c; }
    void put(std::string_view v) { out += v; }
};

// The section's tokens written with the digits worked out: `whole` the integer digits as
// shown (padded, grouped), `frac` the fraction digits shown, `expText` the exponent.
template <class Writer>
void writeNumberSection(Writer& w, const NumberSection& s, std::string_view whole, std::string_view frac,
                        std::string_view expText) {
    using Step = NumberSection::Step;
    // Without an integer placeholder the integer digits still lead the section.
    if (s.intCount == 0 && !whole.empty()) w.put(whole);
    // Integer placeholder k shows digit k - off of the whole digits; the first one shows
    // every digit before it as well. With thousands the first one shows them all.
    const long off = static_cast<long>(s.intCount) - static_cast<long>(whole.size());
    for (const Step& st : s.steps) {
        switch (st.kind) {
        case Step::Text: w.put(std::string_view(st.text)); break;
        case Step::IntRun:
            if (s.thousands) {
                if (st.from == 0) w.put(whole);
            } else {
                const long start = st.from == 0 ? 0 : std::max(0L, st.from - off);
                const long end = st.to - off + 1;
                if (end > start) w.put(whole.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
            }
            break;
        case Step::FracRun: {
            const long end = std::min(static_cast<long>(st.to) + 1, static_cast<long>(frac.size()));
            if (end > st.from) w.put(frac.substr(static_cast<size_t>(st.from), static_cast<size_t>(end - st.from)));
            break;
        }
        case Step::Exp: w.put(expText); break;
        }
    }
}

// Appends x >= 0 formatted by the section to out.
void formatNumberSection(double x, const NumberSection& s, std::string& out) {
    const auto& t = s.t;
    const size_t n = t.size();
    for (int i = 0; i < s.percents; ++i) x *= 100;
    for (int i = 0; i < s.scale; ++i) x /= 1000;
    // A value that is not a finite number (or became infinite by the percent sign) overflows.
    if (!std::isfinite(x)) raise(6);

    thread_local std::string all;  // integer digits, then fracCount fraction digits
    std::string expText;
    if (s.exp < n) {
        int lead = std::max(s.intCount, 1);
        int e10 = x != 0 ? exponent15(x) : 0;
        int shown = e10 - (lead - 1);
        roundedDigits(x / powerOfTen(shown), s.fracCount, all);
        if (static_cast<int>(all.size()) - s.fracCount > lead) {  // rounding carried into a new digit
            ++shown;
            roundedDigits(x / powerOfTen(shown), s.fracCount, all);
        }
        const Token& e = t[s.exp];
        expText = e.text;
        if (shown < 0) expText += '-';
        else if (e.expPlus) expText += '+';
        char eb[16];
        const auto r = std::to_chars(eb, eb + sizeof eb, std::abs(shown));
        const int len = static_cast<int>(r.ptr - eb);
        if (len < e.expDigits) expText.append(static_cast<size_t>(e.expDigits - len), '0');
        expText.append(eb, r.ptr);
    } else {
        roundedDigits(x, s.fracCount, all);
    }
    const std::string_view digits(all);
    std::string_view frac = digits.substr(digits.size() - static_cast<size_t>(s.fracCount));
    std::string_view rawWhole = digits.substr(0, digits.size() - frac.size());
    while (static_cast<int>(frac.size()) > s.fracMin && !frac.empty() && frac.back() == '0') frac.remove_suffix(1);

    // The integer digits padded to the mandatory ones, grouped by thousands.
    char groupedSmall[64];
    std::string groupedBig;
    std::string_view whole = rawWhole;
    const size_t pad = static_cast<int>(rawWhole.size()) < s.intMin ? static_cast<size_t>(s.intMin) - rawWhole.size() : 0;
    if (pad || s.thousands) {
        const size_t wn = pad + rawWhole.size();
        const size_t size = wn + (s.thousands && wn > 0 ? (wn - 1) / 3 : 0);
        char* g = groupedSmall;
        if (size > sizeof groupedSmall) {
            groupedBig.resize(size);
            g = groupedBig.data();
        }
        char* q = g;
        for (size_t i = 0; i < wn; ++i) {
            if (s.thousands && i > 0 && (wn - i) % 3 == 0) *q++ = ',';
            *q++ = i < pad ? '0' : rawWhole[i - pad];
        }
        whole = std::string_view(g, static_cast<size_t>(q - g));
    }

    // Every placeholder writes at most the whole integer part or one digit.
    const size_t bound = s.fixedBytes + whole.size() + frac.size() + expText.size();
    char small[256];
    if (bound <= sizeof small) {
        BufferWriter w{small};
        writeNumberSection(w, s, whole, frac, expText);
        out.append(small, static_cast<size_t>(w.p - small));
    } else {
        StringWriter w{out};
        writeNumberSection(w, s, whole, frac, expText);
    }
}

// Japanese eras: first day, full name, one-character name, initial.
struct Era {
    int y, m, d;
    const char* name;
    const char* shortName;
    const char* initial;
};
constexpr Era kEras[] = {{2019, 5, 1, "令和", "令", "R"},
                         {1989, 1, 8, "平成", "平", "H"},
                         {1926, 12, 25, "昭和", "昭", "S"},
                         {1912, 7, 30, "大正", "大", "T"},
                         {1868, 9, 8, "明治", "明", "M"}};

const Era* eraOf(const DateParts& p) {
    for (const auto& e : kEras)
        if (p.year > e.y || (p.year == e.y && (p.month > e.m || (p.month == e.m && p.day >= e.d)))) return &e;
    return nullptr;
}

const char* const kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonthNames[] = {"January", "February", "March", "April", "May", "June",
                                   "July", "August", "September", "October", "November", "December"};

// v as two digits at least.
void appendTwo(std::string& out, int v) {
    if (v >= 0 && v < 100) {
        out += static_cast<char>('0' + v / 10);
        out += static_cast<char>('0' + v % 10);
        return;
    }
    char b[16];
    std::snprintf(b, sizeof b, "%02d", v);
    out += b;
}

void appendInt(std::string& out, long v) {
    char b[24];
    const auto r = std::to_chars(b, b + sizeof b, v);
    out.append(b, r.ptr);
}

// The letters of date patterns are ASCII; other bytes stand for themselves.
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// One step of a date pattern: a run of a field letter (lower case) with the number of
// letters it takes, or literal text (letter 0).
struct DateStep {
    char letter = 0;
    std::uint8_t n = 0;
    bool minute = false;  // an 'm' right after an hour: minutes
    std::string text;
};

// A date pattern cut into its steps once. Which field a run shows depends on the
// pattern alone (an 'm' after an hour is the minute), so it is worked out here.
std::vector<DateStep> dateSteps(std::string_view p) {
    std::vector<DateStep> steps;
    const auto literal = [&](std::string_view t) {
        if (!steps.empty() && steps.back().letter == 0) steps.back().text += t;
        else steps.push_back({0, 0, false, std::string(t)});
    };
    bool afterHour = false;
    for (size_t i = 0; i < p.size();) {
        const char c = p[i];
        const char l = asciiLower(c);
        if (c == '"') {
            size_t j = p.find('"', i + 1);
            if (j == std::string_view::npos) j = p.size();
            literal(p.substr(i + 1, j - i - 1));
            i = j + 1;
            continue;
        }
        if (c == '\\') {
            size_t n = 1;
            while (i + 1 + n < p.size() && (static_cast<unsigned char>(p[i + 1 + n]) & 0xC0) == 0x80) ++n;
            if (i + 1 < p.size()) literal(p.substr(i + 1, n));
            i += 1 + n;
            continue;
        }
        size_t n = 0;
        while (i + n < p.size() && asciiLower(p[i + n]) == l) ++n;
        DateStep step;
        step.letter = l;
        switch (l) {
        case 'y': n = n >= 4 ? 4 : n >= 2 ? 2 : 1; afterHour = false; break;
        case 'm':
            if (afterHour && n <= 2) step.minute = true;
            else if (n >= 4) n = 4;
            afterHour = false;
            break;
        case 'd': n = std::min<size_t>(n, 6); afterHour = false; break;
        case 'h': n = std::min<size_t>(n, 2); afterHour = true; break;
        case 'n':
        case 's':
        case 'e': n = std::min<size_t>(n, 2); afterHour = false; break;
        case 'w': n = std::min<size_t>(n, 2); afterHour = false; break;
        case 'q':
        case 'c': n = 1; afterHour = false; break;
        case 'g': n = std::min<size_t>(n, 3); afterHour = false; break;
        default:
            literal(std::string_view(&c, 1));
            i += 1;
            continue;
        }
        step.n = static_cast<std::uint8_t>(n);
        steps.push_back(std::move(step));
        i += n;
    }
    return steps;
}

std::string formatDate(double serial, const std::vector<DateStep>& steps) {
    const DateParts d = partsFromSerial(serial);
    std::string out;
    for (const DateStep& st : steps) {
        const size_t n = st.n;
        switch (st.letter) {
        case 0: out += st.text; break;
        case 'y':
            if (n == 4) appendInt(out, d.year);
            else if (n == 2) appendTwo(out, d.year % 100);
            else appendInt(out, static_cast<long>(serialFromParts({d.year, d.month, d.day}) -
                                                  serialFromParts({d.year, 1, 1})) + 1);
            break;
        case 'm':
            if (st.minute) {
                if (n == 2) appendTwo(out, d.minute);
                else appendInt(out, d.minute);
            } else if (n == 4) {
                out += kMonthNames[d.month - 1];
            } else if (n == 3) {
                out.append(kMonthNames[d.month - 1], 3);
            } else if (n == 2) {
                appendTwo(out, d.month);
            } else {
                appendInt(out, d.month);
            }
            break;
        case 'd':
            if (n == 6) {
                appendInt(out, d.year);
                out += "年";
                appendInt(out, d.month);
                out += "月";
                appendInt(out, d.day);
                out += "日";
            } else if (n == 5) {
                char b[16];
                std::snprintf(b, sizeof b, "%04d/%02d/%02d", d.year, d.month, d.day);
                out += b;
            } else if (n == 4) {
                out += kDayNames[Weekday(Variant::date(serial)) - 1];
            } else if (n == 3) {
                out.append(kDayNames[Weekday(Variant::date(serial)) - 1], 3);
            } else if (n == 2) {
                appendTwo(out, d.day);
            } else {
                appendInt(out, d.day);
            }
            break;
        case 'h': n == 2 ? appendTwo(out, d.hour) : appendInt(out, d.hour); break;
        case 'n': n == 2 ? appendTwo(out, d.minute) : appendInt(out, d.minute); break;
        case 's': n == 2 ? appendTwo(out, d.second) : appendInt(out, d.second); break;
        case 'w':
            if (n == 2)
                appendInt(out, DateDiff("ww", Variant::date(serialFromParts({d.year, 1, 1})), Variant::date(serial)) + 1);
            else
                appendInt(out, Weekday(Variant::date(serial)));
            break;
        case 'q': appendInt(out, (d.month - 1) / 3 + 1); break;
        case 'c': out += dateToText(serial); break;
        case 'g': {
            const Era* e = eraOf(d);
            if (e) out += n == 3 ? e->name : n == 2 ? e->shortName : e->initial;
            break;
        }
        case 'e': {
            const Era* e = eraOf(d);
            const int ey = e ? d.year - e->y + 1 : d.year;
            n == 2 ? appendTwo(out, ey) : appendInt(out, ey);
            break;
        }
        default: break;
        }
    }
    return out;
}

// A pattern split into its sections and judged once; numeric sections (the first
// three: positive, negative, zero) come with their placeholders worked out.
struct ParsedPattern {
    std::vector<std::string> sections;
    PatternKind kind = PatternKind::Number;
    std::vector<NumberSection> number;
    std::vector<DateStep> date;  // of the first section, for a date pattern
};

std::string formatNumber(double v, const ParsedPattern& p) {
    const auto& sections = p.sections;
    size_t s = 0;
    bool minus = false;
    if (v < 0) {
        if (sections.size() >= 2 && !sections[1].empty()) s = 1;
        else minus = true;
    } else if (v == 0 && sections.size() >= 3 && !sections[2].empty()) {
        s = 2;
    }
    std::string out;
    if (minus) out += '-';
    formatNumberSection(std::fabs(v), p.number[s], out);
    return out;
}

std::unique_ptr<const ParsedPattern> parsePattern(std::string_view pattern) {
    auto p = std::make_unique<ParsedPattern>();
    p->sections = splitSections(pattern);
    p->kind = kindOf(p->sections[0]);
    if (p->kind == PatternKind::Number) {
        const size_t used = std::min<size_t>(p->sections.size(), 3);
        p->number.reserve(used);
        for (size_t i = 0; i < used; ++i) p->number.push_back(numberSection(p->sections[i]));
    } else if (p->kind == PatternKind::Date) {
        p->date = dateSteps(p->sections[0]);
    }
    return p;
}

// Patterns are few and used for many values (a column of a report, a grid), so
// each thread keeps the patterns it parsed: the last few used are looked at
// first, then the rest. The set is emptied when it grows past a bound, so that
// patterns made up at run time cannot fill memory. Formatting never formats
// through another pattern, so the pattern handed out stays while it is used.
struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

const ParsedPattern& cachedPattern(std::string_view pattern) {
    constexpr size_t kMaxPatterns = 256;
    constexpr size_t kRecent = 8;
    struct Recent {
        std::string text;
        const ParsedPattern* parsed = nullptr;
    };
    struct Cache {
        std::unordered_map<std::string, std::unique_ptr<const ParsedPattern>, StringHash, std::equal_to<>> all;
        Recent recent[kRecent];
        size_t next = 0;  // the recent entry replaced next
    };
    thread_local Cache cache;
    for (const Recent& r : cache.recent)
        if (r.parsed && r.text == pattern) return *r.parsed;
    const ParsedPattern* p = nullptr;
    if (auto it = cache.all.find(pattern); it != cache.all.end()) {
        p = it->second.get();
    } else {
        if (cache.all.size() >= kMaxPatterns) {
            for (Recent& r : cache.recent) r = Recent{};
            cache.all.clear();
        }
        auto made = parsePattern(pattern);
        p = made.get();
        cache.all.emplace(std::string(pattern), std::move(made));
    }
    Recent& r = cache.recent[cache.next];
    cache.next = (cache.next + 1) % kRecent;
    r.text.assign(pattern);
    r.parsed = p;
    return *p;
}

std::string formatText(const std::string& value, std::string_view p) {
    std::u32string text = toCodePoints(value);
    std::u32string pat = toCodePoints(p);
    bool leftToRight = false;
    int caseMode = 0;
    // Placeholders (as '@' or '&') and literals in order.
    struct Piece {
        bool placeholder;
        char32_t ch;
    };
    std::vector<Piece> pieces;
    for (size_t i = 0; i < pat.size(); ++i) {
        char32_t c = pat[i];
        if (c == '"') {
            size_t j = pat.find(U'"', i + 1);
            if (j == std::u32string::npos) j = pat.size();
            for (size_t k = i + 1; k < j; ++k) pieces.push_back({false, pat[k]});
            i = j;
        } else if (c == '\\') {
            if (i + 1 < pat.size()) pieces.push_back({false, pat[++i]});
        } else if (c == '@' || c == '&') {
            pieces.push_back({true, c});
        } else if (c == '!') {
            leftToRight = true;
        } else if (c == '<') {
            caseMode = -1;
        } else if (c == '>') {
            caseMode = 1;
        } else {
            pieces.push_back({false, c});
        }
    }
    if (caseMode != 0) text = toCodePoints(caseMode > 0 ? UCase(value) : LCase(value));
    int count = 0;
    for (const auto& pc : pieces) count += pc.placeholder;
    int t = static_cast<int>(text.size());
    std::u32string out;
    int k = 0;
    for (const auto& pc : pieces) {
        if (!pc.placeholder) {
            out.push_back(pc.ch);
            continue;
        }
        int j = leftToRight ? k : k - (count - t);
        if (!leftToRight && k == 0 && j > 0) out += text.substr(0, static_cast<size_t>(j) + 1);
        else if (j >= 0 && j < t) out.push_back(text[static_cast<size_t>(j)]);
        else if (pc.ch == '@') out.push_back(' ');
        ++k;
        if (leftToRight && k == count && t > count) out += text.substr(static_cast<size_t>(count));
    }
    if (count == 0) out = text + out;
    return fromCodePoints(out);
}

}  // namespace

std::string Format(const Variant& value, std::string_view pattern) {
    if (value.isNull()) return "";
    if (pattern.empty()) return value.isEmpty() ? std::string() : CStr(value);
    const ParsedPattern& p = cachedPattern(pattern);
    const PatternKind kind = p.kind;

    if (kind == PatternKind::Text) return formatText(CStr(value), p.sections[0]);

    if (value.isString()) {
        double d;
        if (parseNumber(value.str(), d)) {
            return kind == PatternKind::Date ? formatDate(toDateSerial(Variant(d)), p.date)
                                             : formatNumber(d, p);
        }
        if (kind == PatternKind::Date)
            if (auto date = parseDate(value.str())) return formatDate(*date, p.date);
        return value.str();
    }
    double d = value.isDate() ? value.dateSerial() : CDbl(value);
    if (kind == PatternKind::Date) return formatDate(toDateSerial(Variant::date(d)), p.date);
    return formatNumber(d, p);
}

}  // namespace vb
