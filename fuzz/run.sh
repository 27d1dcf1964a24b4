#!/usr/bin/env bash
# Runs the fuzz targets: first each target's regression inputs (fuzz/regress/<target>/),
# then the fuzzer for a set time (in sessions of at most 120 s) over its seeds
# (fuzz/corpus/<target>/) and what earlier runs found (out/fuzz/corpus/<target>/),
# several targets at once. Any crash, leak,
# sanitizer report or input running over 10 s fails the run; what showed it is kept
# in out/fuzz/findings/<target>/ and named in the summary.
#
#   fuzz/run.sh <bindir> <seconds> <parallel> [seed] [target...]
#
# With a seed (not 0) every target starts afresh from the seeds with that seed, so a
# run can be repeated; without one the found inputs of earlier runs are kept and used.
set -uo pipefail
bindir=$(cd "${1:?usage: run.sh <bindir> <seconds> <parallel> [seed] [target...]}" && pwd)
seconds=${2:?seconds}
parallel=${3:?parallel}
seed=${4:-0}
shift 4 2>/dev/null || shift $#
repo=$(cd "$(dirname "$0")/.." && pwd)
out=$repo/out/fuzz
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for d in "$repo"/fuzz/*_fuzz.cpp; do t=$(basename "$d" _fuzz.cpp); targets+=("$t"); done
fi
mkdir -p "$out/logs"

run_one() {
  local t=$1
  local bin=$bindir/fuzz_$t work=$out/corpus/$t found=$out/findings/$t log=$out/logs/$t.log
  [ -x "$bin" ] || { echo "$t: not built ($bin)" > "$log.result"; return 1; }
  [ "$seed" != 0 ] && rm -rf "$work"
  rm -rf "$found" "$out/tmp/$t"
  mkdir -p "$work" "$found" "$out/tmp/$t"
  # The target's drive; one left by an input that ended the process goes with the rest.
  export TMPDIR=$out/tmp/$t
  local opts=(-timeout=10 -rss_limit_mb=2048 -artifact_prefix="$found/" -print_final_stats=1)
  local status=0 regress=() r
  if [ -d "$repo/fuzz/regress/$t" ]; then
    for r in "$repo/fuzz/regress/$t"/*; do [ -f "$r" ] && regress+=("$r"); done
  fi
  : > "$log"
  if [ ${#regress[@]} -gt 0 ]; then
    "$bin" "${opts[@]}" "${regress[@]}" >> "$log" 2>&1 || status=$?
  fi
  # A program's fatal exit leaves its memory to the process's end, so a long run is
  # cut into sessions of at most 120 s, each a new process over the corpus so far.
  local left=$seconds session=0
  while [ "$status" = 0 ] && [ "$left" -gt 0 ]; do
    local chunk=$(( left < 120 ? left : 120 ))
    local fuzz_opts=("${opts[@]}" -max_total_time="$chunk")
    [ "$seed" != 0 ] && fuzz_opts+=(-seed=$(( seed + session )))
    "$bin" "${fuzz_opts[@]}" "$work" "$repo/fuzz/corpus/$t" >> "$log" 2>&1 || status=$?
    left=$(( left - chunk ))
    session=$(( session + 1 ))
  done
  rm -rf "$out/tmp/$t"
  local execs
  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | awk '{s += $2} END {print s + 0}')
  local what=ok
  if [ "$status" != 0 ]; then
    what=$(grep -m1 -oE 'ERROR: (libFuzzer|AddressSanitizer|LeakSanitizer): [a-z -]+|runtime error: .*|SUMMARY: .*' "$log" || true)
    [ -n "$what" ] || what="exit code $status"
    local unit
    unit=$(grep -m1 -o "Test unit written to .*" "$log" | sed 's/Test unit written to //')
    [ -n "$unit" ] && what="$what; input $unit"
  fi
  printf '%-14s %10s runs  %s\n' "$t" "$execs" "$what" > "$log.result"
  [ "$status" = 0 ]
}
export -f run_one
export bindir seconds seed repo out

printf '%s\n' "${targets[@]}" | xargs -P "$parallel" -I{} bash -c 'run_one "$@"' _ {}
status=$?
echo "Fuzzing ${seconds} s a target (logs in $out/logs):"
for t in "${targets[@]}"; do cat "$out/logs/$t.log.result" 2>/dev/null || echo "$t: no result"; done
exit $([ "$status" = 0 ] && echo 0 || echo 1)
