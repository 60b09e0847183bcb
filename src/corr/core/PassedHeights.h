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
#include <utility>
#include <vector>

namespace corr::core {

// Whether a record's interval was observed: it has an observation date, or a mean that is
// not the mean of a pair observed from one benchmark (the "-3" record of its backward
// benchmark, which ends a section).
inline bool observedInterval(const std::string& date, const std::string& mean, const std::string& mark) {
    return !date.empty() || (!mean.empty() && mark != "-3");
}

// No benchmark the route came from (after a section end).
inline const std::string kNoBench;

class PassedHeights {
public:
    // unitsPerMetre: the unit a pair's mean is rounded to (the grade's heights).
    explicit PassedHeights(double unitsPerMetre = 10000) : units_(unitsPerMetre) {}

    // What passing a benchmark gives: the height the route goes on from, and for the backward
    // twin of a "-3" pair the line of its forward twin (-1 for any other benchmark).
    struct Passed {
        double from = 0;
        int twinLine = -1;
        bool longPair = false;  // the second leg of a long pair found by its shape
    };

    // The height of `bm` after an unobserved interval; nullopt for a benchmark not passed.
    std::optional<double> after(const std::string& bm) const {
        const Entry* e = find(bm);
        if (!e) e = find(twinF(bm));
        if (!e) return std::nullopt;
        return e->height;
    }
    // Passes `bm` on line `line` at height h with its mark; `cameFrom`: the benchmark the
    // route reached it from along an observed interval ("" after a section end).
    Passed pass(const std::string& bm, double h, const std::string& mark, int line = -1,
                const std::string& cameFrom = {}) {
        Passed out{h, -1};
        // The backward twin is marked "-3" too, or "-1" where it ends the route; a row that
        // reaches it again later (after a section end) takes the mean already formed. Data
        // kinds that store no marks give the pair by its shape: both twins observed from the
        // same benchmark.
        if (mark != "-2" && !bm.empty() && bm.back() == 'B') {
            const Entry* twin = find(twinF(bm));
            const bool marked = (mark == "-3" || mark == "-1") && twin && twin->mark == "-3";
            const bool shaped = twin && !cameFrom.empty() && twin->cameFrom == cameFrom;
            if (marked || shaped) {
                out.from = meanRound(twin->height + h, units_);
                out.twinLine = twin->line;
            }
        }
        // A long pair found by its shape where no "-2" marks name it (data kinds that store
        // none): xF observed to X, xB observed to X again; the route goes on from the mean of
        // X's two estimates, and the row of the second leg shows its own.
        if (mark != "-2" && cameFrom.size() > 1 && cameFrom.back() == 'B') {
            const Entry* x = find(bm);
            if (x && x->cameFrom == twinF(cameFrom)) {
                out.from = meanRound(x->height + h, units_);
                out.longPair = true;
            }
        }
        passed_.push_back({bm, {out.from, mark, line, cameFrom}});
        return out;
    }
    void clear() {
        passed_.clear();
        index_.clear();
        indexed_ = 0;
    }

private:
    struct Entry {
        double height = 0;
        std::string mark;
        int line = -1;
        std::string cameFrom;
    };
    static std::string twinF(const std::string& bm) {
        return !bm.empty() && bm.back() == 'B' ? bm.substr(0, bm.size() - 1) + "F" : std::string();
    }
    // The latest pass of a benchmark. The benchmarks passed are indexed only when one is
    // looked up (after an unobserved interval, or for a pair), so that a route without either
    // pays nothing for them.
    const Entry* find(const std::string& bm) const {
        if (bm.empty()) return nullptr;
        for (; indexed_ < passed_.size(); ++indexed_) index_[passed_[indexed_].first] = indexed_;
        const auto it = index_.find(bm);
        return it == index_.end() ? nullptr : &passed_[it->second].second;
    }
    double units_ = 10000;
    std::vector<std::pair<std::string, Entry>> passed_;
    mutable std::unordered_map<std::string, std::size_t> index_;
    mutable std::size_t indexed_ = 0;
};

}  // namespace corr::core
