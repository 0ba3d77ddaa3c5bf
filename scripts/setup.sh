#!/usr/bin/env bash
# Installs what building, running and testing need on a fresh Debian 12 machine.
set -euo pipefail
packages=(build-essential cmake ninja-build pkgconf ccache qt6-base-dev qt6-charts-dev qt6-svg-dev
  qt6-translations-l10n libqt6sql6-sqlite libqt6sql6-psql libsqlite3-dev libxlsxwriter-dev libzip-dev libfreexl-dev libzint-dev libicu-dev
  libsodium-dev libgtest-dev zbar-tools fonts-wqy-microhei xvfb xauth poppler-utils postgresql postgresql-client sqlite3
  unzip)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q "${missing[@]}"
fi
