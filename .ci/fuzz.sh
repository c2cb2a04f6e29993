#!/usr/bin/env bash
# CI: build the libFuzzer targets with clang (ASan + UBSan) and run each for a
# bounded time, starting from the seed corpus in fuzz/corpus/<target>/.
# Fails on any crash, hang (-timeout), leak or sanitizer report.
#
#   FUZZ_SECONDS   seconds per target (default 15; three targets, 45 s in all)
#   FUZZ_BUILD_DIR build directory (default build/fuzz)
#   CXX            the clang++ to use (default clang++)
#
# A failing input is kept as $FUZZ_BUILD_DIR/artifacts/<target>-crash-...
# (or -timeout-, -leak-); replay it with: $FUZZ_BUILD_DIR/fuzz/fuzz_<target> FILE
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${FUZZ_SECONDS:-15}"
build="${FUZZ_BUILD_DIR:-build/fuzz}"
cxx="${CXX:-clang++}"
targets=(arguments cutoff wildcard)

if ! command -v "$cxx" >/dev/null 2>&1 || ! command -v cmake >/dev/null 2>&1 ||
   ! command -v ninja >/dev/null 2>&1; then
  echo "Installing clang, cmake, ninja"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends clang libclang-rt-dev cmake ninja-build
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCULLDIRS_BUILD_FUZZERS=ON -DCULLDIRS_BUILD_TESTS=OFF
cmake --build "$build" --target "${targets[@]/#/fuzz_}"

artifacts="$build/artifacts"
mkdir -p "$artifacts"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"

failed=()
for target in "${targets[@]}"; do
  binary="$build/fuzz/fuzz_$target"
  seeds="fuzz/corpus/$target"
  log="$build/fuzz_$target.log"
  # New inputs go to a scratch corpus; the seeds in the repository stay as
  # they are.
  mkdir -p "$work/$target"
  echo "--- fuzz_$target for ${seconds}s"
  status=0
  "$binary" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -max_len=1024 \
    -print_final_stats=1 -artifact_prefix="$artifacts/$target-" \
    "$work/$target" "$seeds" >"$log" 2>&1 || status=$?
  runs="$(grep -a -o 'Done [0-9]* runs' "$log" | tail -n 1 || true)"
  # A sanitizer report always ends the run with a non-zero status here
  # (halt_on_error, -fno-sanitize-recover); the log is searched as well, so
  # that a report that somehow let the run go on still fails.
  if [ "$status" -ne 0 ] || [ -z "$runs" ] ||
     grep -a -q -E '^SUMMARY: |ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:' "$log"; then
    echo "fuzz_$target FAILED (status $status); the end of $log:"
    tail -n 40 "$log"
    ls -1 "$artifacts/$target-"* 2>/dev/null || true
    failed+=("$target")
  else
    cov="$(grep -a -o 'cov: [0-9]*' "$log" | tail -n 1 || true)"
    echo "fuzz_$target: $runs, $cov, no crash, hang or sanitizer report"
  fi
done

if [ "${#failed[@]}" -gt 0 ]; then
  echo "Fuzzing failed: ${failed[*]}"
  exit 1
fi
echo "Fuzzing passed"
