#!/usr/bin/env bash
# Measures the calls the host makes at every output step and solver iteration (the cases of
# bench/cases.cpp), each through its dispatching entry and as its floor (the same host calls and
# arithmetic inline):
#   - time per call: Google Benchmark, entry and floor in alternating blocks (bench/bench.cpp),
#     median of the repetitions;
#   - instructions per call: callgrind over zelto_calls, run with N and 10 N calls;
#   - system calls per call: strace -c over zelto_calls, run with N and 10 N calls.
# Prints the results table of docs/performance.md and the state of the targets.
#
# The cases' files go to a fresh directory under $TMPDIR, /dev/shm when TMPDIR is not set: a
# file system in memory, so that the figures show the library's work and the system calls it
# makes, not the disk's write-back.
#
# Usage: scripts/bench.sh [--no-build] [--cpu CPU] [--repetitions N] [--filter REGEX]
#   --cpu CPU        pin the timed runs to one processor (taskset)
#   --filter REGEX   only the cases whose name matches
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
while [ $# -gt 0 ]; do
  case "$1" in
    --no-build) build=0 ;;
    --cpu) cpu="$2"; shift ;;
    --repetitions) repetitions="$2"; shift ;;
    --filter) filter="$2"; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

if [ "$build" = 1 ]; then
  cmake --preset bench >/dev/null
  cmake --build --preset bench
fi
bin="$root/build/bench/bin"
out="$root/build/bench/results"
mkdir -p "$out"

pin=()
if [ -n "$cpu" ]; then pin=(taskset -c "$cpu"); fi

mapfile -t names < <("$bin/zelto_calls" --list | grep -E -- "$filter")
[ ${#names[@]} -gt 0 ] || { echo "no case matches $filter" >&2; exit 2; }
regex="^($(IFS='|'; echo "${names[*]}"))(_vs_L1)?\$"

echo "== time per call (Google Benchmark, $repetitions repetitions)" >&2
"${pin[@]}" "$bin/zelto_bench" --benchmark_filter="$regex" \
  --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true --benchmark_min_time=0.2 \
  --benchmark_out="$out/bench.json" --benchmark_out_format=json >&2

# Calls per run: the conversion reads and writes whole files, so it runs fewer times.
calls_for() { case "$1" in CON1151) echo 20 ;; CON*) echo 200 ;; *) echo 1000 ;; esac; }

echo "== instructions per call (callgrind) and system calls per call (strace)" >&2
: >"$out/counts.txt"
for name in "${names[@]}"; do
  n=$(calls_for "$name")
  for mode in entry floor; do
    extra=()
    [ "$mode" = floor ] && extra=(floor)
    ir=()
    sc=()
    for count in "$n" $((10 * n)); do
      ir+=("$(valgrind --tool=callgrind --callgrind-out-file=/dev/null \
        "$bin/zelto_calls" "$name" "$count" "${extra[@]}" 2>&1 |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p')")
      strace -f -c -o "$out/strace.txt" "$bin/zelto_calls" "$name" "$count" "${extra[@]}"
      sc+=("$(awk '$NF == "total" { print $4 }' "$out/strace.txt")")
    done
    echo "$name $mode $n ${ir[0]} ${ir[1]} ${sc[0]} ${sc[1]}" >>"$out/counts.txt"
  done
done

python3 - "$out/bench.json" "$out/counts.txt" "${TMPDIR:-/tmp}" "$repetitions" <<'EOF'
import json, sys

bench = json.load(open(sys.argv[1]))
time = {}   # (benchmark, "entry", "floor", "L2" or "L1") -> ns per call
ratio = {}  # benchmark -> median of the ratio of its two kinds of call
for b in bench["benchmarks"]:
    if b.get("aggregate_name") != "median":
        continue
    name = b["run_name"]
    ratio[name] = b["ratio"]
    for kind in ("entry", "floor", "L2", "L1"):
        if kind + "_ns" in b:
            time[(name, kind)] = b[kind + "_ns"]
counts = {}  # (case, "entry" or "floor") -> (instructions, system calls) per call
for line in open(sys.argv[2]):
    name, mode, n, ir1, ir10, sc1, sc10 = line.split()
    n = int(n)
    counts[(name, mode)] = ((int(ir10) - int(ir1)) / (9 * n), (int(sc10) - int(sc1)) / (9 * n))
names = list(dict.fromkeys(name for name, _ in counts))

def num(v):
    return "-" if v is None else f"{v:,.0f}" if v >= 100 else f"{v:.1f}"

ctx = bench["context"]
print(f"Measured {ctx.get('date', '')} on {ctx.get('host_name', '')}, {ctx.get('num_cpus', '')} CPUs "
      f"at {ctx.get('mhz_per_cpu', '')} MHz; time: median of {sys.argv[4]} runs, "
      f"files under {sys.argv[3]}")
print()
print("| Case | entry ns | floor ns | entry / floor | entry instr. | floor instr. | instr. ratio "
      "| entry syscalls | floor syscalls |")
print("|---|---:|---:|---:|---:|---:|---:|---:|---:|")
for name in names:
    (ie, se), (i_f, sf) = counts[(name, "entry")], counts[(name, "floor")]
    r = f"{ratio[name]:.2f}" if name in ratio else "-"
    print(f"| {name} | {num(time.get((name, 'entry')))} | {num(time.get((name, 'floor')))} | {r} | "
          f"{num(ie)} | {num(i_f)} | {ie / i_f:.2f} | {se:g} | {sf:g} |")

print()
print("Targets (time per call; the ratio of instructions beside it):")
def target(label, bench_name, a, b, limit):
    if bench_name not in ratio or a not in counts or b not in counts:
        return
    r, ri = ratio[bench_name], counts[a][0] / counts[b][0]
    state = "met" if r <= limit else "MISSED"
    print(f"- {label}: {r:.2f} (instructions {ri:.2f}), at most {limit}: {state}")
for name in ("VAR1101", "REQ1164", "REQ204"):
    target(f"{name} entry / floor", name, (name, "entry"), (name, "floor"), 1.2)
l2 = "REQ1154_L2_unchanged_vs_L1"
target("REQ1154 L = 2 unchanged / L = 1", l2, ("REQ1154_L2_unchanged", "entry"),
       ("REQ1154_L1", "entry"), 2)
if (l2, "L2") in time:
    print(f"  (L = 2 unchanged {time[(l2, 'L2')]:.1f} ns, L = 1 {time[(l2, 'L1')]:.1f} ns a call)")
target("CON1151 / reading the report and writing 272 lines", "CON1151", ("CON1151", "entry"),
       ("CON1151", "floor"), 2)
EOF
