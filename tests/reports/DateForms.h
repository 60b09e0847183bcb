#pragma once
// The written forms of stored dates and the day each names: a fixed table of the forms the
// suite's programs, older jobs and restored dumps keep, and a model that generates a day's
// forms, for the tests that read dates back from the paper.

#include <QDate>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace date_forms {

// A stored form and the day it names ("yyyy/mm/dd"; empty: it names none).
struct DateForm {
    std::string stored;
    std::string day;
};

inline const std::vector<DateForm>& dateForms() {
    static const std::vector<DateForm> forms = {
        {"2005/04/01", "2005/04/01"},
        {"2005/4/1", "2005/04/01"},
        {"20050401", "2005/04/01"},
        {"2005年04月01日", "2005/04/01"},
        {"2005年4月1日", "2005/04/01"},
        {"２００５年０４月０１日", "2005/04/01"},
        {"２００５年４月１日", "2005/04/01"},
        {"２００５／０４／０１", "2005/04/01"},
        {"２００５／４／１", "2005/04/01"},
        {"平成17年4月1日", "2005/04/01"},
        {"平成17年04月01日", "2005/04/01"},
        {"平成１７年４月１日", "2005/04/01"},
        {"平成１７年０４月０１日", "2005/04/01"},
        {"平成十七年四月一日", "2005/04/01"},
        {"2005/04/01 0:00:00", "2005/04/01"},
        {"平成31年12月31日", "2019/12/31"},
        {"令和5年12月31日", "2023/12/31"},
        {"令和05年04月01日", "2023/04/01"},
        {"令和５年１２月３１日", "2023/12/31"},
        {"令和０５年０４月０１日", "2023/04/01"},
        {"令和元年五月一日", "2019/05/01"},
        {"H17.4.1", "2005/04/01"},
        {"R5.12.31", "2023/12/31"},
        // A time in its units and a weekday after the day.
        {"２００５年１２月３１日　２３時５９分５９秒", "2005/12/31"},
        {"2005年4月1日(金)", "2005/04/01"},
        // A time after its half of the day, and the time of day in the international form.
        {"平成１７年１２月３１日（土）　午後１１時５９分５９秒", "2005/12/31"},
        {"2005-04-01T12:34:56", "2005/04/01"},
        // A time right after the weekday's bracket, an era's first character, a year of two
        // digits (read by the runtime's window).
        {"2005年4月1日(金)12:34", "2005/04/01"},
        {"平17.4.1", "2005/04/01"},
        {"05/04/01", "2005/04/01"},
        {"99/12/31", "1999/12/31"},
        // A day followed by more than its weekday and time: the day, and the mark for the rest.
        {"平成17年12月31日(土) 午後13時", "2005/12/31…"},
        {"2005-04-01T12:34:56.789", "2005/04/01…"},
        {"2005-04-01T12:34:56+09:00", "2005/04/01…"},
        {"2005年4月1日 24時00分", "2005/04/01…"},
        // Forms that name no day print as stored, in half-width digits and signs.
        {"2005/02/30", ""},
        {"２００５／１３／０１", ""},
    };
    return forms;
}

// ---- the model of written dates: every form a day is stored in, and the day it names ----

// A number in kanji numerals: digit by digit ("二〇〇五"), or by tens ("十七", "三十一").
inline std::string kanjiDigits(int n) {
    static const char* const digits[] = {"〇", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
    const std::string s = std::to_string(n);
    std::string out;
    for (char c : s) out += digits[c - '0'];
    return out;
}
inline std::string kanjiNumber(int n) {
    static const char* const digits[] = {"", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
    if (n < 10) return digits[n];
    return std::string(n / 10 > 1 ? digits[n / 10] : "") + "十" + digits[n % 10];
}
// A text with its half-width digits and signs in their full-width forms.
inline std::string fullWidthOf(const std::string& ascii) {
    QString out;
    for (QChar c : QString::fromStdString(ascii))
        out += c.unicode() >= 0x21 && c.unicode() <= 0x7E ? QChar(c.unicode() + 0xFEE0) : c;
    return out.toStdString();
}
inline std::string printed(const char* pattern, int a, int b, int c) {
    char buf[64];
    std::snprintf(buf, sizeof buf, pattern, a, b, c);
    return buf;
}

// The weekday of a day as written after it ("金").
inline std::string weekdayOf(int y, int m, int d) {
    static const char* const names[] = {"月", "火", "水", "木", "金", "土", "日"};
    return names[QDate(y, m, d).dayOfWeek() - 1];
}

// The written forms of the i-th generated day (each of its own year, 1990 on, so that every
// form names a day of its own): western digits of either width with and without leading zeros,
// parted by "/", "-" or 年月日, eight digits, kanji numerals, a time after the day (with colons,
// or in its units in digits of either width or in kanji numerals), the day's weekday after it,
// and the era's name or letter with digits of either width or kanji numerals (元 for its first
// year).
inline DateForm generatedDate(int i) {
    const int y = 1989 + i, m = 1 + (i * 5) % 12, d = 1 + (i * 11) % 28;
    const int hh = (i * 7) % 24, mm = (i * 13) % 60, ss = (i * 17) % 60;
    const std::string wd = weekdayOf(y, m, d);
    const bool reiwa = y > 2019 || (y == 2019 && m >= 5);
    const std::string era = reiwa ? "令和" : "平成", letter = reiwa ? "R" : "H";
    const int ey = y - (reiwa ? 2018 : 1988);
    const std::string eraYear = ey == 1 ? std::string("元") : kanjiNumber(ey);
    const std::vector<std::string> forms = {
        printed("%04d/%02d/%02d 0:00:00", y, m, d),
        printed("%d/%d/%d 12:30:00", y, m, d),
        printed("%04d/%d/%d", y, m, d),
        fullWidthOf(printed("%04d/%02d/%02d", y, m, d)),
        printed("%04d年%d月%d日", y, m, d),
        fullWidthOf(printed("%04d", y, m, d)) + "年" + fullWidthOf(printed("%02d", m, 0, 0)) + "月" +
            fullWidthOf(printed("%02d", d, 0, 0)) + "日",
        kanjiDigits(y) + "年" + kanjiNumber(m) + "月" + kanjiNumber(d) + "日",
        era + printed("%d年%d月%d日", ey, m, d),
        era + fullWidthOf(printed("%02d", ey, 0, 0)) + "年" + fullWidthOf(printed("%02d", m, 0, 0)) + "月" +
            fullWidthOf(printed("%02d", d, 0, 0)) + "日",
        era + eraYear + "年" + kanjiNumber(m) + "月" + kanjiNumber(d) + "日",
        letter + printed("%d.%d.%d", ey, m, d),
        era + eraYear + "年" + kanjiNumber(m) + "月" + kanjiNumber(d) + "日 0:00:00",
        printed("%04d%02d%02d", y, m, d),
        printed("%04d-%02d-%02d", y, m, d),
        fullWidthOf(printed("%04d", y, m, d)) + "年" + fullWidthOf(printed("%d", m, 0, 0)) + "月" +
            fullWidthOf(printed("%d", d, 0, 0)) + "日　" + fullWidthOf(printed("%02d", hh, 0, 0)) + "時" +
            fullWidthOf(printed("%02d", mm, 0, 0)) + "分" + fullWidthOf(printed("%02d", ss, 0, 0)) + "秒",
        printed("%04d年%d月%d日 ", y, m, d) + printed("%d時%d分", hh, mm, 0),
        era + eraYear + "年" + kanjiNumber(m) + "月" + kanjiNumber(d) + "日" + (hh ? kanjiNumber(hh) : "〇") + "時",
        printed("%d年%d月%d日", y, m, d) + "(" + wd + ")",
        printed("%04d/%02d/%02d", y, m, d) + "（" + wd + "）",
        era + printed("%d年%d月%d日", ey, m, d) + wd + "曜日",
        printed("%d年%d月%d日", y, m, d) + "(" + wd + ") " + printed("%d:%02d", hh, mm, 0),
        printed("%04d-%02d-%02d", y, m, d) + printed("T%02d:%02d:%02d", hh, mm, ss),
        era + fullWidthOf(printed("%d", ey, 0, 0)) + "年" + fullWidthOf(printed("%d", m, 0, 0)) + "月" +
            fullWidthOf(printed("%d", d, 0, 0)) + "日（" + wd + "）　" + (hh < 12 ? "午前" : "午後") +
            fullWidthOf(printed("%d", hh % 12, 0, 0)) + "時" + fullWidthOf(printed("%d", mm, 0, 0)) + "分" +
            fullWidthOf(printed("%d", ss, 0, 0)) + "秒",
    };
    return {forms[static_cast<std::size_t>(i) % forms.size()], printed("%04d/%02d/%02d", y, m, d)};
}

// The generated forms: each rendering twice by default (RAVO_DATE_FORMS asks for more, up to a
// day of every year to 2039).
inline std::vector<DateForm> generatedDates() {
    int n = 28;
    if (const char* more = std::getenv("RAVO_DATE_FORMS")) n = std::clamp(std::atoi(more), 1, 50);
    std::vector<DateForm> out;
    for (int i = 1; i <= n; ++i) out.push_back(generatedDate(i));
    return out;
}

// The year a year of two digits names, by the runtime's window: below 30 the 2000s, from 30 on
// the 1900s.
inline int yearOfTwoDigits(int yy) { return yy < 30 ? 2000 + yy : 1900 + yy; }

// More forms of the i-th generated day, each with the text every page prints for it: the forms
// the day alone stands for (a year of two digits where the runtime's window gives the day's
// year back, an era's first character, a time right after the weekday's bracket), and forms
// that store more after the day than its weekday and time (a fraction of a second, a time
// zone, an hour past its half of the day, words), which print the day and "…".
inline DateForm generatedStoredDate(int i) {
    const int y = 1989 + i, m = 1 + (i * 7) % 12, d = 1 + (i * 13) % 28;
    const int hh = (i * 5) % 24, mm = (i * 11) % 60, ss = (i * 19) % 60;
    const std::string wd = weekdayOf(y, m, d);
    const bool reiwa = y > 2019 || (y == 2019 && m >= 5);
    const int ey = y - (reiwa ? 2018 : 1988);
    const std::string day = printed("%04d/%02d/%02d", y, m, d), more = day + "…";
    std::vector<DateForm> forms = {
        {(reiwa ? "令" : "平") + printed("%d.%d.%d", ey, m, d), day},
        {printed("%d年%d月%d日", y, m, d) + "(" + wd + ")" + printed("%d:%02d", hh, mm, 0), day},
        {printed("%04d-%02d-%02d", y, m, d) + printed("T%02d:%02d:%02d", hh, mm, ss) + ".5", more},
        {printed("%04d-%02d-%02dT", y, m, d) + printed("%02d:%02d:%02d+09:00", hh, mm, ss), more},
        {printed("%04d-%02d-%02dT", y, m, d) + printed("%02d:%02d:%02dZ", hh, mm, ss), more},
        {(reiwa ? "令和" : "平成") + printed("%d年%d月%d日", ey, m, d) + "(" + wd + ") 午後" +
             printed("%d時", 13 + hh % 11, 0, 0),
         more},
        {fullWidthOf(printed("%04d/%02d/%02d", y, m, d)) + "　観測", more},
    };
    const int yy = y % 100;
    if (yearOfTwoDigits(yy) == y) forms.push_back({printed("%02d/%02d/%02d", yy, m, d), day});
    return forms[static_cast<std::size_t>(i) % forms.size()];
}

// The stored-date table every page that prints a date reads: the fixed forms that name a day,
// the generated days' forms and the generated forms above.
inline std::vector<DateForm> storedDateTable() {
    std::vector<DateForm> out;
    for (const DateForm& f : dateForms())
        if (!f.day.empty()) out.push_back(f);
    for (const DateForm& f : generatedDates()) out.push_back(f);
    for (int i = 1; i <= 24; ++i) out.push_back(generatedStoredDate(i));
    return out;
}

// A text with its full-width letters, digits and signs in their half-width forms.
inline QString halfWidth(QString s) {
    for (QChar& c : s)
        if (c.unicode() >= 0xFF01 && c.unicode() <= 0xFF5E) c = QChar(c.unicode() - 0xFEE0);
    return s;
}

}  // namespace date_forms
