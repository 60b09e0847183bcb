#pragma once
// A route's single-route closure as the correction screen makes it, for tests that save closures
// route by route and read what the next route's load starts from.

#include "corr/core/Corr.h"
#include "dao/Dao.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace closure_test {

// The closure of `key` loaded into `g`.
inline void loadClosure(dao::Database& db, const corr::core::SetKey& key, const corr::core::Formats& f, vb::TextGrid& g,
                        corr::core::tanrosen::Lists& lists) {
    corr::core::tanrosen::initGrid(g);
    corr::core::tanrosen::load(db, key, f, g, lists);
}

// Loads the closure of `key`, types `known` on the line that ends the route at `last`, computes
// it between `first` and `last` (with the records around the set the load gave) and saves it.
// Returns each benchmark line as loaded, "bench=height".
inline std::vector<std::string> closeAndSave(dao::Database& db, const corr::core::SetKey& key,
                                             const corr::core::Formats& f, const std::string& first,
                                             const std::string& last, const std::string& known) {
    namespace tr = corr::core::tanrosen;
    vb::TextGrid g;
    tr::Lists lists;
    loadClosure(db, key, f, g, lists);
    std::vector<std::string> loaded;
    for (int r = 1; r < g.Rows(); ++r) {
        if (g.at(r, tr::BM).empty()) continue;
        loaded.push_back(g.at(r, tr::BM) + "=" + g.at(r, tr::HEIGHT));
        if (g.at(r, tr::BM) == last && g.at(r, tr::FLAG) == "-1") g.set(r, tr::RESULT, known);
    }
    EXPECT_EQ(tr::knownWithoutHeight(g, key.code, {first, last}), "") << key.route;
    tr::compute(g, key.code, {first, last}, f, &lists.edges);
    tr::save(db, key, g);
    return loaded;
}

// Each benchmark line of the closure of `key` as loaded: "bench=height/result".
inline std::vector<std::string> closureLines(dao::Database& db, const corr::core::SetKey& key,
                                             const corr::core::Formats& f) {
    namespace tr = corr::core::tanrosen;
    vb::TextGrid g;
    tr::Lists lists;
    loadClosure(db, key, f, g, lists);
    std::vector<std::string> out;
    for (int r = 1; r < g.Rows(); ++r)
        if (!g.at(r, tr::BM).empty())
            out.push_back(g.at(r, tr::BM) + "=" + g.at(r, tr::HEIGHT) + "/" + g.at(r, tr::RESULT));
    return out;
}

}  // namespace closure_test
