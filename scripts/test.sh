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
[ "${1:-}" = "--build-only" ] && exit 0

# shellcheck source=scripts/test-env.sh
. "$root/scripts/test-env.sh"
cd "$build"
ctest --output-on-failure --timeout 900 -j "$jobs"
