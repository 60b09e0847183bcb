#!/usr/bin/env bash
# Builds the suite, installs it into the program folder ./suite and starts the main program there.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/deps.sh"
build="${RAVO_BUILD_DIR:-$here/build}"
prefix="${RAVO_PROGRAM_DIR:-$here/suite}"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)"
cmake --install "$build" --prefix "$prefix"
if [ -x "$prefix/RAVOHOME" ]; then
  cd "$prefix"
  exec ./RAVOHOME "$@"
fi
echo "The program folder is installed in $prefix; the main program RAVOHOME is not built yet."
