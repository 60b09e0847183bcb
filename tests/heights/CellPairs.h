#pragma once
// Layouts that put two cells of where a height stands (the place a height can stand × where it
// comes from) on one chain of routes, the second cell hanging on the first: every ordered pair
// of the cells below, not only at random, and a few chains of three the pairs do not reach
// (a chain counted back through a height given inside a route, a later route through a given
// inner height). The runs are whole tenths of a millimetre with no rod correction, so that the
// generator knows where the levelling puts every benchmark it reaches and types its heights a
// few tenths of a millimetre off it (grade 2: millimetres).

#include "Legs.h"
#include "Model.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace heights {

class CellPairs {
public:
    // The cells. The first two stand only at the head of a chain; every layout starts with one.
    enum Cell {
        FirstTyped,           // the first route's start typed
        FirstNothing,         // the first route's start nothing gives (0, or counted back later)
        JunctionTyped,        // a junction whose start is typed, a few units off the route before's end
        JunctionCarried,      // a junction going on from the route before's end
        BranchCarried,        // a route starting on a benchmark inside an earlier route
        BranchTyped,          // the same, its start typed off where that route puts it
        LaterCarried,         // a route whose start only a later route (from the chain) reaches
        LaterTyped,           // the same, its start typed off where the later route puts it
        LaterThroughGiven,    // the same, the later route going through a height given inside it
        EndGiven,             // a route end given, a few units off where the route reaches it
        EndShortPair,         // a route ending on a short pair's backward benchmark, levelled
        EndShortPairGiven,    // the same, given there
        EndLongPair,          // a route ending on a long pair's benchmark reached twice, levelled
        EndLongPairGiven,     // the same, given there
        InsideGiven,          // a height given inside a route, a few units off the levelled one
        InsidePairGiven,      // a height given on a short pair's backward benchmark inside a route
        AfterBreakGiven,      // a section end inside a route, the benchmark after it given
        AfterBreakSeen,       // a section end going on from a benchmark the route passed before
        SplitPair,            // a short pair whose forward leg ends a route and whose backward leg opens the next
        SplitPairRootGiven,   // the same, the pair's common start given inside the first route
        JointTyped,           // two round trips: a later route number's joint typed
        JointCarried,         // two round trips: a later route number going on from the number before
        // (The cells below came later: their chains follow those of the cells above, which keep
        // their places and seeds.)
        FirstBenchStart,      // a route starting on the chain's first benchmark
        ReachFirstStart,      // a route from the chain's end reaching its first start (a few units off
                              // where the chain puts it: that start counted back, or given, holds)
        LongPairSplit,        // a long pair whose forward leg ends a route and whose backward leg opens the next
        LoopInGroup,          // two round trips: a loop inside a group, back to a benchmark it passed
        kCount,
        // Not a cell: a route of its own (typed start, new benchmarks) between two cells, so that
        // the second stands in route numbers not adjacent to the first's.
        Gap = 100
    };
    static constexpr int kFirstLater = FirstBenchStart;
    static const char* name(int c) {
        static const char* const names[] = {
            "first start typed", "first start nothing gives", "junction start typed", "junction start carried",
            "branch start carried", "branch start typed", "start only a later route reaches",
            "start typed off a later route", "start a later route through a given inner height reaches",
            "route end given", "route end on a short pair", "route end on a short pair, given",
            "route end on a long pair", "route end on a long pair, given", "given inside a route",
            "given on a pair's benchmark inside a route", "given after a section end",
            "after a section end, a benchmark seen before", "split pair", "split pair, its common start given",
            "two round trips joint typed", "two round trips joint carried", "start on the chain's first benchmark",
            "a route reaching the chain's first start", "long pair split", "a loop inside a group"};
        if (c == Gap) return "route numbers not adjacent";
        return c >= 0 && c < kCount ? names[c] : "?";
    }
    static bool first(int c) { return c == FirstTyped || c == FirstNothing; }
    static bool joint(int c) { return c == JointTyped || c == JointCarried || c == LoopInGroup; }
    // Cells two round trips cannot hold (pairs, section ends: the field book of two round trips
    // has none in these layouts).
    static bool noRoundTrips(int c) {
        return c == EndShortPair || c == EndShortPairGiven || c == EndLongPair || c == EndLongPairGiven ||
               c == InsidePairGiven || c == AfterBreakGiven || c == AfterBreakSeen || c == SplitPair ||
               c == SplitPairRootGiven || c == LongPairSplit;
    }

    // The chains made: every ordered pair (a, b) of cells (a first-start cell only at the head),
    // a two round trips joint never beside a cell two round trips cannot hold; then the chains of
    // three. Each a list of cells in chain order; a chain without a first-start cell starts with
    // one drawn from its seed.
    // Then every pair with a later cell; then, in route numbers not adjacent (a route of its own
    // between the two cells), every pair with one of the later cells and every sixth of the others
    // (RAVO_ONE_HEIGHT_GAPS=1: every pair).
    static std::vector<std::vector<int>> chains() {
        std::vector<std::vector<int>> out;
        const auto allowed = [](int a, int b) {
            return !(first(b) || (joint(a) && noRoundTrips(b)) || (joint(b) && noRoundTrips(a)));
        };
        for (int a = 0; a < kFirstLater; ++a)
            for (int b = 0; b < kFirstLater; ++b)
                if (allowed(a, b)) out.push_back({a, b});
        out.push_back({FirstNothing, InsideGiven, JunctionTyped});
        out.push_back({FirstNothing, InsideGiven, JunctionCarried, JunctionTyped});
        out.push_back({FirstNothing, JunctionTyped, LaterThroughGiven});
        out.push_back({FirstNothing, InsideGiven, JointTyped});
        out.push_back({FirstTyped, InsideGiven, JointTyped});
        out.push_back({FirstNothing, SplitPairRootGiven, JunctionTyped});
        for (int a = 0; a < kCount; ++a)
            for (int b = 0; b < kCount; ++b)
                if ((a >= kFirstLater || b >= kFirstLater) && allowed(a, b)) out.push_back({a, b});
        // The chain of the start counted back that a later route also reaches.
        out.push_back({FirstNothing, JunctionTyped, ReachFirstStart});
        out.push_back({FirstNothing, JunctionTyped, FirstBenchStart});
        const char* every = std::getenv("RAVO_ONE_HEIGHT_GAPS");
        int n = 0;
        for (int a = 0; a < kCount; ++a)
            for (int b = 0; b < kCount; ++b)
                if (allowed(a, b) && !joint(b) && (a >= kFirstLater || b >= kFirstLater || (every && *every == '1') || n++ % 6 == 0))
                    out.push_back({a, Gap, b});
        return out;
    }

    CellPairs(std::uint64_t seed, std::vector<int> cells) : rng_(seed), seed_(seed), cells_(std::move(cells)) {}

    Layout make() {
        L_ = Layout{};
        L_.seed = seed_;
        bool roundTrips = false;
        for (int c : cells_) roundTrips = roundTrips || (c != Gap && joint(c));
        static const char* const kinds[] = {"0", "2", "3", "4"};
        L_.kind = roundTrips ? "1" : kinds[pick(0, 3)];
        L_.grade = roundTrips ? 1 : pick(1, 2);
        L_.temperatures = true;
        for (int c : cells_) L_.shapes.insert(name(c));
        // (A start only a later route reaches needs that route to stand on a known height: the
        // levelling refuses it otherwise.)
        bool later = false;
        for (int c : cells_) later = later || c == LaterCarried || c == LaterTyped || c == LaterThroughGiven;
        const int head = pick(0, 1);
        if (!first(cells_.front())) apply(head || later ? FirstTyped : FirstNothing);
        for (int c : cells_) apply(c);
        return L_;
    }

private:
    Units unit() const { return L_.unit(); }
    Units run() { return (pick(-20000, 20000) / unit() * unit()) + (pick(0, 1) ? unit() : 0); }
    Units off() { return static_cast<Units>(pick(1, 9) * (pick(0, 1) ? 1 : -1)) * unit(); }
    std::string fresh() { return std::to_string(1001 + counter_++); }
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool typedOn(const std::string& bench) const { return givenAnywhere(L_, bench); }
    Units at(const std::string& bench) const {
        const auto it = h_.find(bench);
        return it == h_.end() ? 0 : it->second;
    }

    // A new route (two round trips: a new group's first number), or the next number of the group.
    Route& open(bool nextNumber = false) {
        if (!nextNumber) ++group_, number_ = 0;
        ++number_;
        char b[32];
        std::snprintf(b, sizeof b, "00%04d%02d", group_ % 10000, number_ % 100);
        L_.routes.push_back(Route{b, {}});
        return L_.routes.back();
    }
    Route& current() { return L_.routes.back(); }
    // A leg of the data kind (one way: run I only), the levelled height carried on.
    void leg(const std::string& from, const std::string& to, Role role, Units r, bool carry = true) {
        current().legs.push_back(L_.kind == "3" ? oneWay(from, to, role, r) : both(from, to, role, r));
        if (carry) h_[to] = at(from) + r;
    }
    std::string plain(const std::string& from, bool inside = true) {
        const std::string to = fresh();
        leg(from, to, Role::Plain, run());
        if (inside) inner_.push_back(to);
        return to;
    }
    // 1 or 2 plain legs from `from`; the last benchmark.
    std::string legs(std::string from) {
        for (int k = pick(1, 2); k > 0; --k) from = plain(from, k > 1);
        return from;
    }
    void type(const std::string& bench, Units height) {
        if (typedOn(bench)) return;
        L_.typed.push_back({current().route, bench, height});
        h_[bench] = height;
    }
    // A short pair from P: both legs in the current route; the backward benchmark (at the mean).
    std::string shortPair(const std::string& P) {
        const std::string stem = fresh();
        const Units r = run();
        leg(P, stem + "F", Role::ShortF, r);
        const Units r2 = r + (pick(0, 1) ? unit() : -unit());
        leg(P, stem + "B", Role::ShortB, r2);
        h_[stem + "B"] = meanOf(at(P) + r, at(P) + r2, unit());
        return stem + "B";
    }
    // A long pair from X: X → nF, nF → t, nB → t; t.
    std::string longPair(const std::string& X) {
        const std::string stem = fresh(), t = fresh();
        leg(X, stem + "F", Role::LongIn, run());
        h_[stem + "B"] = at(stem + "F");
        const Units r = run();
        leg(stem + "F", t, Role::LongF, r);
        const Units r2 = r + (pick(0, 1) ? unit() : -unit());
        leg(stem + "B", t, Role::LongB, r2, false);
        h_[t] = meanOf(at(stem + "F") + r, at(stem + "B") + r2, unit());
        return t;
    }

    void apply(int c) {
        switch (c) {
        case FirstTyped:
        case FirstNothing: {
            open();
            const std::string start = fresh();
            h_[start] = 0;
            first_ = start;
            if (c == FirstTyped) type(start, 500000 + pick(0, 99999) / unit() * unit());
            end_ = legs(start);
            return;
        }
        case Gap: {
            // A route of its own: its start typed, its benchmarks new; the chain goes on from
            // where it stood.
            const std::string keep = end_;
            open();
            const std::string start = fresh();
            h_[start] = 0;
            type(start, 300000 + pick(0, 99999) / unit() * unit());
            legs(start);
            end_ = keep;
            return;
        }
        case FirstBenchStart: {
            open();
            end_ = legs(first_);
            return;
        }
        case ReachFirstStart: {
            // From the chain's end to its first start, a few units off where the chain stands there.
            open();
            const std::string from = end_;
            const Units r = at(first_) - at(from) + off();
            current().legs.push_back(L_.kind == "3" ? oneWay(from, first_, Role::Plain, r) : both(from, first_, Role::Plain, r));
            end_ = legs(first_);
            return;
        }
        case LongPairSplit: {
            // X → nF, nF → t ending a route; nB → t opening the next, which goes on from t.
            open();
            const std::string X = plain(end_);
            const std::string stem = fresh(), t = fresh();
            leg(X, stem + "F", Role::LongIn, run());
            h_[stem + "B"] = at(stem + "F");
            const Units r = run();
            leg(stem + "F", t, Role::LongF, r);
            open();
            const Units r2 = r + (pick(0, 1) ? unit() : -unit());
            leg(stem + "B", t, Role::LongB, r2, false);
            h_[t] = meanOf(at(stem + "F") + r, at(stem + "B") + r2, unit());
            end_ = plain(t, false);
            return;
        }
        case LoopInGroup: {
            // K → A → B → K (observed: the group reaches K again a few units off) → C; the next
            // number of the group goes on from C.
            open();
            const std::string K = end_;
            const std::string A = plain(K), B = plain(A);
            const Units r = at(K) - at(B) + off();
            current().legs.push_back(both(B, K, Role::Plain, r));
            h_[K] = at(B) + r;
            end_ = plain(K, false);
            open(true);
            end_ = legs(end_);
            return;
        }
        case JunctionTyped:
        case JunctionCarried: {
            open();
            if (c == JunctionTyped) type(end_, at(end_) + off());
            end_ = legs(end_);
            return;
        }
        case BranchCarried:
        case BranchTyped: {
            const std::string from = inner_.empty() ? end_ : inner_[static_cast<std::size_t>(pick(0, static_cast<int>(inner_.size()) - 1))];
            open();
            if (c == BranchTyped) type(from, at(from) + off());
            end_ = legs(from);
            return;
        }
        case LaterCarried:
        case LaterTyped:
        case LaterThroughGiven: {
            // The route whose start nothing before gives, listed first; then the later route from
            // the chain's end to its start.
            const std::string S = fresh();
            open();
            const std::size_t early = L_.routes.size() - 1;
            h_[S] = 0;
            legs(S);
            open();
            std::string cur = end_;
            if (c == LaterThroughGiven) {
                const std::string K = plain(cur);
                type(K, at(K) + off());
                cur = K;
            }
            const Units r = run();
            leg(cur, S, Role::Plain, r);
            // The early route's benchmarks stand where the later route puts its start.
            const Units d = at(S);
            for (const Leg& l : L_.routes[early].legs) h_[l.to] += d;
            if (c == LaterTyped) L_.typed.push_back({L_.routes[early].route, S, at(S) + off()});
            end_ = L_.routes[early].legs.back().to;
            return;
        }
        case EndGiven: {
            open();
            end_ = legs(end_);
            type(end_, at(end_) + off());
            return;
        }
        case EndShortPair:
        case EndShortPairGiven: {
            open();
            const std::string P = plain(end_);
            end_ = shortPair(P);
            if (c == EndShortPairGiven) type(end_, at(end_) + off());
            return;
        }
        case EndLongPair:
        case EndLongPairGiven: {
            open();
            const std::string X = plain(end_);
            end_ = longPair(X);
            if (c == EndLongPairGiven) type(end_, at(end_) + off());
            return;
        }
        case InsideGiven: {
            open(L_.kind == "1" && !L_.routes.empty() && pick(0, 1));
            const std::string K = plain(end_);
            // (The levelling goes through it: what follows it in the route stays levelled.)
            const Units levelled = at(K);
            type(K, levelled + off());
            const Units given = at(K);
            h_[K] = levelled;
            end_ = plain(K, false);
            h_[K] = given;
            return;
        }
        case InsidePairGiven: {
            open();
            const std::string P = plain(end_);
            const std::string B = shortPair(P);
            const Units levelled = at(B);
            type(B, levelled + off());
            const Units given = at(B);
            h_[B] = levelled;
            end_ = plain(B, false);
            h_[B] = given;
            return;
        }
        case AfterBreakGiven: {
            open();
            plain(end_);
            const std::string Y = fresh();
            h_[Y] = at(end_);
            type(Y, at(Y) + 1000 * unit());
            end_ = plain(Y, false);
            return;
        }
        case AfterBreakSeen: {
            open();
            const std::string X = plain(end_);
            plain(X, false);
            end_ = plain(X, false);  // (X again after the section end)
            return;
        }
        case SplitPair:
        case SplitPairRootGiven: {
            open();
            const std::string P = plain(end_);
            const Units levelled = at(P);
            if (c == SplitPairRootGiven) type(P, levelled + off());
            const Units given = at(P);
            h_[P] = levelled;
            const std::string stem = fresh();
            const Units r = run();
            leg(P, stem + "F", Role::ShortF, r);
            open();
            const Units r2 = r + (pick(0, 1) ? unit() : -unit());
            leg(P, stem + "B", Role::ShortB, r2);
            h_[stem + "B"] = meanOf(at(P) + r, at(P) + r2, unit());
            h_[P] = given;
            end_ = plain(stem + "B", false);
            return;
        }
        case JointTyped:
        case JointCarried: {
            open();
            end_ = legs(end_);
            open(true);
            if (c == JointTyped) type(end_, at(end_) + off());
            end_ = legs(end_);
            return;
        }
        default: return;
        }
    }

    std::mt19937_64 rng_;
    std::uint64_t seed_;
    std::vector<int> cells_;
    Layout L_;
    std::map<std::string, Units> h_;  // where the levelling puts each benchmark (about)
    std::vector<std::string> inner_;
    std::string end_;
    std::string first_;  // the chain's first benchmark
    int counter_ = 0, group_ = 0, number_ = 0;
};

}  // namespace heights
