#include "vb/CalendarDate.h"

#include <cstdio>

namespace vb {

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// The number of the n digits of s from pos, or -1 when one of them is no digit.
int digitsAt(std::string_view s, std::size_t pos, std::size_t n) {
    int v = 0;
    for (std::size_t i = pos; i < pos + n; ++i) {
        if (!digit(s[i])) return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

}  // namespace

bool isCalendarDate(int year, int month, int day) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= days[month - 1] + (month == 2 && leap ? 1 : 0);
}

std::optional<CalendarDate> readDate(std::string_view text, DateForm form, int century) {
    CalendarDate d;
    switch (form) {
    case DateForm::Slashed:
        if (text.size() != 10 || text[4] != '/' || text[7] != '/') return std::nullopt;
        d = {digitsAt(text, 0, 4), digitsAt(text, 5, 2), digitsAt(text, 8, 2)};
        break;
    case DateForm::ShortSlashed:
        if (text.size() != 8 || text[2] != '/' || text[5] != '/') return std::nullopt;
        d = {digitsAt(text, 0, 2), digitsAt(text, 3, 2), digitsAt(text, 6, 2)};
        break;
    case DateForm::SixDigits:
        if (text.size() != 6) return std::nullopt;
        d = {digitsAt(text, 0, 2), digitsAt(text, 2, 2), digitsAt(text, 4, 2)};
        break;
    }
    if (d.year < 0 || d.month < 0 || d.day < 0) return std::nullopt;
    if (form != DateForm::Slashed) d.year += century;
    if (!isCalendarDate(d.year, d.month, d.day)) return std::nullopt;
    return d;
}

std::string slashedDate(const CalendarDate& d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", d.year, d.month, d.day);
    return buf;
}

}  // namespace vb
