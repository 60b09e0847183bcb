#!/usr/bin/env bash
# Prints the first page of every report the report program prints today (filled with the
# tests' jobs, the cover sheets and the accuracy-control sheet with the longest texts the
# entry forms take, and with texts stored longer than their frames print) and copies the page images into docs/reports (shown in the README).
# The tests write them as <build>/reports/<name>.png; run this after changing a report or
# the renderer, then commit the pictures.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${RAVO_BUILD_DIR:-$here/build}"
cmake -S "$here" -B "$build" >/dev/null
cmake --build "$build" --target test_reports_core test_seikahyou_sheet test_seikahyou_landscape test_reports_hensa -j "$(nproc)"
rm -rf "$build/reports"
QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 "$build/tests/reports/test_reports_core" \
  --gtest_filter='*LongTexts*:*HeadTexts*:*FirstPageLooksAsTheReferenceImage*:*StoredTexts*:*DaenStoredPlaceNames*:*DisplayNumbers*' >/dev/null
for t in test_seikahyou_sheet test_seikahyou_landscape; do
  QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 "$build/tests/reports/$t" \
    --gtest_filter='*LooksAsTheReferenceImage*:*LongTexts*:*LongCrew*:*StoredTexts*:*DisplayNumbers*' >/dev/null
done
QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 "$build/tests/reports/test_reports_hensa" \
  --gtest_filter='*FirstPagesLookAsTheReferenceImages*:*LongestNames*' >/dev/null
mkdir -p "$here/docs/reports"
cp "$build"/reports/*.png "$here/docs/reports/"
ls "$here/docs/reports"
