#!/usr/bin/env bash
# Builds, runs every benchmark program (build/bench/bench_*) and prints one table of their
# figures, each beside a baseline measured in the same run.
#
#   scripts/bench.sh [--quick] [--no-build] [bench_name ...]
#
# --quick runs small sizes (a few minutes in all); the default sizes about 25 minutes.
# BUILD_DIR overrides the build folder (default build/). Benchmarks that need root
# (network namespaces) are skipped without it. The full output of each program goes to
# the terminal and to $BUILD_DIR/bench-logs/.
#
# Each benchmark prints, beside its own report, lines of the form
#   RESULT <tab> benchmark <tab> measure <tab> figure <tab> baseline <tab> ratio <tab> target
# where ratio is figure / baseline and "-" stands for none.
set -uo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"

quick=0
build=1
selected=()
for arg in "$@"; do
  case "$arg" in
    --quick) quick=1 ;;
    --no-build) build=0 ;;
    -h|--help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "unknown option: $arg" >&2; exit 2 ;;
    *) selected+=("$arg") ;;
  esac
done

if [ "$build" -eq 1 ]; then
  BUILD_DIR="$BUILD_DIR" "$ROOT/scripts/build.sh" || exit 1
fi

# Arguments per benchmark: default, then quick.
args_for() {
  local name="$1"
  if [ "$quick" -eq 1 ]; then
    case "$name" in
      bench_recordingstore) echo "100000" ;;
      bench_archive) echo "4 4" ;;
      bench_project) echo "--minutes 2 --rounds 1" ;;
      bench_import) echo "--seconds 30 --diff-minutes 2 --rounds 1" ;;
      bench_capture) echo "--seconds 4 --rates 44,1000 --wide-universes 0" ;;
      bench_peer) echo "--seconds 10 --stress-seconds 5" ;;
      bench_play) echo "--seconds 10" ;;
      bench_soak) echo "--quick" ;;
    esac
  else
    case "$name" in
      bench_recordingstore) echo "1000000" ;;
      bench_archive) echo "80 16" ;;
      bench_project) echo "--minutes 30 --rounds 2" ;;
      bench_import) echo "--seconds 300 --diff-minutes 30 --rounds 2" ;;
      bench_capture) echo "--seconds 20" ;;
      bench_peer) echo "--seconds 60 --stress-seconds 30 --repeat 3" ;;
      # The full hour is bench_soak without arguments.
      bench_soak) echo "--cycles 4 --minutes 1 --long-minutes 2" ;;
    esac
  fi
}

needs_root() {
  case "$1" in
    bench_capture|bench_peer|bench_play|bench_soak) return 0 ;;
  esac
  return 1
}

programs=()
if [ ${#selected[@]} -gt 0 ]; then
  for name in "${selected[@]}"; do programs+=("$BUILD_DIR/bench/$name"); done
else
  for p in "$BUILD_DIR"/bench/bench_*; do
    [ -x "$p" ] && [ -f "$p" ] && programs+=("$p")
  done
fi
if [ ${#programs[@]} -eq 0 ]; then
  echo "no benchmark programs in $BUILD_DIR/bench" >&2
  exit 1
fi

logs="$BUILD_DIR/bench-logs"
mkdir -p "$logs"
results="$logs/results.tsv"
: > "$results"
note() { printf 'RESULT\t%s\t%s\t-\t-\t-\t-\n' "$1" "$2" >> "$results"; }

for program in "${programs[@]}"; do
  name="$(basename "$program")"
  short="${name#bench_}"
  if [ ! -x "$program" ]; then
    note "$short" "missing: $program"
    continue
  fi
  if needs_root "$name" && [ "$(id -u)" -ne 0 ]; then
    echo "== $name: skipped, needs root (network namespaces)"
    note "$short" "skipped: needs root"
    continue
  fi
  read -r -a args <<< "$(args_for "$name")"
  echo "== $name ${args[*]}"
  log="$logs/$name.log"
  "$program" "${args[@]}" 2>&1 | tee "$log"
  code=${PIPESTATUS[0]}
  grep -a '^RESULT	' "$log" >> "$results"
  if [ "$code" -ne 0 ]; then
    note "$short" "failed: exit $code (see $log)"
  elif ! grep -qa '^RESULT	' "$log"; then
    note "$short" "no figures: $(grep -av '^RESULT' "$log" | tail -n 1)"
  fi
  echo
done

echo "== results (ratio = figure / baseline; $( [ "$quick" -eq 1 ] && echo quick || echo default ) sizes)"
awk -F'\t' '
  BEGIN { n = 0; split("benchmark measure figure baseline ratio target", head, " ")
          for (c = 1; c <= 6; ++c) { w[c] = length(head[c]); cell[0, c] = head[c] } }
  $1 == "RESULT" { ++n; for (c = 1; c <= 6; ++c) { v = $(c + 1); if (v == "") v = "-"
                   cell[n, c] = v; if (length(v) > w[c]) w[c] = length(v) } }
  END { for (r = 0; r <= n; ++r) {
          line = ""
          for (c = 1; c <= 6; ++c) {
            fmt = c == 6 ? "%s" : c <= 2 ? "%-" w[c] "s" : "%" w[c] "s"
            line = line sprintf(fmt, cell[r, c]) (c < 6 ? "  " : "") }
          print line
          if (r == 0) { rule = ""; for (c = 1; c <= 6; ++c) { s = sprintf("%" w[c] "s", ""); gsub(/ /, "-", s)
                        rule = rule s (c < 6 ? "  " : "") }; print rule } } }
' "$results"
