#!/usr/bin/env bash
# Installs every Debian package the program and its tests need. Safe to run again.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-translations-l10n
    libqt6sql6-sqlite libqt6sql6-psql
    libsqlite3-dev libpq-dev libssl-dev libxlsxwriter-dev zlib1g-dev libcups2-dev cups
    libgoogle-perftools-dev
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    fonts-wqy-microhei xvfb xauth poppler-utils
    postgresql
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -q
    $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
