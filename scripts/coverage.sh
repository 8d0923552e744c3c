#!/usr/bin/env bash
# Which functions the played program runs: a gcc --coverage build (Debug, -O0, no sanitizers)
# of the program and the tests that play it (the program under Xvfb, the sample's end-to-end
# Mesa tests), run from zeroed counters, then gcov's function data summed per folder.
#
#   scripts/coverage.sh            build, run, report
#   COVERAGE_STEPS=report ...      only the report, from the counters the last run left
#   COVERAGE_STEPS="build run" ... any of build, run, report
#
# Writes build/coverage/coverage/folders.txt (functions run / total per folder, src/gameplay/<folder>
# and src/<library>), unrun-gameplay.txt (every game function never run: file:line, lines, name,
# and why, from scripts/coverage-reasons.txt) and reasons.txt (the count of each reason, what never
# ran without one, and the reasons of functions that now run). Not part of scripts/test.sh: the build and the played tests take the better part of an hour.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=${COVERAGE_BUILD:-build/coverage}
JOBS=${VN_JOBS:-4}
STEPS=${COVERAGE_STEPS:-build run report}
OUT=$BUILD/coverage
# The tests that play the program and the sample.
PROGRAM_TESTS='^gameplay_program/'
SAMPLE_TESTS='^gameplay_sample/.*Mesa'

has_step() { [[ " $STEPS " == *" $1 "* ]]; }

if has_step build; then
  command -v gcov >/dev/null || { echo "coverage: gcov missing (scripts/deps.sh installs gcc)" >&2; exit 1; }
  export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache} CCACHE_BASEDIR=$ROOT CCACHE_NOHASHDIR=1
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVN_SANITIZE= \
    -DVN_BUILD_BENCH=OFF -DVN_WERROR=OFF -DVN_SHARED_LIBS=OFF -DVN_UNITY_BUILD=ON \
    -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
    -DCMAKE_CXX_FLAGS_DEBUG="-O0" -DCMAKE_C_FLAGS_DEBUG="-O0" \
    -DCMAKE_CXX_FLAGS="--coverage" -DCMAKE_C_FLAGS="--coverage" \
    -DCMAKE_EXE_LINKER_FLAGS="--coverage" -DCMAKE_SHARED_LINKER_FLAGS="--coverage" >/dev/null
  echo "coverage: building (log: $BUILD/build.log)"
  ninja -C "$BUILD" -j "$JOBS" vexmoor gameplay_program_tests gameplay_sample_tests >"$BUILD/build.log" 2>&1 ||
    { tail -40 "$BUILD/build.log"; exit 1; }
fi

if has_step run; then
  # Zeroed counters: the report is of this run only.
  find "$BUILD" -name '*.gcda' -delete
  # Some cases run the program as another user: its counters must be writable to it too, or
  # its runtime's complaints land in the output those cases count.
  find "$BUILD" -name '*.gcno' -printf '%h\n' | sort -u | xargs -r chmod a+rwx
  umask 000
  echo "coverage: running the played tests (log: $BUILD/ctest.log)"
  status=0
  # One run, so that ctest's resource locks keep apart the suites that share the match port.
  ctest --test-dir "$BUILD" -R "($PROGRAM_TESTS)|($SAMPLE_TESTS)" -j "${VN_TEST_JOBS:-3}" \
    --output-on-failure >"$BUILD/ctest.log" 2>&1 || status=1
  grep -E '^[0-9]+% tests passed|\*\*\*Failed|Timeout' "$BUILD/ctest.log" || true
  # Failing tests still ran what they ran: the report goes on, and says so.
  [[ $status == 0 ]] || echo "coverage: some tests failed (see $BUILD/ctest.log); reporting what ran"
fi

if has_step report; then
  mkdir -p "$OUT"
  python3 "$ROOT/scripts/coverage-report.py" "$ROOT" "$BUILD" "$OUT" "$JOBS"
fi
