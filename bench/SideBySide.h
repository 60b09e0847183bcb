#pragma once
// Runs a program's way and the direct way of the same work in every iteration, taking turns
// at going first, and reports each way's mean time per iteration:
//   layer_ms   the program's way
//   direct_ms  the direct way
//   ratio      layer / direct over all iterations
// For work of a few milliseconds: the load from elsewhere on a shared machine changes over
// seconds, and run side by side both ways see the same load. `before` (untimed) runs ahead of
// each way, e.g. to give it a fresh copy of its input.

#include <benchmark/benchmark.h>

#include <chrono>

namespace bench {

inline void noSetUp() {}

template <class Program, class Direct, class ProgramSetUp = void (*)(), class DirectSetUp = void (*)()>
void sideBySide(benchmark::State& state, Program program, Direct direct, ProgramSetUp programSetUp = noSetUp,
                DirectSetUp directSetUp = noSetUp) {
    using Clock = std::chrono::steady_clock;
    auto timed = [](auto& setUp, auto& work) {
        setUp();
        const auto t0 = Clock::now();
        work();
        return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    double programSeconds = 0, directSeconds = 0;
    bool programFirst = true;
    for (auto _ : state) {
        if (programFirst) {
            programSeconds += timed(programSetUp, program);
            directSeconds += timed(directSetUp, direct);
        } else {
            directSeconds += timed(directSetUp, direct);
            programSeconds += timed(programSetUp, program);
        }
        programFirst = !programFirst;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["layer_ms"] = programSeconds / n * 1e3;
    state.counters["direct_ms"] = directSeconds / n * 1e3;
    state.counters["ratio"] = directSeconds > 0 ? programSeconds / directSeconds : 0;
}

}  // namespace bench
