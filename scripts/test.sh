#!/usr/bin/env bash
# Builds and runs every test: an AddressSanitizer + UndefinedBehaviorSanitizer build of the
# whole tree, a ThreadSanitizer build of the threaded tests, and bounded fuzz runs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

jobs=$(nproc)
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_BASEDIR="$PWD"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}"
# Tests never talk to a real X server, whatever the caller's session has.
unset DISPLAY

status=0

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVN_SANITIZE=address,undefined \
      -DVN_BUILD_BENCH=ON > /dev/null
cmake --build build/asan -j "$jobs"
ctest --test-dir build/asan -j "$jobs" --output-on-failure || status=1

echo "== ThreadSanitizer build of the threaded tests"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVN_SANITIZE=thread > /dev/null
cmake --build build/tsan -j "$jobs" --target threaded_tests
if ctest --test-dir build/tsan -N -L threaded | grep -q "Total Tests: [1-9]"; then
  ctest --test-dir build/tsan -j "$jobs" -L threaded --output-on-failure || status=1
fi

if [ -n "$(ls fuzz/*_fuzz.cpp 2>/dev/null)" ]; then
  echo "== Fuzz targets (bounded runs)"
  cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVN_SANITIZE=address \
        -DVN_BUILD_TESTS=OFF -DVN_BUILD_FUZZ=ON \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ > /dev/null
  cmake --build build/fuzz -j "$jobs"
  for target in build/fuzz/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    name=$(basename "$target"); name=${name#fuzz_}
    corpus=$(mktemp -d)
    [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$corpus/"
    echo "-- $name"
    "$target" -runs="${FUZZ_RUNS:-20000}" -max_len=65536 -timeout=10 "$corpus" 2>&1 | tail -n 2 \
      || status=1
    rm -rf "$corpus"
  done
fi

exit $status
