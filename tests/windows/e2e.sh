#!/usr/bin/env bash
# End-to-end checks of culldirs.exe under Wine, on real files.
#
#   tests/windows/e2e.sh path/to/culldirs.exe
#
# Drives C: (the Wine prefix's drive_c) and Z: (Wine's view of /), old and
# new files, read-only, hidden, system and archive files, a directory
# symbolic link that the walk must not enter, deletion, removal of emptied
# directories, the question (answered by -O, and by a key on a console made
# from a pseudo-terminal), -T, the usage text and the exit statuses.
#
# Uses WINEPREFIX when it is set; otherwise makes a private prefix under
# /tmp (wineboot -i) and removes it afterwards.  Prints one line per check
# and a closing "N passed, N failed"; exits 1 when any check failed.
set -u

EXE=$(readlink -f "${1:?usage: e2e.sh path/to/culldirs.exe}")
[ -f "$EXE" ] || { echo "no such program: $EXE"; exit 2; }
export WINEDEBUG=-all LC_ALL=C.UTF-8
unset TZ

OWN_PREFIX=0
if [ -z "${WINEPREFIX:-}" ]; then
  WINEPREFIX=$(mktemp -d /tmp/culldirs-wine.XXXXXX)
  export WINEPREFIX
  OWN_PREFIX=1
  wineboot -i >/dev/null 2>&1
fi
# Lower-case letters only, so the Windows spelling of the directory is
# plain to write down.
WORK=/tmp/culldirs-e2e-$$-$RANDOM
CWORK="$WINEPREFIX/drive_c/culldirs-e2e-$$"
rm -rf "$WORK" "$CWORK"
mkdir -p "$WORK" "$CWORK"
cleanup() {
  chmod -R u+w "$WORK" "$CWORK" 2>/dev/null
  rm -rf "$WORK" "$CWORK"
  if [ "$OWN_PREFIX" = 1 ]; then
    wineserver -k 2>/dev/null
    rm -rf "$WINEPREFIX"
  fi
}
trap cleanup EXIT

PASSED=0
FAILED=0
pass() { PASSED=$((PASSED + 1)); echo "ok   $1"; }
fail() { FAILED=$((FAILED + 1)); echo "FAIL $1"; }

# check NAME COMMAND...: passes when the command succeeds.
check() {
  local name=$1
  shift
  if "$@"; then pass "$name"; else fail "$name"; fi
}

# same NAME EXPECTED ACTUAL: passes when the two texts are equal, and shows
# both (control characters visible) when they are not.
same() {
  if [ "$2" == "$3" ]; then
    pass "$1"
  else
    fail "$1"
    echo "  expected: $(printf '%s' "$2" | cat -A | head -c 2000)"
    echo "  actual:   $(printf '%s' "$3" | cat -A | head -c 2000)"
  fi
}

# The Windows path of a Unix path, as Wine shows it on Z:.
win() { printf 'Z:%s' "${1//\//\\}"; }
upper() { printf '%s' "$1" | tr 'a-z' 'A-Z'; }
W=$(win "$WORK")   # the work directory as Windows names it
U=$(upper "$W")    # and as the program names it after upper-casing a file argument

# run ARGS...: runs culldirs.exe in the directory RUN_IN (default the work
# directory) with no console; OUT is its standard output, AFTER what
# follows the banner, STATUS its exit status.
run() {
  (cd "${RUN_IN:-$WORK}" && wine "$EXE" "$@") >"$WORK/.out" 2>"$WORK/.err" </dev/null
  STATUS=$?
  OUT=$(cat "$WORK/.out"; printf x)
  OUT=${OUT%x}
  AFTER=${OUT#*$'Version 1.02\n\n'}
}

BANNER_TITLE=$'\nCULLDIRS (Directory culler) for OS/2 and DOS\n'
has_banner() { [[ "$OUT" == "$BANNER_TITLE"*$'\nVersion 1.02\n\n'* ]]; }
USAGE=$'CULLDIRS [-flags] <filename>\n\n   -D  Remove the directories\n   -H  Remove hidden files\n   -L  List the files and directories that are being deleted\n   -Nx Remove the files that are older than x days\n   -O  Override any confirmation questions\n   -R  Recursively do subdirectories\n   -S  Remove system files\n   -T  Do a test of what will be removed\n\n\n'
TEST_BANNER="$(printf 'TEST  %.0s' 1 2 3 4 5 6 7 8 9 10 11 12 13)"$'\n\n'
# The texts of the program, built with printf -v so that no line end is
# lost: status LINE PATH, deleted LINE PATH.
status() { printf -v "$1" '\r%-79s\r' "$2"; }
deleted() { printf -v "$1" '\r%s DELETED\n' "$2"; }
printf -v BLANK_STATUS '\r%79s' ''

old() { mkdir -p "$(dirname "$1")"; : >"$1"; touch -d '2000-01-01 12:00' "$1"; }
new() { mkdir -p "$(dirname "$1")"; : >"$1"; }
fresh() { chmod -R u+w "$WORK/$1" 2>/dev/null; rm -rf "${WORK:?}/$1"; mkdir -p "$WORK/$1"; }
attrib() { wine attrib "$@" >/dev/null 2>&1; }
read_only() { [ "$(stat -c %A "$1" | cut -c3)" = - ]; }

echo "=== culldirs.exe under Wine ($(wine --version 2>/dev/null))"

# --- the command line ------------------------------------------------------

run
check "no arguments: banner" has_banner
same "no arguments: the usage text" "$USAGE" "$AFTER"
same "no arguments: exit status 2" 2 "$STATUS"

fresh help
new "$WORK/help/keep.txt"
for ask in '-?' '/?' '--help'; do
  RUN_IN="$WORK/help" run "$ask"
  same "$ask: the usage text and nothing else" "$USAGE" "$AFTER"
  same "$ask: exit status 0" 0 "$STATUS"
done
RUN_IN="$WORK/help" run --version
same "--version: the banner alone" "" "$AFTER"
RUN_IN="$WORK/help" run --dry-run
same "--dry-run: refused with exit status 2" 2 "$STATUS"
check "help and refused options delete nothing" test -e "$WORK/help/keep.txt"

# --- age, listing, test mode -------------------------------------------------

fresh age
old "$WORK/age/old.txt"
new "$WORK/age/new.txt"
old "$WORK/age/old.log"
run -N30 "$W\\age\\*.TXT"
same "-N30 *.TXT: silent" "" "$AFTER"
same "-N30 *.TXT: exit status 0" 0 "$STATUS"
check "-N30 *.TXT: the old .txt file is gone" test ! -e "$WORK/age/old.txt"
check "-N30 *.TXT: the new .txt file stays" test -e "$WORK/age/new.txt"
check "-N30 *.TXT: the old .log file stays" test -e "$WORK/age/old.log"

fresh list
old "$WORK/list/a.txt"
run -L -N30 "$W\\list\\*.*"
status s1 "$U\\LIST"; deleted d1 "$U\\LIST\\a.txt"; status s2 "$W"
same "-L: status line, DELETED line, back to the start, blank status line" "$s1$d1$s2$BLANK_STATUS" "$AFTER"

fresh test
old "$WORK/test/a.txt"
new "$WORK/test/b.txt"
run -T -N30 "$W\\test\\*.*"
deleted d1 "$U\\TEST\\a.txt"
same "-T: the old file is listed between the test banners" "$TEST_BANNER$d1"$'\n'"$TEST_BANNER" "$AFTER"
check "-T: nothing is deleted" test -e "$WORK/test/a.txt" -a -e "$WORK/test/b.txt"

# --- read-only files and the question ------------------------------------

fresh ro
old "$WORK/ro/locked.txt"
chmod a-w "$WORK/ro/locked.txt"
run -N30 "$W\\ro\\*.*"
same "read-only, no console: the question, answered no" \
  "Unable to remove $U\\RO\\locked.txt, Are you sure (Y/N)? "$'\n' "$AFTER"
check "read-only, no console: the file stays" test -e "$WORK/ro/locked.txt"
check "read-only, no console: still read-only" read_only "$WORK/ro/locked.txt"
same "read-only, no console: exit status 0 (nothing agreed to)" 0 "$STATUS"
run -O -L -N30 "$W\\ro\\*.*"
status s1 "$U\\RO"; deleted d1 "$U\\RO\\locked.txt"; status s2 "$W"
same "read-only with -O: the question, Y, DELETED" \
  "${s1}Unable to remove $U\\RO\\locked.txt, Are you sure (Y/N)? Y"$'\n'"$d1$s2$BLANK_STATUS" "$AFTER"
check "read-only with -O: the file is gone" test ! -e "$WORK/ro/locked.txt"

# The question on a console: Wine makes one from a pseudo-terminal.
# key_on_console KEY: runs culldirs.exe -N30 on the ro directory and types
# KEY when the question shows; fails when it never does.
key_on_console() {
  python3 - "$1" "$EXE" "$W\\ro\\*.*" <<'EOF'
import fcntl, os, pty, re, select, struct, sys, termios, time
key, exe, spec = sys.argv[1:4]
pid, fd = pty.fork()
if pid == 0:
    # Wide enough that the console does not wrap the question.
    fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 400, 0, 0))
    os.execvp("wine", ["wine", exe, "-N30", spec])
out, sent, deadline = b"", False, time.time() + 30
while time.time() < deadline:
    ready, _, _ = select.select([fd], [], [], 0.2)
    if ready:
        try:
            data = os.read(fd, 4096)
        except OSError:
            break
        if not data:
            break
        out += data
        shown = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]|[\r\n]", b"", out)
        if not sent and b"Are you sure (Y/N)?" in shown:
            time.sleep(0.5)
            os.write(fd, key.encode())
            sent = True
    elif os.waitpid(pid, os.WNOHANG)[0]:
        sys.exit(0 if sent else 3)
if time.time() >= deadline:
    os.kill(pid, 9)
os.waitpid(pid, 0)
sys.exit(0 if sent else 3)
EOF
}
if command -v python3 >/dev/null; then
  for case in "n:stays" "y:goes" "Y:goes" $'\e[D:stays'; do
    answer=${case%%:*}
    outcome=${case##*:}
    fresh ro
    old "$WORK/ro/locked.txt"
    chmod a-w "$WORK/ro/locked.txt"
    label="console key $(printf '%q' "$answer"): the file $outcome"
    if ! key_on_console "$answer"; then
      fail "$label (the question never showed)"
    elif [ "$outcome" = goes ]; then
      check "$label" test ! -e "$WORK/ro/locked.txt"
    else
      check "$label" test -e "$WORK/ro/locked.txt"
    fi
  done
else
  echo "skip console keys: python3 is not installed"
fi
# Keys typed before the question cannot be checked here: Wine's console on
# a terminal leaves them in the terminal's line buffer until a read begins,
# after the program has discarded what the console held.
echo "skip type-ahead: Wine's terminal console hands it over only once the key is read"

# --- hidden, system and archive files ------------------------------------

make_attributes() {
  fresh attr
  for f in plain.txt .dotfile hidden.txt system.txt both.txt archive.txt; do old "$WORK/attr/$f"; done
  attrib +h "$W\\attr\\hidden.txt"
  attrib +s "$W\\attr\\system.txt"
  attrib +h "$W\\attr\\both.txt"   # Wine's attrib takes one change per call
  attrib +s "$W\\attr\\both.txt"
  attrib +a "$W\\attr\\archive.txt"
}
left() { (cd "$WORK/attr" && ls -A | sort | tr '\n' ' '); }
make_attributes
run -N30 "$W\\attr\\*.*"
same "no -H, -S: hidden and system files stay" ".dotfile both.txt hidden.txt system.txt " "$(left)"
make_attributes
run -H -N30 "$W\\attr\\*.*"
same "-H: hidden files go, system files stay" "both.txt system.txt " "$(left)"
make_attributes
run -S -N30 "$W\\attr\\*.*"
same "-S: system files go, hidden files stay" ".dotfile both.txt hidden.txt " "$(left)"
make_attributes
run -HS -N30 "$W\\attr\\*.*"
same "-HS: every file goes" "" "$(left)"

# --- the walk ------------------------------------------------------------

fresh tree
fresh outside
old "$WORK/tree/sub/deep/a.txt"
old "$WORK/tree/sub/b.txt"
new "$WORK/tree/kept/new.txt"
old "$WORK/tree/top.txt"
mkdir -p "$WORK/tree/empty"
old "$WORK/outside/precious.txt"
old "$WORK/outside/inner/precious.txt"
ln -s "$WORK/outside" "$WORK/tree/link"
run -RD -L -N30 "$W\\tree\\*.*"
check "-RD: old files in subdirectories are gone" test ! -e "$WORK/tree/sub/deep/a.txt" -a ! -e "$WORK/tree/sub/b.txt"
check "-RD: the emptied directories are removed" test ! -e "$WORK/tree/sub" -a ! -e "$WORK/tree/empty"
check "-RD: the start directory's old file is gone" test ! -e "$WORK/tree/top.txt"
check "-RD: a directory holding a new file stays" test -e "$WORK/tree/kept/new.txt"
check "-RD: the directory link is not entered: files behind it intact" \
  test -e "$WORK/outside/precious.txt" -a -e "$WORK/outside/inner/precious.txt"
check "-RD: the directory link itself stays" test -L "$WORK/tree/link"
no_path_through_link() { ! grep -qi -e '\\link\\' -e '\\link  ' -e '\\link as' "$WORK/.out"; }
printed() { grep -qi -e "$1" "$WORK/.out"; }
check "-RD: the listing never names a path through the link" no_path_through_link
check "-RD: REMOVED line for the emptied deepest directory" printed '\\sub\\deep is REMOVED$'
check "-RD: REMOVED line for the emptied parent" printed '\\sub is REMOVED$'
check "-RD: REMOVED line for the empty directory" printed '\\empty is REMOVED$'
check "-RD: the kept directory is reported" printed 'Unable to remove direcory: .*\\kept$'
same "-RD with a kept directory: exit status 1" 1 "$STATUS"

fresh ttree
old "$WORK/ttree/a/old.txt"
mkdir -p "$WORK/ttree/b"
run -RDT -N30 "$W\\ttree\\*.*"
check "-RDT: nothing deleted or removed" test -e "$WORK/ttree/a/old.txt" -a -d "$WORK/ttree/b"
check "-RDT: the non-empty directory is reported REMOVED" printed '\\ttree\\a is REMOVED$'
check "-RDT: the empty directory is reported REMOVED" printed '\\ttree\\b is REMOVED$'

# A link to a file cannot be checked here: Wine reports a Unix symbolic
# link to a file as the file itself, and deleting it deletes the target.
# Windows marks such a link as a reparse point, and DeleteFileW removes the
# link.
echo "skip a symbolic link to a file: Wine cannot tell it from the file"

# --- drives ----------------------------------------------------------------

old "$CWORK/logs/old.log"
new "$CWORK/logs/new.log"
CNAME=$(basename "$CWORK")
CU="C:\\$(upper "$CNAME")"
run -L -N30 "C:\\$CNAME\\logs\\*.log"
status s1 "$CU\\LOGS"; deleted d1 "$CU\\LOGS\\old.log"; status s2 "$W"
same "a run on C: from Z:: C: entered, the file deleted, back on Z:" "$s1$d1$s2$BLANK_STATUS" "$AFTER"
check "C:: the new file stays" test -e "$CWORK/logs/new.log"

fresh zdir
old "$WORK/zdir/old.txt"
mkdir -p "$CWORK/work"
RUN_IN="$CWORK/work" run -L -N30 "$W\\zdir\\*.*"
status s1 "$U\\ZDIR"; deleted d1 "$U\\ZDIR\\old.txt"; status s2 "C:\\$CNAME\\work"
same "a run on Z: from C:: back in the C: directory it began in" "$s1$d1$s2$BLANK_STATUS" "$AFTER"

run -N30 'Q:\X\*.*'
same "a drive that does not exist" $'Unable to access the Q drive\nUnable to change to Q:\\X\n\n' "$AFTER"
same "a drive that does not exist: exit status 1" 1 "$STATUS"
run -N30 "$W\\none\\*.*"
same "a directory that does not exist" \
  "Unable to find $U\\NONE as a directory"$'\n'"Unable to change to $U\\NONE"$'\n\n' "$AFTER"

# --- names beyond ASCII ----------------------------------------------------

fresh names
old "$WORK/names/día ☃.txt"
run -T -N30 "$W\\names\\día*"
deleted d1 "$U\\NAMES\\día ☃.txt"
same "a name beyond ASCII is written as UTF-8, and found by one typed so" "$TEST_BANNER$d1"$'\n'"$TEST_BANNER" "$AFTER"

echo "$PASSED passed, $FAILED failed"
[ "$FAILED" -eq 0 ]
