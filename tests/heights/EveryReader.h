#pragma once
// A named layout levelled and read by every program's core (the levelling save, the variation
// editor and book, the orthometric, ellipse and single-route closure loads and the stored
// orthometric set, the books from results, the results table's rows, the results file's P06
// records and the preliminary report), each benchmark line held against the height worked out
// by hand.

#include "Legs.h"
#include "Pipeline.h"
#include "ShmJob.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace heights {

// A benchmark of a route at one height on every line of every reader; `restarting`: the height
// of readers that start again at a height given inside a route, where it differs.
struct Want {
    std::string route, bench;
    Units height;
    std::optional<Units> restarting;
};

// A named layout and its benchmarks' heights by hand.
struct NamedLayout {
    std::string name;
    Layout layout;
    std::vector<Want> wants;
    std::string allowed;  // a step's problem the case expects (its text's start), none when empty
};
inline void PrintTo(const NamedLayout& c, std::ostream* os) { *os << c.name; }

class EveryReaderTest : public ShmJobTest {
protected:
    // The layout levelled, reopened unchanged, and read by every reader: each reader's line of a
    // wanted benchmark shows its height by hand, every wanted benchmark is shown somewhere, and
    // every reader shows some of them. `dumpVariable`: the environment variable that prints what
    // the readers gathered.
    void expectEveryReaderShowsTheOneHeight(const NamedLayout& c, const char* dumpVariable) {
        const Layout& L = c.layout;
        const Model M = modelOf(L);
        Pipeline p(job, *pf);
        Gathered g;
        ASSERT_TRUE(p.level(L, g)) << (g.problems.empty() ? std::string() : g.problems.front());
        EXPECT_EQ(g.reopened.what, "") << g.reopened.route << " " << g.reopened.bench
                                       << "\nbefore: " << g.reopened.before << "\nafter:  " << g.reopened.after;
        // The levelling's stored rows as one more reader: the heights of route starts and ends and
        // the heights given (a height given inside a route on its row, as a reader starting again
        // there shows it; the rows after it where the levelling goes through it), the others blank.
        Reading saved{"levelling save", "", {}, {}, false, false};
        for (const StoredRow& s : g.levelled)
            if (!vb::Trim(s.height).empty()) saved.lines.push_back({s.route, s.bench, s.height, false});
        p.everyReader(L, M, g);
        for (const std::string& problem : g.problems)
            if (c.allowed.empty() || problem.rfind(c.allowed, 0) != 0) ADD_FAILURE() << problem;
        std::vector<Reading> readings = g.readings;
        readings.push_back(saved);
        if (std::getenv(dumpVariable)) std::cout << dumpText(L, g);
        auto text = [&](Units u) { return L.grade == 1 ? fixed4(u) : fixed3(u); };
        std::set<std::string> seen;
        for (const Want& w : c.wants) {
            int lines = 0;
            bool typedHere = false;
            for (const TypedHeight& t : L.typed) typedHere = typedHere || (t.route == w.route && t.bench == w.bench);
            for (const Reading& rd : readings) {
                for (const Line& l : rd.lines) {
                    const std::string route = vb::Trim(l.route).empty() ? vb::Trim(rd.route) : vb::Trim(l.route);
                    if (vb::Trim(l.bench) != w.bench || route != vb::Trim(w.route)) continue;
                    ++lines;
                    seen.insert(rd.reader);
                    const bool restarts = rd.givenRestarts || (&rd == &readings.back() && typedHere);
                    const Units expected = restarts && w.restarting ? *w.restarting : w.height;
                    const std::optional<Units> got = heightUnits(l.height);
                    EXPECT_TRUE(got && *got == expected) << rd.reader << " " << w.route << " " << w.bench
                                                         << ": shows \"" << l.height << "\", by hand " << text(expected);
                }
            }
            EXPECT_GT(lines, 0) << "no reader shows " << w.route << " " << w.bench;
        }
        std::vector<std::string> readers = {"levelling save",
                                            "variation editor",
                                            "orthometric load",
                                            "orthometric set stored (KansokuSeikaDataSeihyou)",
                                            "ellipse load",
                                            "single-route closure load",
                                            "results table rows (ellipse)",
                                            "results file (RAVOFILE, orthometric)",
                                            "preliminary report"};
        // (The books read the results of data kind "0".)
        if (L.kind == "0")
            for (const char* book : {"variation book (RAVOTREND)", "book from results (orthometric, heights)",
                                     "book from results (orthometric, results)", "book from results (ellipse, heights)"})
                readers.push_back(book);
        for (const std::string& reader : readers) EXPECT_TRUE(seen.count(reader)) << reader << " showed none of the benchmarks";
    }
};

}  // namespace heights
