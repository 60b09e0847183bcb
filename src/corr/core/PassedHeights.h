#pragma once
// The heights of the benchmarks a load of the observed results has passed along a route,
// so that every correction load carries the heights as the levelling formed them: after
// the end of a section a benchmark passed before stands at its height again (a backward
// benchmark at its forward twin's), and a backward benchmark observed from the same
// benchmark as its forward twin (both marked "-3") hands on the mean of the two.

#include "corr/core/Corr.h"

#include <map>
#include <optional>
#include <string>

namespace corr::core {

// Whether a record's interval was observed: it has an observation date, or a mean that is
// not the mean of a pair observed from one benchmark (the "-3" record of its backward
// benchmark, which ends a section).
inline bool observedInterval(const std::string& date, const std::string& mean, const std::string& mark) {
    return !date.empty() || (!mean.empty() && mark != "-3");
}

class PassedHeights {
public:
    // The height of `bm` after an unobserved interval; nullopt for a benchmark not passed.
    std::optional<double> after(const std::string& bm) const {
        auto it = heights_.find(bm);
        if (it == heights_.end()) it = heights_.find(twinF(bm));
        if (it == heights_.end()) return std::nullopt;
        return it->second;
    }
    // Passes `bm` at height h with its mark; returns the height the route goes on from.
    double pass(const std::string& bm, double h, const std::string& mark) {
        const std::string f = twinF(bm);
        if (!f.empty()) {
            const auto twin = heights_.find(f);
            if (twin != heights_.end() && marks_[f] == "-3") h = meanRound(twin->second + h);
        }
        heights_[bm] = h;
        marks_[bm] = mark;
        return h;
    }
    void clear() {
        heights_.clear();
        marks_.clear();
    }

private:
    static std::string twinF(const std::string& bm) {
        return !bm.empty() && bm.back() == 'B' ? bm.substr(0, bm.size() - 1) + "F" : std::string();
    }
    std::map<std::string, double> heights_;
    std::map<std::string, std::string> marks_;
};

}  // namespace corr::core
