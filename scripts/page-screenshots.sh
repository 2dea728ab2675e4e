#!/usr/bin/env bash
# Makes the report pages the docs show and their screenshots in docs/: a run's page (the tall
# car's fishhook protocol, from its golden outputs), a study's (a batch over the tall car's
# centre of gravity height, each variant with its page) and a comparison's (the two protocols'
# cars). Each page is opened with tests/pages/check_page.py, so a screenshot is only taken of a
# page that passes the browser checks; the screenshots are scaled to 1000 pixels across and kept
# to 256 colours.
#   page-screenshots.sh [BUILD_DIR]   (default build/default, configured with the default preset)
# Needs: chromium, chromium-driver, python3-selenium, python3-pil (scripts/install-deps.sh linux).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/default}" && pwd)
cd "$root"
cmake --build "$build" --target zelto-host zelto_pages_tool >/dev/null
bin=$build/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python=/usr/bin/python3
[ -x "$python" ] || python=python3

shoot() {  # PAGE PNG HEIGHT
  "$python" "$root/tests/pages/check_page.py" "$1" --screenshot "$work/shot.png" --window "1280,$3"
  "$python" - "$work/shot.png" "$2" <<'PY'
import sys
from PIL import Image
image = Image.open(sys.argv[1]).convert("RGB")
image = image.resize((1000, round(image.height * 1000 / image.width)), Image.LANCZOS)
image.quantize(colors=256, method=Image.Quantize.FASTOCTREE).save(sys.argv[2], optimize=True)
PY
  echo "$2: $(wc -c < "$2") bytes"
}

docs=$root/docs
cd "$work"  # the pages name their folders as given: out/...
mkdir out
cp -r "$root/examples/fishhook-protocol-tall/golden" out/fishhook-protocol-tall
"$bin/zelto_pages_tool" run out/fishhook-protocol-tall >/dev/null
shoot out/fishhook-protocol-tall/report.html "$docs/report-run.png" 2300

"$bin/zelto-host" batch "$root/examples/fishhook-protocol-tall/fishhook-protocol-tall.deck" \
  --vary cg_height=0.6,0.65,0.7,0.75,0.8,0.85,0.9 -j 4 --out out/tall-study >/dev/null 2>&1
for variant in out/tall-study/*/; do "$bin/zelto_pages_tool" run "${variant%/}" >/dev/null; done
"$bin/zelto_pages_tool" study out/tall-study >/dev/null
shoot out/tall-study/report.html "$docs/report-study.png" 1250

cp -r "$root/examples/fishhook-protocol/golden" out/fishhook-protocol
"$bin/zelto_pages_tool" compare out/fishhook-protocol out/fishhook-protocol-tall \
  --out out/compare.html >/dev/null
shoot out/compare.html "$docs/report-compare.png" 1900
