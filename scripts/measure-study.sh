#!/usr/bin/env bash
# What a study's pages cost beside the study, measured side by side in one run: a batch of
# 10,000 variants of the tall car's fishhook protocol (a 100 x 100 grid of centre of gravity
# height and front roll stiffness, as `zelto-host batch` runs it: its summary kept up to date,
# its variants without pages of their own, its study page at the end), then the study's page
# made again by `zelto-host report` on the batch folder, and one variant's page made on demand.
# Prints the times, the sizes and their ratios, which are the claims.
#   measure-study.sh [BUILD_DIR] [JOBS]   (default build/default, 6)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/default}" && pwd)
jobs=${2:-6}
[ -x "$build/bin/zelto-host" ] || { echo "measure-study: no zelto-host in $build/bin: build it first" >&2; exit 2; }
work=$(mktemp -d /tmp/zelto-study.XXXXXX)
trap 'rm -rf "$work"' EXIT

python3 - "$root" "$build/bin/zelto-host" "$work" "$jobs" <<'PY'
import glob, os, subprocess, sys, time

root, host, work, jobs = sys.argv[1:5]
deck = os.path.join(root, "examples", "fishhook-protocol-tall", "fishhook-protocol-tall.deck")
study = os.path.join(work, "study")

def timed(command):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start

def size(folder):
    return sum(os.path.getsize(os.path.join(d, f)) for d, _, files in os.walk(folder)
               for f in files if f != "report.html")

batch = timed([host, "batch", deck, "--vary", "cg_height=0.5:0.995:0.005", "--vary",
               "front_roll_stiffness=40000:139000:1000", "-j", jobs, "--out", study])
page = timed([host, "report", study])
with open(os.path.join(study, "batch-summary.csv")) as f:
    variants = sum(1 for _ in f) - 1
folders, page_size = size(study), os.path.getsize(os.path.join(study, "report.html"))
one = sorted(glob.glob(os.path.join(study, "cg_height=*")))[0]
variant_page = timed([host, "report", one])
print("%d variants, %s at a time" % (variants, jobs))
print("batch (its summary's updates and its page included)  %8.2f s  %10.1f MB of folders" % (batch, folders / 1e6))
print("study page made again (zelto-host report)            %8.3f s  %10.2f MB  %.2f %% of the batch's time, %.2f %% of its disk" %
      (page, page_size / 1e6, 100 * page / batch, 100 * page_size / folders))
print("one variant's page on demand                         %8.3f s  %10.1f kB  (its folder %.1f kB)" %
      (variant_page, os.path.getsize(os.path.join(one, "report.html")) / 1e3, size(one) / 1e3))
PY
