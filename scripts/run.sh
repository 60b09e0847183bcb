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
  # A second RAVOHOME of the same user ends at once without a word (one copy per user, from
  # any program folder): say so here instead of ending silently.
  . "$here/scripts/running.sh"
  if lock="$(ravo_running_lock RAVOHOME)"; then
    echo "RAVOHOME は既に起動しています（$lock を保持しています）。二つ目は起動しません。" >&2
    echo "起動中の RAVOHOME の画面に切り替えるか、終了してからもう一度実行してください。" >&2
    exit 1
  fi
  cd "$prefix"
  exec ./RAVOHOME "$@"
fi
echo "プログラムフォルダ $prefix にインストールしました。メインプログラム RAVOHOME はまだビルドされていません。"
