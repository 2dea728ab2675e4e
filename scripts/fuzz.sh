#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz": clang, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs each for a bounded time, starting from its seed corpus in fuzz/corpus/<target>/.
# Fails when any target reports a finding (a failed check, a sanitizer report, a crash, a leak, a
# time-out), but for the targets listed as pending below; the input that caused it is left in
# build/fuzz/findings/<target>/ — copy it into
# fuzz/regressions/<target>/ together with the fix, so that the test suite replays it.
#
# Environment:
#   FUZZ_SECONDS  run time per target in seconds (default 60)
#   FUZZ_JOBS     targets run at the same time (default: the number of processors)
#   FUZZ_TARGETS  the targets to run, separated by blanks (default: all)
set -euo pipefail
cd "$(dirname "$0")/.."

FUZZ_SECONDS=${FUZZ_SECONDS:-60}
FUZZ_JOBS=${FUZZ_JOBS:-$(nproc)}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

# Absolute: deck_run's runs work in a folder of their own, where libFuzzer would write them too.
build=$PWD/build/fuzz
all_targets=$(cd fuzz/targets && ls ./*.cpp | sed 's|^\./||; s|\.cpp$||')
targets=${FUZZ_TARGETS:-$all_targets}

# Scratch files of the targets go to a folder of this run (in memory where possible).
scratch_root=/dev/shm
[ -d "$scratch_root" ] && [ -w "$scratch_root" ] || scratch_root=${TMPDIR:-/tmp}
scratch=$(mktemp -d "$scratch_root/zelto-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# Inputs longer than the channels' 8 KiB buffers, so that lines cross buffer ends.
max_len() {
  case "$1" in
    channel_lines) echo 40000 ;;
    report | control_file | angle_file) echo 16384 ;;
    deck_run) echo 256 ;;  # a byte or a few per statement
    *) echo 4096 ;;
  esac
}

# The time an input may take: deck_run runs a whole deck of at most a few thousand output steps,
# which takes well under a second; one past its budget is a hang. It shows what a run shows on
# standard output, which is closed.
timeout_of() {
  case "$1" in
    deck_run) echo 5 ;;
    *) echo 10 ;;
  esac
}
extra_options() {
  case "$1" in
    deck_run) echo -close_fd_mask=1 ;;
  esac
}

run_target() {
  local t=$1
  local work=$build/corpus/$t findings=$build/findings/$t
  mkdir -p "$work" "$findings" "$scratch/$t"
  # shellcheck disable=SC2046
  ZELTO_FUZZ_SCRATCH="$scratch/$t" "$build/bin/fuzz_$t" \
    -max_total_time="$FUZZ_SECONDS" -max_len="$(max_len "$t")" -timeout="$(timeout_of "$t")" \
    -rss_limit_mb=2048 $(extra_options "$t") \
    -print_final_stats=1 -artifact_prefix="$findings/" \
    "$work" "$PWD/fuzz/corpus/$t" >"$build/fuzz_$t.log" 2>&1
}

echo "fuzzing for ${FUZZ_SECONDS} s per target, ${FUZZ_JOBS} at a time: $(echo $targets)"
declare -A pid_of
running=0
for t in $targets; do
  [ -x "$build/bin/fuzz_$t" ] || { echo "no fuzz target $t" >&2; exit 2; }
  if [ "$running" -ge "$FUZZ_JOBS" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_target "$t" &
  pid_of[$t]=$!
  running=$((running + 1))
done

# Targets whose findings are known and wait for a fix on its way: they run and show what they
# find, but do not fail the run. None at present; list a target as " name " to hold it back.
pending=" "

status=0
printf '%-16s %12s %14s %10s  %s\n' target "exec/s" executions corpus result
for t in $targets; do
  if wait "${pid_of[$t]}"; then
    result=clean
  elif [[ $pending == *" $t "* ]]; then
    result="FINDING (pending)"
  else
    result=FINDING
    status=1
  fi
  log=$build/fuzz_$t.log
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  size=$(find "$build/corpus/$t" -type f | wc -l)
  printf '%-16s %12s %14s %10s  %s\n' "$t" "${rate:-?}" "${runs:-?}" "$size" "$result"
  if [ "$result" != clean ]; then
    echo "---- $log (last lines)"
    tail -n 40 "$log"
    echo "---- reproducer: $(ls "$build/findings/$t" | head -5)"
  fi
done
exit $status
