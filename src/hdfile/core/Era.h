#pragma once
// Japanese era dates of the observed height-difference file: the conversion of a western
// date into era name, era year, month and day, and the one-digit era codes that the file
// and the benchmark history share (1 明治, 2 大正, 3 昭和, 4 平成, 5 令和).

#include <string>
#include <string_view>

namespace hdfile::core {

struct Era {
    const char* name;   // 明治 …
    char code;          // '1' …
    const char* first;  // first day, "yyyy/mm/dd"
    int offset;         // era year = western year - offset
};

// The five eras, oldest first.
const Era (&eras())[5];

// The era of a code '1' to '5'; nullptr for any other.
const Era* eraByCode(char code);
// The code of an era name ("令和" gives '5'); '\0' for any other text.
char eraCode(std::string_view name);

// The era text of a date: the era name, the two-digit era year, "年", month, "月", day, "日"
// (2000/03/04 gives 平成12年03月04日). The date is six digits (yymmdd) or "yy/mm/dd"; its
// century is 20 with century2000, else 19. A year before 1868 gives no era name and year 00.
std::string FcToWareki(std::string_view date, bool century2000);

// The pieces of an era text of FcToWareki.
struct WarekiParts {
    std::string eraName;
    std::string year, month, day;  // two digits each
};
WarekiParts splitWareki(const std::string& wareki);

}  // namespace hdfile::core
