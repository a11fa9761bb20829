#!/usr/bin/env bash
# Runs the whole test suite several rounds in a row on a machine kept busy,
# as a loaded CI machine is: builds like test.sh, then keeps every core busy
# with a second, full build of the tree in a build folder of its own (built
# from clean again and again), and meanwhile runs `ctest -j <jobs>` round
# after round with test.sh's environment. Stops the load at the end and exits
# non-zero when a round fails (the rounds stop there; CTest's log is in
# build/asan/Testing/Temporary/LastTest.log).
#
#   scripts/stress-tests.sh [--rounds N] [--jobs J] [--load build|cpu|none]
#
# Defaults: 3 rounds of `ctest -j 16`, load `build`. `--load cpu` keeps every
# core busy with plain busy loops instead (quicker to start, no second build
# folder); `--load none` runs the rounds on the machine as it is.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

rounds=3
jobs=16
load=build
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --load) load="$2"; shift 2 ;;
    -h|--help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "stress-tests: unknown argument $1 (see --help)" >&2; exit 2 ;;
  esac
done
case "$load" in build|cpu|none) ;; *) echo "stress-tests: --load is build, cpu or none" >&2; exit 2 ;; esac

"$root/scripts/test.sh" --build-only

loader=
stop_load() {
  if [ -n "$loader" ]; then
    # The load runs in a process group of its own: end the whole group.
    kill -TERM -- "-$loader" 2>/dev/null || true
    wait "$loader" 2>/dev/null || true
    loader=
    echo "stress-tests: load stopped"
  fi
}
trap stop_load EXIT INT TERM

cores="$(nproc)"
case "$load" in
  build)
    loadbuild="$root/build/stress-load"
    cmake -S "$root" -B "$loadbuild" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFENNO_BUILD_BENCH=OFF >/dev/null
    # From clean each time, so that the build never runs out of work.
    setsid bash -c "while :; do cmake --build '$loadbuild' --target clean >/dev/null 2>&1;
                    cmake --build '$loadbuild' -j $cores >/dev/null 2>&1; done" &
    loader=$!
    echo "stress-tests: a full build of the tree in $loadbuild keeps $cores cores busy"
    ;;
  cpu)
    setsid bash -c "for _ in \$(seq $cores); do while :; do :; done & done; wait" &
    loader=$!
    echo "stress-tests: $cores busy loops keep every core busy"
    ;;
esac

# shellcheck source=scripts/test-env.sh
. "$root/scripts/test-env.sh"
cd "$root/build/asan"
for round in $(seq 1 "$rounds"); do
  echo "stress-tests: round $round of $rounds, ctest -j $jobs ($(date -u +%H:%M:%S) UTC)"
  if ! ctest --output-on-failure --timeout 900 -j "$jobs"; then
    echo "stress-tests: round $round of $rounds failed" >&2
    exit 1
  fi
done
echo "stress-tests: $rounds rounds passed"
