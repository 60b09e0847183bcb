/*
 * Calculates with dates held as doubles, whose whole part counts days from 1899-12-30 and whose
 * fraction is the time of day. Values enter through toDateSerial, texts through parseDate; split
 * then yields a day number and whole seconds, the arithmetic runs on integers, and join builds the
 * new serial. Calendar dates are reached through days since 1970-01-01, shifted by kEpochOffset.
 * Now, Date and Time read the clock, which g_clock replaces for the whole process while it is set.
 * Serials out of range raise 6 on the way in and 5 when they are the result of a calculation.
 */
#include "vb/DateTime.h"

#include "vb/Conversion.h"
#include "vb/Error.h"

#include <QDateTime>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace vb {
namespace {

constexpr double kMinSerial = -657434.0;   // 0100-01-01
// The last second of a day is the fraction 0.999988, so this limit admits 23:59:59 and shuts out
// the following midnight.
constexpr double kMaxSerial = 2958465.99999;  // 9999-12-31 23:59:59

std::optional<double> g_clock;

// Days since 1970-01-01 of a proleptic Gregorian date.
long long daysFromCivil(long long y, unsigned m, unsigned d) {
    // The year is counted from March, so January and February belong to the year before and the
    // leap day falls at its end, where it shifts no later month.
    y -= m <= 2;
    // An era is 400 years or 146097 days, after which the calendar repeats. Subtracting 399 makes
    // the division round down for negative years.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // With March as month 0, (153 * month + 2) / 5 gives the days before it: 0, 31, 61 and so on.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the number of days from 0000-03-01 to 1970-01-01. That day itself gives era 4 and
    // doe 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// The inverse of daysFromCivil, by the same eras and March years.
void civilFromDays(long long z, int& y, int& m, int& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365; otherwise the last days of a long span would
    // land in the next year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // Months 10 and 11 of the March year are January and February, and the line below moves them
    // on to the next calendar year.
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<long long>(yoe) + era * 400 + (m <= 2));
}

constexpr long long kEpochOffset = 25569;  // 1970-01-01 is serial 25569

long long dayNumber(int y, int m, int d) { return daysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) + kEpochOffset; }

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// m has to be 1 to 12 already, as it indexes the table; parseDate tests the month first in the
// same condition for that reason.
int daysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// A serial as a day number (the calendar day) and the seconds of its time of day.
struct DaySeconds {
    long long day;
    long long seconds;
};

// The fraction runs forward from midnight even before day 0: -1.25 is day -1 at 06:00, not 18:00
// of the day before it.
DaySeconds split(double serial) {
    // A date value outside the calendar (an overflowed serial, infinity, NaN) is an overflow,
    // not a day number.
    if (!(serial >= kMinSerial - 1 && serial <= kMaxSerial + 1)) raise(6);
    double whole = std::trunc(serial);
    long long day = static_cast<long long>(whole);
    long long secs = std::llround(std::fabs(serial - whole) * 86400.0);
    // Rounding to seconds can reach a full day: 1.9999999 gives 86400 seconds and has to become
    // day 2 at midnight.
    if (secs >= 86400) {
        secs -= 86400;
        day += 1;
    }
    return {day, secs};
}

// The counterpart of split. For a negative day the time is subtracted, so day -1 at 06:00 is
// -1.25.
double join(long long day, long long secs) {
    double t = static_cast<double>(secs) / 86400.0;
    return day >= 0 ? static_cast<double>(day) + t : static_cast<double>(day) - t;
}

// For computed results. The negated test refuses NaN too.
double checkedSerial(double s) {
    if (!(s >= kMinSerial && s <= kMaxSerial)) raise(5);
    return s;
}

double systemNow() {
    QDateTime now = QDateTime::currentDateTime();
    QDate d = now.date();
    QTime t = now.time();
    // Milliseconds are dropped, so the system clock yields whole seconds.
    return join(dayNumber(d.year(), d.month(), d.day()), t.hour() * 3600LL + t.minute() * 60 + t.second());
}

double clock() { return g_clock ? *g_clock : systemNow(); }

std::string lowerAscii(std::string_view s) {
    std::string r(s);
    for (auto& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

Variant addMonths(double serial, long long months) {
    DaySeconds ds = split(serial);
    int y, m, d;
    civilFromDays(ds.day - kEpochOffset, y, m, d);
    // Months are counted in one run from year 0: 2005/11/30 plus 3 gives 24060 + 10 + 3 = 24073,
    // which is month 2 of 2006.
    long long total = static_cast<long long>(y) * 12 + (m - 1) + months;
    long long ny = total >= 0 ? total / 12 : (total - 11) / 12;
    int nm = static_cast<int>(total - ny * 12) + 1;
    // Has to come before the casts to int below, since a large count of months can give a year
    // that does not fit.
    if (ny < 100 || ny > 9999) raise(5);
    // A day the new month lacks becomes its last day: 2005/11/30 plus 3 months is 2006/02/28.
    int nd = std::min(d, daysInMonth(static_cast<int>(ny), nm));
    return Variant::date(join(dayNumber(static_cast<int>(ny), nm, nd), ds.seconds));
}

// Reads an unsigned decimal number at p; false when there is none.
bool readInt(std::string_view s, size_t& p, int& out, int& digits) {
    size_t start = p;
    long long v = 0;
    while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p])) && p - start < 6) v = v * 10 + (s[p++] - '0');
    digits = static_cast<int>(p - start);
    out = static_cast<int>(v);
    return digits > 0;
}

bool consume(std::string_view s, size_t& p, std::string_view lit) {
    if (s.substr(p, lit.size()) == lit) {
        p += lit.size();
        return true;
    }
    return false;
}

void skipBlanks(std::string_view s, size_t& p) {
    while (p < s.size() && (s[p] == ' ' || s[p] == '\t')) ++p;
}

// Reads h:m or h:m:s, each part of one or two digits. p may have moved even when the result is
// false, which is why parseDate tries a lone time on a copy.
bool parseTime(std::string_view s, size_t& p, long long& secs) {
    int h, m, sec = 0, n;
    if (!readInt(s, p, h, n) || n > 2) return false;
    if (!consume(s, p, ":")) return false;
    if (!readInt(s, p, m, n) || n > 2) return false;
    if (consume(s, p, ":")) {
        if (!readInt(s, p, sec, n) || n > 2) return false;
    }
    if (h > 23 || m > 59 || sec > 59) return false;
    secs = h * 3600LL + m * 60 + sec;
    return true;
}

}  // namespace

// The parts must already name a day and time; unlike DateSerial, nothing is carried over or
// checked here.
double serialFromParts(const DateParts& p) {
    return join(dayNumber(p.year, p.month, p.day), p.hour * 3600LL + p.minute * 60 + p.second);
}

DateParts partsFromSerial(double serial) {
    DaySeconds ds = split(serial);
    DateParts p;
    civilFromDays(ds.day - kEpochOffset, p.year, p.month, p.day);
    p.hour = static_cast<int>(ds.seconds / 3600);
    p.minute = static_cast<int>(ds.seconds / 60 % 60);
    p.second = static_cast<int>(ds.seconds % 60);
    return p;
}

// Passing no value returns to the system clock.
void setClockForTests(std::optional<double> serial) { g_clock = serial; }

Variant Now() { return Variant::date(clock()); }
// Date and Time each read the clock anew; code that needs both parts of the same moment has to
// take Now once and divide it.
Variant Date() { return Variant::date(std::trunc(clock())); }
Variant Time() {
    double c = clock();
    // A serial before day 0 has a negative fraction; fabs turns -1.25 into 0.25, its 06:00.
    return Variant::date(std::fabs(c - std::trunc(c)));
}

// 29 gives 2029 and 30 gives 1930. The table in CalendarDate.h has its own pivot of 50 for
// first-layout pages.
int yearOfTwoDigits(int yy) { return yy < 30 ? 2000 + yy : 1900 + yy; }

// Months and days outside their range carry over: month 14 of 2005 is February 2006, and day 0 of
// March is the last day of February.
Variant DateSerial(int year, int month, int day) {
    if (year >= 0 && year <= 99) year = yearOfTwoDigits(year);
    // In 64 bits throughout: month - 1 does not fit an int for the lowest month.
    long long total = static_cast<long long>(year) * 12 + (static_cast<long long>(month) - 1);
    long long y = total >= 0 ? total / 12 : (total - 11) / 12;
    int m = static_cast<int>(total - y * 12) + 1;
    // Only keeps the cast to int in range; the calendar limits are left to checkedSerial.
    if (y < -1000000 || y > 1000000) raise(5);
    double serial = static_cast<double>(dayNumber(static_cast<int>(y), m, 1) + (static_cast<long long>(day) - 1));
    return Variant::date(checkedSerial(serial));
}

Variant TimeSerial(int hour, int minute, int second) {
    long long secs = hour * 3600LL + minute * 60LL + second;
    // Rounds down so that rest is 0 to 86399: 25 hours give day 1 and 3600 seconds, -1 hour gives
    // day -1 and 82800 seconds.
    long long day = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
    long long rest = secs - day * 86400;
    // A negative time counts back from midnight of the serial day 0.
    return Variant::date(checkedSerial(join(day, rest)));
}

Variant DateAdd(std::string_view interval, double number, const Variant& date) {
    std::string iv = lowerAscii(interval);
    double serial = toDateSerial(date);
    // Beyond this many units every interval leaves the calendar; a count that large (or not
    // a number at all) would overflow the arithmetic below.
    if (!(std::fabs(number) < 1e13)) raise(5);
    // A fraction of a unit is dropped toward zero: 1.9 days add one day.
    long long n = static_cast<long long>(std::trunc(number));
    if (iv == "yyyy") return addMonths(serial, n * 12);
    if (iv == "q") return addMonths(serial, n * 3);
    if (iv == "m") return addMonths(serial, n);
    long long unit;
    // "w" adds single days here and "ww" adds weeks, whereas "w" in DateDiff counts spans of seven
    // days.
    if (iv == "d" || iv == "y" || iv == "w") unit = 86400;
    else if (iv == "ww") unit = 7 * 86400;
    else if (iv == "h") unit = 3600;
    else if (iv == "n") unit = 60;
    else if (iv == "s") unit = 1;
    else raise(5);
    DaySeconds ds = split(serial);
    // The largest step, 1e13 weeks of 604800 seconds, is about 6e18 and still fits 64 bits.
    long long total = ds.day * 86400 + ds.seconds + n * unit;
    long long day = total >= 0 ? total / 86400 : -((-total + 86399) / 86400);
    return Variant::date(checkedSerial(join(day, total - day * 86400)));
}

long DateDiff(std::string_view interval, const Variant& date1, const Variant& date2, int firstDayOfWeek) {
    std::string iv = lowerAscii(interval);
    DaySeconds a = split(toDateSerial(date1));
    DaySeconds b = split(toDateSerial(date2));
    // Rounds down also below zero, so hours, minutes and weeks before day 0 keep even borders.
    auto floorDiv = [](long long x, long long d) { return x >= 0 ? x / d : -((-x + d - 1) / d); };
    if (iv == "d" || iv == "y") return static_cast<long>(b.day - a.day);
    // Whole spans of seven days, cut toward zero; the other units count borders crossed, so 10:59
    // to 11:01 is one hour.
    if (iv == "w") return static_cast<long>((b.day - a.day) / 7);
    if (iv == "ww") {
        if (firstDayOfWeek < 1 || firstDayOfWeek > 7) raise(5);
        // Day 1 (1899-12-31) is a Sunday; count the week starts crossed.
        long long shift = firstDayOfWeek - 1;
        // With Sunday as first day, Saturday (day 7) to Sunday (day 8) gives 1 - 0 = 1.
        return static_cast<long>(floorDiv(b.day - 1 - shift, 7) - floorDiv(a.day - 1 - shift, 7));
    }
    long long ta = a.day * 86400 + a.seconds, tb = b.day * 86400 + b.seconds;
    if (iv == "h") return static_cast<long>(floorDiv(tb, 3600) - floorDiv(ta, 3600));
    if (iv == "n") return static_cast<long>(floorDiv(tb, 60) - floorDiv(ta, 60));
    if (iv == "s") return static_cast<long>(tb - ta);
    DateParts pa = partsFromSerial(toDateSerial(date1));
    DateParts pb = partsFromSerial(toDateSerial(date2));
    if (iv == "yyyy") return pb.year - pa.year;
    // Quarters are numbered in one run: 2004/12/31 is 8019 and 2005/01/01 is 8020, a difference of
    // 1 after a single day.
    if (iv == "q") return (pb.year * 4 + (pb.month - 1) / 3) - (pa.year * 4 + (pa.month - 1) / 3);
    if (iv == "m") return (pb.year * 12 + pb.month) - (pa.year * 12 + pa.month);
    raise(5);
}

int Year(const Variant& d) { return partsFromSerial(toDateSerial(d)).year; }
int Month(const Variant& d) { return partsFromSerial(toDateSerial(d)).month; }
int Day(const Variant& d) { return partsFromSerial(toDateSerial(d)).day; }
int Hour(const Variant& d) { return partsFromSerial(toDateSerial(d)).hour; }
int Minute(const Variant& d) { return partsFromSerial(toDateSerial(d)).minute; }
int Second(const Variant& d) { return partsFromSerial(toDateSerial(d)).second; }

int Weekday(const Variant& d, int firstDayOfWeek) {
    if (firstDayOfWeek < 1 || firstDayOfWeek > 7) raise(5);
    long long day = split(toDateSerial(d)).day;
    // Day 1 gives (1 + 6) % 7 = 0, Sunday. The second modulo lifts the negative remainders of days
    // before 0.
    long long sunday0 = ((day + 6) % 7 + 7) % 7;  // 0 = Sunday
    // Counted from the chosen first day: with Monday (2), Sunday becomes 7.
    return static_cast<int>((sunday0 - (firstDayOfWeek - 1) + 7) % 7) + 1;
}

// Takes a time alone, or year, month and day with an optional time behind them. The text must be
// used up entirely; anything else gives no value rather than an error.
std::optional<double> parseDate(std::string_view text) {
    size_t p = 0;
    std::string_view s = text;
    skipBlanks(s, p);
    size_t end = s.size();
    while (end > p && (s[end - 1] == ' ' || s[end - 1] == '\t')) --end;
    s = s.substr(0, end);
    if (p >= s.size()) return std::nullopt;

    // A time alone.
    {
        size_t q = p;
        long long secs;
        // A lone time belongs to day 0, which is how dateToText knows to print it without a date.
        if (parseTime(s, q, secs) && q == s.size()) return join(0, secs);
    }

    int y, m, d, ny, nm, nd;
    if (!readInt(s, p, y, ny)) return std::nullopt;
    bool kanji = false;
    char sep = 0;
    if (consume(s, p, "年")) kanji = true;
    else if (p < s.size() && (s[p] == '/' || s[p] == '-')) sep = s[p++];
    else return std::nullopt;
    if (!readInt(s, p, m, nm) || nm > 2) return std::nullopt;
    // The second separator has to repeat the first: "2005/1-9" is no date.
    if (kanji ? !consume(s, p, "月") : !consume(s, p, std::string_view(&sep, 1))) return std::nullopt;
    if (!readInt(s, p, d, nd) || nd > 2) return std::nullopt;
    if (kanji && !consume(s, p, "日")) return std::nullopt;
    if (ny > 4 || ny == 3) return std::nullopt;
    // Widening goes by the number of digits, before the range test: "05" becomes 2005, while
    // "0005" stays 5 and is refused.
    if (ny <= 2) y = yearOfTwoDigits(y);
    if (y < 100 || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m)) return std::nullopt;
    long long secs = 0;
    if (p < s.size()) {
        size_t before = p;
        skipBlanks(s, p);
        // At least one blank must stand between date and time.
        if (p == before || !parseTime(s, p, secs) || p != s.size()) return std::nullopt;
    }
    return join(dayNumber(y, m, d), secs);
}

std::string dateToText(double serial) {
    DaySeconds ds = split(serial);
    DateParts p = partsFromSerial(serial);
    char buf[48];
    // Day 0 prints as a time alone, so serial 0 is "0:00:00"; on other days midnight is left out.
    if (ds.day == 0) {
        std::snprintf(buf, sizeof buf, "%d:%02d:%02d", p.hour, p.minute, p.second);
    } else if (ds.seconds == 0) {
        std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", p.year, p.month, p.day);
    } else {
        std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                      p.second);
    }
    return buf;
}

// The common way in for date arguments. Text must read as a date, so "38361" raises 13 while the
// number 38361 is taken as a serial; Empty is day 0.
double toDateSerial(const Variant& v) {
    double s;
    if (v.isNull()) raise(94);
    if (v.isDate()) s = v.dateSerial();
    else if (v.isString()) {
        auto parsed = parseDate(v.str());
        if (!parsed) raise(13);
        s = *parsed;
    } else {
        s = CDbl(v);
    }
    if (!(s >= kMinSerial && s <= kMaxSerial)) raise(6);
    return s;
}

}  // namespace vb
