#!/bin/sh
# Builds the suite's fuzz targets with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in their own build folder and runs one of them.
#
#   scripts/fuzz.sh <target> [seconds] [extra libFuzzer options...]
#   scripts/fuzz.sh --list
#
# <target> is a name given to ravo_fuzz in tests/fuzz/*/CMakeLists.txt (fieldbook_import,
# hdfile_prev, ...). The run starts from the target's checked-in seed folder, keeps what it
# finds in build-fuzz/corpus/<target> and writes a failing input as
# build-fuzz/crashes/<target>/crash-*; copy such a file into the target's crashes/ folder
# (listed in its ravo_fuzz CORPUS) so that CTest replays it from then on.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${RAVO_FUZZ_BUILD:-$root/build-fuzz}
jobs=${RAVO_FUZZ_JOBS:-4}

if [ "${1:-}" = "" ]; then
    echo "usage: $0 <target> [seconds] [libFuzzer options...] | --list" >&2
    exit 2
fi

# The targets and their seed folders, read from the ravo_fuzz calls.
targets() {
    for f in "$root"/tests/fuzz/*/CMakeLists.txt; do
        sed -n 's/^ravo_fuzz(\([A-Za-z0-9_]*\) .*CORPUS \([^)]*\)).*/\1 \2/p' "$f" |
            while read -r name dirs; do
                set --
                for d in $dirs; do set -- "$@" "$(dirname "$f")/$d"; done
                echo "$name" "$@"
            done
    done
}

if [ "$1" = "--list" ]; then
    targets | cut -d' ' -f1
    exit 0
fi

target=$1
seconds=${2:-60}
[ $# -ge 2 ] && shift 2 || shift 1

seeds=$(targets | awk -v t="$target" '$1 == t { $1 = ""; print }')
if [ -z "$seeds" ]; then
    echo "no fuzz target named $target (see $0 --list)" >&2
    exit 2
fi

command -v clang++ >/dev/null 2>&1 || {
    echo "$0 needs clang with libFuzzer (Debian: apt-get install clang)" >&2
    exit 2
}
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAVO_DEBUG_INFO=OFF \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
        -DRAVO_FUZZ=ON -DRAVO_BUILD_BENCH=OFF
fi
cmake --build "$build" -j "$jobs" --target "${target}_fuzzer"

corpus=$build/corpus/$target
crashes=$build/crashes/$target
mkdir -p "$corpus" "$crashes"
# shellcheck disable=SC2086
exec "$build/tests/fuzz/$(targets | awk -v t="$target" '$1 == t { print $2 }' | sed "s#$root/tests/fuzz/##; s#/.*##")/${target}_fuzzer" \
    -max_total_time="$seconds" -artifact_prefix="$crashes/" -print_final_stats=1 "$@" "$corpus" $seeds
