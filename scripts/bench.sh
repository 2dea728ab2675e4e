#!/usr/bin/env bash
# Measures the calls the host makes at every output step and solver iteration (the cases of
# bench/cases.cpp), each through its dispatching entry and as its floor (the same host calls and
# arithmetic written plainly), on two hosts: hostsim in quiet mode (the realistic host) and the
# host that costs nothing (bench/nullhost.cpp, whose services copy constants), where what is
# left is the library's own cost. The host that costs nothing is measured twice, once for each
# way it writes its answers (ZELTO_NULLHOST_ANSWERS): as one block, and value by value (each
# double its own 8-byte store, as a Fortran loop writes them):
#   - time per call: Google Benchmark, entry and floor in alternating blocks (bench/bench.cpp),
#     median of the repetitions and the spread of their ratios (lowest to highest);
#   - instructions per call: callgrind over zelto_calls, run with N and 10 N calls;
#   - system calls per call: strace -c over zelto_calls, run with N and 10 N calls.
# Prints a results table per host and the state of the targets.
#
# The cases' files go to a fresh directory under $TMPDIR, /dev/shm when TMPDIR is not set: a
# file system in memory, so that the figures show the library's work and the system calls it
# makes, not the disk's write-back.
#
# Usage: scripts/bench.sh [--no-build] [--cpu CPU] [--repetitions N] [--filter REGEX]
#                         [--host hostsim|null|both] [--answers block|values|both]
#   --cpu CPU        pin every run to one processor (taskset)
#   --filter REGEX   only the cases whose name matches
#   --host           the host or hosts to measure on (default both)
#   --answers        how the host that costs nothing writes its answers (default both)
# Needs: cmake, ninja, libbenchmark-dev, valgrind, strace, python3.
set -euo pipefail

for tool in valgrind strace python3; do
  command -v "$tool" >/dev/null || { echo "bench.sh needs $tool" >&2; exit 1; }
done
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

build=1
cpu=""
repetitions=10
filter="."
hosts=(hostsim null)
answers=(block values)
while [ $# -gt 0 ]; do
  case "$1" in
    --no-build) build=0 ;;
    --cpu) cpu="$2"; shift ;;
    --repetitions) repetitions="$2"; shift ;;
    --filter) filter="$2"; shift ;;
    --host) case "$2" in both) hosts=(hostsim null) ;; hostsim|null) hosts=("$2") ;;
            *) echo "unknown host $2" >&2; exit 2 ;; esac; shift ;;
    --answers) case "$2" in both) answers=(block values) ;; block|values) answers=("$2") ;;
               *) echo "unknown way of answering $2" >&2; exit 2 ;; esac; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

if [ "$build" = 1 ]; then
  cmake --preset bench >/dev/null
  cmake --build --preset bench -j 4 --target zelto_benchmarks >&2
fi
bin="$root/build/bench/bin"
out="$root/build/bench/results"
mkdir -p "$out"

pin=()
if [ -n "$cpu" ]; then pin=(taskset -c "$cpu"); fi

# The runs: hostsim, and the host that costs nothing in each way of answering ("null-block",
# "null-values"). Each names its programs' suffix (hostsim's have none) and the environment of
# its processes.
runs=()
for host in "${hosts[@]}"; do
  if [ "$host" = null ]; then
    for way in "${answers[@]}"; do runs+=("null-$way"); done
  else
    runs+=("$host")
  fi
done
suffix() { case "$1" in null-*) echo _null ;; *) true ;; esac; }
# Calls per run: the conversion reads and writes whole files, so it runs fewer times.
calls_for() { case "$1" in CON1151) echo 20 ;; CON*) echo 200 ;; *) echo 1000 ;; esac; }

for run in "${runs[@]}"; do
  sfx=$(suffix "$run")
  env=(env)
  case "$run" in null-*) env+=("ZELTO_NULLHOST_ANSWERS=${run#null-}") ;; esac
  mapfile -t names < <("$bin/zelto_calls$sfx" --list | grep -E -- "$filter" || true)
  if [ ${#names[@]} -eq 0 ]; then echo "no case matches $filter on $run" >&2; continue; fi
  regex="^($(IFS='|'; echo "${names[*]}"))(_vs_L1)?\$"

  echo "== $run: time per call (Google Benchmark, $repetitions repetitions)" >&2
  "${env[@]}" "${pin[@]}" "$bin/zelto_bench$sfx" --benchmark_filter="$regex" \
    --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
    --benchmark_display_aggregates_only=true --benchmark_min_time=0.2 \
    --benchmark_out="$out/bench-$run.json" --benchmark_out_format=json >&2

  echo "== $run: instructions per call (callgrind) and system calls per call (strace)" >&2
  : >"$out/counts-$run.txt"
  for name in "${names[@]}"; do
    n=$(calls_for "$name")
    for mode in entry floor; do
      extra=()
      [ "$mode" = floor ] && extra=(floor)
      ir=()
      sc=()
      for count in "$n" $((10 * n)); do
        ir+=("$("${env[@]}" "${pin[@]}" valgrind --tool=callgrind --callgrind-out-file=/dev/null \
          "$bin/zelto_calls$sfx" "$name" "$count" "${extra[@]}" 2>&1 |
          sed -n 's/.*Collected : \([0-9]*\).*/\1/p')")
        "${env[@]}" "${pin[@]}" strace -f -c -o "$out/strace.txt" "$bin/zelto_calls$sfx" "$name" \
          "$count" "${extra[@]}"
        sc+=("$(awk '$NF == "total" { print $4 }' "$out/strace.txt")")
      done
      echo "$name $mode $n ${ir[0]} ${ir[1]} ${sc[0]} ${sc[1]}" >>"$out/counts-$run.txt"
    done
  done
done

python3 - "$out" "${TMPDIR:-/tmp}" "$repetitions" "${runs[@]}" <<'EOF'
import json, os, statistics, sys

out, tmp, reps, hosts = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
label = {"hostsim": "hostsim, quiet",
         "null-block": "the host that costs nothing, answers as one block",
         "null-values": "the host that costs nothing, answers value by value"}

def load(host):
    bench = json.load(open(os.path.join(out, f"bench-{host}.json")))
    time = {}    # (benchmark, "entry", "floor", "L2" or "L1") -> median ns per call
    ratio = {}   # benchmark -> median of the ratio of its two kinds of call
    spread = {}  # benchmark -> (lowest, highest) ratio of the repetitions
    ratios = {}
    for b in bench["benchmarks"]:
        name = b["run_name"]
        if b.get("run_type") == "iteration" and "ratio" in b:
            ratios.setdefault(name, []).append(b["ratio"])
        if b.get("aggregate_name") != "median":
            continue
        ratio[name] = b["ratio"]
        for kind in ("entry", "floor", "L2", "L1"):
            if kind + "_ns" in b:
                time[(name, kind)] = b[kind + "_ns"]
    for name, rs in ratios.items():
        spread[name] = (min(rs), max(rs))
        ratio.setdefault(name, statistics.median(rs))
    counts = {}  # (case, "entry" or "floor") -> (instructions, system calls) per call
    for line in open(os.path.join(out, f"counts-{host}.txt")):
        name, mode, n, ir1, ir10, sc1, sc10 = line.split()
        n = int(n)
        counts[(name, mode)] = ((int(ir10) - int(ir1)) / (9 * n), (int(sc10) - int(sc1)) / (9 * n))
    return bench["context"], time, ratio, spread, counts

def num(v):
    return "-" if v is None else f"{v:,.0f}" if v >= 100 else f"{v:.1f}"

targets = []
for host in hosts:
    if not os.path.exists(os.path.join(out, f"counts-{host}.txt")):
        continue
    ctx, time, ratio, spread, counts = load(host)
    names = list(dict.fromkeys(name for name, _ in counts))
    print(f"### Host: {label[host]}")
    print()
    print(f"Measured {ctx.get('date', '')} on {ctx.get('host_name', '')}, {ctx.get('num_cpus', '')} "
          f"CPUs at {ctx.get('mhz_per_cpu', '')} MHz; time: median of {reps} runs, files under {tmp}")
    print()
    print("| Case | entry ns | floor ns | entry / floor | spread | entry instr. | floor instr. "
          "| instr. ratio | entry syscalls | floor syscalls |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for name in names:
        (ie, se), (i_f, sf) = counts[(name, "entry")], counts[(name, "floor")]
        r = f"{ratio[name]:.2f}" if name in ratio else "-"
        w = f"{spread[name][0]:.2f}–{spread[name][1]:.2f}" if name in spread else "-"
        print(f"| {name} | {num(time.get((name, 'entry')))} | {num(time.get((name, 'floor')))} | {r} | "
              f"{w} | {num(ie)} | {num(i_f)} | {ie / i_f:.2f} | {se:g} | {sf:g} |")
        if host.startswith("null") and not name.startswith("CON") and name in ratio:
            targets.append((f"{name} entry / floor, {label[host]}", ratio[name], ie / i_f, 1.10, True))
    l2 = "REQ1154_L2_unchanged_vs_L1"
    if (l2, "L2") in time:
        print()
        print(f"{l2}: {time[(l2, 'L2')]:.1f} ns against {time[(l2, 'L1')]:.1f} ns, "
              f"ratio {ratio[l2]:.2f}.")
    if host == "hostsim" and "CON1151" in ratio:
        targets.append(("CON1151 / reading the report and writing 272 lines, hostsim",
                        ratio["CON1151"], counts[("CON1151", "entry")][0] /
                        counts[("CON1151", "floor")][0], 2, False))
    print()

# The handlers' targets hold in time and in instructions; the conversion's in time.
print("Targets (time per call; instructions per call):")
for text, r, ri, limit, both in targets:
    state = "met" if r <= limit and (ri <= limit or not both) else "MISSED"
    print(f"- {text}: {r:.2f} (instructions {ri:.2f}), at most {limit}: {state}")
EOF
