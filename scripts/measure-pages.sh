#!/usr/bin/env bash
# What a report page costs beside what it reports, measured side by side in one run:
#   - each example: its run (zelto-host run, the deck in its folder) and its run page, each the
#     median of N alternating repetitions, and the run folder's size against the page's;
#   - a study of 10,000 variants of the tall car's fishhook protocol: the study page made from
#     10,000 variant folders (copies of one real variant, hard links, in the batch-summary.csv
#     layout batch writes today, where the page reads each variant's summary.json, and in the
#     richer layout with a lowest_tip_up_speed_km_h column), against the study itself: 10,000 times
#     the median wall time of one variant run as batch runs it, and 10,000 variant folders.
#   measure-pages.sh [BUILD_DIR] [N]   (default build/default, 7)
# Prints one table; the ratios are the claims.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/default}" && pwd)
reps=${2:-7}
cmake --build "$build" --target zelto-host zelto_pages_tool >/dev/null
bin=$build/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$root" "$bin" "$work" "$reps" <<'PY'
import os, shutil, statistics, subprocess, sys, time

root, bin_dir, work, reps = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
host, tool = os.path.join(bin_dir, "zelto-host"), os.path.join(bin_dir, "zelto_pages_tool")

def timed(command, cwd=None):
    start = time.perf_counter()
    subprocess.run(command, cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start

def size(folder, skip=("report.html",)):
    return sum(os.path.getsize(os.path.join(d, f)) for d, _, files in os.walk(folder)
               for f in files if f not in skip)

print("%-24s %9s %9s %7s %10s %10s %7s" % ("example", "run ms", "page ms", "time %", "folder kB", "page kB", "disk %"))
for name in sorted(os.listdir(os.path.join(root, "examples"))):
    example = os.path.join(root, "examples", name)
    decks = [f for f in os.listdir(example) if f.endswith(".deck")] if os.path.isdir(example) else []
    if not decks:
        continue
    out = os.path.join(work, name)
    runs, pages = [], []
    for _ in range(reps):  # alternating, so that both see the same machine
        shutil.rmtree(out, ignore_errors=True)
        runs.append(timed([host, "run", decks[0], "--out", out, "--log", os.path.join(out, "stdout.txt")], cwd=example))
        pages.append(timed([tool, "run", out]))
    r, p = statistics.median(runs), statistics.median(pages)
    folder, page = size(out), os.path.getsize(os.path.join(out, "report.html"))
    print("%-24s %9.1f %9.1f %7.1f %10.1f %10.1f %7.1f" % (name, r * 1e3, p * 1e3, 100 * p / r, folder / 1e3, page / 1e3, 100 * page / folder))

# The study: one real variant, as batch runs it, timed; its folder copied 10,000 times.
deck = os.path.join(root, "examples", "fishhook-protocol-tall", "fishhook-protocol-tall.deck")
variant = os.path.join(work, "variant")
variant_times = []
for _ in range(reps):
    shutil.rmtree(variant, ignore_errors=True)
    variant_times.append(timed([host, "run", deck, "--set", "cg_height=0.9", "--out", variant,
                                "--log", os.path.join(variant, "stdout.txt")]))
per_variant = statistics.median(variant_times)
files = [f for f in os.listdir(variant)]
layouts = {
    "today's batch-summary.csv": ("cg_height,state,exit_status,simulations,peak_lateral_acceleration_g,"
                                  "peak_roll_deg,wheel_lift,lowest_speed_with_lift_km_h,lift_wheel,run_folder",
                                  lambda i, n: "%s,done,0,14,0.8208,46.724,yes,56.0,front-left,%s" % (n.split("=", 1)[1], n),
                                  lambda i: "cg_height=%.5f" % (0.5 + i * 0.00005)),
    "with the tip-up column": ("cg_height,front_roll_stiffness,state,lowest_tip_up_speed_km_h,run_folder",
                               lambda i, n: "%.3f,%d,done,%s,%s" % (0.5 + (i // 100) * 0.005, 20000 + (i % 100) * 1000,
                                                                   "" if i % 7 == 0 else "%d" % (56 + 8 * (i % 4)), n),
                               lambda i: "cg_height=%.3f+front_roll_stiffness=%d" % (0.5 + (i // 100) * 0.005, 20000 + (i % 100) * 1000)),
}
n = 10000
study_disk = n * size(variant)
print()
print("study of %d variants: one variant runs in %.1f ms (median of %d), so the study takes %.0f s of run time "
      "and %.1f MB of folders" % (n, per_variant * 1e3, reps, n * per_variant, study_disk / 1e6))
print("%-28s %9s %8s %9s %7s" % ("layout", "page s", "time %", "page MB", "disk %"))
for label, (header, row, name_of) in layouts.items():
    study = os.path.join(work, "study")
    shutil.rmtree(study, ignore_errors=True)
    os.makedirs(study)
    lines = [header]
    for i in range(n):
        name = name_of(i)
        os.mkdir(os.path.join(study, name))
        for f in files:
            os.link(os.path.join(variant, f), os.path.join(study, name, f))
        lines.append(row(i, name))
    with open(os.path.join(study, "batch-summary.csv"), "w") as out:
        out.write("\n".join(lines) + "\n")
    times = [timed([tool, "study", study]) for _ in range(max(3, reps // 2))]
    t = statistics.median(times)
    page = os.path.getsize(os.path.join(study, "report.html"))
    print("%-28s %9.3f %8.2f %9.2f %7.2f" % (label, t, 100 * t / (n * per_variant), page / 1e6, 100 * page / study_disk))
PY
