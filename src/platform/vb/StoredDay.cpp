// The day a stored date names, in every form the suite's programs and older jobs keep it:
// the one reading of written days, for the reports' date cells and the screens that take a
// day typed in those forms.

#include "vb/StoredDay.h"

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

// A part of a written date: digits of either width, kanji numerals, or 元 (the first year of
// an era).
std::optional<int> datePart(const QString& part) {
    if (part == QStringLiteral("元")) return 1;
    bool ok = false;
    const int n = part.toInt(&ok);
    if (ok) return n;
    return kanjiNumber(part);
}

}  // namespace

std::optional<CalendarDate> storedDay(std::string_view stored) {
    // After the full-width forms are narrowed: an era (its name or letter), the year, month and
    // day in digits or kanji numerals, parted by 年月日 or by "/", "." or "-"; or eight digits.
    // A time after the day ("2005/04/01 0:00:00") is left aside: the day is what it names.
    static const QRegularExpression form(QStringLiteral(
        "^(明治|大正|昭和|平成|令和|[MTSHRmtshr])?\\s*([0-9]{1,4}|[〇一二三四五六七八九十百千]{1,6}|元)\\s*(?:年|[/.\\-])\\s*"
        "([0-9]{1,2}|[〇一二三四五六七八九十]{1,3})\\s*(?:月|[/.\\-])\\s*([0-9]{1,2}|[〇一二三四五六七八九十]{1,3})\\s*日?"
        "(?:\\s+[0-9]{1,2}:[0-9]{2}(?::[0-9]{2})?)?$"));
    static const QRegularExpression eight(QStringLiteral("^([0-9]{4})([0-9]{2})([0-9]{2})$"));
    const QString text = QString::fromStdString(halfWidthSigns(Trim(stored))).replace(QChar(0x3000), QChar(' ')).trimmed();
    int y = 0, m = 0, d = 0;
    if (const QRegularExpressionMatch e = eight.match(text); e.hasMatch()) {
        y = e.captured(1).toInt(), m = e.captured(2).toInt(), d = e.captured(3).toInt();
    } else {
        const QRegularExpressionMatch f = form.match(text);
        if (!f.hasMatch()) return std::nullopt;
        const std::optional<int> year = datePart(f.captured(2)), month = datePart(f.captured(3)), day = datePart(f.captured(4));
        if (!year || !month || !day) return std::nullopt;
        y = *year, m = *month, d = *day;
        const QString era = f.captured(1).toUpper();
        if (!era.isEmpty()) {
            const int first = era == "明治" || era == "M"   ? 1868
                              : era == "大正" || era == "T" ? 1912
                              : era == "昭和" || era == "S" ? 1926
                              : era == "平成" || era == "H" ? 1989
                                                            : 2019;
            if (y < 1) return std::nullopt;
            y += first - 1;
        } else if (f.captured(2) == QStringLiteral("元") || y < 1000) {
            return std::nullopt;  // a year of an era not named, or of fewer than four digits
        }
    }
    if (!isCalendarDate(y, m, d)) return std::nullopt;
    return CalendarDate{y, m, d};
}

}  // namespace vb
