#!/usr/bin/env bash
# Windows build: cross-compiles the program and the unit tests with
# MinGW-w64, runs the tests under Wine, and checks that the Windows program
# converts a generated sample configuration byte for byte as the Linux
# program does (piped batch run, a taken backup name, and an interactive
# run in tmux compared screen by screen), that files held by another
# program are left alone with their box (in a table of holders, through
# --check and --undo too), and that system messages reach a redirected
# standard error in UTF-8. One function per scenario; the
# list at the end runs them in order.
#
#   bash .ci/windows.sh                 from the repository root
#   bash .ci/windows.sh holders ...     only the scenarios named (after the builds)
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
  ninja=ninja-build tmux=tmux cc=gcc libgtest-dev nlohmann-json3-dev


build_linux() {
  say "Linux build (the reference): $LINUX_BUILD"
  cmake -S . -B "$LINUX_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$LINUX_BUILD" -j "$JOBS" --target tolupd tolupd_mksample
}

build_windows() {
  say "Windows cross build: $WIN_BUILD"
  cmake -S . -B "$WIN_BUILD" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLUPD_WERROR=ON >/dev/null
  cmake --build "$WIN_BUILD" -j "$JOBS"
  [ -f "$EXE" ] || fail "$EXE was not written"
  # A static C++ run-time: nothing but system libraries is imported.
  local dlls dll
  dlls=$(x86_64-w64-mingw32-objdump -p "$EXE" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
  for dll in $dlls; do
    case "$dll" in
      kernel32.dll | msvcrt.dll | user32.dll | advapi32.dll | ntdll.dll) ;;
      *) fail "$EXE needs $dll" ;;
    esac
  done
  echo "imports: $(echo $dlls)"
}

# A fresh Wine prefix and scratch space, removed at the end. The prefix's
# temporary folder is C:\t: as short as /tmp, so texts that hold a
# scratch path wrap on the 80-column console where they do on Linux.
start_wine() {
  WORK=$(mktemp -d)
  export WINEPREFIX="$WORK/wine" WINEDEBUG=-all
  TMUX_SOCKET="tolupd-win-$$"
  trap cleanup EXIT
  say "Wine prefix $WINEPREFIX"
  wine wineboot --init >/dev/null 2>&1 || fail "wineboot"
  mkdir -p "$WINEPREFIX/drive_c/t"
  wine reg add 'HKCU\Environment' /v TEMP /d 'C:\t' /f >/dev/null 2>&1
  wine reg add 'HKCU\Environment' /v TMP /d 'C:\t' /f >/dev/null 2>&1
  wineserver -w
  SAMPLE="$WORK/sample"
  "$LINUX_BUILD/tolupd_mksample" "$SAMPLE" --seed 1
}
cleanup() {
  local pid
  for pid in "${HOLDERS[@]}"; do kill "$pid" 2>/dev/null || true; done
  tmux -L "$TMUX_SOCKET" kill-server 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  rm -rf "$WORK"
}
HOLDERS=()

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

# test_count EXE FILTER: how many tests the test program has under FILTER.
test_count() {
  wine "$1" --gtest_list_tests --gtest_filter="$2" 2>/dev/null | tr -d '\r' | grep -c '^  '
}

# The piped batch run's answers: the welcome question, then a key per box.
KEYS='y\n\n\n\n\n\n\n\n'

# run_batch DIR OUT [ARGS...]: the Windows program on DIR in batch mode with
# piped answers; its transcript in OUT. Fails on a non-zero status.
run_batch() {
  local dir=$1 out=$2
  printf "$KEYS" | wine "$EXE" /FORCE "$(winname "$dir/")" >"$out" || fail "$dir: exit $?"
}

# same_as_linux DIR: DIR holds what the Linux run left in lin/.
same_as_linux() {
  (cd "$1" && ls -A) >"$WORK/other.ls"
  diff "$WORK/lin.ls" "$WORK/other.ls" || fail "different files in $1"
  local f
  while read -r f; do
    cmp "$WORK/lin/$f" "$1/$f" || fail "$f differs in $1"
  done <"$WORK/lin.ls"
}

scenario_unit_tests() {
  say "unit tests under Wine"
  local t name
  for t in "$WIN_BUILD"/tests/test_*.exe; do
    name=$(basename "$t" .exe)
    if wine_test "$t" "$WORK/$name.log"; then
      echo "$name: $(grep -E '^\[  PASSED  \]' "$WORK/$name.log" || echo passed)"
    else
      tail -n 60 "$WORK/$name.log" >&2
      fail "$name"
    fi
  done
}

scenario_console_tests() {
  say "console device on a real console (Wine's console in tmux)"
  # ConsoleFixture: the device on screen buffers of the test's own;
  # ConsoleChild: the program as a child on the console (the -SFI cursor on
  # the focus at every wait, Ctrl-C typed during a large conversion). Every
  # one of them must run and pass there, none skipped.
  local filter='ConsoleFixture*:ConsoleChild*' want
  want=$(test_count "$WIN_BUILD/tests/test_platform.exe" "$filter")
  [ "$want" -gt 0 ] || fail "no console tests listed"
  tmux_run console "wine '$WIN_BUILD/tests/test_platform.exe' --gtest_filter='$filter' \
    --gtest_output=xml:'$(winname "$WORK/console.xml")' > '$WORK/console.log' 2>&1"
  tmux_wait_rc console 300
  [ "$(cat "$WORK/console.rc")" = 0 ] || {
    cat "$WORK/console.log" >&2
    fail "console tests"
  }
  grep -q "<testsuites tests=\"$want\" failures=\"0\" disabled=\"0\" errors=\"0\"" "$WORK/console.xml" ||
    fail "console tests did not all run: $(grep -o '<testsuites [^>]*' "$WORK/console.xml")"
  ! grep -q '<skipped' "$WORK/console.xml" ||
    fail "console tests skipped: $(grep -B1 '<skipped' "$WORK/console.xml" | grep -o 'name="[^"]*"' | tr '\n' ' ')"
  echo "$want console tests passed on a console"
}

scenario_batch_run() {
  say "piped /FORCE run: Windows and Linux output compared"
  local d
  for d in lin win; do cp -r "$SAMPLE" "$WORK/$d"; done
  printf "$KEYS" | "$LINUX_BUILD/tolupd" /FORCE "$WORK/lin/" >"$WORK/lin.txt" || fail "Linux run: exit $?"
  run_batch "$WORK/win" "$WORK/win.txt"
  (cd "$WORK/lin" && ls -A) >"$WORK/lin.ls"
  [ "$(wc -l <"$WORK/lin.ls")" -eq 10 ] || fail "expected five converted files and five backups"
  same_as_linux "$WORK/win"
  cmp "$WORK/lin.txt" "$WORK/win.txt" || fail "the transcripts differ"
  echo "$(wc -l <"$WORK/lin.ls") files and the transcript identical (no lock file left)"
}

scenario_crlf_answers() {
  say "an answer file with CR LF line ends: the same run as with LF"
  cp -r "$SAMPLE" "$WORK/crlf"
  printf "${KEYS//\\n/\\r\\n}" >"$WORK/answers.txt"
  grep -q $'\r' "$WORK/answers.txt" || fail "the answer file has no CR"
  wine "$EXE" /FORCE "$(winname "$WORK/crlf/")" <"$WORK/answers.txt" >"$WORK/crlf.txt" || fail "exit $?"
  cmp "$WORK/win.txt" "$WORK/crlf.txt" || fail "the transcript differs from the LF run's"
  same_as_linux "$WORK/crlf"
  echo "same transcript and files as with LF line ends"
}

scenario_international_dir() {
  say "a Cyrillic and CJK directory on the command line"
  local intl="$WORK/Каталог_目录"
  cp -r "$SAMPLE" "$intl"
  run_batch "$intl" "$WORK/intl.txt"
  same_as_linux "$intl"
  echo "converted: $(cd "$intl" && ls | tr '\n' ' ')"
}

scenario_long_dir() {
  say "a ConfigDir of 250 bytes: paths beyond 260 units"
  local long="$WORK/long"
  while [ $((${#long} + 2 + 61)) -le 200 ]; do long="$long/$(printf 'd%.0s' {1..60})"; done
  long="$long/$(printf 'z%.0s' $(seq 1 $((249 - 2 - ${#long} - 1))))"
  mkdir -p "$long"
  cp "$SAMPLE"/* "$long/"
  [ "${#long}" -eq 247 ] || fail "the long ConfigDir is ${#long} bytes"
  run_batch "$long" "$WORK/long.txt"
  same_as_linux "$long"
  echo "converted in a directory of $((${#long} + 3)) bytes (file names of $((${#long} + 3 + 12)))"
}

scenario_taken_backup() {
  say "a taken backup name: hatch.bak exists, hatch.ba1 is used"
  cp -r "$SAMPLE" "$WORK/bak"
  printf 'older backup' >"$WORK/bak/hatch.bak"
  run_batch "$WORK/bak" "$WORK/bak.txt"
  cmp "$WORK/bak/hatch.ba1" "$SAMPLE/hatch.tvn" || fail "hatch.ba1 is not the old hatch.tvn"
  [ "$(cat "$WORK/bak/hatch.bak")" = "older backup" ] || fail "hatch.bak was touched"
  cmp "$WORK/bak/hatch.tvn" "$WORK/lin/hatch.tvn" || fail "hatch.tvn differs"
  echo "hatch.ba1 holds the old file, hatch.bak untouched"
}

# read_only_run NAME CONFIGDIR: converts a copy of the sample in $WORK/NAME
# whose hatch.tvn, MGICFILE.TVN and (under a case variant of its name, so it
# goes through fareas.tvn.tolupd-new-*: renames, no swap) fareas.tvn are
# read-only, with ConfigDir as given ("" runs in the directory itself).
read_only_run() {
  local name=$1 dir="$WORK/$1" configdir=$2 f
  cp -r "$SAMPLE" "$dir"
  mv "$dir/fareas.tvn" "$dir/FAREAS.TVN"
  chmod a-w "$dir/hatch.tvn" "$dir/MGICFILE.TVN" "$dir/FAREAS.TVN"
  (cd "$dir" && printf "$KEYS" | wine "$ROOT/$EXE" /FORCE "$configdir" >"$WORK/$name.txt") ||
    fail "$name: exit $?"
  same_as_linux "$dir"
  for f in hatch.tvn hatch.bak MGICFILE.TVN MGICFILE.BAK fareas.tvn fareas.bak; do
    [ -z "$(find "$dir/$f" -perm /222)" ] || fail "$name: $f lost its read-only mark"
  done
}

scenario_read_only() {
  say "a read-only file: converted, the mark kept on the new file and the backup"
  read_only_run ro "$(winname "$WORK/ro/")"
  echo "converted; the new files and the backups are read-only (FAREAS.TVN's too)"
  say "the same with an empty ConfigDir (the current directory)"
  read_only_run ro_here ""
  echo "converted in the current directory; the marks kept there too"
}

scenario_links_refused() {
  say "a file system that refuses hard links with \"access denied\" (a share on FAT): converted without links"
  # Wine's server is started again with the preloaded library that refuses
  # links into .../nolink/, and once more without it afterwards.
  cc -shared -fPIC -O1 -o "$WORK/refuse_links.so" tests/win/refuse_links.c
  local dir="$WORK/nolink"
  cp -r "$SAMPLE" "$dir"
  chmod a-w "$dir/hatch.tvn"
  wineserver -k 2>/dev/null || true
  wineserver -w
  local rc=0
  printf "$KEYS" | LD_PRELOAD="$WORK/refuse_links.so" wine "$EXE" /FORCE "$(winname "$dir/")" \
    >"$WORK/nolink.txt" || rc=$?
  wineserver -k 2>/dev/null || true
  wineserver -w
  [ "$rc" = 0 ] || fail "nolink: exit $rc"
  ! grep -q 'Too many backup files' "$WORK/nolink.txt" || fail "nolink: \"Too many backup files\""
  same_as_linux "$dir"
  [ -z "$(find "$dir/hatch.tvn" "$dir/hatch.bak" -perm /222)" ] || fail "nolink: a read-only mark lost"
  echo "links refused: all five converted by renames, the read-only marks kept"
}

# hold NAME FILE SHARING [ARGS...]: starts the holder on FILE in the
# background and waits until it holds it; $WORK/NAME.stop lets it go.
hold() {
  local name=$1 file=$2 sharing=$3 i
  shift 3
  rm -f "$WORK/$name.stop" "$WORK/$name.held"
  wine "$HOLDER" "$(winname "$file")" "$sharing" "$(winname "$WORK/$name.stop")" "$@" \
    >"$WORK/$name.held" 2>&1 &
  HOLDERS+=($!)
  HOLDER_PID=$!
}
wait_held() { # NAME
  local i
  for ((i = 0; i < 600; i++)); do
    grep -qs '^held' "$WORK/$1.held" && return 0
    sleep 0.05
  done
  fail "$1: the holder did not take the file: $(cat "$WORK/$1.held")"
}
release() { # NAME
  touch "$WORK/$1.stop"
  wait "$HOLDER_PID" || fail "$1: the holder failed: $(cat "$WORK/$1.held")"
}

# The holders of the tables: a name, the sharing the holder gives, how it
# holds the file (holder.cpp), and whether the run finds it before its first
# change ("yes"), or only at the swap, which is then retried for a second
# and taken back ("no"). A replace of a name is refused over any handle open
# on it, whatever its sharing: the open with no sharing that comes before
# the program's own finds every handle with data access. What it cannot see
# is a handle for attributes only, and the mapped view of a file whose
# handle was closed (Wine keeps a handle of its own for the view); Windows
# lists the processes that have the file open, which holds the first too.
HOLDER_TABLE=(
  "read          r    -               yes"
  "read_write    rw   -               yes"
  "read_delete   rd   -               yes"
  "all_sharing   rwd  -               yes"
  "no_sharing    none -               yes"
  "attributes    rwd  --attributes    no"
  "mapped_view   r    --map           no"
  "shared_lock   rwd  --lock=shared    yes"
  "exclusive_lock rwd --lock=exclusive yes"
)
holder_args() { # HOW: the holder's options for a HOW of the table
  case "$1" in
    -) ;;
    --lock=*) printf '%s\n' --lock "${1#--lock=}" ;;
    *) printf '%s\n' "$1" ;;
  esac
}

# watch NAME DIR: the names made in DIR from now on land in $WORK/NAME.names.
watch() {
  rm -f "$WORK/$1.names"
  "$WATCHER" "$2" >"$WORK/$1.names" &
  WATCH_PID=$!
  local i
  for ((i = 0; i < 200; i++)); do
    grep -qs '^watching' "$WORK/$1.names" && return 0
    sleep 0.05
  done
  fail "$1: the watcher did not start"
}
unwatch() { # NAME: the names made beside hatch.tvn, on one line ("nothing" for none)
  kill "$WATCH_PID" 2>/dev/null || true
  wait "$WATCH_PID" 2>/dev/null || true
  local made
  made=$(grep '^hatch\.' "$WORK/$1.names" | sort -u | tr '\n' ' ' || true)
  echo "${made:-nothing}"
}

# hatch_line OUT: the line of hatch.tvn in the output OUT, without its
# directory and line end.
hatch_line() { tr -d '\r' <"$1" | grep 'hatch\.tvn' | head -n 1 | sed 's|^.*[\\/]hatch\.tvn|hatch.tvn|'; }

# held_run NAME SHARING EARLY [ARGS...]: hatch.tvn held by another program
# with that sharing (ARGS: how) during --check and a whole batch run: the
# line and status of --check; the box "share violation", hatch.tvn as it
# was and no other name of it, the other four converted, status 0; and
# what was made beside hatch.tvn meanwhile: nothing when the holder is
# found before the first change (EARLY yes).
held_run() {
  local name=$1 sharing=$2 early=$3 dir="$WORK/$1" f
  shift 3
  cp -r "$SAMPLE" "$dir"
  hold "$name" "$dir/hatch.tvn" "$sharing" "$@"
  wait_held "$name"
  local check_rc=0
  wine "$EXE" --check "$(winname "$dir/")" >"$WORK/$name.check" 2>&1 || check_rc=$?
  local check
  check=$(hatch_line "$WORK/$name.check")
  watch "$name" "$dir"
  local rc=0
  printf "$KEYS" | timeout 120 wine "$EXE" /FORCE "$(winname "$dir/")" >"$WORK/$name.txt" \
    2>"$WORK/$name.err" || rc=$?
  local made
  made=$(unwatch "$name")
  release "$name"
  [ "$rc" = 0 ] || fail "$name: exit $rc: $(cat "$WORK/$name.err")"
  grep -q 'share violation' "$WORK/$name.txt" || fail "$name: no \"share violation\" box"
  cmp "$dir/hatch.tvn" "$SAMPLE/hatch.tvn" || fail "$name: hatch.tvn changed"
  (cd "$dir" && ls -A) >"$WORK/$name.ls"
  grep -v '^hatch\.bak$' "$WORK/lin.ls" | diff - "$WORK/$name.ls" || fail "$name: other names left"
  for f in MGICFILE.TVN fareas.tvn grpfile.tvn nodefile.tvn; do
    cmp "$dir/$f" "$WORK/lin/$f" || fail "$name: $f not converted"
  done
  if [ "$early" = yes ]; then
    [ "$made" = nothing ] || fail "$name: made beside hatch.tvn before the holder was found: $made"
    [ "$check_rc" = 1 ] || fail "$name: --check exit $check_rc"
    case "$check" in *"share violation"*) ;; *) fail "$name: --check says: $check" ;; esac
  else
    [ "$made" != nothing ] || fail "$name: found before the first change (the table says at the swap)"
    [ "$check_rc" = 0 ] || fail "$name: --check exit $check_rc"
  fi
  printf '%-15s | share violation | %-40s | %s (%s) | converted\n' "$name" "$made" "$check" "$check_rc"
}

# undo_held NAME FILE SHARING EARLY [ARGS...]: a converted copy of the sample
# whose FILE (hatch.tvn or hatch.bak) is held during --undo --dry-run and
# --undo: the line of hatch.tvn and the status of each; hatch.tvn and
# hatch.bak as converted unless the undo put the file back, the other four
# put back.
undo_held() {
  local name=$1 file=$2 sharing=$3 early=$4 dir="$WORK/$1" f
  shift 4
  cp -r "$WORK/lin" "$dir"
  hold "$name" "$dir/$file" "$sharing" "$@"
  wait_held "$name"
  local dry_rc=0 rc=0
  wine "$EXE" --undo --dry-run "$(winname "$dir/")" >"$WORK/$name.dry" 2>&1 || dry_rc=$?
  wine "$EXE" --undo "$(winname "$dir/")" >"$WORK/$name.undo" 2>&1 || rc=$?
  release "$name"
  local dry undo
  dry=$(hatch_line "$WORK/$name.dry")
  undo=$(hatch_line "$WORK/$name.undo")
  for f in MGICFILE.TVN fareas.tvn grpfile.tvn nodefile.tvn; do
    cmp "$dir/$f" "$SAMPLE/$f" || fail "$name: $f not put back"
  done
  if [ "$undo" = "restored hatch.tvn from hatch.bak" ]; then
    cmp "$dir/hatch.tvn" "$SAMPLE/hatch.tvn" || fail "$name: hatch.tvn is not the original"
  else
    cmp "$dir/hatch.tvn" "$WORK/lin/hatch.tvn" || fail "$name: hatch.tvn changed"
    cmp "$dir/hatch.bak" "$WORK/lin/hatch.bak" || fail "$name: hatch.bak changed"
  fi
  if [ "$early" = yes ]; then
    [ "$rc" = 1 ] && [ "$dry_rc" = 1 ] || fail "$name: --undo exit $rc, --dry-run exit $dry_rc"
    [ "$dry" = "$undo" ] || fail "$name: the dry run says \"$dry\", the undo \"$undo\""
    case "$undo" in "hatch.tvn: not undone: "*) ;; *) fail "$name: --undo says: $undo" ;; esac
    [ "$file" = hatch.bak ] || [ "$undo" = "hatch.tvn: not undone: share violation" ] ||
      fail "$name: --undo says: $undo"
  fi
  printf '%-15s %-9s | %s (%s) | %s (%s)\n' "${name#undo_}" "$file" "$dry" "$dry_rc" "$undo" "$rc"
}

scenario_holders() {
  say "hatch.tvn held by another program: its box, nothing changed, the run goes on"
  WATCHER="$WORK/tolupd_watch_names"
  cc -O1 -o "$WATCHER" tests/win/watch_names.c
  local row name sharing how early
  echo "holder          | box             | made beside hatch.tvn                    | --check (status) | the other four"
  for row in "${HOLDER_TABLE[@]}"; do
    read -r name sharing how early <<<"$row"
    # shellcheck disable=SC2046
    held_run "held_$name" "$sharing" "$early" $(holder_args "$how")
  done
  say "the same holders during --undo --dry-run and --undo, of hatch.tvn and of its backup"
  echo "holder         file      | --undo --dry-run (status) | --undo (status)"
  for row in "${HOLDER_TABLE[@]}"; do
    read -r name sharing how early <<<"$row"
    local file
    for file in hatch.tvn hatch.bak; do
      # shellcheck disable=SC2046
      undo_held "undo_${name}_${file%%.*}${file##*.}" "$file" "$sharing" "$early" $(holder_args "$how")
    done
  done
}

scenario_system_messages() {
  say "a system message under a German locale: UTF-8 on a redirected standard error"
  # Standard output on a full device: the write error's text is the
  # system's, "Datentr\xC3\xA4ger voll" (not the one byte of code page 1252).
  local rc=0
  LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8 wine "$EXE" --check "$(winname "$SAMPLE/")" >/dev/full \
    2>"$WORK/full.err" || rc=$?
  [ "$rc" = 1 ] || fail "full: exit $rc"
  local line
  line=$(tr -d '\r' <"$WORK/full.err" | grep '^tolupd: ' || true)
  [ "$line" = "tolupd: write error: Datentr$(printf '\xc3\xa4')ger voll" ] ||
    fail "full: standard error: $(od -c "$WORK/full.err" | head -n 5)"
  iconv -f UTF-8 -t UTF-8 "$WORK/full.err" >/dev/null || fail "full: standard error is not UTF-8"
  echo "$line"
}

scenario_brief_holder() {
  say "hatch.tvn held for half a second at the swap: the replace waits, the file is converted"
  # A large file, so that the holder takes the old file while the new one
  # is still being flushed, just before the swap; it lets go after 500 ms.
  local dir="$WORK/brief" records i
  mkdir "$dir"
  for ((i = 0; i < 20000; i++)); do cat "$SAMPLE/hatch.tvn"; done >"$dir/hatch.tvn"
  records=$(($(stat -c %s "$dir/hatch.tvn") / 214))
  hold brief "$dir/hatch.tvn" r --when-size "$(winname "$dir/hatch.tvn.tolupd-tmp-")*" $((records * 242)) --ms 500
  printf "$KEYS" | timeout 120 wine "$EXE" /FORCE "$(winname "$dir/")" >"$WORK/brief.txt" 2>"$WORK/brief.err" ||
    fail "brief: exit $?: $(cat "$WORK/brief.err")"
  wait "$HOLDER_PID" || fail "brief: the holder failed: $(cat "$WORK/brief.held")"
  [ "$(tr -d '\r' <"$WORK/brief.held")" = "held $((records * 214))" ] ||
    fail "brief: the holder did not hold the old file before the swap: $(cat "$WORK/brief.held")"
  grep -q 'Update procedure completed' "$WORK/brief.txt" || fail "brief: not converted"
  [ "$(stat -c %s "$dir/hatch.tvn")" = $((records * 242)) ] || fail "brief: hatch.tvn is not the new file"
  [ "$(stat -c %s "$dir/hatch.bak")" = $((records * 214)) ] || fail "brief: hatch.bak is not the old file"
  echo "held from before the swap for 500 ms; converted once it was let go"
}

scenario_lock_elsewhere() {
  say "the directory's lock file held by another run: the run waits for it"
  local dir="$WORK/locked"
  cp -r "$SAMPLE" "$dir"
  printf 'x' >"$dir/tolupd.lck"
  hold locked "$dir/tolupd.lck" none
  wait_held locked
  printf "$KEYS" | timeout 120 wine "$EXE" /FORCE "$(winname "$dir/")" >"$WORK/locked.txt" 2>&1 &
  local run=$!
  sleep 3
  kill -0 "$run" 2>/dev/null || fail "locked: the run did not wait: $(cat "$WORK/locked.txt")"
  cmp "$dir/hatch.tvn" "$SAMPLE/hatch.tvn" || fail "locked: hatch.tvn changed while waiting"
  [ ! -e "$dir/hatch.bak" ] || fail "locked: hatch.bak made while waiting"
  release locked
  wait "$run" || fail "locked: exit $?"
  same_as_linux "$dir"
  echo "waited while the lock file was held elsewhere; converted after, the lock file removed"
}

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
    compgen -G "$dir/nodefile.tvn.tolupd-tmp-*" >/dev/null && break
    ((i % 10 != 0)) || tmux -L "$TMUX_SOCKET" send-keys -t "keep:$name" Enter
    sleep 0.05
  done
  compgen -G "$dir/nodefile.tvn.tolupd-tmp-*" >/dev/null || fail "$name: the conversion did not start"
  tmux -L "$TMUX_SOCKET" send-keys -t "keep:$name" C-c
  tmux_wait_rc "$name" 60
  [ "$(cat "$WORK/$name.rc")" = 130 ] || fail "$name: exit $(cat "$WORK/$name.rc"), not 130"
  [ "$(cd "$dir" && ls -A)" = nodefile.tvn ] || fail "$name: left $(cd "$dir" && ls -A | tr '\n' ' ')"
  [ "$(stat -c '%i %s %a' "$dir/nodefile.tvn")" = "$before" ] || fail "$name: nodefile.tvn changed"
  cmp "$dir/nodefile.tvn" "$WORK/large.tvn" || fail "$name: nodefile.tvn differs"
  # The record of the run (the four files looked at before), then the line
  # of the interrupted file; Wine's own notes on standard error aside.
  local want err
  want="hatch.tvn: not found
MGICFILE.TVN: not found
fareas.tvn: not found
grpfile.tvn: not found
tolupd: interrupted; $(winname "$dir/")nodefile.tvn was left as it was"
  err=$(tr -d '\r' <"$WORK/$name.err" | grep -v '^wine: ' || true)
  [ "$err" = "$want" ] || fail "$name: standard error: $err"
}

scenario_ctrl_c() {
  say "Ctrl-C on the console during a large conversion: the directory as before"
  # About 390 MB of whole old node records.
  local i name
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
}

scenario_interactive() {
  say "interactive run in tmux: Windows and Linux screens compared"
  rm -rf "$WORK/ilin" "$WORK/iwin"
  cp -r "$SAMPLE" "$WORK/ilin"
  cp -r "$SAMPLE" "$WORK/iwin"
  tmux_run ilin "env TOLVEN='$WORK/ilin/' '$ROOT/$LINUX_BUILD/tolupd'"
  tmux_run iwin "env TOLVEN='$(winname "$WORK/iwin/")' wine '$ROOT/$EXE'"
  # Each step: the keys, then the text both screens must show.
  local steps=(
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
  local i k want w f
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
  (cd "$WORK/ilin" && ls -A) >"$WORK/ilin.ls"
  (cd "$WORK/iwin" && ls -A) >"$WORK/iwin.ls"
  diff "$WORK/ilin.ls" "$WORK/iwin.ls" || fail "different files after the interactive runs"
  while read -r f; do
    cmp "$WORK/ilin/$f" "$WORK/iwin/$f" || fail "$f differs after the interactive runs"
  done <"$WORK/ilin.ls"
  echo "$((${#steps[@]} / 2)) screens and $(wc -l <"$WORK/ilin.ls") files identical"
}

EXE="$WIN_BUILD/tolupd.exe"
HOLDER="$WIN_BUILD/tests/tolupd_holder.exe"
# The scenarios in order; batch_run leaves the reference (lin/) that the
# later ones compare with.
SCENARIOS=(unit_tests console_tests batch_run crlf_answers international_dir long_dir
  taken_backup read_only links_refused holders system_messages brief_holder lock_elsewhere ctrl_c
  interactive)
if [ $# -gt 0 ]; then
  SCENARIOS=(batch_run "$@")
fi

build_linux
build_windows
start_wine
for scenario in "${SCENARIOS[@]}"; do
  "scenario_$scenario"
done
say "Windows build: all checks passed"
