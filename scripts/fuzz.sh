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
# (listed in its ravo_fuzz CORPUS) so that CTest replays it from then on. Leaks are checked
# with the suppressions of scripts/sanitize-lsan.supp (third-party caches kept until exit).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${RAVO_FUZZ_BUILD:-$root/build-fuzz}
jobs=${RAVO_FUZZ_JOBS:-4}

if [ "${1:-}" = "" ]; then
    echo "usage: $0 <target> [seconds] [libFuzzer options...] | --list" >&2
    exit 2
fi

# The targets and their seed folders, read from the ravo_fuzz calls (a call may run over
# several lines; comments are dropped first): "<name> <folder> <seed dirs...>".
targets() {
    for f in "$root"/tests/fuzz/*/CMakeLists.txt; do
        dir=$(dirname "$f")
        { sed 's/#.*//' "$f" | tr '\n' ' '; echo; } | sed 's/ravo_fuzz(/\n&/g' |
            sed -n 's/^ravo_fuzz( *\([A-Za-z0-9_]*\)\([^)]*\)).*/\1 \2/p' |
            while read -r name rest; do
                # The words after CORPUS, up to the next keyword or the end of the call.
                dirs=$(echo "$rest" | awk '{ on = 0; for (i = 1; i <= NF; i++) {
                    if ($i == "CORPUS") { on = 1; continue }
                    if ($i == "SOURCES" || $i == "LIBS") { on = 0; continue }
                    if (on) printf "%s ", $i } }')
                set --
                for d in $dirs; do set -- "$@" "$dir/$d"; done
                echo "$name" "$(basename "$dir")" "$@"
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

line=$(targets | awk -v t="$target" '$1 == t')
folder=$(echo "$line" | cut -d' ' -f2)
seeds=$(echo "$line" | cut -d' ' -f3-)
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
# Runs started side by side share the build folder: one builds at a time.
if command -v flock >/dev/null 2>&1; then
    flock "$build/.build-lock" cmake --build "$build" -j "$jobs" --target "${target}_fuzzer"
else
    cmake --build "$build" -j "$jobs" --target "${target}_fuzzer"
fi

corpus=$build/corpus/$target
crashes=$build/crashes/$target
mkdir -p "$corpus" "$crashes"
# The leak suppressions of scripts/sanitize.sh: memory that fontconfig, Qt's plugins and
# the like keep until the process ends (the template target lays text out through Qt).
export LSAN_OPTIONS="suppressions=$root/scripts/sanitize-lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# shellcheck disable=SC2086
exec "$build/tests/fuzz/$folder/${target}_fuzzer" \
    -max_total_time="$seconds" -artifact_prefix="$crashes/" -print_final_stats=1 "$@" "$corpus" $seeds
