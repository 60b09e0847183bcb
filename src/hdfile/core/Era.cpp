/*
 * Turns western date texts into era texts, cuts such texts into their pieces again, and looks up
 * eras by code or name in one table. FcToWareki does not read that table but holds the era limits
 * itself, so a change to an era concerns both places.
 */
#include "hdfile/core/Era.h"

#include "vb/Strings.h"

#include <string>

namespace hdfile::core {

const Era (&eras())[5] {
    static const Era table[5] = {{"明治", '1', "1868/01/01", 1867},
                                 {"大正", '2', "1912/07/30", 1911},
                                 {"昭和", '3', "1926/12/25", 1925},
                                 {"平成", '4', "1989/01/08", 1988},
                                 {"令和", '5', "2019/05/01", 2018}};
    return table;
}

const Era* eraByCode(char code) {
    for (const Era& e : eras())
        if (e.code == code) return &e;
    return nullptr;
}

char eraCode(std::string_view name) {
    for (const Era& e : eras())
        if (name == e.name) return e.code;
    return '\0';
}

namespace {

// Puts zeros in front and keeps the last two bytes: "3" becomes "003" and then "03", and a blank
// text gives "00".
std::string twoDigits(const std::string& s) {
    const std::string t = "00" + vb::Trim(s);
    return t.substr(t.size() - 2);
}

}  // namespace

std::string FcToWareki(std::string_view date, bool century2000) {
    std::string d(date);
    if (vb::Len(d) == 6) d = vb::Left(d, 2) + "/" + vb::Mid(d, 3, 2) + "/" + vb::Right(d, 2);
    const std::string century = century2000 ? "20" : "19";
    const std::string year4 = century + vb::Left(d, 2);
    const std::string full = century + d;
    const int year = std::atoi(year4.c_str());
    // With the century in front the text is "2000/03/04", so month and day begin at characters 6
    // and 9.
    const std::string month = vb::Mid(full, 6, 2);
    const std::string day = vb::Mid(full, 9, 2);

    // Texts of equal length compare as the dates they write.
    std::string era;
    // Years in which an era changes are decided by the full date: 1926/12/24 is still 大正15 and
    // 1926/12/25 is 昭和1. The other years only subtract, so 2019/04/30 gives 2019 - 1988 = 平成31.
    int eraYear = 0;
    bool named = true;
    if (year4 >= "1868" && year4 <= "1911") era = "明治", eraYear = year - 1867;
    else if (year4 == "1912") full < "1912/07/30" ? (era = "明治", eraYear = 45) : (era = "大正", eraYear = 1);
    else if (year4 >= "1913" && year4 <= "1925") era = "大正", eraYear = year - 1911;
    else if (year4 == "1926") full < "1926/12/25" ? (era = "大正", eraYear = 15) : (era = "昭和", eraYear = 1);
    else if (year4 >= "1927" && year4 <= "1988") era = "昭和", eraYear = year - 1925;
    else if (year4 == "1989") full < "1989/01/08" ? (era = "昭和", eraYear = 64) : (era = "平成", eraYear = 1);
    else if (year4 >= "1990" && year4 <= "2019")
        full >= "2019/05/01" ? (era = "令和", eraYear = 1) : (era = "平成", eraYear = year - 1988);
    else if (year4 >= "2020") era = "令和", eraYear = year - 2018;
    else named = false;

    const std::string y = named ? twoDigits(std::to_string(eraYear)) : std::string("00");
    return era + y + "年" + twoDigits(month) + "月" + twoDigits(day) + "日";
}

// A named text has 2 + 2 + 1 + 2 + 1 + 2 + 1 = 11 characters, a nameless one 9. In 平成12年03月04日 the
// year begins at 3, the month at 6 and the day at 9.
WarekiParts splitWareki(const std::string& wareki) {
    // Era name (two characters, none before 明治), year, 年, month, 月, day, 日.
    const long nameLen = vb::Len(wareki) == 11 ? 2 : 0;
    WarekiParts p;
    p.eraName = vb::Left(wareki, nameLen);
    p.year = vb::Mid(wareki, nameLen + 1, 2);
    p.month = vb::Mid(wareki, nameLen + 4, 2);
    p.day = vb::Mid(wareki, nameLen + 7, 2);
    return p;
}

}  // namespace hdfile::core
