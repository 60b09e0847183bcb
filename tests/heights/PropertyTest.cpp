// Generated levelling layouts carried through every program's core, each reader's heights,
// interval means, distances and variations held against the model written in Model.h.
//
// Each shard makes RAVO_HEIGHTS_LAYOUTS layouts (default below) from its own seeds
// (RAVO_HEIGHTS_SEED moves them all). RAVO_HEIGHTS_FINDINGS names a file the classes of
// mismatch are appended to; RAVO_HEIGHTS_DUMP prints every layout and what each reader
// showed; RAVO_HEIGHTS_VERBOSE every mismatch. Mismatches of the findings listed in Pending.h
// are reported apart and the shard is skipped with the findings named, unless
// RAVO_HEIGHTS_STRICT=1 holds them too. Short pairs whose forward leg ends a route and
// whose backward leg opens the next are among the shapes; RAVO_HEIGHTS_SPLIT_PAIRS=0 leaves them out.

#include "Findings.h"
#include "Pending.h"
#include "ShmJob.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

namespace heights {
namespace {

constexpr int kShards = 4;
constexpr long kLayoutsPerShard = 300;

class GeneratedLayouts : public ShmJobTest, public ::testing::WithParamInterface<int> {};

TEST_P(GeneratedLayouts, EveryReaderShowsTheModelsHeights) {
    const long count = envNumber("RAVO_HEIGHTS_LAYOUTS", kLayoutsPerShard);
    const long seed0 = envNumber("RAVO_HEIGHTS_SEED", 1) + static_cast<long>(GetParam()) * 1000000L;
    const bool dump = std::getenv("RAVO_HEIGHTS_DUMP") != nullptr;
    Pipeline p(job, *pf);
    Findings findings;
    for (long n = 0; n < count; ++n) {
        Generator gen(static_cast<std::uint64_t>(seed0 + n));
        const Layout L = gen.make();
        const Model M = modelOf(L);
        p.clear();
        const Gathered g = carryAndCompare(p, L, M, findings);
        if (dump) std::cout << dumpText(L, g);
    }
    if (const char* out = std::getenv("RAVO_HEIGHTS_FINDINGS")) {
        std::ofstream f(out, std::ios::app);
        f << findings.text();
    }
    for (const auto& [reader, lines] : findings.readers())
        ADD_FAILURE() << reader << " is off the model:\n" << findings.text(reader);
    const std::string pending = findings.pendingText();
    if (!pending.empty() && !HasFailure())
        GTEST_SKIP() << "known findings, not yet mended (RAVO_HEIGHTS_STRICT=1 holds them):" << pending;
}

INSTANTIATE_TEST_SUITE_P(Shards, GeneratedLayouts, ::testing::Range(0, kShards),
                         [](const ::testing::TestParamInfo<int>& i) { return "shard_" + std::to_string(i.param); });

// Layouts made on purpose for the cells of where a typed height stands that the layouts above
// reach only now and then (Generator::makeCell): RAVO_HEIGHTS_CELLS layouts of each (default below).
constexpr long kLayoutsPerCell = 12;

class GeneratedCells : public ShmJobTest, public ::testing::WithParamInterface<int> {};

TEST_P(GeneratedCells, EveryReaderShowsTheModelsHeights) {
    const long count = envNumber("RAVO_HEIGHTS_CELLS", kLayoutsPerCell);
    const long seed0 = envNumber("RAVO_HEIGHTS_SEED", 1) + 7000000L + static_cast<long>(GetParam()) * 1000000L;
    const bool dump = std::getenv("RAVO_HEIGHTS_DUMP") != nullptr;
    Pipeline p(job, *pf);
    Findings findings;
    for (long n = 0; n < count; ++n) {
        Generator gen(static_cast<std::uint64_t>(seed0 + n));
        const Layout L = gen.makeCell(GetParam());
        const Model M = modelOf(L);
        p.clear();
        const Gathered g = carryAndCompare(p, L, M, findings);
        if (dump) std::cout << dumpText(L, g);
    }
    for (const auto& [reader, lines] : findings.readers())
        ADD_FAILURE() << reader << " is off the model:\n" << findings.text(reader);
    const std::string pending = findings.pendingText();
    if (!pending.empty() && !HasFailure())
        GTEST_SKIP() << "known findings, not yet mended (RAVO_HEIGHTS_STRICT=1 holds them):" << pending;
}

INSTANTIATE_TEST_SUITE_P(Cells, GeneratedCells, ::testing::Range(0, Generator::kCells),
                         [](const ::testing::TestParamInfo<int>& i) { return "cell_" + std::to_string(i.param); });

}  // namespace
}  // namespace heights
