/*
 * Turns a cell's value and number format into the text shown, and reads typed text back into a
 * value with the format it implies. For display, formatValue picks a section by the value's type
 * and sign and hands it to generalText, vb::Format or formatTextSection; the format's taken-apart
 * form is kept in a per-thread cache. For entry, readEntry tries the apostrophe, the text format,
 * readNumber and then readDate, and what none of them accepts stays text. Both directions rest on
 * splitSections and cleanSection, and a section must be tested for General before it is tested for
 * a date. The remaining functions classify formats or convert them to and from their local names.
 */
#include "sheet/NumberFormat.h"

#include "vb/NumberText.h"

#include "vb/DateTime.h"
#include "vb/Format.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <unordered_map>
#include <vector>

namespace sheet {
namespace {

const char* const kGeneralLocal = "G/標準";

// Length of the UTF-8 sequence that starts with byte c.
size_t seqLen(unsigned char c) {
    // Continuation and invalid bytes count as length 1, so the scanners that step by this length
    // move on even in malformed text.
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) return 2;
    if ((c & 0xF0) == 0xE0) return 3;
    if ((c & 0xF8) == 0xF0) return 4;
    return 1;
}

// Splits a format at the semicolons that are not quoted or escaped.
std::vector<std::string> splitSections(const std::string& p) {
    // Starts with one section, so the result is never empty, even for an empty format; callers
    // index [0] without a check.
    std::vector<std::string> out(1);
    for (size_t i = 0; i < p.size(); ++i) {
        char c = p[i];
        if (c == '"') {
            size_t j = p.find('"', i + 1);
            // An unclosed quote takes the rest of the format, semicolons included. With the quote
            // closed, 0;"a;b" gives two sections, the second with its quotes still on.
            if (j == std::string::npos) j = p.size() - 1;
            out.back() += p.substr(i, j - i + 1);
            i = j;
        } else if (c == '\\' && i + 1 < p.size()) {
            // The escaped character is copied whole, all its UTF-8 bytes at once, so an escaped
            // semicolon does not split.
            size_t n = seqLen(static_cast<unsigned char>(p[i + 1]));
            out.back() += p.substr(i, 1 + n);
            i += n;
        } else if (c == ';') {
            out.emplace_back();
        } else {
            out.back() += c;
        }
    }
    return out;
}

bool equalsNoCase(const std::string& a, const char* b) {
    size_t n = std::char_traits<char>::length(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool isGeneral(const std::string& section) {
    // An empty section counts as General. Where an empty section should show nothing, as in
    // formatValue, that has to be checked before this.
    return section.empty() || equalsNoCase(section, "General") || section == kGeneralLocal ||
           equalsNoCase(section, "g/標準");
}

// Drops what the display ignores: [colour], [condition], [$-locale]; "_x" becomes one blank,
// "*x" nothing. Quoted and escaped text stays as it is.
std::string cleanSection(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        char c = s[i];
        if (c == '"') {
            size_t j = s.find('"', i + 1);
            if (j == std::string::npos) j = s.size() - 1;
            out += s.substr(i, j - i + 1);
            i = j + 1;
        } else if (c == '\\' && i + 1 < s.size()) {
            size_t n = seqLen(static_cast<unsigned char>(s[i + 1]));
            out += s.substr(i, 1 + n);
            i += 1 + n;
        } else if (c == '[') {
            size_t j = s.find(']', i);
            // An unclosed bracket drops the rest of the section. "[Red]0.0_)" comes out as "0.0 ".
            i = j == std::string::npos ? s.size() : j + 1;
        } else if (c == '_' && i + 1 < s.size()) {
            out += ' ';
            // The skipped character may be several bytes long. If it is cut off at the end, i
            // passes the size and the loop simply ends.
            i += 1 + seqLen(static_cast<unsigned char>(s[i + 1]));
        } else if (c == '*' && i + 1 < s.size()) {
            i += 1 + seqLen(static_cast<unsigned char>(s[i + 1]));
        } else if (c == '?') {
            // "?" is turned into the optional digit "#", so no blank is put in place of a missing
            // digit.
            out += '#';
            ++i;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// The unquoted, unescaped letters of a section, in order.
std::string codeLetters(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            size_t j = s.find('"', i + 1);
            i = j == std::string::npos ? s.size() : j;
            continue;
        }
        if (c == '\\') {
            if (i + 1 < s.size()) i += seqLen(static_cast<unsigned char>(s[i + 1]));
            continue;
        }
        // Digits, signs and "@" are kept too, not letters alone: sectionIsDate looks at the sign
        // after an "e", and hasAt searches for "@".
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// Decides by the presence of a date letter outside quotes and escapes. "General" itself contains
// "g" and "e" and so passes as a date, which is why callers must ask isGeneral first.
bool sectionIsDate(const std::string& s) {
    std::string l = codeLetters(s);
    for (size_t i = 0; i < l.size(); ++i) {
        char c = l[i];
        // An "e" followed by a sign is an exponent: "0.00E+00" is a number format, while a lone
        // "e" makes the section a date.
        if (c == 'e' && i + 1 < l.size() && (l[i + 1] == '+' || l[i + 1] == '-')) continue;
        if (c == 'y' || c == 'm' || c == 'd' || c == 'h' || c == 's' || c == 'g' || c == 'e') return true;
    }
    return false;
}

// Excel takes "m" as minutes after an hour or before seconds; the runtime's date format
// writes minutes as "n". Rewrites such runs of "m".
std::string minutesAsN(const std::string& s) {
    std::string out = s;
    // Positions of the unquoted date letters.
    std::vector<size_t> pos;
    // Separators and literals are left out of pos, so neighbours in pos are neighbouring date
    // letters even with a ":" or quoted text between them.
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            size_t j = s.find('"', i + 1);
            i = j == std::string::npos ? s.size() : j;
            continue;
        }
        if (c == '\\') {
            if (i + 1 < s.size()) i += seqLen(static_cast<unsigned char>(s[i + 1]));
            continue;
        }
        char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (l == 'y' || l == 'm' || l == 'd' || l == 'h' || l == 's') pos.push_back(i);
    }
    for (size_t k = 0; k < pos.size();) {
        size_t i = pos[k];
        char l = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
        size_t e = k;
        // Extends the run only over the same letter at directly adjacent bytes; k and e are its
        // first and last index in pos.
        while (e + 1 < pos.size() && pos[e + 1] == pos[e] + 1 &&
               std::tolower(static_cast<unsigned char>(s[pos[e + 1]])) == l)
            ++e;
        // Only runs of one or two "m" can be minutes; three or more stay a month. In "yyyy/m/d
        // h:mm" the first "m" stands between "y" and "d" and stays, the "mm" follows "h" and
        // becomes "nn".
        if (l == 'm' && e - k < 2) {
            bool afterHour = k > 0 && std::tolower(static_cast<unsigned char>(s[pos[k - 1]])) == 'h';
            bool beforeSecond = e + 1 < pos.size() && std::tolower(static_cast<unsigned char>(s[pos[e + 1]])) == 's';
            // "n" replaces "m" byte for byte, so the positions collected from s stay valid in out.
            if (afterHour || beforeSecond)
                for (size_t q = k; q <= e; ++q) out[pos[q]] = 'n';
        }
        k = e + 1;
    }
    return out;
}

// A text section: "@" is the text, quoted and escaped parts are literals.
std::string formatTextSection(const std::string& text, const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            size_t j = s.find('"', i + 1);
            // An unclosed quote makes the rest a literal. Unlike in splitSections, j is the size
            // itself here, because the closing quote is left out of the copy.
            if (j == std::string::npos) j = s.size();
            out += s.substr(i + 1, j - i - 1);
            i = j;
        } else if (c == '\\' && i + 1 < s.size()) {
            size_t n = seqLen(static_cast<unsigned char>(s[i + 1]));
            out += s.substr(i + 1, n);
            i += n;
        } else if (c == '@') {
            // Each "@" inserts the whole text, so a section without one shows its literals alone.
            out += text;
        } else {
            out += c;
        }
    }
    return out;
}

// Goes through codeLetters so that a quoted or escaped "@" does not make a section a text section.
bool hasAt(const std::string& s) { return codeLetters(s).find('@') != std::string::npos; }

std::string trimBlanks(const std::string& s) {
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

bool allDigits(std::string_view s) {
    // Empty is no number. The callers rely on this to refuse "1e" and dates with an empty part
    // such as "1//2".
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// A number as the application reads an entry; the format it implies on a General cell.
std::optional<Entry> readNumber(const std::string& text) {
    std::string s = trimBlanks(text);
    if (s.empty()) return std::nullopt;
    bool negative = false;
    // Parentheses are taken off before the sign, so "(5)" is -5, while "(-5)" is refused below
    // because it would be negative twice.
    if (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
        negative = true;
        s = trimBlanks(s.substr(1, s.size() - 2));
    }
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        if (s[0] == '-') {
            if (negative) return std::nullopt;
            negative = true;
        }
        s.erase(0, 1);
    }
    bool percent = false;
    // The percent sign comes off before the exponent and the digits are parsed. A blank left in
    // front of it, as in "5 %", fails the digit check later.
    if (!s.empty() && s.back() == '%') {
        percent = true;
        s.pop_back();
    }
    std::string mantissa = s, exponent;
    bool hasExp = false;
    size_t e = s.find_first_of("eE");
    if (e != std::string::npos) {
        hasExp = true;
        mantissa = s.substr(0, e);
        exponent = s.substr(e + 1);
        std::string_view ev = exponent;
        // The sign is skipped only for the digit check; exponent itself keeps it for from_chars.
        if (!ev.empty() && (ev[0] == '+' || ev[0] == '-')) ev.remove_prefix(1);
        if (!allDigits(ev)) return std::nullopt;
    }
    std::string intPart = mantissa, fracPart;
    bool point = false;
    size_t dot = mantissa.find('.');
    if (dot != std::string::npos) {
        point = true;
        intPart = mantissa.substr(0, dot);
        fracPart = mantissa.substr(dot + 1);
        if (!fracPart.empty() && !allDigits(fracPart)) return std::nullopt;
    }
    bool thousands = intPart.find(',') != std::string::npos;
    if (thousands) {
        // Groups of three after a first group of one to three digits.
        std::string plain;
        size_t first = intPart.find(',');
        // Rejects ",123" and "1234,567", and thousands commas combined with an exponent.
        if (first == 0 || first > 3 || hasExp) return std::nullopt;
        for (size_t i = 0; i < intPart.size(); ++i) {
            if (intPart[i] == ',') {
                // Exactly three digits must follow each comma, then another comma or the end. In
                // "1,234,567" the comma at 1 is followed by "234" and the comma at 5, the one at 5
                // by "567" and the end at 9; "1,23" fails because 1 + 4 exceeds its length of 4.
                if (i + 4 > intPart.size() || !allDigits(std::string_view(intPart).substr(i + 1, 3))) return std::nullopt;
                if (i + 4 < intPart.size() && intPart[i + 4] != ',') return std::nullopt;
            } else {
                plain += intPart[i];
            }
        }
        intPart = plain;
    }
    // Refuses "." and an empty remainder such as "()" or "%" leaves; "5." and ".5" pass with one
    // side empty.
    if (intPart.empty() && fracPart.empty()) return std::nullopt;
    if (!intPart.empty() && !allDigits(intPart)) return std::nullopt;
    // Rebuilds the number in the form from_chars reads whatever the process locale: ".5" becomes
    // "0.5", "5." becomes "5", and the commas are already gone.
    std::string plain = (intPart.empty() ? "0" : intPart) + (point && !fracPart.empty() ? "." + fracPart : "");
    if (hasExp) plain += "e" + exponent;
    double v = 0;
    auto r = std::from_chars(plain.data(), plain.data() + plain.size(), v);
    // The whole string must be consumed and the value must be in range. A number too large for a
    // double, such as "1e999", is refused, so readEntry ends up keeping it as text.
    if (r.ec != std::errc() || r.ptr != plain.data() + plain.size() || !std::isfinite(v)) return std::nullopt;
    if (percent) v /= 100;
    if (negative) v = -v;
    Entry out{vb::Variant(v), {}};
    // Only digits after the point count as decimals, so "5.%" implies "0%" and "12.5%" gives 0.125
    // with "0.00%". Percent takes precedence over exponent and thousands; a plain number implies
    // no format.
    bool decimals = point && !fracPart.empty();
    if (percent) out.impliedFormat = decimals ? "0.00%" : "0%";
    else if (hasExp) out.impliedFormat = "0.00E+00";
    else if (thousands) out.impliedFormat = decimals ? "#,##0.00" : "#,##0";
    return out;
}

bool validDate(int y, int m, int d) {
    if (y < 1900 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int max = days[m - 1];
    // The Gregorian leap rule: 2000/2/29 is accepted, 1900/2/29 is not.
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) max = 29;
    return d <= max;
}

// Splits s at every separator character in seps; all parts must be digits.
std::optional<std::vector<int>> numberParts(const std::string& s, const std::string& seps, size_t count) {
    std::vector<int> out;
    std::string cur;
    // Runs one step past the last character so that the final part is closed like the others.
    for (size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || seps.find(s[i]) != std::string::npos) {
            // The limit of four digits keeps std::stoi from overflowing and turns down longer
            // parts outright.
            if (!allDigits(cur) || cur.size() > 4) return std::nullopt;
            out.push_back(std::stoi(cur));
            cur.clear();
        } else {
            cur += s[i];
        }
    }
    if (out.size() != count) return std::nullopt;
    return out;
}

// Returns the time as a fraction of a day: "6:00" is 21600 / 86400 = 0.25. Hours above 23 are
// refused, so "25:00" is no time. withSeconds is set even when a range check then fails, so it
// counts only with a result.
std::optional<double> readTime(const std::string& s, bool& withSeconds) {
    auto p3 = numberParts(s, ":", 3);
    auto p2 = p3 ? std::nullopt : numberParts(s, ":", 2);
    if (!p3 && !p2) return std::nullopt;
    const std::vector<int>& p = p3 ? *p3 : *p2;
    withSeconds = p3.has_value();
    int h = p[0], m = p[1], sec = p3 ? p[2] : 0;
    if (h > 23 || m > 59 || sec > 59) return std::nullopt;
    return (h * 3600.0 + m * 60.0 + sec) / 86400.0;
}

std::optional<Entry> readDate(const std::string& text) {
    std::string s = trimBlanks(text);
    if (s.empty()) return std::nullopt;
    // Date and time separated by one blank.
    std::string datePart = s, timePart;
    size_t sp = s.find(' ');
    if (sp != std::string::npos) {
        datePart = s.substr(0, sp);
        timePart = trimBlanks(s.substr(sp + 1));
    }
    bool withSeconds = false;
    // A colon in the first word with nothing after it means a time alone; its value is just the
    // day fraction, with no date part.
    if (datePart.find(':') != std::string::npos && timePart.empty()) {
        auto t = readTime(datePart, withSeconds);
        if (!t) return std::nullopt;
        return Entry{vb::Variant::date(*t), withSeconds ? "h:mm:ss" : "h:mm"};
    }
    double time = 0;
    if (!timePart.empty()) {
        auto t = readTime(timePart, withSeconds);
        if (!t) return std::nullopt;
        time = *t;
    }
    int y = 0, m = 0, d = 0;
    std::string format;
    auto replaceKanji = [](std::string t) {
        // "2024年1月5日" -> "2024/1/5/"
        for (const char* k : {"年", "月", "日"}) {
            size_t p;
            while ((p = t.find(k)) != std::string::npos) t.replace(p, std::char_traits<char>::length(k), "/");
        }
        return t;
    };
    bool kanji = datePart.find("年") != std::string::npos || datePart.find("月") != std::string::npos;
    std::string dp = datePart;
    if (kanji) {
        dp = replaceKanji(datePart);
        // Each unit character has become a slash, so a complete entry ends in one: "2024年1月5"
        // without its last unit is refused. Dropping that slash avoids an empty last part in
        // numberParts.
        if (dp.empty() || dp.back() != '/') return std::nullopt;
        dp.pop_back();
    }
    // Three parts are year, month and day, and the year needs four digits: "24/1/5" is not taken
    // as a date.
    if (auto p = numberParts(dp, kanji ? "/" : "/-", 3)) {
        y = (*p)[0], m = (*p)[1], d = (*p)[2];
        if (y < 1000) return std::nullopt;
        format = kanji ? "yyyy\"年\"m\"月\"d\"日\"" : "yyyy/m/d";
    } else if (auto q = numberParts(dp, kanji ? "/" : "/-", 2)) {
        int a = (*q)[0], b = (*q)[1];
        // Two parts are told apart by size: "2024/5" is a year and month, set to day 1, while
        // "1-5" is month and day.
        if (a >= 1000) {
            y = a, m = b, d = 1;
            format = "yyyy\"年\"m\"月\"";
        } else {
            // The year comes from the current date, so the same entry gives a different serial in
            // another year.
            y = vb::Year(vb::Date()), m = a, d = b;
            format = "m\"月\"d\"日\"";
        }
        // With a year character the first part must be a year of four digits; otherwise "24年5月"
        // would be read as month 24 or, with a smaller number, as a month and day.
        if (kanji && datePart.find("年") != std::string::npos && a < 1000) return std::nullopt;
    } else {
        return std::nullopt;
    }
    // Impossible dates are turned down here, after both readings, so "13/5" or "2024/2/30" stays
    // text.
    if (!validDate(y, m, d)) return std::nullopt;
    if (!timePart.empty()) format = format == "yyyy/m/d" ? "yyyy/m/d h:mm" : format + " h:mm";
    // The whole part is the day and the fraction the time, including seconds, even though the
    // format given to a date with time shows hours and minutes only.
    double serial = vb::serialFromParts({y, m, d}) + time;
    return Entry{vb::Variant::date(serial), format};
}

}  // namespace

// Works on the magnitude and puts the sign in front at the end, so the minus sign does not count
// towards width. Zero returns early because log10 has no finite value for it. Widths below 5 are
// raised to 5, the length of the shortest scientific form, "1E+05".
std::string generalText(double v, int width) {
    if (!std::isfinite(v)) return "#NUM!";
    if (v == 0) return "0";
    width = std::max(width, 5);
    std::string sign = v < 0 ? "-" : "";
    double a = std::fabs(v);
    auto scientific = [&]() {
        // Mantissa digits so that the whole text stays within the width ("d.dddddE+xx");
        // written with to_chars, which takes no decimal sign from the process locale.
        int decimals = std::max(0, width - 6);
        // to_chars writes no terminating zero; the zeroed buffer and the last byte held back
        // supply it.
        char buf[64] = {};
        std::to_chars(buf, buf + sizeof buf - 1, a, std::chars_format::scientific, decimals);
        std::string t = buf;
        size_t e = t.find('e');
        std::string mant = t.substr(0, e), ex = t.substr(e + 1);
        if (mant.find('.') != std::string::npos) {
            while (mant.back() == '0') mant.pop_back();
            if (mant.back() == '.') mant.pop_back();
        }
        int en = std::stoi(ex);
        char eb[16];
        std::snprintf(eb, sizeof eb, "E%c%02d", en < 0 ? '-' : '+', std::abs(en));
        return sign + mant + eb;
    };
    if (a < 1e-4) return scientific();
    // Below 1 the leading "0" counts as the one integer digit. 1234.5 has log10 of about 3.09, so
    // floor plus one gives 4.
    int intDigits = a < 1 ? 1 : static_cast<int>(std::floor(std::log10(a))) + 1;
    // From 99999999999.5 on, rounding to a whole number would give twelve digits. This limit also
    // holds when width is larger than 11.
    if (intDigits > width || a >= 99999999999.5) return scientific();
    // One character is reserved for the point. At width 11, 1234.5678 gets 11 - 1 - 4 = 6 optional
    // decimals, and a third gets nine: "0.333333333".
    int decimals = std::max(0, width - 1 - intDigits);
    std::string pattern = decimals > 0 ? "0." + std::string(static_cast<size_t>(decimals), '#') : "0";
    std::string t = vb::Format(vb::Variant(a), pattern);
    // A pattern with only optional decimals can leave a bare point behind a whole number.
    if (!t.empty() && t.back() == '.') t.pop_back();
    // For example 99999.7 at width 5 rounds to "100000", six characters, and is shown as "1E+05"
    // instead.
    if (static_cast<int>(t.size()) > width) return scientific();  // rounding added a digit
    // Returns without the sign so that a small negative does not show as "-0": -0.0001 at width 5
    // has three decimals and rounds to "0".
    if (t == "0") return "0";
    return sign + t;
}

namespace {

// A number format taken apart once: its sections as written and cleaned, and what each section
// is. The cells of a report share a few formats; taking a format apart for every cell drawn cost
// more than formatting its value.
struct ParsedFormat {
    // All these vectors run parallel: index i means the same section in each, so an entry must be
    // added to every one of them per section.
    std::vector<std::string> sections, clean;
    std::vector<char> general, at, date;
    std::vector<std::string> dateFormat;  // the date section's format for vb::Format
    explicit ParsedFormat(const std::string& format) : sections(splitSections(format)) {
        for (const std::string& raw : sections) {
            clean.push_back(cleanSection(raw));
            const std::string& c = clean.back();
            general.push_back(isGeneral(c));
            at.push_back(hasAt(c));
            date.push_back(sectionIsDate(c));
            // Stays empty for sections that are no date, which keeps the indices aligned. A
            // General section also gets an entry because its letters pass as a date, but number()
            // never reaches it.
            dateFormat.push_back(date.back() ? minutesAsN(c) : std::string());
        }
    }
    // The value shown by section i: General (also a text section) in the general form, a date
    // section as a date, any other by its pattern.
    std::string number(double v, size_t i) const {
        // Must come before the date test, since "General" passes sectionIsDate.
        if (general[i] || at[i]) return generalText(v);
        if (date[i]) {
            // A date before serial 0 is shown as hashes. A negative arrives here only from a
            // format of one section, as formatValue passes the magnitude for a negative section.
            if (v < 0) return "########";
            return vb::Format(vb::Variant::date(v), dateFormat[i]);
        }
        return vb::Format(vb::Variant(v), clean[i]);
    }
};

// The cache is per thread, so it needs no lock. The returned reference lasts until a later call on
// the same thread clears the map; formatValue uses it within one call and must not ask for another
// format meanwhile.
const ParsedFormat& parsedFormat(const std::string& format) {
    thread_local std::unordered_map<std::string, ParsedFormat> parsed;
    auto found = parsed.find(format);
    if (found != parsed.end()) return found->second;
    if (parsed.size() >= 1024) parsed.clear();  // formats made up by the thousand: kept no longer
    return parsed.try_emplace(format, format).first->second;
}

}  // namespace

std::string formatValue(const vb::Variant& value, const std::string& numberFormat) {
    if (value.isEmpty() || value.isNull()) return {};
    const ParsedFormat& f = parsedFormat(numberFormat);
    const std::vector<std::string>& sections = f.sections;
    if (value.isString()) {
        const std::string& text = value.str();
        // Only a fourth section, or a single section with "@", formats text. Under other formats
        // the text is shown unchanged.
        if (sections.size() >= 4) return formatTextSection(text, f.clean[3]);
        if (sections.size() == 1 && f.at[0]) return formatTextSection(text, f.clean[0]);
        return text;
    }
    if (value.isBoolean()) return value.toBool() ? "TRUE" : "FALSE";
    double d = value.isDate() ? value.dateSerial() : value.toDouble();
    // A value that is no finite number (NaN, infinity) belongs to no section: it shows as the
    // application's error value instead of being compared against the sections' signs.
    if (!std::isfinite(d)) return "#NUM!";
    size_t numeric = std::min<size_t>(sections.size(), 3);
    // A fourth section is for text and is not counted. One section takes all numbers, two put zero
    // with the positives, and three send zero to the last lines below.
    if (numeric == 1 || (numeric >= 2 && d >= 0 && (d != 0 || numeric == 2))) return f.number(d, 0);
    if (d < 0) {
        // An empty section hides the value, as "0;;" does for negatives and zero. This has to
        // precede the General test, which an empty section would pass.
        if (f.clean[1].empty()) return {};
        if (f.general[1]) return generalText(-d);
        // The section gets the magnitude and writes its own sign: -5 under "0;(0)" is formatted as
        // 5 by "(0)".
        return f.number(-d, 1);
    }
    // Zero with a zero section.
    if (f.clean[2].empty()) return {};
    return f.number(0, 2);
}

Entry readEntry(const std::string& text, const std::string& currentFormat) {
    if (text.empty()) return Entry{};
    // A leading apostrophe enters the rest as a text, whatever it reads as.
    if (text[0] == '\'') return Entry{vb::Variant(text.substr(1)), {}};
    // A text cell keeps the entry as typed, blanks included. The apostrophe was handled before, so
    // "'5" loses it here as well.
    if (isTextFormat(currentFormat)) return Entry{vb::Variant(text), {}};
    // Numbers go before dates, and this also applies in cells with a date format: "5" there
    // becomes the number 5.
    if (auto n = readNumber(text)) return *n;
    // A cell formatted for numbers holds a number or the text written into it: "1-2" there
    // is a mistyped number, never the date 2 January.
    if (isNumberFormat(currentFormat)) return Entry{vb::Variant(text), {}};
    if (auto d = readDate(text)) return *d;
    return Entry{vb::Variant(text), {}};
}

bool isNumberFormat(const std::string& format) {
    const std::string first = cleanSection(splitSections(format)[0]);
    return !isGeneral(first) && !sectionIsDate(first) && !hasAt(first);
}

// The counterpart of the apostrophe rule in readEntry, which strips just one: a text that already
// starts with one gets a second and comes back whole. Empty is left alone because a lone
// apostrophe would be entered as an empty text instead of emptying the cell.
std::string textEntry(const std::string& text) { return text.empty() ? text : "'" + text; }

vb::Variant numberEntry(const vb::Variant& stored) {
    if (!stored.isString()) return stored;
    const vb::StoredNumber n = vb::readStoredNumber(stored.str());
    switch (n.kind) {
    case vb::StoredNumber::Kind::Blank: return vb::Variant();
    // The number's own text: the cell reads it as the number it is and keeps the decimals it
    // shows, as for a number typed into it.
    case vb::StoredNumber::Kind::Number: return vb::Variant(n.text);
    case vb::StoredNumber::Kind::Text: break;
    }
    // The apostrophe keeps readEntry from trying its own, wider number and date readings on a text
    // that readStoredNumber did not accept as a number.
    return vb::Variant(textEntry(n.text));
}

std::string toLocalFormat(const std::string& format) {
    std::vector<std::string> sections = splitSections(format);
    std::string out;
    for (size_t i = 0; i < sections.size(); ++i) {
        if (i) out += ';';
        // Only a section that is General as a whole is renamed; "[Red]General" or a quoted
        // "General" stays. splitSections keeps quotes and escapes, so joining with semicolons
        // restores the rest exactly.
        out += equalsNoCase(sections[i], "General") ? std::string(kGeneralLocal) : sections[i];
    }
    return out;
}

std::string fromLocalFormat(const std::string& local) {
    std::vector<std::string> sections = splitSections(local);
    std::string out;
    for (size_t i = 0; i < sections.size(); ++i) {
        if (i) out += ';';
        out += (sections[i] == kGeneralLocal || equalsNoCase(sections[i], "g/標準")) ? std::string("General")
                                                                                       : sections[i];
    }
    return out;
}

bool isGeneralFor(double value, const std::string& format) {
    std::vector<std::string> sections = splitSections(format);
    size_t numeric = std::min<size_t>(sections.size(), 3);
    // Follows the section choice in formatValue and has to change with it: negatives need a second
    // section and zero a third, otherwise the first applies.
    size_t s = 0;
    if (value < 0 && numeric >= 2) s = 1;
    else if (value == 0 && numeric >= 3) s = 2;
    std::string sec = cleanSection(sections[s]);
    // A text section counts as General because ParsedFormat::number shows numbers through
    // generalText there too.
    return isGeneral(sec) || hasAt(sec);
}

bool isTextFormat(const std::string& format) {
    std::vector<std::string> sections = splitSections(format);
    // Only a format of one section qualifies, so "0;-0;0;@" still reads entries as numbers.
    return sections.size() == 1 && hasAt(cleanSection(sections[0]));
}

bool isDateFormat(const std::string& format) {
    std::string first = cleanSection(splitSections(format)[0]);
    // The General test is needed because the letters of "General" would pass as a date.
    return !isGeneral(first) && sectionIsDate(first);
}

}  // namespace sheet
