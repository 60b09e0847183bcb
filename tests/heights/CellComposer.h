#pragma once
// Layouts that compose the cells of where a height stands at random: chains of junction links
// with branch routes, typed junction starts a few tenths of a millimetre off the levelled
// height, heights typed inside routes (one-way kinds too), a first route ending on a given
// pair, and groups of two round trips of 2 to 4 numbers with typed starts and joints.

#include "Legs.h"
#include "Model.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace heights {

// Layouts that compose the cells of where a height stands at random.
class CellComposer {
public:
    explicit CellComposer(std::uint64_t seed) : rng_(seed), seed_(seed) {}

    Layout make() {
        Layout L;
        L.seed = seed_;
        const int shape = pick(0, 3);
        if (shape == 3) return groups(L);
        static const char* const kinds[] = {"0", "2", "3", "4"};
        L.kind = kinds[pick(0, 3)];
        L.grade = pick(1, 2);
        L.temperatures = true;
        const Units unit = L.unit();
        const bool oneWay = L.kind == "3";
        std::vector<std::string> inner;  // plain benchmarks inside routes, for branches
        // Where the levelling puts each benchmark reached by plain legs from the first start
        // (the runs' mean is the run itself: no rod correction), for heights typed near it.
        std::map<std::string, Units> levelled;
        auto legOf = [&](const std::string& from, const std::string& to, Role role) {
            const Units run = pick(-20000, 20000) / unit * unit + (pick(0, 1) ? unit : 0);
            if (role == Role::Plain && levelled.count(from)) levelled[to] = levelled[from] + run;
            return oneWay ? heights::oneWay(from, to, role, run) : both(from, to, role, run);
        };
        // A few tenths of a millimetre (grade 2: millimetres) off where the levelling puts it.
        auto near = [&](const std::string& bench, Units far) {
            const auto at = levelled.find(bench);
            if (at == levelled.end()) return far;
            const Units h = at->second + pick(1, 9) * unit * (pick(0, 1) ? 1 : -1);
            levelled[bench] = h;
            return h;
        };
        int number = 0;
        auto routeName = [&] {
            char b[32];
            std::snprintf(b, sizeof b, "00%04d01", ++number % 10000);
            return std::string(b);
        };
        // The first route: from a typed start, or from nothing (a later typed junction or a
        // given pair end then gives what there is).
        const std::string first = fresh();
        const bool typedFirst = pick(0, 2) > 0;
        const Units firstHeight = 500000 + pick(0, 99999) / unit * unit;
        levelled[first] = typedFirst ? firstHeight : 0;
        std::string end;
        {
            Route r{routeName(), {}};
            std::string cur = first;
            const int n = pick(1, 3);
            for (int k = 0; k < n; ++k) {
                const std::string next = fresh();
                r.legs.push_back(legOf(cur, next, Role::Plain));
                if (k + 1 < n) inner.push_back(next);
                cur = next;
            }
            // At times the first route ends on a pair, given at its backward benchmark.
            if (!oneWay && pick(0, 2) == 0) {
                const std::string stem = fresh();
                r.legs.push_back(legOf(cur, stem + "F", Role::ShortF));
                r.legs.push_back(legOf(cur, stem + "B", Role::ShortB));
                cur = stem + "B";
                L.typed.push_back({r.route, cur, 1000000 + pick(0, 99999) / unit * unit});
                levelled[cur] = L.typed.back().height;
            }
            if (typedFirst) L.typed.push_back({r.route, first, firstHeight});
            L.routes.push_back(r);
            end = cur;
        }
        // Links: junctions on from the end (a typed start a few tenths of a millimetre off where
        // the levelling reaches it, or far off), or branches from a benchmark inside.
        for (int k = pick(1, 3); k > 0; --k) {
            Route r{routeName(), {}};
            const bool branch = !inner.empty() && pick(0, 3) == 0;
            std::string cur = branch ? inner[static_cast<std::size_t>(pick(0, static_cast<int>(inner.size()) - 1))] : end;
            const std::string from = cur;
            const int n = pick(1, 3);
            for (int j = 0; j < n; ++j) {
                const std::string next = fresh();
                r.legs.push_back(legOf(cur, next, Role::Plain));
                if (j + 1 < n) inner.push_back(next);
                cur = next;
            }
            if (!branch && pick(0, 2) == 0 && !typedOn(L, from)) {
                // A typed junction start a few tenths of a millimetre off where the levelling
                // reaches it, or far off (its route before hanging on nothing).
                L.typed.push_back({r.route, from, pick(0, 1) ? near(from, 700000) : 700000 + pick(0, 99999) / unit * unit});
            }
            // A height typed inside the route now and then (one-way data takes it too).
            if (r.legs.size() > 1 && pick(0, 3) == 0) {
                const std::string in = r.legs.front().to;
                if (!typedOn(L, in)) L.typed.push_back({r.route, in, near(in, 800000)});
            }
            L.routes.push_back(r);
            if (!branch) end = cur;
        }
        // At times a route closing on the first route's start from a later benchmark.
        if (!typedFirst && pick(0, 1) == 1) {
            Route r{routeName(), {}};
            const std::string from = fresh();
            r.legs.push_back(legOf(from, first, Role::Plain));
            L.typed.push_back({r.route, from, 400000 + pick(0, 99999) / unit * unit});
            L.routes.push_back(r);
        }
        return L;
    }

private:
    // Groups of two round trips: numbers of 2 to 4 per group, with typed group starts and typed
    // joints, a group's first number at times going on from the group before's end.
    Layout groups(Layout& L) {
        L.kind = "1";
        L.grade = 1;
        L.temperatures = true;
        std::string end = fresh();
        bool anyTyped = false;
        for (int group = 1, count = pick(1, 2); group <= count; ++group) {
            std::string cur = group == 1 || pick(0, 1) == 1 ? end : fresh();
            for (int number = 1, numbers = pick(2, 4); number <= numbers; ++number) {
                char b[32];
                std::snprintf(b, sizeof b, "00%04d%02d", group % 10000, number % 100);
                Route r{b, {}};
                const std::string from = cur;
                for (int j = pick(1, 2); j > 0; --j) {
                    const std::string next = fresh();
                    r.legs.push_back(both(cur, next, Role::Plain, pick(-20000, 20000)));
                    cur = next;
                }
                // A typed start on the group's first number, a typed joint on a later one.
                if (!typedOn(L, from) && pick(0, 2) == 0) {
                    L.typed.push_back({r.route, from, 250000 + pick(0, 99999)});
                    anyTyped = true;
                }
                L.routes.push_back(r);
            }
            end = cur;
        }
        if (!anyTyped) L.typed.push_back({L.routes.front().route, L.routes.front().legs.front().from, 100000});
        return L;
    }

    static bool typedOn(const Layout& L, const std::string& bench) {
        for (const TypedHeight& t : L.typed)
            if (t.bench == bench) return true;
        return false;
    }
    std::string fresh() { return std::to_string(1001 + counter_++); }
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    std::mt19937_64 rng_;
    std::uint64_t seed_;
    int counter_ = 0;
};

}  // namespace heights
