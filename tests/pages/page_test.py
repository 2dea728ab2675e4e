#!/usr/bin/env python3
"""Makes a report page from copies of run folders and opens it with check_page.py.

    page_test.py --tool TOOL --work DIR run FOLDER -- CHECK_ARGS...
    page_test.py --tool TOOL --work DIR compare FOLDER FOLDER... -- CHECK_ARGS...
    page_test.py --tool TOOL --work DIR --host HOST batch DECK KEY=V,V... -- CHECK_ARGS...
    page_test.py --tool TOOL --work DIR grid FOLDER... -- CHECK_ARGS...
    page_test.py --tool TOOL --work DIR --host HOST interrupted DECK -- CHECK_ARGS...

run and compare copy the folders (golden outputs) into DIR first, so that nothing is written
beside the sources. Without CHECK_ARGS, what the page must say is read from the folders
themselves (the protocol verdict of summary.json, else the closing line of stdout.txt), so that
new goldens need no change here. batch runs `zelto-host batch` into DIR/study and makes the page of its first
variant, so that the study page has a link to follow and others to make. grid lays out a study
of two varied keys from the folders given (one variant per folder, two values of the second key
each) with the richer batch-summary.csv columns (lowest_tip_up_speed_km_h), and a variant that
did not run. interrupted runs a copy of a fishhook deck whose first fishhook is one long output
step, ends it with SIGTERM once it is inside that step, and makes the page of what the run left
(status 143, the cut simulation marked). Exits 77 (skipped) without Chromium, as check_page.py does.
"""
import argparse
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def run(command):
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if done.returncode != 0:
        print(done.stdout)
        print("FAIL: %s exited %d" % (" ".join(command), done.returncode))
        sys.exit(1)
    return done.stdout


def speed(value):
    """A speed as the page writes it: to a tenth, without trailing zeros."""
    return "%g km/h" % round(value, 1)


def expectations(folder):
    """What the page of a run folder must say and hold, read from the folder on its own: the
    verdict's words, the tables, and the rear views (one per speed run)."""
    expect, tables, speeds = [], ["run", "car"], set()
    summary = os.path.join(folder, "summary.json")
    data = json.load(open(summary)) if os.path.exists(summary) else None
    verdict = data and data.get("protocol_verdict")
    if verdict:
        cells = [c for run in verdict["runs"] for c in (run["left_first"], run["right_first"]) if c]
        cut = any(c["cut_short"] for c in cells) or any(
            s["state"] in ("interrupted", "failed", "stopped") for s in data["simulations"])
        if cut:
            expect.append("Incomplete protocol")
        elif verdict["lowest_tip_up_speed_km_h"] is not None:
            expect.append("Tips up from " + speed(verdict["lowest_tip_up_speed_km_h"]))
        else:
            expect.append("No tip-up at any speed tested")
        if any(c["rolled_over"] for c in cells):
            expect.append("olls over at")
    else:
        with open(os.path.join(folder, "stdout.txt")) as log:
            ending = [l.strip() for l in log if l.startswith("run ")]
        expect.append(ending[-1][0].upper() + ending[-1][1:])
    csv = os.path.join(folder, "summary.csv")
    if os.path.exists(csv) and len(open(csv).read().splitlines()) > 1:
        tables.append("summary")
    if data and data.get("tilt_tables"):
        tables.append("tilt")
    vehicle = os.path.join(folder, "vehicle.csv")
    if data and os.path.exists(vehicle):
        with open(vehicle) as rows:
            ran = {line.split(",", 1)[0] for line in list(rows)[1:]}
        speeds = {s["speed_km_h"] for s in data["simulations"] if str(s["simulation"]) in ran}
    return expect, tables, len(speeds)


def check_arguments(expect, tables, rear):
    out = ["--tables", ",".join(tables), "--rear", str(rear)]
    for text in expect:
        out += ["--expect", text]
    return out


def fresh(path):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


LONG = 100000.0  # s of the car's motion in the first fishhook's one output step


def interrupted_run(host, deck, work):
    """Runs a copy of DECK whose first fishhook simulation is one output step of LONG seconds
    (every later end moved on by as much), driven at its speed rather than coasting (a coasting
    car comes to rest within the step, and a car at rest is not integrated), sends SIGTERM once
    the run is inside that step, and returns the run folder. The run must end with 143."""
    lines, shift, long_at = open(deck).read().splitlines(), 0.0, None
    fishhook, start = False, 0.0
    for i, line in enumerate(lines):
        if line.startswith("steer fishhook"):
            fishhook = True
        if line.strip() == "vehicle drive=coast":
            lines[i] = "vehicle drive=hold"
        found = re.match(r"simulate end=(\S+) step=(\S+)$", line)
        if not found:
            continue
        end = float(found.group(1))
        if fishhook and long_at is None:
            long_at, shift = start, LONG
            lines[i] = "simulate end=%.17g step=%.17g" % (end + shift, end + shift - start)
        elif shift:
            lines[i] = "simulate end=%.17g step=%s" % (end + shift, found.group(2))
        start = end
    if long_at is None:
        sys.exit("FAIL: %s has no fishhook simulation" % deck)
    # The deck's folder beside a cars folder, as in the examples (vehicle file=../cars/...).
    os.makedirs(os.path.join(work, "deck"))
    copy = os.path.join(work, "deck", "interrupted.deck")
    with open(copy, "w") as out:
        out.write("\n".join(lines) + "\n")
    for name in os.listdir(os.path.dirname(os.path.abspath(deck))):
        source = os.path.join(os.path.dirname(os.path.abspath(deck)), name)
        if os.path.isfile(source) and not name.endswith(".deck"):
            shutil.copy(source, os.path.join(work, "deck"))
    cars = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(deck))), "cars")
    if os.path.isdir(cars):
        shutil.copytree(cars, os.path.join(work, "cars"))
    folder = os.path.join(work, "run")
    with open(os.path.join(work, "stdout.txt"), "w") as log:
        child = subprocess.Popen([host, "run", copy, "--out", folder], stdout=log,
                                 stderr=subprocess.STDOUT, cwd=work)
        # The library writes the swept steer's summary to the test data file ("ang average
        # is ...") just before the fishhooks; a second later the run is inside the long step,
        # which takes seconds (vehicle.csv is written in blocks, so it shows nothing sooner).
        table, deadline = os.path.join(folder, "test_data.tdt"), time.monotonic() + 60
        while time.monotonic() < deadline and child.poll() is None:
            if os.path.exists(table) and b"ang average is" in open(table, "rb").read():
                break
            time.sleep(0.02)
        time.sleep(1.0)
        if child.poll() is not None:
            sys.exit("FAIL: the run ended before it was signalled (status %d)" % child.returncode)
        child.send_signal(signal.SIGTERM)
        status = child.wait(timeout=60)
    shutil.copy(os.path.join(work, "stdout.txt"), os.path.join(folder, "stdout.txt"))
    if status != 143:
        sys.exit("FAIL: the run ended with %d after SIGTERM, not 143" % status)
    return folder


def main():
    argv = sys.argv[1:]
    check_args = []
    if "--" in argv:
        cut = argv.index("--")
        argv, check_args = argv[:cut], argv[cut + 1:]
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--host")
    parser.add_argument("kind", choices=["run", "compare", "batch", "grid", "interrupted"])
    parser.add_argument("items", nargs="+")
    args = parser.parse_args(argv)

    # Without Chromium there is nothing to look at: skip before making anything.
    probe = subprocess.run([sys.executable, os.path.join(HERE, "check_page.py"), "--probe"],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if probe.returncode == 77:
        print(probe.stdout.strip())
        sys.exit(77)

    work = fresh(os.path.abspath(args.work))
    if args.kind in ("run", "compare"):
        copies = []
        for folder in args.items:
            copy = os.path.join(work, os.path.basename(os.path.dirname(os.path.abspath(folder)))
                                if os.path.basename(folder) == "golden" else os.path.basename(folder))
            shutil.copytree(folder, copy)
            copies.append(copy)
        if args.kind == "run":
            page = os.path.join(copies[0], "report.html")
            run([args.tool, "run", copies[0]])
            if not check_args:
                check_args = check_arguments(*expectations(copies[0]))
        else:
            page = os.path.join(work, "compare.html")
            run([args.tool, "compare"] + copies + ["--out", page])
            if not check_args:
                expect, tables, rear = [], ["verdicts", "car"], 0
                for i, copy in enumerate(copies):
                    words, its_tables, speeds = expectations(copy)
                    expect += words
                    if "summary" in its_tables:
                        tables.append("summary-%d" % i)
                    rear += 1 if speeds else 0
                check_args = check_arguments(expect, tables, rear)
    elif args.kind == "batch":
        deck, vary = args.items[0], args.items[1]
        study = os.path.join(work, "study")
        run([args.host, "batch", deck, "--vary", vary, "--out", study, "-j", "2"])
        key, values = vary.split("=", 1)
        run([args.tool, "run", os.path.join(study, key + "=" + values.split(",")[0])])
        run([args.tool, "study", study])
        page = os.path.join(study, "report.html")
        if not check_args:
            tipping = 0
            for value in values.split(","):
                verdict = json.load(open(os.path.join(study, key + "=" + value, "summary.json")))["protocol_verdict"]
                tipping += verdict is not None and verdict["lowest_tip_up_speed_km_h"] is not None
            total = len(values.split(","))
            words = ("%d of %d variants tip up" % (tipping, total) if tipping
                     else "No variant tips up at any speed run")
            check_args = check_arguments([words], ["variants"], 0)
    elif args.kind == "interrupted":
        out = interrupted_run(args.host, args.items[0], work)
        page = os.path.join(out, "report.html")
        run([args.tool, "run", out])
        if not check_args:
            expect, tables, rear = expectations(out)
            check_args = check_arguments(expect + ["interrupted at t ="], tables, rear)
    else:
        study = os.path.join(work, "study")
        os.makedirs(study)
        lines = ["cg_height,front_roll_stiffness,state,lowest_tip_up_speed_km_h,run_folder"]
        for i, folder in enumerate(args.items):
            for stiffness in (40000, 80000):
                name = "cg_height=%s+front_roll_stiffness=%d" % (round(0.6 + 0.1 * i, 1), stiffness)
                shutil.copytree(folder, os.path.join(study, name))
                lowest = "" if i == 0 else str(80 - 8 * i + (8 if stiffness == 80000 else 0))
                lines.append("%s,%d,done,%s,%s" % (round(0.6 + 0.1 * i, 1), stiffness, lowest, name))
        lines.append("%s,40000,not started,,missing-variant" % round(0.6 + 0.1 * len(args.items), 1))
        with open(os.path.join(study, "batch-summary.csv"), "w") as out:
            out.write("\n".join(lines) + "\n")
        run([args.tool, "study", study])
        page = os.path.join(study, "report.html")

    print("check_page.py " + page + " " + " ".join(repr(a) if " " in a else a for a in check_args))
    sys.stdout.flush()
    check = subprocess.run([sys.executable, os.path.join(HERE, "check_page.py"), page] + check_args)
    sys.exit(check.returncode)


if __name__ == "__main__":
    main()
