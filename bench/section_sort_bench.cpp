// The automatic sort of a field book of 10,000 section rows (5,000 groups of one
// section and its closing row, runs forward and back over 2,500 benchmarks, shuffled)
// beside a plain std::sort of the same rows by label.

#include <benchmark/benchmark.h>

#include "fieldbook/core/SectionEdit.h"

#include <algorithm>
#include <random>
#include <string>

namespace {

fieldbook::SectionGrid shuffledBook() {
    using namespace fieldbook;
    std::vector<std::vector<SectionRow>> groups;
    int no = 0;
    const auto add = [&](const std::string& from, const std::string& to) {
        ++no;
        char key[8];
        std::snprintf(key, sizeof key, "%04d", no % 10000);
        SectionRow member{}, closing{};
        member[colLabel] = std::string(key) + "-001";
        closing[colLabel] = std::string(key) + "-999";
        for (SectionRow* r : {&member, &closing}) {
            (*r)[colFrom] = from;
            (*r)[colTo] = to;
            (*r)[colDist] = "100";
            (*r)[colHeight] = "1.0000";
        }
        groups.push_back({member, closing});
    };
    for (int b = 0; b < 2500; ++b) {
        const std::string a = "BM" + std::to_string(b), c = "BM" + std::to_string(b + 1);
        add(a, c);
        add(c, a);
    }
    std::mt19937 rng(7);
    std::shuffle(groups.begin() + 1, groups.end(), rng);
    SectionGrid g;
    g.rows.resize(1);
    for (const auto& grp : groups) {
        for (const SectionRow& r : grp) g.rows.push_back(r);
        g.rows.emplace_back();
    }
    return g;
}

void BM_AutoSort(benchmark::State& state) {
    const fieldbook::SectionGrid book = shuffledBook();
    for (auto _ : state) {
        fieldbook::SectionGrid g = book;
        benchmark::DoNotOptimize(fieldbook::FcAutoSortExecute(g, "BM0", "BM1"));
    }
}
BENCHMARK(BM_AutoSort)->Unit(benchmark::kMillisecond);

void BM_PlainSortByLabel(benchmark::State& state) {
    const fieldbook::SectionGrid book = shuffledBook();
    for (auto _ : state) {
        fieldbook::SectionGrid g = book;
        std::stable_sort(g.rows.begin() + 1, g.rows.end(),
                         [](const auto& a, const auto& b) { return a[0] < b[0]; });
        benchmark::DoNotOptimize(g.rows.data());
    }
}
BENCHMARK(BM_PlainSortByLabel)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
