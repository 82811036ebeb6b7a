#!/usr/bin/env bash
# Windows build: cross-compiles the program and the unit tests with
# MinGW-w64, runs the tests under Wine, and checks that the Windows program
# converts a generated sample configuration byte for byte as the Linux
# program does (piped batch run, a taken backup name, and an interactive
# run in tmux compared screen by screen).
#
#   bash .ci/windows.sh            from the repository root
#
# LINUX_BUILD / WIN_BUILD name the two build directories (build, build-win).
# Fails (non-zero) as soon as anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
LINUX_BUILD=${LINUX_BUILD:-build}
WIN_BUILD=${WIN_BUILD:-build-win}
JOBS=${JOBS:-$(nproc)}

say() { printf '\n== %s\n' "$*"; }
fail() {
  printf 'FAILED: %s\n' "$*" >&2
  exit 1
}

# shellcheck source=install.sh
. "$ROOT/.ci/install.sh"
ci_install x86_64-w64-mingw32-g++-posix=g++-mingw-w64-x86-64 wine=wine wine=wine64 cmake=cmake \
  ninja=ninja-build tmux=tmux libgtest-dev

say "Linux build (the reference): $LINUX_BUILD"
cmake -S . -B "$LINUX_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$LINUX_BUILD" -j "$JOBS" --target tolupd tolupd_mksample

say "Windows cross build: $WIN_BUILD"
cmake -S . -B "$WIN_BUILD" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLUPD_WERROR=ON >/dev/null
cmake --build "$WIN_BUILD" -j "$JOBS"
EXE="$WIN_BUILD/tolupd.exe"
[ -f "$EXE" ] || fail "$EXE was not written"
# A static C++ run-time: nothing but system libraries is imported.
dlls=$(x86_64-w64-mingw32-objdump -p "$EXE" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
for dll in $dlls; do
  case "$dll" in
    kernel32.dll | msvcrt.dll | user32.dll | advapi32.dll | ntdll.dll) ;;
    *) fail "$EXE needs $dll" ;;
  esac
done
echo "imports: $(echo $dlls)"

# A fresh Wine prefix and scratch space, removed at the end. The prefix's
# temporary folder is C:\t: as short as /tmp, so texts that hold a
# scratch path wrap on the 80-column console where they do on Linux.
WORK=$(mktemp -d)
export WINEPREFIX="$WORK/wine" WINEDEBUG=-all
TMUX_SOCKET="tolupd-win-$$"
cleanup() {
  tmux -L "$TMUX_SOCKET" kill-server 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
say "Wine prefix $WINEPREFIX"
wine wineboot --init >/dev/null 2>&1 || fail "wineboot"
mkdir -p "$WINEPREFIX/drive_c/t"
wine reg add 'HKCU\Environment' /v TEMP /d 'C:\t' /f >/dev/null 2>&1
wine reg add 'HKCU\Environment' /v TMP /d 'C:\t' /f >/dev/null 2>&1
wineserver -w

# The Windows name of a Unix path (Wine's drive Z: is the root).
winname() { printf 'Z:%s' "${1//\//\\}"; }

# tmux_run NAME COMMAND: starts COMMAND in an 80 x 25 tmux window; the exit
# status lands in $WORK/NAME.rc.
tmux_run() {
  local name=$1
  shift
  if ! tmux -L "$TMUX_SOCKET" has-session 2>/dev/null; then
    tmux -L "$TMUX_SOCKET" new-session -d -x 80 -y 25 -s keep "sleep 1200"
  fi
  tmux -L "$TMUX_SOCKET" new-window -d -t keep -n "$name" "$*; echo \$? > '$WORK/$name.rc'; sleep 600"
  tmux -L "$TMUX_SOCKET" resize-window -t "keep:$name" -x 80 -y 25 2>/dev/null || true
}
tmux_wait_rc() { # NAME SECONDS
  local i
  for ((i = 0; i < $2 * 10; i++)); do
    [ -s "$WORK/$1.rc" ] && return 0
    sleep 0.1
  done
  fail "$1 did not end within $2 s"
}
screen_of() { tmux -L "$TMUX_SOCKET" capture-pane -p -t "keep:$1"; }
# tmux_wait_text NAME TEXT: waits until the window shows TEXT.
tmux_wait_text() {
  local i
  for ((i = 0; i < 300; i++)); do
    screen_of "$1" | grep -qF -- "$2" && return 0
    sleep 0.1
  done
  screen_of "$1" >&2
  fail "$1 never showed \"$2\""
}

# wine_test EXE LOG: runs a test program; a run that Wine itself broke off
# (its server gone) is repeated once, so only the tests' own verdict counts.
wine_test() {
  local attempt
  for attempt in 1 2; do
    if timeout 600 wine "$1" --gtest_brief=1 >"$2" 2>&1; then return 0; fi
    grep -q 'wine client error' "$2" || return 1
    echo "$(basename "$1"): Wine's server went away; running it again"
    wineserver -k 2>/dev/null || true
  done
  return 1
}

say "unit tests under Wine"
for t in "$WIN_BUILD"/tests/test_*.exe; do
  name=$(basename "$t" .exe)
  if wine_test "$t" "$WORK/$name.log"; then
    echo "$name: $(grep -E '^\[  PASSED  \]' "$WORK/$name.log" || echo passed)"
  else
    tail -n 60 "$WORK/$name.log" >&2
    fail "$name"
  fi
done

say "console device on a real console (Wine's console in tmux)"
# ConsoleFixture: the device on screen buffers of the test's own;
# ConsoleChild: the program as a child on the console (the -SFI cursor on
# the focus at every wait, Ctrl-C typed during a large conversion).
tmux_run console "wine '$WIN_BUILD/tests/test_platform.exe' --gtest_filter='ConsoleFixture*:ConsoleChild*' \
  --gtest_output=xml:'$(winname "$WORK/console.xml")' > '$WORK/console.log' 2>&1"
tmux_wait_rc console 300
[ "$(cat "$WORK/console.rc")" = 0 ] || {
  cat "$WORK/console.log" >&2
  fail "console tests"
}
for suite in 'ConsoleFixture" tests="5"' 'ConsoleChild" tests="2"'; do
  grep -q "name=\"$suite failures=\"0\" disabled=\"0\" skipped=\"0\"" "$WORK/console.xml" ||
    fail "console tests did not all run: $(grep -o '<testsuite [^>]*' "$WORK/console.xml")"
done
echo "ConsoleFixture and ConsoleChild: 7 tests passed on a console"

say "piped /FORCE run: Windows and Linux output compared"
SAMPLE="$WORK/sample"
"$LINUX_BUILD/tolupd_mksample" "$SAMPLE" --seed 1
for d in lin win bak; do cp -r "$SAMPLE" "$WORK/$d"; done
keys='y\n\n\n\n\n\n\n\n'
printf "$keys" | "$LINUX_BUILD/tolupd" /FORCE "$WORK/lin/" >"$WORK/lin.txt" || fail "Linux run: exit $?"
printf "$keys" | wine "$EXE" /FORCE "$(winname "$WORK/win/")" >"$WORK/win.txt" || fail "Windows run: exit $?"
(cd "$WORK/lin" && ls) >"$WORK/lin.ls"
(cd "$WORK/win" && ls) >"$WORK/win.ls"
diff "$WORK/lin.ls" "$WORK/win.ls" || fail "different files"
[ "$(wc -l <"$WORK/lin.ls")" -eq 10 ] || fail "expected five converted files and five backups"
while read -r f; do
  cmp "$WORK/lin/$f" "$WORK/win/$f" || fail "$f differs"
done <"$WORK/lin.ls"
cmp "$WORK/lin.txt" "$WORK/win.txt" || fail "the transcripts differ"
echo "$(wc -l <"$WORK/lin.ls") files and the transcript identical"

# same_as_linux DIR: DIR holds what the Linux run left in lin/.
same_as_linux() {
  (cd "$1" && ls) >"$WORK/other.ls"
  diff "$WORK/lin.ls" "$WORK/other.ls" || fail "different files in $1"
  while read -r f; do
    cmp "$WORK/lin/$f" "$1/$f" || fail "$f differs in $1"
  done <"$WORK/lin.ls"
}

say "an answer file with CR LF line ends: the same run as with LF"
cp -r "$SAMPLE" "$WORK/crlf"
printf "${keys//\\n/\\r\\n}" >"$WORK/answers.txt"
grep -q $'\r' "$WORK/answers.txt" || fail "the answer file has no CR"
wine "$EXE" /FORCE "$(winname "$WORK/crlf/")" <"$WORK/answers.txt" >"$WORK/crlf.txt" || fail "exit $?"
cmp "$WORK/win.txt" "$WORK/crlf.txt" || fail "the transcript differs from the LF run's"
same_as_linux "$WORK/crlf"
echo "same transcript and files as with LF line ends"

say "a Cyrillic and CJK directory on the command line"
INTL="$WORK/Каталог_目录"
cp -r "$SAMPLE" "$INTL"
printf "$keys" | wine "$EXE" /FORCE "$(winname "$INTL/")" >"$WORK/intl.txt" || fail "exit $?"
same_as_linux "$INTL"
echo "converted: $(cd "$INTL" && ls | tr '\n' ' ')"

say "a ConfigDir of 250 bytes: paths beyond 260 units"
LONG="$WORK/long"
while [ $((${#LONG} + 2 + 61)) -le 200 ]; do LONG="$LONG/$(printf 'd%.0s' {1..60})"; done
LONG="$LONG/$(printf 'z%.0s' $(seq 1 $((249 - 2 - ${#LONG} - 1))))"
mkdir -p "$LONG"
cp "$SAMPLE"/* "$LONG/"
[ "${#LONG}" -eq 247 ] || fail "the long ConfigDir is ${#LONG} bytes"
printf "$keys" | wine "$EXE" /FORCE "$(winname "$LONG/")" >"$WORK/long.txt" || fail "exit $?"
same_as_linux "$LONG"
echo "converted in a directory of $((${#LONG} + 3)) bytes (file names of $((${#LONG} + 3 + 12)))"

say "a taken backup name: hatch.bak exists, hatch.ba1 is used"
printf 'older backup' >"$WORK/bak/hatch.bak"
printf "$keys" | wine "$EXE" /FORCE "$(winname "$WORK/bak/")" >"$WORK/bak.txt" || fail "exit $?"
cmp "$WORK/bak/hatch.ba1" "$SAMPLE/hatch.tvn" || fail "hatch.ba1 is not the old hatch.tvn"
[ "$(cat "$WORK/bak/hatch.bak")" = "older backup" ] || fail "hatch.bak was touched"
cmp "$WORK/bak/hatch.tvn" "$WORK/lin/hatch.tvn" || fail "hatch.tvn differs"
echo "hatch.ba1 holds the old file, hatch.bak untouched"

say "a read-only file: converted, the mark kept on the new file and the backup"
cp -r "$SAMPLE" "$WORK/ro"
# Under a case variant of its name, fareas.tvn goes through
# fareas.tvn.tolupd-new (renames, no swap).
mv "$WORK/ro/fareas.tvn" "$WORK/ro/FAREAS.TVN"
chmod a-w "$WORK/ro/hatch.tvn" "$WORK/ro/MGICFILE.TVN" "$WORK/ro/FAREAS.TVN"
printf "$keys" | wine "$EXE" /FORCE "$(winname "$WORK/ro/")" >"$WORK/ro.txt" || fail "exit $?"
same_as_linux "$WORK/ro"
for f in hatch.tvn hatch.bak MGICFILE.TVN MGICFILE.BAK fareas.tvn fareas.bak; do
  [ -z "$(find "$WORK/ro/$f" -perm /222)" ] || fail "$f lost its read-only mark"
done
echo "converted; the new files and the backups are read-only (FAREAS.TVN's too)"

# ctrl_c_run NAME: converts a large nodefile.tvn in $WORK/NAME (made by the
# caller) on Wine's console in tmux and types Ctrl-C once the new file is
# being written: the directory must be as before, byte for byte, the status
# 130, and standard error one line that names the file.
ctrl_c_run() {
  local name=$1 dir="$WORK/$1"
  local before
  before=$(stat -c '%i %s %a' "$dir/nodefile.tvn")
  tmux_run "$name" "wine '$ROOT/$EXE' /FORCE '$(winname "$dir/")' 2>'$WORK/$name.err'"
  tmux_wait_text "$name" "Do you want to update"
  tmux -L "$TMUX_SOCKET" send-keys -t "keep:$name" y
  local i
  for ((i = 0; i < 600; i++)); do
    [ -e "$dir/nodefile.tvn.tolupd-tmp" ] && break
    ((i % 10 != 0)) || tmux -L "$TMUX_SOCKET" send-keys -t "keep:$name" Enter
    sleep 0.05
  done
  [ -e "$dir/nodefile.tvn.tolupd-tmp" ] || fail "$name: the conversion did not start"
  tmux -L "$TMUX_SOCKET" send-keys -t "keep:$name" C-c
  tmux_wait_rc "$name" 60
  [ "$(cat "$WORK/$name.rc")" = 130 ] || fail "$name: exit $(cat "$WORK/$name.rc"), not 130"
  [ "$(cd "$dir" && ls -A)" = nodefile.tvn ] || fail "$name: left $(cd "$dir" && ls -A | tr '\n' ' ')"
  [ "$(stat -c '%i %s %a' "$dir/nodefile.tvn")" = "$before" ] || fail "$name: nodefile.tvn changed"
  cmp "$dir/nodefile.tvn" "$WORK/large.tvn" || fail "$name: nodefile.tvn differs"
  local want
  want="tolupd: interrupted; $(winname "$dir/")nodefile.tvn was left as it was"
  [ "$(cat "$WORK/$name.err")" = "$want" ] || fail "$name: standard error: $(cat "$WORK/$name.err")"
}

say "Ctrl-C on the console during a large conversion: the directory as before"
# About 390 MB of whole old node records.
for ((i = 0; i < 1000; i++)); do cat "$SAMPLE/nodefile.tvn"; done >"$WORK/block.tvn"
for ((i = 0; i < 200; i++)); do cat "$WORK/block.tvn"; done >"$WORK/large.tvn"
rm "$WORK/block.tvn"
for name in intr intr_ro; do
  mkdir "$WORK/$name"
  cp "$WORK/large.tvn" "$WORK/$name/nodefile.tvn"
done
chmod a-w "$WORK/intr_ro/nodefile.tvn"
ctrl_c_run intr
ctrl_c_run intr_ro
rm -rf "$WORK/intr" "$WORK/intr_ro" "$WORK/large.tvn"
echo "status 130, one line on standard error, the file as it was (also a read-only one)"

say "interactive run in tmux: Windows and Linux screens compared"
rm -rf "$WORK/ilin" "$WORK/iwin"
cp -r "$SAMPLE" "$WORK/ilin"
cp -r "$SAMPLE" "$WORK/iwin"
tmux_run ilin "env TOLVEN='$WORK/ilin/' '$ROOT/$LINUX_BUILD/tolupd'"
tmux_run iwin "env TOLVEN='$(winname "$WORK/iwin/")' wine '$ROOT/$EXE'"
# Each step: the keys, then the text both screens must show.
steps=(
  ""      "Do you want to update"
  "y"     "Convert Hatch entries"
  "Down"  "Convert the Hatch configuration"
  "Enter" "Update procedure completed"
  "Enter" "Convert Hatch entries"
  "Down"  "Convert the File Manager"
  "Down"  "Convert the Group"
  "Down"  "Convert the Node"
  "Enter" "Update procedure completed"
  "Enter" "Convert Node entries"
  "Escape" "Please finish the updating procedure"
)
for ((i = 0; i < ${#steps[@]}; i += 2)); do
  k=${steps[i]} want=${steps[i + 1]}
  for w in ilin iwin; do
    [ -z "$k" ] || tmux -L "$TMUX_SOCKET" send-keys -t "keep:$w" "$k"
    tmux_wait_text "$w" "$want"
  done
  sleep 0.3
  screen_of ilin >"$WORK/ilin.screen"
  screen_of iwin >"$WORK/iwin.screen"
  diff "$WORK/ilin.screen" "$WORK/iwin.screen" || fail "screens differ after ${k:-start}"
done
for w in ilin iwin; do tmux -L "$TMUX_SOCKET" send-keys -t "keep:$w" Enter; done
tmux_wait_rc ilin 30
tmux_wait_rc iwin 30
[ "$(cat "$WORK/ilin.rc")" = 0 ] || fail "Linux interactive run: exit $(cat "$WORK/ilin.rc")"
[ "$(cat "$WORK/iwin.rc")" = 0 ] || fail "Windows interactive run: exit $(cat "$WORK/iwin.rc")"
(cd "$WORK/ilin" && ls) >"$WORK/ilin.ls"
(cd "$WORK/iwin" && ls) >"$WORK/iwin.ls"
diff "$WORK/ilin.ls" "$WORK/iwin.ls" || fail "different files after the interactive runs"
while read -r f; do
  cmp "$WORK/ilin/$f" "$WORK/iwin/$f" || fail "$f differs after the interactive runs"
done <"$WORK/ilin.ls"
echo "$((${#steps[@]} / 2)) screens and $(wc -l <"$WORK/ilin.ls") files identical"

say "Windows build: all checks passed"
