#!/usr/bin/env bash
# Builds every library, program and test with AddressSanitizer and
# UndefinedBehaviorSanitizer, then runs every test headless through CTest
# (with --build-only: builds and stops).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh"

build="$root/build/asan"
jobs="$(nproc)"
# Line tables only (-g1): sanitizer reports keep file and line, and compiling
# and linking cost far less than with full debug information.
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
  -DFENNO_SANITIZE=ON -DFENNO_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j "$jobs"
# The CPU time the build took (user and system of all its processes), to keep
# CI's cost in view.
echo "CPU time of the build, user and system (second line: the compilers and linkers):"
times
# The laid-out program folder holds the sample session and its first-start
# list and nothing a program made there: tests start the programs on copies.
laid_out() {
  local data
  data="$(cd "$build/program/DATA" && ls -A)"
  if [ "$data" != "FennoSample.zoz" ] || [ ! -f "$build/program/FileToAdd.kjs" ]; then
    echo "The program folder $build/program is not as the build lays it out ($1):" >&2
    echo "DATA holds: ${data//$'\n'/ }; FileToAdd.kjs $([ -f "$build/program/FileToAdd.kjs" ] || echo "missing")" >&2
    echo "(remove everything in $build/program/DATA and build again to lay it out anew)" >&2
    return 1
  fi
}
laid_out "after the build"
[ "${1:-}" = "--build-only" ] && exit 0

# shellcheck source=scripts/test-env.sh
. "$root/scripts/test-env.sh"
cd "$build"
status=0
ctest --output-on-failure --timeout 900 -j "$jobs" || status=$?
laid_out "after the tests" || status=1
exit "$status"
