#!/usr/bin/env bash
# Runs the whole test suite several rounds in a row on a machine kept busy,
# as a loaded CI machine is: builds like test.sh, then keeps every core busy
# with a second, full build of the tree in a build folder of its own (built
# from clean again and again), and meanwhile runs `ctest -j <jobs>` round
# after round with test.sh's environment, telling the load average as each
# round starts. Stops the load at the end and exits non-zero when a round
# fails (the rounds stop there; CTest's log is in
# build/asan/Testing/Temporary/LastTest.log). Interrupted, it stops the round
# and the load and exits 130 (INT) or 143 (TERM). The load build's output is in
# build/stress-load/load-build.log; should the load build fail, the script says
# so and keeps the cores busy with busy loops instead.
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
    -h|--help) sed -n '2,/^set /p' "$0" | grep '^#' | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "stress-tests: unknown argument $1 (see --help)" >&2; exit 2 ;;
  esac
done
case "$load" in build|cpu|none) ;; *) echo "stress-tests: --load is build, cpu or none" >&2; exit 2 ;; esac

"$root/scripts/test.sh" --build-only

# The load and the round each run in a session of their own (setsid: its id
# is the process's), so that everything they start (the compilers of a
# build, the tests of a round) is found and ended with them.
end_session() {
  local sid="$1"
  kill -TERM -- "-$sid" 2>/dev/null || true
  pkill -TERM -s "$sid" 2>/dev/null || true
  for _ in $(seq 100); do
    pgrep -s "$sid" >/dev/null || break
    sleep 0.1
  done
  pkill -KILL -s "$sid" 2>/dev/null || true
  wait "$sid" 2>/dev/null || true
}

loader=
tester=
stop_load() {
  if [ -n "$loader" ]; then
    end_session "$loader"
    loader=
    echo "stress-tests: load stopped"
  fi
}
interrupted() {
  trap - INT TERM
  echo "stress-tests: $1 received, stopping" >&2
  if [ -n "$tester" ]; then
    end_session "$tester"
    tester=
  fi
  stop_load
  exit "$2"
}
trap stop_load EXIT
trap 'interrupted INT 130' INT
trap 'interrupted TERM 143' TERM

cores="$(nproc)"
busy_loops="for _ in \$(seq $cores); do while :; do :; done & done; wait"
case "$load" in
  build)
    loadbuild="$root/build/stress-load"
    mkdir -p "$loadbuild"
    log="$loadbuild/load-build.log"
    # From clean each time, so that the build never runs out of work; each
    # pass's output replaces the last one's in the log. A build that fails
    # (the configuration too) is told, and busy loops take its place.
    setsid bash -c "
      build() {
        cmake -S '$root' -B '$loadbuild' -G Ninja -DCMAKE_BUILD_TYPE=Release -DFENNO_BUILD_BENCH=OFF &&
        cmake --build '$loadbuild' --target clean && cmake --build '$loadbuild' -j $cores
      }
      while build >'$log' 2>&1; do :; done
      echo 'stress-tests: the load build failed (its output: $log); busy loops keep the cores busy instead' >&2
      tail -n 5 '$log' | sed 's/^/stress-tests:   /' >&2
      $busy_loops" &
    loader=$!
    echo "stress-tests: a full build of the tree in $loadbuild keeps $cores cores busy (output: $log)"
    ;;
  cpu)
    setsid bash -c "$busy_loops" &
    loader=$!
    echo "stress-tests: $cores busy loops keep every core busy"
    ;;
esac

# shellcheck source=scripts/test-env.sh
. "$root/scripts/test-env.sh"
cd "$root/build/asan"
for round in $(seq 1 "$rounds"); do
  echo "stress-tests: round $round of $rounds, ctest -j $jobs ($(date -u +%H:%M:%S) UTC," \
       "load average $(cut -d' ' -f1-3 /proc/loadavg))"
  # In the background, so that a signal is handled at once, not after the round.
  setsid ctest --output-on-failure --timeout 900 -j "$jobs" &
  tester=$!
  status=0
  wait "$tester" || status=$?
  tester=
  if [ "$status" -ne 0 ]; then
    echo "stress-tests: round $round of $rounds failed" >&2
    exit 1
  fi
done
echo "stress-tests: $rounds rounds passed"
