#!/usr/bin/env bash
# Builds and runs every test: an AddressSanitizer + UndefinedBehaviorSanitizer build of the
# whole tree, a ThreadSanitizer build of the threaded tests, and bounded fuzz runs. Warnings
# are errors here. Each phase prints a short summary and the output of failing tests only; the
# full logs stay under build/.
#   VN_JOBS    parallel jobs for builds and tests (default: every core)
#   FUZZ_RUNS  inputs per fuzz target (default 20000)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

jobs="${VN_JOBS:-$(nproc)}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_BASEDIR="$PWD"
# Objects compiled in another clone of the tree are reused: paths are rebased on the clone, and
# the working directory (which only the debugger's source look-up uses) stays out of the key.
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
# The leak checker's exit scan takes a thread's dynamic TLS block (a thread_local of a module
# loaded by dlopen, e.g. Mesa's LLVM) to be as long as the word before it says; when the block
# lands 16 bytes into a page it reads the sanitizer's own chunk header there as glibc's, scans
# gigabytes past the block and crashes ("Tracer caught signal 11"). Without the __tls_get_addr
# hook the blocks are found through the thread's TLS vector like any other heap block, so leaks
# are still reported and nothing a thread_local holds is taken for one.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp}"
# Tests never talk to a real X server, whatever the caller's session has.
unset DISPLAY

status=0
# failed STAGE: marks the run failed and names the stage in the closing line, which a reader of
# the output's tail sees even when the stage's own report scrolled away.
failed_stages=()
failed() {
  status=1
  failed_stages+=("$1")
}

# The layers first: a few greps, and a crossing is worth knowing before a long build.
echo "== Layers of the engine and the libraries"
bash scripts/check-layers.sh || failed "layers"

# took START: the time since START (a value of $SECONDS), as "12m05s"; each step prints it so a
# slow run shows where its time went.
took() {
  local s=$(( SECONDS - $1 ))
  printf '%dm%02ds' $(( s / 60 )) $(( s % 60 ))
}

# build DIR [cmake --build arguments...]: builds quietly into DIR/build.log; on failure shows
# the errors and warnings with their context.
build() {
  local dir=$1; shift
  local log="$dir/build.log" start=$SECONDS
  if cmake --build "$dir" -j "$jobs" "$@" > "$log" 2>&1; then
    echo "built ($(grep -c '^\[' "$log" || true) steps in $(took $start); log: $log)"
    return 0
  fi
  echo "BUILD FAILED after $(took $start) (log: $log):"
  grep -E -A8 '(error|warning):' "$log" | head -n 200 || tail -n 60 "$log"
  return 1
}

# run_ctest DIR [ctest arguments...]: the output of failing tests and ctest's closing lines;
# the per-test progress lines go to DIR/ctest.log only.
run_ctest() {
  local dir=$1; shift
  local log="$dir/ctest.log" start=$SECONDS
  local rc=0
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure "$@" > "$log" 2>&1 || rc=1
  grep -v -E '^ *Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* +Passed +[0-9.]+ sec$|^Test project ' \
    "$log" | sed -e '/^$/N;/^\n$/D' || true
  echo "(tests ran in $(took $start); full test log: $log)"
  return $rc
}

# fuzz_one TARGET: a bounded run of one fuzz target; writes its summary line (or its failure and
# the crash report) to $FUZZ_WORK/<name>.summary.
fuzz_one() {
  local exe="$FUZZ_ROOT/$1" name corpus artifacts log seeds summary
  name=$(basename "$1"); name=${name#fuzz_}
  corpus="$FUZZ_WORK/corpus/$name"
  artifacts="$FUZZ_ROOT/build/fuzz/artifacts/$name"
  log="$FUZZ_WORK/$name.log"
  summary="$FUZZ_WORK/$name.summary"
  rm -rf "$corpus"; mkdir -p "$corpus" "$artifacts"
  seeds=0
  if [ -d "$FUZZ_ROOT/fuzz/corpus/$name" ]; then
    cp -r "$FUZZ_ROOT/fuzz/corpus/$name/." "$corpus/"
    seeds=$(find "$FUZZ_ROOT/fuzz/corpus/$name" -type f | wc -l)
  fi
  # A fixed seed makes the run repeatable: what passes here passes in CI. Longer
  # exploration runs take FUZZ_SEED=0 (random) and more FUZZ_RUNS.
  if (cd "$FUZZ_WORK" && "$exe" -runs="${FUZZ_RUNS:-20000}" -seed="${FUZZ_SEED:-1}" -max_len=65536 \
        -timeout=10 -artifact_prefix="$artifacts/" "$corpus" > "$log" 2>&1); then
    # libFuzzer's closing line: "#N DONE cov: C ft: F corp: I/S ...".
    local done_line runs cov ft inputs bytes
    done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1 || true)
    runs=$(sed -E 's/^#([0-9]+).*/\1/' <<< "$done_line")
    cov=$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<< "$done_line")
    ft=$(sed -nE 's/.* ft: ([0-9]+).*/\1/p' <<< "$done_line")
    inputs=$(sed -nE 's/.* corp: ([0-9]+)\/.*/\1/p' <<< "$done_line")
    bytes=$(sed -nE 's/.* corp: [0-9]+\/([0-9a-zA-Z]+).*/\1/p' <<< "$done_line")
    printf -- '-- %-20s %7s runs  cov %5s  ft %6s  corpus %s inputs, %s (from %s seeds)\n' \
      "$name" "${runs:-?}" "${cov:-?}" "${ft:-?}" "${inputs:-?}" "${bytes:-?}" "$seeds" > "$summary"
  else
    { echo "-- $name FAILED (log: $log; crash inputs: $artifacts/)"
      grep -E -A40 '^==[0-9]+==ERROR|^SUMMARY|deadly signal|Test unit written' "$log" \
        | head -n 60 || tail -n 40 "$log"; } > "$summary"
  fi
}

# Every build here is a unity build (batches of sources, one translation unit a batch): each
# header is parsed once a batch rather than once a source, about a third of the CPU time of
# compiling the same sources one by one. GCC's builds keep their precompiled headers for the
# sources and targets that stay out of the batches.
unity=(-DVN_UNITY_BUILD=ON)

# No debug information in the sanitizer builds: the reports still name each frame's function
# (from the symbol table) and UBSan's its file and line, and every compile and link is lighter.
debug=(-DCMAKE_CXX_FLAGS_DEBUG="-O0" -DCMAKE_C_FLAGS_DEBUG="-O0" -DVN_LINE_TABLES=OFF)

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build (clang)"
# Clang: it compiles this build in about half the CPU time GCC takes. GCC's warnings stay
# checked by the ThreadSanitizer build below, which compiles every library and the game.
# The benchmarks are built and started by the ThreadSanitizer build, whose shared libraries
# make their links cheap.
# A folder an earlier script configured with GCC starts afresh: CMake drops every other setting
# given here when it finds the compiler changed, and would build without the sanitizers.
if [ -f build/asan/CMakeCache.txt ] && \
   ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=\(.*/\)\?clang++$' build/asan/CMakeCache.txt; then
  rm -rf build/asan/CMakeCache.txt build/asan/CMakeFiles
fi
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVN_SANITIZE=address,undefined \
      -DVN_BUILD_BENCH=OFF -DVN_WERROR=ON -DVN_SHARED_LIBS=OFF "${debug[@]}" "${unity[@]}" \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ > /dev/null
if build build/asan; then
  # The program suites each drive two real programs by synthetic input under Xvfb and wait on
  # what their windows show, and a loaded machine stretches every step and wait: a suite that
  # fails is run once more, so a fault that shows twice fails the stage (every failed run's
  # output stays printed).
  # A program suite loads the machine about three cores' worth: at most a third as many of
  # them run at once as there are jobs (two at the least).
  displays=$(( jobs / 3 > 2 ? jobs / 3 : 2 ))
  printf '{"version":{"major":1,"minor":0},"local":[{"displays":[{"id":"0","slots":%d}]}]}\n' \
    "$displays" > "$PWD/build/asan/displays.json"
  run_ctest build/asan --repeat until-pass:2 --resource-spec-file "$PWD/build/asan/displays.json" \
    || failed "AddressSanitizer tests"
else
  failed "AddressSanitizer build"
fi

echo "== ThreadSanitizer build of the threaded tests and the benchmarks (GCC)"
# Shared libraries: the test programs share one copy of the instrumented libraries instead of
# each linking hundreds of megabytes. Each benchmark program starts and lists its benchmarks
# (ctest label "bench").
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVN_SANITIZE=thread \
      -DVN_BUILD_BENCH=ON -DVN_WERROR=ON -DVN_SHARED_LIBS=ON "${debug[@]}" "${unity[@]}" > /dev/null
if build build/tsan --target threaded_tests benchmarks; then
  if ctest --test-dir build/tsan -N -L 'threaded|bench' | grep -q "Total Tests: [1-9]"; then
    run_ctest build/tsan -L 'threaded|bench' || failed "ThreadSanitizer tests"
  fi
else
  failed "ThreadSanitizer build"
fi

if [ -n "$(find fuzz -name '*_fuzz.cpp' 2>/dev/null | head -n 1)" ]; then
  echo "== Fuzz targets (bounded runs: ${FUZZ_RUNS:-20000} inputs each)"
  cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVN_SANITIZE=address \
        -DVN_BUILD_TESTS=OFF -DVN_BUILD_FUZZ=ON -DVN_WERROR=ON \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${unity[@]}" > /dev/null
  if build build/fuzz --target fuzz_targets; then
    # Runs happen in build/fuzz/work: the corpus grows there, crash inputs land in
    # build/fuzz/artifacts/<target>/, and nothing is written into the source tree. The targets
    # run side by side, one a job; their summaries print in name order once all are done.
    export FUZZ_WORK="$PWD/build/fuzz/work" FUZZ_ROOT="$PWD"
    export -f fuzz_one
    rm -f "$FUZZ_WORK"/*.summary
    mkdir -p "$FUZZ_WORK"
    fuzz_start=$SECONDS
    targets=$(find build/fuzz/fuzz -maxdepth 1 -name 'fuzz_*' -type f -perm -u+x | sort)
    xargs -r -P "$jobs" -I{} bash -c 'fuzz_one "$1"' _ {} <<< "$targets" || true
    summaries=$(find "$FUZZ_WORK" -maxdepth 1 -name '*.summary' | sort)
    if [ "$(wc -w <<< "$summaries")" -ne "$(wc -w <<< "$targets")" ]; then
      echo "-- FAILED: $(wc -w <<< "$targets") fuzz targets, $(wc -w <<< "$summaries") summaries"
      failed "fuzz targets (a run left no summary)"
    fi
    # The passing targets' lines first, then the failing ones' reports, so a failure stays in
    # the output's tail.
    bad=()
    for summary in $summaries; do
      if grep -q '^-- [^ ]* FAILED' "$summary"; then
        bad+=("$summary")
      else
        cat "$summary"
      fi
    done
    for summary in "${bad[@]}"; do
      cat "$summary"
      failed "fuzz target $(basename "$summary" .summary)"
    done
    echo "(fuzz runs took $(took $fuzz_start))"
  else
    failed "fuzz build"
  fi
fi

if [ $status -eq 0 ]; then
  echo "== Done in $(took 0): every stage passed"
else
  echo "== Done in $(took 0): FAILED: $(IFS=,; sed 's/,/, /g' <<< "${failed_stages[*]}")"
fi
exit $status
