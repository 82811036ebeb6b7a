#!/usr/bin/env bash
# Builds the libFuzzer targets (build-fuzz, clang) and runs each for
# FUZZ_SECONDS (default 60) from its seed corpus in fuzz/corpus/<target>.
# Each target checks every result against a model of its own; a
# disagreement stops it like a crash.
# The inputs in fuzz/regressions/<target>/ are replayed first on every run.
# A crash fails the script; its input is copied to fuzz/regressions/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."

. .ci/install.sh
ci_install clang libclang-rt-14-dev cmake ninja-build

SECONDS_EACH=${FUZZ_SECONDS:-60}
BUILD=${BUILD:-build-fuzz}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTOLUPD_FUZZ=ON -DTOLUPD_TESTS=OFF >/dev/null
cmake --build "$BUILD" --target fuzz_all

# The targets that rewrite files per input keep their scratch folder (and
# the corpus copies) on a tmpfs where there is one.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
summary=()
for bin in "$BUILD"/fuzz/fuzz_*; do
  [ -x "$bin" ] || continue
  t=$(basename "$bin")
  reg="fuzz/regressions/$t"
  log="$work/$t.log"

  # Earlier crashes first: each must now run clean.
  if compgen -G "$reg/*" >/dev/null; then
    if ! "$bin" -runs=0 "$reg"/* >"$log" 2>&1; then
      echo "== $t: a regression input fails again"
      tail -30 "$log"
      status=1
      summary+=("$t: regression fails")
      continue
    fi
  fi

  # Fuzz in a scratch copy of the corpus, so the checked-in seeds stay small.
  mkdir -p "$work/$t"
  cp -r "fuzz/corpus/$t/." "$work/$t/" 2>/dev/null || true
  echo "== $t: ${SECONDS_EACH}s"
  if "$bin" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/$t-" "$work/$t" >"$log" 2>&1; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
    summary+=("$t: $runs executions, no crash")
  else
    echo "== $t: CRASH"
    grep -E 'invariant violated|ERROR|SUMMARY|runtime error' "$log" | head -10 || true
    tail -40 "$log"
    mkdir -p "$reg"
    for a in "$work/$t"-crash-* "$work/$t"-timeout-* "$work/$t"-oom-* "$work/$t"-leak-*; do
      [ -e "$a" ] && cp "$a" "$reg/" && echo "saved $reg/$(basename "$a")"
    done
    status=1
    summary+=("$t: CRASH (input saved in $reg)")
  fi
done

echo "== summary"
printf '%s\n' "${summary[@]}"
exit $status
