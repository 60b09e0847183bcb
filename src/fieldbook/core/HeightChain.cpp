// The one walk of benchmark heights down the routes (see HeightChain.h).

#include "fieldbook/core/HeightChain.h"
#include "fieldbook/core/LevellingText.h"

#include <cmath>
#include <map>

namespace fieldbook::chain {

namespace {

// Sums of four-decimal values, read back as the decimals they stand for.
double r4(double x) { return lv::decimal15(std::round(lv::decimal15(x) * 10000) / 10000); }
// The mean of two estimates, half toward +infinity at the fourth decimal.
double mean4(double a, double b) { return std::floor(lv::decimal15((a + b) / 2 * 10000 + 0.5)) / 10000; }

bool endsWith(const std::string& s, char c) { return !s.empty() && s.back() == c; }
std::string stem(const std::string& s) { return s.substr(0, s.size() - 1); }
std::string twin(const std::string& s) {
    if (endsWith(s, 'F')) return stem(s) + "B";
    if (endsWith(s, 'B')) return stem(s) + "F";
    return {};
}

}  // namespace

Result walk(const std::vector<Point>& pts, const Options& opt) {
    const std::size_t n = pts.size();
    Result res;
    res.value.assign(n, 0);
    res.write.assign(n, Write::Keep);
    res.best.assign(n, 0);
    res.meanBelow.assign(n, std::nullopt);
    std::vector<char> cellBlank(n, 0);  // the point's cell stays blank
    std::map<std::string, double> seen;  // benchmarks of the current route: the height to go on from

    // No route starts among the points from..to.
    auto oneRoute = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k <= to; ++k)
            if (pts[k].routeStart) return false;
        return true;
    };
    auto set = [&](std::size_t j, double v, Write w) {
        res.value[j] = v;
        res.best[j] = v;
        res.write[j] = w;
        cellBlank[j] = 0;
    };

    double carry = 0;
    bool broken = false;
    for (std::size_t j = 0; j < n; ++j) {
        const Point& p = pts[j];
        if (j == 0 || p.routeStart) {
            seen.clear();
            broken = false;
            if (j > 0 && p.bench == pts[j - 1].bench) {
                // A junction: the height the previous route ends with.
                set(j, res.best[j - 1], Write::Format);
            } else {
                set(j, p.ownBlank ? 0 : p.own, Write::Keep);
                cellBlank[j] = p.ownBlank;
            }
        } else if (pts[j - 1].dated) {
            if (opt.brokenRule && broken) {
                set(j, p.ownBlank ? carry : p.own, Write::Keep);
                cellBlank[j] = p.ownBlank;
            } else {
                set(j, carry, Write::Format);
            }
        } else {
            // After the end of a section: the same benchmark again, one seen before in the
            // route (its twin for a backward benchmark), a known height typed for it, or
            // the height carried on.
            auto it = p.bench == pts[j - 1].bench ? seen.end() : seen.find(p.bench);
            if (it == seen.end() && p.bench != pts[j - 1].bench && !twin(p.bench).empty())
                it = seen.find(twin(p.bench));
            if (p.bench == pts[j - 1].bench) {
                set(j, res.best[j - 1], Write::Format);
            } else if (it != seen.end()) {
                set(j, it->second, Write::Format);
            } else if (!p.ownBlank) {
                set(j, p.own, Write::Keep);
            } else {
                set(j, carry, opt.showCarriedAfterBreak ? Write::Format : Write::Keep);
                cellBlank[j] = !opt.showCarriedAfterBreak;
            }
        }
        seen[p.bench] = res.best[j];

        // A pair group from here: xF, X, xB, X, X.
        const bool pairShape = endsWith(p.bench, 'F') && j + 4 < n && oneRoute(j + 1, j + 4) &&
                               pts[j + 2].bench == stem(p.bench) + "B" && pts[j + 3].bench == pts[j + 1].bench &&
                               pts[j + 4].bench == pts[j + 1].bench;
        if (pairShape && (!opt.pairGroup || opt.pairGroup(j))) {
            const std::string& x = pts[j + 1].bench;
            {
                const double hF = res.best[j];
                const double x1 = r4(hF + pts[j].diff);
                const double x2 = r4(hF + pts[j + 2].diff);
                const double m = mean4(x1, x2);
                set(j + 1, x1, Write::Format);
                set(j + 2, hF, Write::Format);
                set(j + 3, x2, Write::Format);
                set(j + 4, m, opt.plainPairMean ? Write::Plain : Write::Format);
                res.best[j + 1] = res.best[j + 3] = m;
                seen[x] = m;
                seen[pts[j + 2].bench] = hF;
                j += 4;
            }
        }
        // A "-3" group from here: P, P, xF, P, xB, the forward benchmark marked.
        else if (j + 4 < n && pts[j + 2].minus3 && oneRoute(j + 1, j + 4)) {
            const double base = res.best[j];
            const double a = r4(base + pts[j + 1].diff);
            const double b = r4(base + pts[j + 3].diff);
            const double c = mean4(a, b);
            set(j + 1, base, Write::Format);
            set(j + 2, a, Write::Format);
            set(j + 3, base, Write::Format);
            set(j + 4, b, Write::Format);
            res.best[j + 2] = res.best[j + 4] = c;
            res.meanBelow[j + 4] = c;
            seen[pts[j + 1].bench] = seen[pts[j + 3].bench] = base;
            seen[pts[j + 2].bench] = seen[pts[j + 4].bench] = c;
            j += 4;
        }

        // The interval below the point.
        const Point& q = pts[j];
        if (q.dated) {
            if (opt.brokenRule) broken = q.diffBlank || cellBlank[j];
            carry = r4(res.best[j] + q.diff);
        } else {
            carry = res.best[j];
        }
    }
    return res;
}

}  // namespace fieldbook::chain
