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
#include <cstdlib>
#include <cstring>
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

// Digits of x >= 0 rounded half away from zero to `decimals` places, taken from
// its decimal form with 15 significant digits: the integer digits without leading
// zeros ("" for zero) and exactly `decimals` fraction digits.
void roundedDigits(double x, int decimals, std::string& whole, std::string& frac) {
    whole.clear();
    frac.assign(static_cast<size_t>(decimals), '0');
    if (x == 0) return;
    char buf[64] = {};
    scientific15(x, buf, sizeof buf);
    std::string digits;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (std::isdigit(static_cast<unsigned char>(*p))) digits += *p;
    int e = std::atoi(p + 1);
    int pointPos = e + 1;
    std::string i, f;
    if (pointPos <= 0) {
        f = std::string(static_cast<size_t>(-pointPos), '0') + digits;
    } else if (pointPos >= static_cast<int>(digits.size())) {
        i = digits + std::string(static_cast<size_t>(pointPos) - digits.size(), '0');
    } else {
        i = digits.substr(0, static_cast<size_t>(pointPos));
        f = digits.substr(static_cast<size_t>(pointPos));
    }
    bool up = false;
    if (static_cast<int>(f.size()) > decimals) {
        up = f[static_cast<size_t>(decimals)] >= '5';
        f.resize(static_cast<size_t>(decimals));
    } else {
        f.resize(static_cast<size_t>(decimals), '0');
    }
    std::string all = i + f;
    if (up) {
        int k = static_cast<int>(all.size()) - 1;
        while (k >= 0 && all[static_cast<size_t>(k)] == '9') all[static_cast<size_t>(k--)] = '0';
        if (k >= 0) all[static_cast<size_t>(k)]++;
        else all.insert(all.begin(), '1');
    }
    whole = all.substr(0, all.size() - static_cast<size_t>(decimals));
    frac = all.substr(all.size() - static_cast<size_t>(decimals));
    size_t nz = whole.find_first_not_of('0');
    whole = nz == std::string::npos ? std::string() : whole.substr(nz);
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

std::string formatNumberSection(double x, std::string_view pattern) {
    std::vector<Token> t = numericTokens(pattern);
    size_t n = t.size();
    size_t point = n, exp = n;
    for (size_t i = 0; i < n; ++i) {
        if (t[i].kind == Token::Point && point == n) point = i;
        if (t[i].kind == Token::Exp && exp == n) exp = i;
    }
    size_t intEnd = std::min(point, exp);
    size_t fracEnd = exp;

    // Integer placeholders, mandatory digits, thousands and scaling commas.
    int intCount = 0, intMin = 0;
    bool seenZero = false, thousands = false;
    int lastDigit = -1, firstDigit = -1;
    for (size_t i = 0; i < intEnd; ++i)
        if (isDigitToken(t[i])) {
            if (firstDigit < 0) firstDigit = static_cast<int>(i);
            lastDigit = static_cast<int>(i);
            ++intCount;
            if (t[i].kind == Token::Zero) seenZero = true;
            if (seenZero) ++intMin;
        }
    int scale = 0;
    for (size_t i = 0; i < intEnd; ++i) {
        if (t[i].kind != Token::Comma) continue;
        if (static_cast<int>(i) > firstDigit && static_cast<int>(i) < lastDigit && firstDigit >= 0) thousands = true;
        else if (static_cast<int>(i) > lastDigit && lastDigit >= 0) ++scale;
    }
    int fracCount = 0, fracMin = 0;
    for (size_t i = point; i < fracEnd && i < n; ++i)
        if (isDigitToken(t[i])) {
            ++fracCount;
            if (t[i].kind == Token::Zero) fracMin = fracCount;
        }
    for (const auto& tok : t)
        if (tok.kind == Token::Percent) x *= 100;
    for (int i = 0; i < scale; ++i) x /= 1000;
    // A value that is not a finite number (or became infinite by the percent sign) overflows.
    if (!std::isfinite(x)) raise(6);

    std::string whole, frac, expText;
    if (exp < n) {
        int lead = std::max(intCount, 1);
        int e10 = 0;
        std::string digits;
        if (x != 0) {
            char buf[64] = {};
            scientific15(x, buf, sizeof buf);
            e10 = std::atoi(std::strchr(buf, 'e') + 1);
        }
        int shown = e10 - (lead - 1);
        roundedDigits(x / std::pow(10.0, shown), fracCount, whole, frac);
        if (static_cast<int>(whole.size()) > lead) {  // rounding carried into a new digit
            ++shown;
            roundedDigits(x / std::pow(10.0, shown), fracCount, whole, frac);
        }
        std::string ed = std::to_string(std::abs(shown));
        if (static_cast<int>(ed.size()) < t[exp].expDigits) ed.insert(0, static_cast<size_t>(t[exp].expDigits) - ed.size(), '0');
        expText = t[exp].text + (shown < 0 ? "-" : (t[exp].expPlus ? "+" : "")) + ed;
    } else {
        roundedDigits(x, fracCount, whole, frac);
    }
    while (static_cast<int>(frac.size()) > fracMin && !frac.empty() && frac.back() == '0') frac.pop_back();
    if (static_cast<int>(whole.size()) < intMin) whole.insert(0, static_cast<size_t>(intMin) - whole.size(), '0');
    if (thousands) {
        std::string g;
        for (size_t i = 0; i < whole.size(); ++i) {
            if (i > 0 && (whole.size() - i) % 3 == 0) g += ',';
            g += whole[i];
        }
        whole = g;
    }

    std::string out;
    int k = 0;  // integer placeholder index
    int fk = 0; // fraction placeholder index
    int L = static_cast<int>(whole.size());
    for (size_t i = 0; i < n; ++i) {
        const Token& tok = t[i];
        switch (tok.kind) {
        case Token::Zero:
        case Token::Hash:
            if (i < intEnd) {
                if (thousands) {
                    if (k == 0) out += whole;
                } else {
                    int j = k - (intCount - L);
                    if (k == 0 && j >= 0) out += whole.substr(0, static_cast<size_t>(j) + 1);
                    else if (j >= 0) out += whole[static_cast<size_t>(j)];
                }
                ++k;
            } else if (i < fracEnd) {
                if (fk < static_cast<int>(frac.size())) out += frac[static_cast<size_t>(fk)];
                ++fk;
            }
            break;
        case Token::Point: out += '.'; break;
        case Token::Comma: break;
        case Token::Percent: out += '%'; break;
        case Token::Exp: out += expText; break;
        case Token::Literal: out += tok.text; break;
        }
    }
    if (intCount == 0 && !whole.empty()) out = whole + out;  // no integer placeholder: digits still shown
    return out;
}

std::string formatNumber(double v, const std::vector<std::string>& sections) {
    size_t s = 0;
    bool minus = false;
    if (v < 0) {
        if (sections.size() >= 2 && !sections[1].empty()) s = 1;
        else minus = true;
    } else if (v == 0 && sections.size() >= 3 && !sections[2].empty()) {
        s = 2;
    }
    std::string body = formatNumberSection(std::fabs(v), sections[s]);
    return minus ? "-" + body : body;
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

std::string two(int v) {
    char b[16];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

std::string formatDateSection(double serial, std::string_view p) {
    DateParts d = partsFromSerial(serial);
    std::string out;
    bool afterHour = false;
    auto run = [&](size_t i, char l) {
        size_t j = i;
        while (j < p.size() && std::tolower(static_cast<unsigned char>(p[j])) == l) ++j;
        return j - i;
    };
    for (size_t i = 0; i < p.size();) {
        char c = p[i];
        char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (c == '"') {
            size_t j = p.find('"', i + 1);
            if (j == std::string_view::npos) j = p.size();
            out += p.substr(i + 1, j - i - 1);
            i = j + 1;
            continue;
        }
        if (c == '\\') {
            size_t n = 1;
            while (i + 1 + n < p.size() && (static_cast<unsigned char>(p[i + 1 + n]) & 0xC0) == 0x80) ++n;
            if (i + 1 < p.size()) out += p.substr(i + 1, n);
            i += 1 + n;
            continue;
        }
        size_t n = run(i, l);
        switch (l) {
        case 'y':
            if (n >= 4) { out += std::to_string(d.year); n = 4; }
            else if (n >= 2) { out += two(d.year % 100); n = 2; }
            else out += std::to_string(static_cast<long>(serialFromParts({d.year, d.month, d.day}) -
                                                         serialFromParts({d.year, 1, 1})) + 1);
            afterHour = false;
            break;
        case 'm':
            if (afterHour && n <= 2) out += n == 2 ? two(d.minute) : std::to_string(d.minute);
            else if (n >= 4) { out += kMonthNames[d.month - 1]; n = 4; }
            else if (n == 3) out += std::string(kMonthNames[d.month - 1]).substr(0, 3);
            else out += n == 2 ? two(d.month) : std::to_string(d.month);
            afterHour = false;
            break;
        case 'd':
            if (n >= 6) { out += std::to_string(d.year) + "年" + std::to_string(d.month) + "月" + std::to_string(d.day) + "日"; n = 6; }
            else if (n == 5) { char b[16]; std::snprintf(b, sizeof b, "%04d/%02d/%02d", d.year, d.month, d.day); out += b; }
            else if (n == 4) out += kDayNames[Weekday(Variant::date(serial)) - 1];
            else if (n == 3) out += std::string(kDayNames[Weekday(Variant::date(serial)) - 1]).substr(0, 3);
            else out += n == 2 ? two(d.day) : std::to_string(d.day);
            afterHour = false;
            break;
        case 'h':
            n = std::min<size_t>(n, 2);
            out += n == 2 ? two(d.hour) : std::to_string(d.hour);
            afterHour = true;
            break;
        case 'n':
            n = std::min<size_t>(n, 2);
            out += n == 2 ? two(d.minute) : std::to_string(d.minute);
            afterHour = false;
            break;
        case 's':
            n = std::min<size_t>(n, 2);
            out += n == 2 ? two(d.second) : std::to_string(d.second);
            afterHour = false;
            break;
        case 'w':
            if (n >= 2) {
                n = 2;
                out += std::to_string(DateDiff("ww", Variant::date(serialFromParts({d.year, 1, 1})), Variant::date(serial)) + 1);
            } else {
                out += std::to_string(Weekday(Variant::date(serial)));
            }
            afterHour = false;
            break;
        case 'q':
            n = 1;
            out += std::to_string((d.month - 1) / 3 + 1);
            afterHour = false;
            break;
        case 'c':
            n = 1;
            out += dateToText(serial);
            afterHour = false;
            break;
        case 'g': {
            n = std::min<size_t>(n, 3);
            const Era* e = eraOf(d);
            if (e) out += n == 3 ? e->name : n == 2 ? e->shortName : e->initial;
            afterHour = false;
            break;
        }
        case 'e': {
            n = std::min<size_t>(n, 2);
            const Era* e = eraOf(d);
            int ey = e ? d.year - e->y + 1 : d.year;
            out += n == 2 ? two(ey) : std::to_string(ey);
            afterHour = false;
            break;
        }
        default:
            out += c;
            n = 1;
            break;
        }
        i += n;
    }
    return out;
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
    std::vector<std::string> sections = splitSections(pattern);
    PatternKind kind = kindOf(sections[0]);

    if (kind == PatternKind::Text) return formatText(CStr(value), sections[0]);

    if (value.isString()) {
        double d;
        if (parseNumber(value.str(), d)) {
            return kind == PatternKind::Date ? formatDateSection(toDateSerial(Variant(d)), sections[0])
                                             : formatNumber(d, sections);
        }
        if (kind == PatternKind::Date)
            if (auto date = parseDate(value.str())) return formatDateSection(*date, sections[0]);
        return value.str();
    }
    double d = value.isDate() ? value.dateSerial() : CDbl(value);
    if (kind == PatternKind::Date) return formatDateSection(toDateSerial(Variant::date(d)), sections[0]);
    return formatNumber(d, sections);
}

}  // namespace vb
