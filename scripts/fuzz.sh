#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, address and undefined-behaviour sanitizers) into
# build-fuzz/ and runs each one for a bounded time on a copy of its seed corpus.
# Any crash, leak, timeout or sanitizer report fails the script; the finding is kept in
# build-fuzz/findings/<target>/.
# Usage: scripts/fuzz.sh [seconds per target, default 30] [target ...]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SECONDS_PER_TARGET="${1:-30}"
shift || true
BUILD="${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"

"$ROOT/scripts/install-deps.sh"

FLAGS="-fsanitize=fuzzer-no-link -fno-sanitize-recover=undefined -Wno-gnu-zero-variadic-macro-arguments"
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUORVEL_FUZZ=ON -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_BUILD_BENCH=OFF \
    -DQUORVEL_SANITIZE=address,undefined \
    "-DCMAKE_CXX_FLAGS=$FLAGS" "-DCMAKE_C_FLAGS=$FLAGS" >/dev/null
fi
cmake --build "$BUILD" --target quorvel_fuzz --parallel "$(nproc)"

if [ $# -gt 0 ]; then
  TARGETS=("$@")
else
  TARGETS=()
  for dir in "$ROOT"/fuzz/corpus/*/; do TARGETS+=("$(basename "$dir")"); done
fi

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:abort_on_error=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0"
export QT_LOGGING_RULES="*=false"

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
failed=()
for target in "${TARGETS[@]}"; do
  # The committed seeds stay as they are: the fuzzer grows a copy.
  corpus="$WORK/$target"
  cp -r "$ROOT/fuzz/corpus/$target" "$corpus"
  findings="$BUILD/findings/$target"
  rm -rf "$findings" && mkdir -p "$findings"
  # Inputs that reach Qt's JSON parser keep whole allocation stacks, so that the
  # suppression of that parser's own leak (scripts/lsan.supp) can see its frame.
  unwind=""
  case "$target" in fuzz_metadata | fuzz_conditions | fuzz_tvcap) unwind=":fast_unwind_on_malloc=0" ;; esac
  echo "== $target: ${SECONDS_PER_TARGET}s"
  if ! (cd "$findings" && ASAN_OPTIONS="$ASAN_OPTIONS$unwind" \
        "$BUILD/fuzz/$target" "$corpus" -max_total_time="$SECONDS_PER_TARGET" \
        -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 -artifact_prefix="$findings/" \
        >"$findings/log.txt" 2>&1); then
    tail -n 60 "$findings/log.txt"
    failed+=("$target")
  else
    grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)' "$findings/log.txt" | tr '\n' ' '
    echo
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "Fuzzing found problems in: ${failed[*]} (inputs in $BUILD/findings/)"
  exit 1
fi
echo "Fuzzing clean: ${#TARGETS[@]} targets, ${SECONDS_PER_TARGET}s each"
