#!/usr/bin/env bash
# Builds the suite with AddressSanitizer and UndefinedBehaviorSanitizer into a folder of its
# own (build-sanitize, or RAVO_SANITIZE_DIR) and runs every test under them, window tests
# included. Not part of CI: run it by hand before a change that touches memory handling is
# resolved. Any report fails the run.
#
# Leaks that belong to fontconfig, FreeType, GLib and Qt's plugins (caches they keep until the
# process ends) are suppressed by scripts/sanitize-lsan.supp; each entry there says why. An
# entry drops any leak with a matching frame anywhere on its allocating stack, so entries name
# the libraries' own allocating functions, never a library that calls into the suite (the
# file's header says more); tests/lsan_probe checks that a leak of the suite's own in a Qt
# slot is still reported.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${RAVO_SANITIZE_DIR:-$here/build-sanitize}"
jobs="${RAVO_JOBS:-$(nproc)}"
flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
config=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAVO_DEBUG_INFO=ON -DRAVO_BUILD_BENCH=OFF
        "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags"
        "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined"
        "-DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=address,undefined")
if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then
  config+=(-G Ninja)
fi
if command -v ccache >/dev/null 2>&1; then
  config+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$here" -B "$build" "${config[@]}"
# RAVO_SANITIZE_TARGETS (blank-separated) builds those targets only, for a run limited with
# ctest's -R to their tests.
if [ -n "${RAVO_SANITIZE_TARGETS:-}" ]; then
  # shellcheck disable=SC2086
  cmake --build "$build" -j "$jobs" --target ${RAVO_SANITIZE_TARGETS}
else
  cmake --build "$build" -j "$jobs"
fi

# halt_on_error: the first finding stops the program, so CTest fails the test that made it.
# detect_leaks: on, with the third-party suppressions. The programs the tests start (crash
# subjects, fakes, the suite's own executables) inherit the same settings.
# intercept_tls_get_addr=0: at the exit of a report window test, GCC 12's leak checker crashes
# while it reads the dynamic TLS of a library loaded at run time ("Tracer caught signal 11"
# after "DTLS ... at 0x...", the block's address bogus); leaks are still checked from every
# other root (stacks, static TLS, globals, registers).
# verify_asan_link_order=0: a test runs a program with a library of its own preloaded (one that
# refuses posix_fallocate, as some file systems do), which puts that library before the runtime
# in the program's library list; the runtime would refuse to start then, although the library
# replaces no function the runtime intercepts.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0:strict_string_checks=0:intercept_tls_get_addr=0:verify_asan_link_order=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$here/scripts/sanitize-lsan.supp:print_suppressions=0"
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs" "$@"
