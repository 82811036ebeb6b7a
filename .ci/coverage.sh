#!/usr/bin/env bash
# Line coverage of the program's own sources by the test suite: a GCC
# --coverage build (build-coverage), the tests run once, then gcov per
# source file, summarised per file and per folder. A report, not a gate:
# the script exits 0 whatever the figures are (and also when tests fail).
set -uo pipefail
cd "$(dirname "$0")/.." || exit 0

. .ci/install.sh
ci_install --optional g++ cmake ninja-build libgtest-dev libncurses-dev ncurses-term tmux locales \
  nlohmann-json3-dev

BUILD=${BUILD:-build-coverage}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="--coverage -O0" -DCMAKE_EXE_LINKER_FLAGS="--coverage" >/dev/null || exit 0
cmake --build "$BUILD" -j "$(nproc)" >/dev/null || { echo "coverage build failed"; exit 0; }
find "$BUILD" -name '*.gcda' -delete
(cd "$BUILD" && timeout 600 ctest -j "$(nproc)" --timeout 300 >/dev/null 2>&1) ||
  echo "(some tests failed or timed out; figures are for what ran)"

# One gcov run per object directory of a library; -n writes no .gcov files.
report=$(mktemp)
trap 'rm -f "$report"' EXIT
root=$(pwd)
for dir in "$BUILD"/CMakeFiles/tolupd_*.dir; do
  find "$dir" -name '*.gcno' | while read -r gcno; do
    src=${gcno#"$dir"/}
    src=${src%.gcno}
    [ -f "$src" ] || continue
    gcov -n "$gcno" 2>/dev/null |
      awk -v want="$root/$src" -v name="$src" '
        /^File /{f=substr($0, 6); gsub("\x27", "", f); keep = (f == want)}
        keep && /^Lines executed:/{split($2, a, ":"); pct=a[2]; sub("%", "", pct); n=$4;
          printf "%s %d %d\n", name, n, int(pct*n/100 + 0.5); keep=0}'
  done
done | sort -u >"$report"

echo "== line coverage per file (covered/lines)"
awk '{printf "%6.1f%%  %5d/%-5d %s\n", ($2 ? 100*$3/$2 : 0), $3, $2, $1}' "$report"
echo "== per folder"
awk '{split($1,p,"/"); d=p[1]; if (p[1]=="platform" && (p[2]=="posix" || p[2]=="win32")) d=p[1]"/"p[2];
      L[d]+=$2; C[d]+=$3; TL+=$2; TC+=$3}
     END {cmd = "sort -k3"
          for (d in L) printf "%6.1f%%  %6d/%-6d %s\n", 100*C[d]/L[d], C[d], L[d], d | cmd
          close(cmd)
          printf "%6.1f%%  %6d/%-6d %s\n", (TL?100*TC/TL:0), TC, TL, "total"}' "$report"
exit 0
