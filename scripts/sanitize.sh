#!/usr/bin/env bash
# Sanitizer runs: the unit and net tests built with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/, and the capture tests (with the datagram
# flood) and the stream compressor's tests built with ThreadSanitizer in
# build-tsan-proof/. Any report fails the run.
# Usage: scripts/sanitize.sh [asan] [tsan]   (both when none is named)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
ASAN_DIR="${ASAN_BUILD_DIR:-$ROOT/build-asan}"
TSAN_DIR="${TSAN_BUILD_DIR:-$ROOT/build-tsan-proof}"
STEPS=("$@")
[ ${#STEPS[@]} -eq 0 ] && STEPS=(asan tsan)

"$ROOT/scripts/install-deps.sh"

GEN=()
if command -v ninja >/dev/null 2>&1; then GEN=(-G Ninja); fi

# configure <dir> <sanitizers>: -O1 keeps the build short and the stacks readable; every
# undefined-behaviour report ends the program instead of printing and going on.
configure() {
  if [ ! -f "$1/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$1" "${GEN[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g" \
      "-DCMAKE_CXX_FLAGS=-fno-sanitize-recover=undefined" \
      -DQUORVEL_WERROR=ON -DQUORVEL_BUILD_BENCH=OFF "-DQUORVEL_SANITIZE=$2" >/dev/null
  else
    cmake "$1" >/dev/null
  fi
}

# The test names (which are also their targets) carrying the labels matched by $2.
tests_with_labels() {
  (cd "$1" && ctest -N -L "$2") | sed -n 's/^ *Test *#[0-9]*: *//p'
}

export QT_QPA_PLATFORM=offscreen

for step in "${STEPS[@]}"; do
  case "$step" in
  asan)
    configure "$ASAN_DIR" "address,undefined"
    mapfile -t targets < <(tests_with_labels "$ASAN_DIR" '^(unit|net)$')
    echo "== AddressSanitizer + UBSan: ${#targets[@]} tests"
    cmake --build "$ASAN_DIR" --parallel "$(nproc)" --target "${targets[@]}"
    (cd "$ASAN_DIR" &&
      # Whole stacks (fast_unwind_on_malloc=0): Qt is built without frame pointers, so the
      # fast unwinder stops inside it and a suppression could not see the frames beyond.
      ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1:fast_unwind_on_malloc=0" \
      UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
      LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0" \
      ctest -L '^(unit|net)$' --output-on-failure --timeout 900)
    ;;
  tsan)
    configure "$TSAN_DIR" "thread"
    echo "== ThreadSanitizer: tst_capture tst_capturenetns tst_faultflood tst_targzstitcher"
    cmake --build "$TSAN_DIR" --parallel "$(nproc)" --target tst_capture tst_capturenetns tst_faultflood \
      tst_targzstitcher
    (cd "$TSAN_DIR" &&
      TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$ROOT/scripts/tsan.supp" \
      ctest -R '^(tst_capture|tst_capturenetns|tst_faultflood|tst_targzstitcher)$' --output-on-failure --timeout 900)
    ;;
  *)
    echo "unknown step: $step (asan or tsan)" >&2
    exit 2
    ;;
  esac
done
