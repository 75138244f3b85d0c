#!/usr/bin/env bash
# Builds the libFuzzer targets into build-fuzz (clang) and runs each for the
# given number of seconds (default 20), as many at once as there are cores,
# on a scratch copy of its seed corpus in tests/fuzz/corpus/. Any crash, leak, undefined behaviour or time-out
# fails the script; the input that caused it is kept and its path printed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
case "$seconds" in
  ''|*[!0-9]*|0) echo "usage: $0 [seconds per target]" >&2; exit 2 ;;
esac
targets=(fuzz_utf8_decoder fuzz_screen_parser fuzz_number_grammar fuzz_converter_reading)

bash scripts/setup.sh
CC=clang CXX=clang++ bash scripts/build.sh build-fuzz -DQV_FUZZ=ON >/dev/null

# Some kernels randomise more address bits than the sanitizers accept.
runner=""
if command -v setarch >/dev/null && setarch "$(uname -m)" -R true 2>/dev/null; then
  runner="setarch $(uname -m) -R"
fi
export ASAN_OPTIONS="halt_on_error=1 print_stacktrace=1 detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/qv-fuzz.XXXXXX")

# One target per core at a time; each writes its log and exit status.
fuzz_one() {
  local t=$1 work="$scratch/$1" status=0
  mkdir -p "$work"
  cp -r "tests/fuzz/corpus/$t" "$work/corpus"
  $runner "build-fuzz/tests/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" >"$work/log" 2>&1 || status=$?
  echo "$status" >"$work/status"
}
jobs_max=$(nproc)
for t in "${targets[@]}"; do
  while [ "$(jobs -pr | wc -l)" -ge "$jobs_max" ]; do
    wait -n || true
  done
  fuzz_one "$t" &
done
wait

failed=()
for t in "${targets[@]}"; do
  work="$scratch/$t"
  status=$(cat "$work/status")
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -n 1)
  if [ "$status" -eq 0 ]; then
    echo "$t: ${runs:-?} executions in ${seconds} s: passed"
  else
    echo "$t: ${runs:-?} executions: FAILED (exit $status)"
    # The finding and the frames of our own code; the log has the rest.
    { grep -E "check failed|ERROR:|runtime error|SUMMARY|#[0-9]+ .*$PWD/(src|tests)/" "$work/log" || true; } \
      | head -n 30 | sed 's/^/    /'
    for f in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
      [ -e "$f" ] && echo "    input: $f"
    done
    echo "    log: $work/log"
    failed+=("$t")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzzing failed: ${failed[*]} (inputs and logs kept in $scratch)"
  exit 1
fi
rm -rf "$scratch"
echo "Fuzzing: ${#targets[@]} passed, 0 failed"
