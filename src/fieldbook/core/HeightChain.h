#pragma once
// The heights of the benchmarks of a levelling, walked down the routes in one way for
// every program step that forms them: the junction carry and the route ends of the
// levelling save, the heights and the previous heights of the variation editor.
//
// A route starts from its own known height, or at a junction from the height the
// previous route ends with. Inside a route a benchmark after an observed interval is the
// one before it plus the interval's mean difference; after an interval that was not
// observed (the end of a section) it takes the height of the same benchmark seen before
// in the route, else its own known height, else the height carried on. A benchmark
// observed twice takes the mean of its two estimates, and the chain goes on from that
// mean:
// - a pair group (xF, X, xB, X, X): X reached from xF and from xB, both of one height hF;
//   the third X holds the mean of the two estimates of X;
// - a "-3" group (P, P, xF, P, xB) around a marked forward benchmark: xF and xB both
//   reached from P; the mean of the two estimates is shown below xB.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fieldbook::chain {

struct Point {
    bool routeStart = false;  // the first benchmark of a route
    std::string bench;
    bool dated = false;       // the interval below was observed
    bool diffBlank = true;    // the interval's difference cell is blank
    double diff = 0;          // the interval's difference
    bool ownBlank = true;     // the point's own known height is blank
    double own = 0;           // the point's own known height
    bool minus3 = false;      // marked as the forward benchmark of a "-3" group
};

// How a point's cell is to be written.
enum class Write {
    Keep,    // the cell holds the point's own value (or stays blank): not written
    Format,  // the value in the height format
    Plain,   // the value as plain decimal text (the mean of a pair group's heights)
};

struct Options {
    // The previous-survey chain: a dated interval whose difference or whose start value is
    // blank breaks the chain, and the next point keeps its own value (a blank stays blank).
    bool brokenRule = false;
    // After an unobserved interval a new benchmark without a known height is shown with
    // the height carried on (else it stays blank).
    bool showCarriedAfterBreak = true;
    // Whether the pair group starting at point j (its structure already checked) is one.
    std::function<bool(std::size_t)> pairGroup;
    // The mean of a pair group is plain text rather than formatted.
    bool plainPairMean = true;
};

struct Result {
    std::vector<double> value;                      // per point: the height shown
    std::vector<Write> write;                       // per point: how its cell is written
    std::vector<double> best;                       // per point: the height the chain goes on from
    std::vector<std::optional<double>> meanBelow;   // the "-3" group mean shown below its backward benchmark
};

Result walk(const std::vector<Point>& points, const Options& options);

}  // namespace fieldbook::chain
