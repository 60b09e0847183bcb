#!/usr/bin/env bash
# Installs the Debian packages the suite builds and tests with, when any is missing.
set -euo pipefail
pkgs=(g++ cmake make ninja-build lld pkg-config
      libgtest-dev libgmock-dev libbenchmark-dev
      qt6-base-dev qt6-serialport-dev
      libsqlite3-dev zlib1g-dev nlohmann-json3-dev libarchive-dev lhasa
      fonts-ipafont-gothic fonts-ipafont-mincho qt6-translations-l10n
      poppler-utils libcups2-dev
      locales)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
fi
# The tests also run the runtime's cases under a comma-decimal locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  echo "Generating the locale de_DE.UTF-8"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
