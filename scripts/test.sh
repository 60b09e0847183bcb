#!/usr/bin/env bash
# Builds the suite with its tests and runs them all.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/deps.sh"
build="${RAVO_BUILD_DIR:-$here/build}"
jobs="${RAVO_JOBS:-$(nproc)}"
config=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
# Ninja when it is installed, for a new build folder (a folder keeps the generator it has).
if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then
  config+=(-G Ninja)
fi
# CI builds from scratch and never debugs: no debug information there (same optimisation).
# RAVO_DEBUG_INFO=ON|OFF chooses either way.
debug_info=ON
[ -z "${CI:-}" ] || debug_info=OFF
config+=(-DRAVO_DEBUG_INFO="${RAVO_DEBUG_INFO:-$debug_info}")
# CI runs the tests only: the benchmarks (run by hand) are not built there.
# RAVO_BUILD_BENCH=ON|OFF chooses either way.
build_bench=ON
[ -z "${CI:-}" ] || build_bench=OFF
config+=(-DRAVO_BUILD_BENCH="${RAVO_BUILD_BENCH:-$build_bench}")
cmake -S "$here" -B "$build" "${config[@]}"
cmake --build "$build" -j "$jobs"
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs"
