#include "vb/Format.h"

#include "vb/Conversion.h"
#include "vb/DateTime.h"
#include "vb/Error.h"
#include "vb/Strings.h"
#include "vb/Unicode.h"

#include <array>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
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

// The 15 significant digits of x > 0 (finite) rounded to nearest, ties to even, as
// printf's "%.14e" gives them; returns the decimal exponent of the first digit.
// Values from 2^-26 (about 1.5e-8) up to 1e15, what surveys measure, are worked out
// exactly in 128-bit integers: x * 10^(14 - exponent) needs no more than 53 + 74 bits
// there. Others go through std::to_chars (which also keeps the point whatever the
// process locale).
__extension__ using U128 = unsigned __int128;

int decimal15(double x, char digits[15]) {
    static constexpr std::uint64_t kLow = 100000000000000ull;  // 10^14
    static constexpr std::uint64_t kHigh = 10 * kLow;          // 10^15
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const int biased = static_cast<int>(bits >> 52 & 0x7FF);
    if (x >= 0x1p-26 && x < 1e15) {
        static const auto pow10 = [] {
            std::array<U128, 23> t{};
            t[0] = 1;
            for (size_t i = 1; i < t.size(); ++i) t[i] = t[i - 1] * 10;
            return t;
        }();
        const std::uint64_t m = (bits & ((1ull << 52) - 1)) | (1ull << 52);
        const int shift = 1075 - biased;  // x = m / 2^shift, shift between 3 and 78 here
        // An estimate of the exponent from the binary one, at most one too low: -8 to 14.
        int e10 = ((52 - shift) * 78913) >> 18;  // floor((52 - shift) * log10(2))
        U128 n = 0;
        std::uint64_t q = 0;
        for (;;) {
            n = static_cast<U128>(m) * pow10[static_cast<size_t>(14 - e10)];
            q = static_cast<std::uint64_t>(n >> shift);
            if (q >= kHigh) ++e10;
            else if (q < kLow) --e10;
            else break;
        }
        const U128 rest = n - (static_cast<U128>(q) << shift);
        const U128 half = static_cast<U128>(1) << (shift - 1);
        if (rest > half || (rest == half && (q & 1))) ++q;
        if (q == kHigh) {
            q = kLow;
            ++e10;
        }
        for (int i = 14; i >= 0; --i) {
            digits[i] = static_cast<char>('0' + q % 10);
            q /= 10;
        }
        return e10;
    }
    // "d.dddddddddddddde±xx": 15 digits, the point after the first one.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
    digits[0] = buf[0];
    std::memcpy(digits + 1, buf + 2, 14);
    int e10 = 0;
    for (const char* p = buf + 18; p < r.ptr; ++p) e10 = e10 * 10 + (*p - '0');
    return buf[17] == '-' ? -e10 : e10;
}

// The exponent of x's 15-digit decimal form (x finite and not zero).
int exponent15(double x) {
    char digits[15];
    return decimal15(x, digits);
}

// Text gathered on the stack while it is short (as a cell's text is) and made a
// string once at the end; a longer text moves to a string as it grows.
class TextOut {
public:
    void put(char c) {
        if (n_ < kSmall) small_[n_++] = c;
        else putLong(&c, 1);
    }
    void put(std::string_view v) {
        if (!long_ && v.size() <= kSmall - n_) {
            std::memcpy(small_ + n_, v.data(), v.size());
            n_ += v.size();
        } else {
            putLong(v.data(), v.size());
        }
    }
    // v in decimal, zero-padded to `width` characters as printf's %0*ld pads it.
    void putInt(long v, int width = 1) {
        char b[24];
        char* q = b + sizeof b;
        const bool negative = v < 0;
        unsigned long u = negative ? 0UL - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
        do {
            *--q = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u);
        while (b + sizeof b - q < width - (negative ? 1 : 0)) *--q = '0';
        if (negative) *--q = '-';
        put(std::string_view(q, static_cast<size_t>(b + sizeof b - q)));
    }
    std::string take() && { return long_ ? std::move(text_) : std::string(small_, n_); }

private:
    static constexpr size_t kSmall = 120;
    void putLong(const char* p, size_t n) {
        if (!long_) {
            text_.reserve(2 * kSmall + n);
            text_.assign(small_, n_);
            long_ = true;
            n_ = kSmall;  // put(char) goes here from now on
        }
        text_.append(p, n);
    }
    char small_[kSmall];
    size_t n_ = 0;
    bool long_ = false;
    std::string text_;
};

// Room for a number's digits: on the stack for the usual few, else on the heap.
class DigitRoom {
public:
    char* get(size_t n) {
        if (n <= sizeof small_) return small_;
        big_.resize(n);
        return big_.data();
    }

private:
    char small_[64];
    std::string big_;
};

// Digits of x >= 0 rounded half away from zero to `decimals` places, taken from
// its decimal form with 15 significant digits: the integer digits without leading
// zeros ("" for zero) followed by exactly `decimals` fraction digits; the integer
// digits are the first size() - decimals. They are written into `room`. A value
// that is not finite gives the digits of zero.
std::string_view roundedDigits(double x, int decimals, DigitRoom& room) {
    const auto dec = static_cast<size_t>(decimals);
    if (x == 0 || !std::isfinite(x)) {
        char* z = room.get(dec);
        std::memset(z, '0', dec);
        return {z, dec};
    }
    char digits[15];
    const int exp10 = decimal15(x, digits);
    // Digit k of the decimal form counted from its first integer place: place
    // pointPos is the first fraction digit.
    const long pointPos = exp10 + 1;
    const long intDigits = std::max(pointPos, 0L);
    const size_t size = static_cast<size_t>(intDigits) + dec;
    // One place in front for a carry out of the first digit.
    char* const all = room.get(size + 1);
    char* first = all + 1;
    // Shown are the places from `from` on (place 0 with integer digits, else the first
    // fraction place); only places [0, 15) hold digits of the decimal form, the rest are zeros.
    const long from = intDigits > 0 ? 0 : pointPos;
    const long next = from + static_cast<long>(size);  // the place deciding the rounding
    std::memset(first, '0', size);
    for (long k = std::max(from, 0L); k < std::min(next, 15L); ++k) first[k - from] = digits[k];
    if (next >= 0 && next < 15 && digits[next] >= '5') {
        char* q = first + size;
        while (q > first && q[-1] == '9') *--q = '0';
        if (q > first) ++q[-1];
        else *--first = '1';
    }
    // Only a value below 1 starts with a zero: its integer part is empty.
    const char* last = all + 1 + size;
    const char* wholeEnd = last - dec;
    while (first < wholeEnd && *first == '0') ++first;
    return {first, static_cast<size_t>(last - first)};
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

// The section's tokens written with the digits worked out: `whole` the integer digits as
// shown (padded, grouped), `frac` the fraction digits shown, `expText` the exponent.
void writeNumberSection(TextOut& w, const NumberSection& s, std::string_view whole,
                        std::string_view frac, std::string_view expText) {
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

// Writes x >= 0 formatted by the section.
void formatNumberSection(double x, const NumberSection& s, TextOut& out) {
    const auto& t = s.t;
    const size_t n = t.size();
    for (int i = 0; i < s.percents; ++i) x *= 100;
    for (int i = 0; i < s.scale; ++i) x /= 1000;
    // A value that is not a finite number (or became infinite by the percent sign) overflows.
    if (!std::isfinite(x)) raise(6);

    DigitRoom room;
    std::string_view digits;  // integer digits, then fracCount fraction digits
    std::string expText;
    if (s.exp < n) {
        int lead = std::max(s.intCount, 1);
        int e10 = x != 0 ? exponent15(x) : 0;
        int shown = e10 - (lead - 1);
        digits = roundedDigits(x / powerOfTen(shown), s.fracCount, room);
        if (static_cast<int>(digits.size()) - s.fracCount > lead) {  // rounding carried into a new digit
            ++shown;
            digits = roundedDigits(x / powerOfTen(shown), s.fracCount, room);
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
        digits = roundedDigits(x, s.fracCount, room);
    }
    std::string_view frac = digits.substr(digits.size() - static_cast<size_t>(s.fracCount));
    std::string_view rawWhole = digits.substr(0, digits.size() - frac.size());
    while (static_cast<int>(frac.size()) > s.fracMin && !frac.empty() && frac.back() == '0') frac.remove_suffix(1);

    // The integer digits padded to the mandatory ones, grouped by thousands.
    DigitRoom groupedRoom;
    std::string_view whole = rawWhole;
    const size_t pad = static_cast<int>(rawWhole.size()) < s.intMin ? static_cast<size_t>(s.intMin) - rawWhole.size() : 0;
    if (pad || s.thousands) {
        const size_t wn = pad + rawWhole.size();
        char* const g = groupedRoom.get(wn + (s.thousands && wn > 0 ? (wn - 1) / 3 : 0));
        char* q = g;
        for (size_t i = 0; i < wn; ++i) {
            if (s.thousands && i > 0 && (wn - i) % 3 == 0) *q++ = ',';
            *q++ = i < pad ? '0' : rawWhole[i - pad];
        }
        whole = std::string_view(g, static_cast<size_t>(q - g));
    }
    writeNumberSection(out, s, whole, frac, expText);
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
    TextOut out;
    for (const DateStep& st : steps) {
        const size_t n = st.n;
        switch (st.letter) {
        case 0: out.put(st.text); break;
        case 'y':
            if (n == 4) out.putInt(d.year);
            else if (n == 2) out.putInt(d.year % 100, 2);
            else out.putInt(static_cast<long>(serialFromParts({d.year, d.month, d.day}) -
                                              serialFromParts({d.year, 1, 1})) + 1);
            break;
        case 'm':
            if (st.minute) {
                out.putInt(d.minute, n == 2 ? 2 : 1);
            } else if (n == 4) {
                out.put(kMonthNames[d.month - 1]);
            } else if (n == 3) {
                out.put(std::string_view(kMonthNames[d.month - 1], 3));
            } else {
                out.putInt(d.month, n == 2 ? 2 : 1);
            }
            break;
        case 'd':
            if (n == 6) {
                out.putInt(d.year);
                out.put("年");
                out.putInt(d.month);
                out.put("月");
                out.putInt(d.day);
                out.put("日");
            } else if (n == 5) {
                out.putInt(d.year, 4);
                out.put('/');
                out.putInt(d.month, 2);
                out.put('/');
                out.putInt(d.day, 2);
            } else if (n == 4) {
                out.put(kDayNames[Weekday(Variant::date(serial)) - 1]);
            } else if (n == 3) {
                out.put(std::string_view(kDayNames[Weekday(Variant::date(serial)) - 1], 3));
            } else {
                out.putInt(d.day, n == 2 ? 2 : 1);
            }
            break;
        case 'h': out.putInt(d.hour, n == 2 ? 2 : 1); break;
        case 'n': out.putInt(d.minute, n == 2 ? 2 : 1); break;
        case 's': out.putInt(d.second, n == 2 ? 2 : 1); break;
        case 'w':
            if (n == 2)
                out.putInt(DateDiff("ww", Variant::date(serialFromParts({d.year, 1, 1})), Variant::date(serial)) + 1);
            else
                out.putInt(Weekday(Variant::date(serial)));
            break;
        case 'q': out.putInt((d.month - 1) / 3 + 1); break;
        case 'c': out.put(dateToText(serial)); break;
        case 'g': {
            const Era* e = eraOf(d);
            if (e) out.put(n == 3 ? e->name : n == 2 ? e->shortName : e->initial);
            break;
        }
        case 'e': {
            const Era* e = eraOf(d);
            const int ey = e ? d.year - e->y + 1 : d.year;
            out.putInt(ey, n == 2 ? 2 : 1);
            break;
        }
        default: break;
        }
    }
    return std::move(out).take();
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
    TextOut out;
    if (minus) out.put('-');
    formatNumberSection(std::fabs(v), p.number[s], out);
    return std::move(out).take();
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
    if (value.isDate()) {
        // A date value is checked for the calendar's range as it is.
        if (kind == PatternKind::Date) return formatDate(toDateSerial(value), p.date);
        return formatNumber(value.dateSerial(), p);
    }
    const double d = CDbl(value);
    if (kind == PatternKind::Date) return formatDate(toDateSerial(Variant::date(d)), p.date);
    return formatNumber(d, p);
}

}  // namespace vb
