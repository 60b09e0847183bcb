#!/usr/bin/env bash
# Draws every form of every program offscreen and writes the pictures
# into docs/screens (shown in the README). Run it after changing a form, then commit them.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${RAVO_BUILD_DIR:-$here/build}"
cmake -S "$here" -B "$build" >/dev/null
cmake --build "$build" --target test_screens -j "$(nproc)"
mkdir -p "$here/docs/screens"
RAVO_SCREENS_DIR="$here/docs/screens" QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 \
  "$build/tests/screens/test_screens" --gtest_filter='Screens.*:*ProgramScreens*:ViewerScreens.*'
