#pragma once
// Whether a stored results row holds an observed interval. The levelling save stores a
// distance and a temperature of 0 on every row, also where no interval was observed from the
// benchmark (a route's end, the rows that close a forward/backward pair or a spur); a printer
// shows the interval's figures blank on such a row, while a 0 observed on a real interval
// still prints as 0.

#include <string_view>

namespace reports::core {

// The stored texts of one results row (Null read as empty). A route-end row ("-1") observes
// no interval; any other row observes one when it carries an observation date, a height
// difference of either run or a mean height difference (a pair's mean interval carries its
// mean without a date of its own).
struct StoredInterval {
    std::string_view endFlag, date, run1, run2, mean;
};

inline bool holdsNoObservation(const StoredInterval& r) {
    const auto blank = [](std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; };
    std::string_view flag = r.endFlag;
    while (!flag.empty() && flag.back() == ' ') flag.remove_suffix(1);
    while (!flag.empty() && flag.front() == ' ') flag.remove_prefix(1);
    if (flag == "-1") return true;
    return blank(r.date) && blank(r.run1) && blank(r.run2) && blank(r.mean);
}

}  // namespace reports::core
