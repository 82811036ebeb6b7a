#!/usr/bin/env bash
# Static analysis: clang-tidy (configuration in .clang-tidy) and cppcheck
# (suppressions in .cppcheck-suppressions) over the program's own sources,
# on the compile database of a build of our own. Fails on any finding,
# except in the files listed in ADVISORY, whose findings are printed only.
set -euo pipefail
cd "$(dirname "$0")/.."

. .ci/install.sh
ci_install clang-tidy cppcheck cmake ninja-build g++ libgtest-dev libncurses-dev nlohmann-json3-dev

BUILD=${BUILD:-build-analysis}
# Files still being worked on elsewhere: reported, not yet a failure.
ADVISORY=${ADVISORY:-}

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null

# The layers' folders (cmake/layers.txt), the POSIX backend, the program
# and the tools.
layers=$(sed -n 's/^\([a-z]*\):.*/\1/p' cmake/layers.txt)
srcs=$(ls $(printf '%s/*.cpp ' $layers) platform/term/*.cpp platform/posix/*.cpp main.cpp tools/*.cpp)

status=0
out=$(mktemp)
trap 'rm -f "$out"' EXIT

echo "== clang-tidy"
# The compile database holds GCC-only warning options; clang does not know them.
echo "$srcs" | xargs -P "$(nproc)" -n 4 clang-tidy -p "$BUILD" --quiet \
  --extra-arg=-Wno-unknown-warning-option >"$out" 2>/dev/null || true
findings=$(grep -E '^[^ ]+:[0-9]+:[0-9]+: (warning|error):' "$out" | sort -u || true)
if [ -n "$findings" ]; then
  blocking=$findings
  for f in $ADVISORY; do
    blocking=$(echo "$blocking" | grep -v "/$f:" || true)
  done
  echo "$findings"
  if [ -n "$blocking" ]; then
    echo "clang-tidy: $(echo "$blocking" | wc -l) finding(s) outside the advisory files"
    status=1
  else
    echo "clang-tidy: findings only in advisory files ($ADVISORY)"
  fi
else
  echo "clang-tidy: clean"
fi

echo "== cppcheck"
# shellcheck disable=SC2086
if cppcheck --std=c++20 --language=c++ --enable=warning,performance,portability \
  --inline-suppr --suppressions-list=.cppcheck-suppressions --error-exitcode=1 \
  --quiet -j "$(nproc)" -I . $srcs; then
  echo "cppcheck: clean"
else
  status=1
fi
# The Windows port has no compile database on Linux: checked as Windows code.
if cppcheck --std=c++20 --language=c++ --enable=warning,performance,portability \
  --inline-suppr --suppressions-list=.cppcheck-suppressions --error-exitcode=1 \
  --quiet -D_WIN32 -DWIN32 -I . platform/win32/*.cpp; then
  echo "cppcheck (Windows port): clean"
else
  status=1
fi
exit $status
