#!/usr/bin/env bash
# CI, Windows: cross-builds culldirs.exe and the test programs with
# mingw-w64 (preset "windows": Release, warnings as errors), then runs under
# Wine, in a private Wine prefix made for this run:
#   - the unit tests (the logic on the in-memory host),
#   - the tests of the Windows host on real files, in a time zone with
#     daylight saving and with a directory link to look at,
#   - the end-to-end checks of culldirs.exe (tests/windows/e2e.sh).
# Ends with "N passed, N failed" over all of them; exits 1 on any failure.
#
# CULLDIRS_WINDOWS_BUILD_DIR builds elsewhere than the preset's build/windows.
set -uo pipefail
cd "$(dirname "$0")/.."

BUILD=${CULLDIRS_WINDOWS_BUILD_DIR:-build/windows}
PASSED=0
FAILED=0
SKIPPED=0
finish() {
  echo "$PASSED passed, $FAILED failed"
  [ "$FAILED" -eq 0 ] && exit 0
  exit 1
}

echo "--- build (mingw-w64)"
CONFIGURE_LOG=$(mktemp)
if ! cmake --preset windows -B "$BUILD" >"$CONFIGURE_LOG" 2>&1; then
  cat "$CONFIGURE_LOG"
  rm -f "$CONFIGURE_LOG"
  FAILED=$((FAILED + 1))
  finish
fi
rm -f "$CONFIGURE_LOG"
if ! cmake --build "$BUILD"; then
  FAILED=$((FAILED + 1))
  finish
fi

export WINEDEBUG=-all
WINEPREFIX=$(mktemp -d /tmp/culldirs-wine.XXXXXX)
export WINEPREFIX
SCRATCH=$(mktemp -d /tmp/culldirs-windows-ci.XXXXXX)
cleanup() {
  wineserver -k 2>/dev/null
  rm -rf "$WINEPREFIX" "$SCRATCH"
}
trap cleanup EXIT
echo "--- Wine prefix $WINEPREFIX"
wineboot -i >/dev/null 2>&1
wineserver -w

# gtest_run NAME PROGRAM [ENV...]: runs a GoogleTest program under Wine and
# adds its counts.
gtest_run() {
  local name=$1 program=$2
  shift 2
  echo "--- $name"
  local log="$SCRATCH/$name.log"
  env "$@" wine "$program" >"$log" 2>&1
  local status=$?
  grep -E '^\[  (FAILED|SKIPPED) |^\[==========\]|^\[  PASSED  \]' "$log"
  local passed failed skipped
  passed=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\..*/\1/p' "$log" | tail -1)
  failed=$(sed -n 's/^\[  FAILED  \] \([0-9]*\) tests\?, listed below:.*/\1/p' "$log" | tail -1)
  skipped=$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) tests\?, listed below:.*/\1/p' "$log" | tail -1)
  if [ -z "$passed" ] && [ -z "$failed" ]; then
    echo "$name did not finish (exit status $status):"
    tail -20 "$log"
    failed=1
  elif [ "$status" -ne 0 ] && [ -z "$failed" ]; then
    echo "$name ended with exit status $status"
    failed=1
  fi
  PASSED=$((PASSED + ${passed:-0}))
  FAILED=$((FAILED + ${failed:-0}))
  SKIPPED=$((SKIPPED + ${skipped:-0}))
}

gtest_run unit-tests "$BUILD/tests/unit/culldirs_unit_tests.exe"

# Wine makes no junctions and no Windows symbolic links, but shows a Unix
# symbolic link to a directory as a directory reparse point.
mkdir -p "$SCRATCH/links" "$SCRATCH/link-target"
: >"$SCRATCH/link-target/keep"
ln -s "$SCRATCH/link-target" "$SCRATCH/links/directory-link"
LINK="Z:${SCRATCH//\//\\}\\links\\directory-link"
gtest_run windows-host-tests "$BUILD/tests/windows/culldirs_windows_host_tests.exe" \
  TZ=America/New_York CULLDIRS_TEST_DIRECTORY_LINK="$LINK"
if [ ! -e "$SCRATCH/link-target/keep" ]; then
  echo "the host tests reached through the directory link"
  FAILED=$((FAILED + 1))
fi

echo "--- end-to-end checks"
E2E_LOG="$SCRATCH/e2e.log"
bash tests/windows/e2e.sh "$BUILD/culldirs.exe" | tee "$E2E_LOG"
e2e_counts=$(tail -1 "$E2E_LOG")
if [[ "$e2e_counts" =~ ^([0-9]+)\ passed,\ ([0-9]+)\ failed$ ]]; then
  PASSED=$((PASSED + BASH_REMATCH[1]))
  FAILED=$((FAILED + BASH_REMATCH[2]))
else
  echo "the end-to-end checks did not finish"
  FAILED=$((FAILED + 1))
fi

echo "--- the .zip package"
if (cd "$BUILD" && cpack -G ZIP >"$SCRATCH/cpack.log" 2>&1) &&
   zip=$(ls "$BUILD"/culldirs-*.zip 2>/dev/null | head -1) && [ -n "$zip" ] &&
   python3 -c 'import sys, zipfile; names = zipfile.ZipFile(sys.argv[1]).namelist(); sys.exit(0 if any(n.endswith("bin/culldirs.exe") for n in names) and any(n.endswith("culldirs.1") for n in names) else 1)' "$zip"; then
  echo "ok   $(basename "$zip") holds bin/culldirs.exe and the manual page"
  PASSED=$((PASSED + 1))
else
  cat "$SCRATCH/cpack.log"
  echo "FAIL the .zip package"
  FAILED=$((FAILED + 1))
fi

echo "--- Windows: $SKIPPED skipped"
finish
