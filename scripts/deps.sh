#!/usr/bin/env bash
# Makes sure the Debian packages the suite builds and tests with are present.
# As root it installs what is missing; otherwise it prints the one apt-get line needed.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config lld
  libsqlite3-dev libusb-1.0-0-dev qt6-base-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libumockdev-dev umockdev
  libfftw3-dev
  tzdata
  qt6-base-dev-tools libqt6opengl6-dev xvfb xauth poppler-utils python3-xlrd
  # A window manager for the tests that run real windows under Xvfb, and the
  # toolkit's own translations for its standard dialogs.
  openbox x11-utils qt6-translations-l10n
  python3 fonts-ipafont-gothic
  # Two common font sets: DejaVu (always there) and Liberation, which takes
  # "Arial" wherever it is installed; the text-fit tests run under both.
  fonts-dejavu-core fonts-liberation2 fontconfig
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" ccache >/dev/null || \
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
else
  echo "Missing packages. Run as root:"
  echo "  apt-get install -y ${missing[*]}"
  exit 1
fi
