#!/usr/bin/env bash
# CI: build the .deb with CPack, install it with apt-get as a user would, run
# culldirs from PATH, check that its manual page renders, and remove the
# package again (also when a check fails).
#
#   PACKAGE_BUILD_DIR  build directory (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."

build="${PACKAGE_BUILD_DIR:-build/release}"
export DEBIAN_FRONTEND=noninteractive

fail() {
  echo "package check FAILED: $*"
  exit 1
}

missing=()
command -v cmake >/dev/null 2>&1 || missing+=(cmake)
command -v ninja >/dev/null 2>&1 || missing+=(ninja-build)
command -v c++ >/dev/null 2>&1 || missing+=(g++)
command -v dpkg-shlibdeps >/dev/null 2>&1 || missing+=(dpkg-dev)
command -v man >/dev/null 2>&1 || missing+=(man-db)
command -v groff >/dev/null 2>&1 || missing+=(groff-base)
if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if dpkg -s culldirs >/dev/null 2>&1; then
  fail "a culldirs package is installed already; remove it first (apt-get remove culldirs)"
fi

echo "--- build and package"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCULLDIRS_BUILD_TESTS=OFF
cmake --build "$build"
rm -f "$build"/culldirs_*.deb
(cd "$build" && cpack -G DEB)
debs=("$build"/culldirs_*.deb)
[ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one culldirs_*.deb in $build"
deb_name="$(basename "${debs[0]}")"
echo "built $deb_name"

echo "--- package contents"
dpkg-deb --info "${debs[0]}"
contents="$(dpkg-deb --contents "${debs[0]}")"
echo "$contents"
for path in ./usr/bin/culldirs ./usr/share/man/man1/culldirs.1.gz; do
  grep -q " $path\$" <<<"$contents" || fail "$path is not in the package"
done
for field in Package:culldirs Section:utils; do
  [ "$(dpkg-deb --field "${debs[0]}" "${field%%:*}")" = "${field#*:}" ] || fail "field ${field%%:*} is not ${field#*:}"
done
[ -n "$(dpkg-deb --field "${debs[0]}" Maintainer)" ] || fail "no Maintainer"
dpkg-deb --field "${debs[0]}" Depends | grep -q libc6 || fail "Depends does not name libc6"

scratch="$(mktemp -d)"
installed=0
cleanup() {
  if [ "$installed" -eq 1 ]; then
    echo "--- removing the package"
    apt-get purge -y -q culldirs || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

echo "--- apt-get install ./$deb_name"
(cd "$build" && apt-get install -y -q "./$deb_name")
installed=1
dpkg -s culldirs >/dev/null 2>&1 || fail "dpkg does not know culldirs after the install"

echo "--- culldirs from PATH"
hash -r
program="$(command -v culldirs || true)"
[ "$program" = /usr/bin/culldirs ] || fail "culldirs on PATH is '$program', not /usr/bin/culldirs"
[ "$(dpkg -S /usr/bin/culldirs | cut -d: -f1)" = culldirs ] || fail "/usr/bin/culldirs is not the package's"

status=0
banner="$(culldirs --version)" || status=$?
echo "$banner"
[ "$status" -eq 0 ] || fail "culldirs --version gave status $status"
[ "$(sed -n 2p <<<"$banner")" = "CULLDIRS (Directory culler) for OS/2 and DOS" ] || fail "banner line 1"
[ -n "$(sed -n 3p <<<"$banner")" ] || fail "no credit line in the banner"
[ "$(sed -n 4p <<<"$banner")" = "Version 1.02" ] || fail "banner line 3"

status=0
usage="$(culldirs)" || status=$?
[ "$status" -eq 2 ] || fail "culldirs without arguments gave status $status, not 2"
grep -qxF 'CULLDIRS [-flags] <filename>' <<<"$usage" || fail "no usage text without arguments"

# A dry run, then the real one, on a directory of our own.
mkdir "$scratch/logs"
touch -d '2001-02-03 04:05:06' "$scratch/logs/old.log"
touch "$scratch/logs/new.log"
dry="$(culldirs -T -N30 "$scratch/logs/*.log")" || fail "the dry run gave status $?"
grep -qi 'old\.log DELETED' <<<"$dry" || fail "the dry run did not list old.log: $dry"
grep -qi 'new\.log' <<<"$dry" && fail "the dry run listed new.log"
[ -f "$scratch/logs/old.log" ] || fail "the dry run deleted old.log"
culldirs -N30 "$scratch/logs/*.log" >/dev/null || fail "the run gave status $?"
[ ! -e "$scratch/logs/old.log" ] || fail "old.log is still there"
[ -f "$scratch/logs/new.log" ] || fail "new.log was deleted"
echo "dry run and run in $scratch/logs: as expected"

echo "--- manual page"
page="$(man -w culldirs)" || fail "man does not find the culldirs page"
echo "man -w culldirs: $page"
if [ ! -f /usr/share/man/man1/culldirs.1.gz ]; then
  # dpkg was told to leave manual pages out (minimal images do); render the
  # page from the package instead.
  echo "dpkg left /usr/share/man out; rendering the page from the package"
  dpkg-deb --extract "$build/$deb_name" "$scratch/deb"
  page="$scratch/deb/usr/share/man/man1/culldirs.1.gz"
fi
warnings="$(zcat "$page" | groff -man -ww -z 2>&1)"
[ -z "$warnings" ] || fail "groff warns about the page: $warnings"
rendered="$(MANWIDTH=80 man -l "$page" 2>"$scratch/man.err")" || fail "man -l failed: $(cat "$scratch/man.err")"
[ ! -s "$scratch/man.err" ] || fail "man -l printed: $(cat "$scratch/man.err")"
for heading in NAME SYNOPSIS DESCRIPTION OPTIONS EXAMPLES "EXIT STATUS" "SEE ALSO"; do
  grep -q "^$heading" <<<"$rendered" || fail "the rendered page has no $heading section"
done
grep -qE 'culldirs +- +delete old files' <<<"$rendered" || fail "the rendered page has no NAME line"
echo "man -l renders $(wc -l <<<"$rendered") lines, no warnings"

echo "--- removing the package"
apt-get purge -y -q culldirs
installed=0
! dpkg -s culldirs >/dev/null 2>&1 || fail "culldirs is still installed"
[ ! -e /usr/bin/culldirs ] || fail "/usr/bin/culldirs is still there"
[ ! -e /usr/share/man/man1/culldirs.1.gz ] || fail "the manual page is still there"
echo "Package check passed: $deb_name"
