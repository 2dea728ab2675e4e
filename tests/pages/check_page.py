#!/usr/bin/env python3
"""Opens a report page in headless Chromium as a person would and checks what they would see.

    check_page.py PAGE [--expect TEXT]... [--tables ID,ID,...] [--rear N]
                  [--screenshot FILE] [--window W,H]

Checks: the page loads with no console error; no request leaves the file (the browser's own
network log and the page's resource entries, and a Content-Security-Policy that forbids any
fetch); the verdict (#verdict) holds every --expect text; every --tables id is a table with a
header and at least one row, and every table on the page has rows; at least N rear views, and
moving each one's time slider changes its body's transform; a screenshot is not blank.

Chromium and ChromeDriver are found on PATH or through ZELTO_CHROMIUM and ZELTO_CHROMEDRIVER.
Without Chromium the check is skipped: exit status 77.
"""
import argparse
import io
import json
import os
import shutil
import sys
import tempfile

SKIP = 77


def find(env, names):
    path = os.environ.get(env)
    if path:
        return path if os.path.exists(path) else None
    for name in names:
        found = shutil.which(name)
        if found:
            return found
    return None


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def not_blank(png):
    """A screenshot shows something: many colours, and not nearly all of it one colour."""
    from PIL import Image

    image = Image.open(io.BytesIO(png)).convert("RGB")
    small = image.resize((image.width // 4, image.height // 4))
    colours = small.getcolors(maxcolors=1 << 20) or []
    total = small.width * small.height
    commonest = max(count for count, _ in colours) if colours else total
    return len(colours), commonest / total


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("page", nargs="?")
    parser.add_argument("--probe", action="store_true", help="only tell whether Chromium is here")
    parser.add_argument("--expect", action="append", default=[])
    parser.add_argument("--tables", default="")
    parser.add_argument("--rear", type=int, default=0)
    parser.add_argument("--screenshot")
    parser.add_argument("--window", default="1280,1600")
    args = parser.parse_args()

    chromium = find("ZELTO_CHROMIUM", ["chromium", "chromium-browser"])
    driver_path = find("ZELTO_CHROMEDRIVER", ["chromedriver"])
    if not chromium or not driver_path:
        print("SKIP: no Chromium or ChromeDriver (install them with scripts/install-deps.sh linux)")
        sys.exit(SKIP)
    if args.probe:
        print("Chromium: " + chromium)
        sys.exit(0)
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
    except ImportError:
        fail("Chromium is here but Python's selenium is not (scripts/install-deps.sh linux "
             "installs python3-selenium): run this with Debian's python3")

    page = os.path.abspath(args.page)
    url = "file://" + page
    profile = tempfile.mkdtemp(prefix="zelto-page-")
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for flag in ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile,
                 "--window-size=" + args.window, "--hide-scrollbars"]:
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    driver = None
    try:
        driver = webdriver.Chrome(service=Service(driver_path), options=options)
        driver.get(url)
        driver.execute_script("return document.readyState")

        # No console error (a blocked fetch is one too).
        errors = [e for e in driver.get_log("browser") if e.get("level") == "SEVERE"]
        if errors:
            fail("console errors: " + "; ".join(e.get("message", "") for e in errors))

        # No request but the page itself (the browser's own pages, a new tab's, are not the page's).
        requests = []
        for entry in driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            params = message.get("params", {})
            if message.get("method") == "Network.requestWillBeSent" and params.get("documentURL") == url:
                requests.append(params["request"]["url"])
        if url not in requests:
            fail("the browser's network log does not show the page itself: cannot tell what it fetched")
        others = [r for r in requests if r != url]
        if others:
            fail("the page asked for " + ", ".join(others))
        resources = driver.execute_script(
            "return performance.getEntriesByType('resource').map(function (e) { return e.name; })")
        if resources:
            fail("resources loaded: " + ", ".join(resources))
        policy = driver.execute_script(
            "var m = document.querySelector('meta[http-equiv=\"Content-Security-Policy\"]');"
            "return m ? m.content : '';")
        if "default-src 'none'" not in policy or "connect-src 'none'" not in policy:
            fail("no content policy that forbids fetching: " + repr(policy))

        # The verdict, first, with the words expected.
        verdict = driver.execute_script(
            "var v = document.getElementById('verdict'); return v ? v.textContent : null;")
        if verdict is None:
            fail("no verdict (#verdict) on the page")
        for text in args.expect:
            if text not in verdict:
                fail("the verdict does not say %r: it says %r" % (text, verdict))
        first = driver.execute_script(
            "var v = document.getElementById('verdict'), h = document.querySelector('h2');"
            "return !h || (v.compareDocumentPosition(h) & Node.DOCUMENT_POSITION_FOLLOWING) != 0;")
        if not first:
            fail("the verdict does not come before the page's sections")

        # Every table named, and no table without rows.
        for table_id in filter(None, args.tables.split(",")):
            shape = driver.execute_script(
                "var t = document.getElementById(arguments[0]);"
                "if (!t || t.tagName != 'TABLE') return null;"
                "return [t.querySelectorAll('thead th').length, t.querySelectorAll('tbody tr').length];",
                table_id)
            if shape is None:
                fail("no table #" + table_id)
            if shape[0] == 0 or shape[1] == 0:
                fail("table #%s has %d columns and %d rows" % (table_id, shape[0], shape[1]))
        empty = driver.execute_script(
            "return Array.from(document.querySelectorAll('table')).filter(function (t) {"
            "  return t.querySelectorAll('tbody tr').length == 0; }).map(function (t) { return t.id; });")
        if empty:
            fail("tables without rows: " + ", ".join(empty))

        # The rear views play: the slider moves the body.
        moved = driver.execute_script("""
            return Array.from(document.querySelectorAll('.rear')).map(function (view) {
              var slider = view.querySelector('input[type=range]');
              var body = view.querySelector('g.body');
              if (!slider || !body || slider.disabled) return 'not playable';
              var before = body.getAttribute('transform');
              var max = +slider.max, seen = {};
              seen[before] = true;
              for (var i = 0; i <= max; i += Math.max(1, Math.floor(max / 8))) {
                slider.value = i;
                slider.dispatchEvent(new Event('input', {bubbles: true}));
                seen[body.getAttribute('transform')] = true;
              }
              return Object.keys(seen).length > 1 ? 'moved' : 'still: ' + before;
            });""")
        if len(moved) < args.rear:
            fail("%d rear views, not %d" % (len(moved), args.rear))
        stuck = [m for m in moved if m != "moved"]
        if stuck:
            fail("a rear view does not move with its slider: " + "; ".join(stuck))
        if args.rear:
            errors = [e for e in driver.get_log("browser") if e.get("level") == "SEVERE"]
            if errors:
                fail("console errors while playing: " + "; ".join(e.get("message", "") for e in errors))

        # A screenshot that shows something.
        png = driver.get_screenshot_as_png()
        colours, share = not_blank(png)
        if colours < 16 or share > 0.985:
            fail("the screenshot looks blank: %d colours, the commonest %.1f %%" % (colours, share * 100))
        if args.screenshot:
            with open(args.screenshot, "wb") as out:
                out.write(png)
        print("ok: %s (%d rear views, screenshot of %d colours)" % (args.page, len(moved), colours))
    finally:
        if driver is not None:
            driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    main()
