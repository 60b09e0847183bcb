// The day a stored date names, in every form the suite's programs and older jobs keep it:
// the one reading of written days, for the reports' date cells and the screens that take a
// day typed in those forms.

#include "vb/StoredDay.h"

#include "vb/DateTime.h"
#include "vb/Strings.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>

namespace vb {

// The full-width forms of letters, digits and signs (an older dump's "平成１７年４月１日") in
// their half-width forms, every other character as it stands: the same text, as narrow as the
// date columns print it.
std::string halfWidthSigns(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // U+FF01..U+FF5E are EF BC 81..EF BC BF and EF BD 80..EF BD 9E in UTF-8.
        const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
        if (i + 2 < text.size() && b(i) == 0xEF && (b(i + 1) == 0xBC || b(i + 1) == 0xBD)) {
            const unsigned code = 0xFF00u + ((b(i + 1) & 0x03u) << 6) + (b(i + 2) & 0x3Fu);
            if (code >= 0xFF01 && code <= 0xFF5E) {
                out += static_cast<char>(code - 0xFF01 + 0x21);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

namespace {

// The text with its full-width letters, digits and signs in their half-width forms and its
// ideographic blanks as blanks, trimmed.
QString narrowed(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        if (c.unicode() >= 0xFF01 && c.unicode() <= 0xFF5E) c = QChar(c.unicode() - 0xFEE0);
        else if (c.unicode() == 0x3000) c = QChar(' ');
    }
    return out.trimmed();
}

// A number written in kanji numerals ("十七", "三十一", "二〇〇五"), or nothing.
std::optional<int> kanjiNumber(const QString& text) {
    static const QString digits = QStringLiteral("〇一二三四五六七八九");
    if (text.isEmpty()) return std::nullopt;
    const bool positional = text.contains(QChar(0x5341)) || text.contains(QChar(0x767E)) || text.contains(QChar(0x5343));
    int value = 0, pending = -1;
    for (QChar c : text) {
        const qsizetype d = digits.indexOf(c);
        if (d >= 0) {
            if (positional) {
                if (pending >= 0) return std::nullopt;  // two digits in a row: "二三十"
                pending = static_cast<int>(d);
            } else {
                value = value * 10 + static_cast<int>(d);
            }
            continue;
        }
        const int unit = c == QChar(0x5341) ? 10 : c == QChar(0x767E) ? 100 : c == QChar(0x5343) ? 1000 : 0;
        if (unit == 0) return std::nullopt;
        value += (pending < 0 ? 1 : pending) * unit;
        pending = -1;
    }
    return value + std::max(pending, 0);
}

// A part of a written date or time: digits, kanji numerals, or 元 (the first year of an era).
std::optional<int> part(const QString& text) {
    if (text == QStringLiteral("元")) return 1;
    bool ok = false;
    const int n = text.toInt(&ok);
    if (ok) return n;
    return kanjiNumber(text);
}

// The weekday of a day, Sunday 0.
int weekdayOf(const CalendarDate& d) {
    // Days from 1970-01-01 (a Thursday) by the civil-calendar count.
    const int y = d.month <= 2 ? d.year - 1 : d.year;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (d.month + (d.month > 2 ? -3 : 9)) + 2) / 5 + d.day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long days = static_cast<long>(era) * 146097 + doe - 719468;
    return static_cast<int>(((days % 7) + 7 + 4) % 7);
}

}  // namespace

namespace {

// A part of a written day or time: digits (one or two), or kanji numerals.
const QString kNumber = QStringLiteral("[0-9]{1,2}|[〇一二三四五六七八九十]{1,3}");

// The day itself, from the start of a text: an era's name, its first character or its letter,
// the year, the month and the day, parted by 年月日 or by "/", "." or "-".
const QString& dayPattern() {
    static const QString day =
        QStringLiteral("^(?<era>明治|大正|昭和|平成|令和|[明大昭平令]|[MTSHRmtshr])?\\s*"
                       "(?<y>[0-9]{1,4}|[〇一二三四五六七八九十百千]{1,6}|元)\\s*(?<ysep>年|[/.\\-])\\s*(?<m>") +
        kNumber + QStringLiteral(")\\s*(?<msep>月|[/.\\-])\\s*(?<d>") + kNumber + QStringLiteral(")(?:\\s*日)?");
    return day;
}

// A weekday after the day: in brackets, or as its name with 曜.
const QString& weekdayPattern() {
    static const QString weekday =
        QStringLiteral("(?:\\s*(?:\\(\\s*(?<wb>[日月火水木金土])(?:曜日?)?\\s*\\)|(?<wn>[日月火水木金土])曜日?))");
    return weekday;
}

// The first year of the era a name, a first character or a letter stands for.
int eraFirstYear(const QString& era) {
    static const QString meiji = QStringLiteral("明治明M"), taisho = QStringLiteral("大正大T"),
                         showa = QStringLiteral("昭和昭S"), heisei = QStringLiteral("平成平H");
    const QString e = era.toUpper();
    if (meiji.contains(e)) return 1868;
    if (taisho.contains(e)) return 1912;
    if (showa.contains(e)) return 1926;
    if (heisei.contains(e)) return 1989;
    return 2019;
}

}  // namespace

std::optional<CalendarDate> writtenDay(const QString& text, bool yearMayBeUnnamed, bool twoDigitYearRead) {
    static const QString number = QStringLiteral("(") + kNumber + QStringLiteral(")");
    static const QRegularExpression form(
        dayPattern() + weekdayPattern() + QStringLiteral("?") +
        // A time of day: with colons (after a blank, right after the weekday's bracket, or after
        // "T" as "2005-04-01T12:34:56"), or in its units (hours, then minutes, then seconds);
        // either may name its half of the day first ("午後１１時５９分５９秒", "午後 11:59:59").
        QStringLiteral("(?:(?:T|(?:\\s+|(?<=\\)))(?:(?<cHalf>午前|午後)\\s*)?)(?<cH>[0-9]{1,2}):(?<cM>[0-9]{2})"
                       "(?::(?<cS>[0-9]{2}))?"
                       "|\\s*(?:(?<uHalf>午前|午後)\\s*)?(?<uH>") +
        number + QStringLiteral(")\\s*時(?:\\s*(?<uM>") + number + QStringLiteral(")\\s*分(?:\\s*(?<uS>") + number +
        QStringLiteral(")\\s*秒)?)?)?$"));
    static const QRegularExpression eight(QStringLiteral("^([0-9]{4})([0-9]{2})([0-9]{2})$"));
    const QString t = narrowed(text);
    if (const QRegularExpressionMatch e = eight.match(t); e.hasMatch()) {
        const CalendarDate d{e.captured(1).toInt(), e.captured(2).toInt(), e.captured(3).toInt()};
        if (!isCalendarDate(d.year, d.month, d.day)) return std::nullopt;
        return d;
    }
    const QRegularExpressionMatch f = form.match(t);
    if (!f.hasMatch()) return std::nullopt;
    auto cap = [&](const char16_t* name) { return f.captured(QStringView(name)); };
    const std::optional<int> year = part(cap(u"y")), month = part(cap(u"m")), day = part(cap(u"d"));
    if (!year || !month || !day) return std::nullopt;
    int y = *year;
    const QString era = cap(u"era");
    const QString ysep = cap(u"ysep"), msep = cap(u"msep");
    bool yearNamed = true;
    static const QRegularExpression twoDigits(QStringLiteral("^[0-9]{1,2}$"));
    if (!era.isEmpty()) {
        if (y < 1) return std::nullopt;
        y += eraFirstYear(era) - 1;
    } else if (twoDigitYearRead && twoDigits.match(cap(u"y")).hasMatch() &&
               ((ysep == QStringLiteral("年") && msep == QStringLiteral("月")) ||
                (ysep != QStringLiteral(".") && ysep != QStringLiteral("年") && ysep == msep))) {
        // A year of one or two digits, written as the runtime reads a date ("05/04/01",
        // "05-04-01", "05年4月1日"): the year its window names, as CDate and IsDate read it.
        y = yearOfTwoDigits(y);
    } else if (cap(u"y") == QStringLiteral("元") || y < 1000) {
        // A year of an era not named, or of fewer than four digits.
        if (!yearMayBeUnnamed) return std::nullopt;
        yearNamed = false;
        y = 2000;
    }
    const CalendarDate d{y, *month, *day};
    if (!isCalendarDate(d.year, d.month, d.day)) return std::nullopt;
    // A weekday names that day's, where the year is known.
    const QString weekday = cap(u"wb").isEmpty() ? cap(u"wn") : cap(u"wb");
    if (!weekday.isEmpty() && yearNamed && QStringLiteral("日月火水木金土").indexOf(weekday) != weekdayOf(d))
        return std::nullopt;
    // A time names a time of day: hours to 23, or to 12 in a named half of the day.
    const bool colons = !cap(u"cH").isEmpty();
    auto timePart = [&](const char16_t* withColons, const char16_t* inUnits) {
        return cap(colons ? withColons : inUnits);
    };
    const QString h = timePart(u"cH", u"uH"), m = timePart(u"cM", u"uM"), s = timePart(u"cS", u"uS");
    const bool halfNamed = !timePart(u"cHalf", u"uHalf").isEmpty();
    auto within = [](const QString& p, int most) {
        if (p.isEmpty()) return true;
        const std::optional<int> n = part(p);
        return n && *n >= 0 && *n <= most;
    };
    if (!within(h, halfNamed ? 12 : 23) || !within(m, 59) || !within(s, 59)) return std::nullopt;
    return d;
}

std::optional<StoredDayRead> readStoredDay(std::string_view stored) {
    const QString t = narrowed(QString::fromUtf8(stored.data(), static_cast<qsizetype>(stored.size())));
    if (const std::optional<CalendarDate> d = writtenDay(t)) return StoredDayRead{*d, false};
    // A text that starts with a day and goes on with what is no weekday or time of it.
    static const QRegularExpression day(dayPattern());
    static const QRegularExpression weekday(weekdayPattern());
    const QRegularExpressionMatch m = day.match(t);
    if (!m.hasMatch()) return std::nullopt;
    qsizetype end = m.capturedEnd();
    // The day stands apart from what follows: "2005/04/011" and "2005/04/01X" name no day; a
    // time after "T" ("2005-04-01T12:34:56.789") follows it.
    if (end < t.size()) {
        const QChar next = t.at(end);
        const bool timeAfter = next == QChar('T') && end + 1 < t.size() && t.at(end + 1).isDigit();
        if (!timeAfter && next.unicode() < 0x80 && next.isLetterOrNumber()) return std::nullopt;
        if (QStringLiteral("〇一二三四五六七八九十").contains(next) && !m.captured().endsWith(QChar(0x65E5)))
            return std::nullopt;
    }
    // A weekday right after the day is the day's own, or the text names no day.
    if (const QRegularExpressionMatch w =
            weekday.match(t, end, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        w.hasMatch())
        end = w.capturedEnd();
    const std::optional<CalendarDate> d = writtenDay(t.left(end));
    if (!d) return std::nullopt;
    return StoredDayRead{*d, !t.mid(end).trimmed().isEmpty()};
}

std::optional<std::string> printedDay(std::string_view stored) {
    const std::optional<StoredDayRead> r = readStoredDay(stored);
    if (!r) return std::nullopt;
    return slashedDate(r->day) + (r->more ? "…" : "");
}

std::optional<CalendarDate> storedDay(std::string_view stored) {
    return writtenDay(QString::fromUtf8(stored.data(), static_cast<qsizetype>(stored.size())));
}

std::optional<CalendarDate> typedDay(std::string_view typed) {
    return writtenDay(QString::fromUtf8(typed.data(), static_cast<qsizetype>(typed.size())), false, false);
}

}  // namespace vb
