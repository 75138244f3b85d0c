#!/usr/bin/env bash
# Builds and runs every benchmark; each prints its own figures. A summary at
# the end repeats each figure line that names its limit or target. The
# start-up benchmark runs twice: on the offscreen platform (or the one
# QT_QPA_PLATFORM names) and on a real X server under Xvfb. Exits non-zero
# when a benchmark failed; the others still run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
labels=()
failed=0

# run LABEL COMMAND...: runs one benchmark and keeps its output for the summary.
run() {
  local label=$1
  shift
  local log="$logs/${#labels[@]}.txt"
  labels+=("$label")
  echo "== $label"
  set +e
  "$@" | tee "$log"
  local rc=${PIPESTATUS[0]}
  set -e
  if [ "$rc" -ne 0 ]; then
    echo "FAILED (exit $rc)" >>"$log"
    failed=1
  fi
}

for b in build/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  name=$(basename "$b")
  case "$name" in
    bench_startup)
      run "$name ($QT_QPA_PLATFORM)" "$b"
      if command -v xvfb-run >/dev/null; then
        run "$name (Xvfb)" env -u QT_QPA_PLATFORM xvfb-run -a "$b"
      else
        labels+=("$name (Xvfb)")
        echo "skipped: xvfb-run not found" >"$logs/$((${#labels[@]} - 1)).txt"
      fi
      ;;
    bench_polling_cpu)
      run "$name (TREND tab)" "$b"
      run "$name (UI tab)" "$b" 30 ui
      ;;
    *)
      run "$name" "$b"
      ;;
  esac
done

echo
echo "== summary: each figure beside its limit"
for i in "${!labels[@]}"; do
  lines=$(grep -iE 'limit|target|FAILED|skipped' "$logs/$i.txt" | sed 's/^ *//' || true)
  [ -n "$lines" ] || lines="(no figure with a limit)"
  while IFS= read -r line; do
    printf '%-30s %s\n' "${labels[$i]}" "$line"
  done <<<"$lines"
done
exit "$failed"
