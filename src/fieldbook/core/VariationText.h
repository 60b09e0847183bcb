#pragma once
// Cell texts of the variation grid looked at without copies: most cells are only asked
// whether they are blank. Numbers are read and written through the levelling helpers
// (fieldbook/core/LevellingText.h).

#include "fieldbook/core/LevellingText.h"
#include "fieldbook/core/VariationNumber.h"

#include "shared/RouteWalk.h"
#include "vb/FixedFormat.h"

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

namespace fieldbook::var {

// Whether the interval row below a walk row shows a pair's mean: the row of a pair that carries
// the mean beside its own estimate (a short pair's backward benchmark, a long pair's second X
// without a row of its own for the mean), so that the route going on from the mean adds up on
// the grid. A long pair's third X row shows the mean as its own height.
inline bool meanShownBelow(const routewalk::Point& p) {
    return p.mean.has_value() && p.role != routewalk::Role::LongMean;
}

// Whether a walk row ends its route on a pair with no line after it to show the pair's mean:
// the row shows the benchmark's one height (the pair's mean, or the height given for it).
inline bool endsRouteOnPairMean(const routewalk::Point& p) { return routewalk::endsOnPairsOneHeight(p); }
// The height a walk row shows in the variation grid: a pair leg's own estimate, except at a
// route's end on a pair, which shows the pair's mean.
inline const std::optional<double>& gridHeight(const routewalk::Point& p) {
    return endsRouteOnPairMean(p) ? p.height : p.shown;
}

// A display format ("###0.0000", "#0.0", "#0") with its decimals read once: the texts of
// lv::fmt for passes that write many cells in one format.
struct CellFormat {
    const std::string& pattern;
    int decimals;
    explicit CellFormat(const std::string& p) : pattern(p), decimals(vb::fixedDecimals(p)) {}

    // lv::fmt(x, pattern).
    std::string operator()(double x) const {
        std::string out;
        if (decimals >= 0 && detail::quickFixed(x, decimals, decimals, out)) return out;
        return decimals >= 0 && std::isfinite(x) ? vb::formatFixed(x, decimals) : lv::fmt(x, pattern);
    }

    // lv::fmt(lv::decimal15(metres) * 1000, pattern): a difference in metres shown in
    // millimetres. The 15 significant digits of the 15-digit value times 1000 are those of
    // the metres (the product is within a unit of the 17th digit of a number the 15 digits
    // give exactly), so the metres rounded at three more decimals give the millimetres with
    // the point moved three places right.
    std::string millimetres(double metres) const {
        std::string out;
        if (decimals >= 0 && detail::quickFixed(metres, decimals + 3, decimals, out)) return out;
        return lv::fmt(lv::decimal15(metres) * 1000, pattern);
    }
};

// Whether a cell holds nothing but blanks (the trimmed text is empty).
inline bool blankCell(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// The text with its surrounding blanks removed.
inline std::string_view trimmedView(std::string_view s) {
    const std::size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

}  // namespace fieldbook::var
