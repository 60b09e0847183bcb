#pragma once
// The heights of the benchmarks a load of the observed results has passed along a route,
// so that every correction load carries the heights as the levelling formed them: after
// the end of a section a benchmark passed before stands at its height again (a backward
// benchmark at its forward twin's), and a backward benchmark observed from the same
// benchmark as its forward twin (the forward one marked "-3", the backward one "-3" or ending
// the route) hands on the mean of the two estimates: the route goes on from it.

#include "corr/core/Corr.h"

#include <optional>
#include <string>
#include <unordered_map>

namespace corr::core {

// Whether a record's interval was observed: it has an observation date, or a mean that is
// not the mean of a pair observed from one benchmark (the "-3" record of its backward
// benchmark, which ends a section).
inline bool observedInterval(const std::string& date, const std::string& mean, const std::string& mark) {
    return !date.empty() || (!mean.empty() && mark != "-3");
}

class PassedHeights {
public:
    // What passing a benchmark gives: the height the route goes on from, and for the backward
    // twin of a "-3" pair the line of its forward twin (-1 for any other benchmark).
    struct Passed {
        double from = 0;
        int twinLine = -1;
    };

    // The height of `bm` after an unobserved interval; nullopt for a benchmark not passed.
    std::optional<double> after(const std::string& bm) const {
        auto it = passed_.find(bm);
        if (it == passed_.end()) it = passed_.find(twinF(bm));
        if (it == passed_.end()) return std::nullopt;
        return it->second.height;
    }
    // Passes `bm` on line `line` at height h with its mark.
    Passed pass(const std::string& bm, double h, const std::string& mark, int line = -1) {
        Passed out{h, -1};
        // The backward twin is marked "-3" too, or "-1" where it ends the route.
        if (mark != "-2") {
            const std::string f = twinF(bm);
            if (!f.empty()) {
                const auto twin = passed_.find(f);
                if (twin != passed_.end() && twin->second.mark == "-3") {
                    out.from = meanRound(twin->second.height + h);
                    out.twinLine = twin->second.line;
                }
            }
        }
        passed_[bm] = {out.from, mark, line};
        return out;
    }
    void clear() { passed_.clear(); }

private:
    struct Entry {
        double height = 0;
        std::string mark;
        int line = -1;
    };
    static std::string twinF(const std::string& bm) {
        return !bm.empty() && bm.back() == 'B' ? bm.substr(0, bm.size() - 1) + "F" : std::string();
    }
    std::unordered_map<std::string, Entry> passed_;
};

}  // namespace corr::core
