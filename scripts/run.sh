#!/usr/bin/env bash
# Builds a release build, lays out the program folder (the programs, their
# folders, the databases built from resources/ and the sample session with its
# first-start list) and starts the analysis program there.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh"

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DFENNO_BUILD_TESTS=OFF -DFENNO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

program="$build/program"
echo "Program folder: $program"
if [ ! -x "$program/FennoTrelvo" ]; then
  echo "The analysis program is not built yet; the program folder holds:"
  ls -1 "$program"
  exit 0
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found. To run without one, start it headless:"
  echo "  QT_QPA_PLATFORM=offscreen $program/FennoTrelvo $program/DATA/FennoSample.zoz"
  echo "or in a virtual display:"
  echo "  xvfb-run -a $program/FennoTrelvo $program/DATA/FennoSample.zoz"
  exit 1
fi
cd "$program"
# Without arguments the bundled sample session is opened, so a run shows at once.
if [ "$#" -eq 0 ] && [ -f "$program/DATA/FennoSample.zoz" ]; then
  set -- "$program/DATA/FennoSample.zoz"
fi
exec "$program/FennoTrelvo" "$@"
