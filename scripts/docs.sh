#!/usr/bin/env bash
# Makes the blocks of docs/zelto-host.md that zelto-host prints from what it prints: each block
# between a line "<!-- made by scripts/docs.sh: NAME -->" and the line "<!-- end NAME -->" is
# replaced by what block_NAME below gives (zelto-host's usage, what a run, check and new show,
# the summary, verdict and tilt tables of the examples), so that the docs show what the tool
# prints; the study tables batch shows are cmake/check-study-tables.cmake's. The examples run in
# a temporary folder; the library's path is written as a build of the README's first command
# makes it.
#   docs.sh [--check] [--windows WINDOWS_BUILD_DIR] [BUILD_DIR]
# --check changes nothing and fails, showing the difference, when a block is not what the tool
# prints (the test suite runs it so). With --windows, the block "platform" too: what the
# examples give under Windows (zelto-host.exe under Wine) against what they give here, file by
# file; without, that block is left as it is. BUILD_DIR is the build whose bin/ holds zelto-host
# (default build/light or build/default, whichever was built: scripts/find-build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
check=0
windows=""
given=""
while [ $# -gt 0 ]; do
  case "$1" in
    --check) check=1 ;;
    --windows) windows=${2:?--windows needs the Windows build folder}; shift ;;
    -*) echo "usage: $0 [--check] [--windows WINDOWS_BUILD_DIR] [BUILD_DIR]" >&2; exit 2 ;;
    *) given=$1 ;;
  esac
  shift
done
. scripts/find-build.sh
build=$(zelto_build docs "$given") || exit 2
if [ -n "$windows" ]; then
  [ -f "$windows/bin/zelto-host.exe" ] ||
    { echo "docs: no $windows/bin/zelto-host.exe: build it first (cmake --build --preset windows)" >&2; exit 2; }
  windows=$(cd "$windows" && pwd)
fi
docs=docs/zelto-host.md
work=$(mktemp -d /tmp/zelto-docs.XXXXXX)
trap 'rm -rf "$work"' EXIT
unset KLV_ZEDRA_NAME PQX_ZEDRA_SP_NATT PQX_ZEDRA_SP_DPIC PQX_ZEDRA_SP_DISC PQX_ZEDRA_SP_ITFC KLV_C2C
cp -r examples "$work/examples"

host() { "$build/bin/zelto-host" "$@"; }
# The library's path as a build of the README's first command shows it.
plain() { sed -e "s|$build/bin/|/home/me/zelto_solver/build/light/bin/|g"; }
fence() { echo '```'; cat; echo '```'; }

# What a run of an example shows (standard output), run in its copy with out/NAME as its folder.
example() {  # NAME [ARGS...]
  local name=$1
  shift
  (cd "$work/examples/$name" && host run "$name.deck" --out "out/$name" "$@" 2>/dev/null) | plain
}
# What zelto-host shows on standard error, without its wall time, and its exit status ignored.
errors() { (cd "$work" && "$build/bin/zelto-host" "$@" 2>&1 >/dev/null || true) | grep -v '^zelto-host: wall time'; }

block_usage() {
  host --help | sed -n '1,/^$/p' | sed '$d' | fence
}
block_run_shows() {
  example handsoff-marker | fence
}
# A swept steer that ends far too soon: the library's report, and where the run stopped.
block_error_report() {
  host new swept-steer --time 1 > "$work/swept.deck"
  (cd "$work" && host run swept.deck --out out/swept 2>/dev/null || true) |
    sed -n '/^\*\*\* ERROR/,/^  note:/p;/^run stopped/p' | fence
}
block_deck_errors() {
  host new swept-steer | sed -e '0,/^simulate end=4 step=0.05$/s//simulate end=4 stp=0.05/' \
      -e 's/^simulate end=11 step=0.05$/simulate end=5 step=0.05/' > "$work/swept.deck"
  errors check swept.deck | fence
}
block_handler_errors() {
  host new swept-steer | sed -e 's/^request 30 1155 1 2 3 4 3 1$/request 30 1155 1 2 3 4/' \
      -e 's/^control 1162 12 2$/control 9999/' > "$work/swept.deck"
  errors check swept.deck | fence
}
block_velocity_warning() {
  host new fishhook-protocol | sed -e '0,/^request 40 1154 64 1 /s//request 40 1154 60 1 /' \
      > "$work/fishhook.deck"
  errors check fishhook.deck | fence
}
# The slips of a protocol written by hand: the wheel turned the wrong way, an answer left out, the
# fishhook set-up left out, the fishhooks at a held speed.
block_slips() {
  host new fishhook-protocol |
    sed -e '0,/^steer ramp rate=-13.5$/s//steer ramp rate=13.5/' -e '/^answer TACC 3 4 3 vehicle$/d' \
        -e '/^control 1153 12 1 1$/d' -e '/^vehicle drive=coast$/d' > "$work/protocol.deck"
  errors check protocol.deck | fence
}
block_slips_suv() {
  host new fishhook-protocol > "$work/suv.deck"
  errors check suv.deck --car examples/cars/understeering-suv.car | fence
}
block_car_file() {
  fence < examples/cars/tall.car
}
# Each protocol's settings, as its deck's opening comment lists them.
block_new_settings() {
  local protocol
  echo "| protocol | setting and its own value | what it is |"
  echo "|---|---|---|"
  for protocol in fishhook-protocol swept-steer hands-off tilt-table; do
    host new "$protocol" | sed -n 's/^!   \(--[a-z-]* [^ ]*\)  *\(.*\)$/\1|\2/p' |
      while IFS='|' read -r setting meaning; do
        echo "| \`$protocol\` | \`$setting\` | $meaning |"
      done
  done
}
block_new() {
  host new fishhook-protocol | sed -n '1,/^vehicle speed=/p' | fence
}
block_summary() {
  local out
  out=$(example fishhook-protocol-tall)
  {
    echo "$out" | grep '^  summary:' | sed -n 7p
    echo "..."
    echo "$out" | sed -n '/^summary:$/,/^protocol verdict/p' | sed -n '1,2p;8,9p'
  } | fence
}
block_verdict() {
  example fishhook-protocol-tall | sed -n '/^protocol verdict/,/^  steering-wheel amplitude/p' | fence
}
block_tilt() {
  example tilt-table | sed -n '/^line 20: tilt table/,/^  held at/p' | fence
}
# ---- Windows against this platform -------------------------------------------------------------

# Every output of every example, run by both zelto-host builds; a table of the files that
# differ, line by line (line ends aside), with the largest difference in a CSV file's numbers in
# units of their last written digit.
block_platform() {
  local prefix=$windows/wine name file dir lines differ largest
  export WINEPREFIX=$prefix
  cmake/wine-run.sh "$prefix" --boot
  local same=0 files=0 crlf=() rows=$work/platform-rows.txt
  : > "$rows"
  for dir in "$work"/examples/*/; do
    name=$(basename "$dir")
    [ -f "$dir/$name.deck" ] || continue
    rm -rf "$dir/golden"
    (cd "$dir" && host run "$name.deck" --out "$work/linux/$name" > "$work/linux-$name.txt" 2>/dev/null || true)
    (cd "$dir" && "$root/cmake/wine-run.sh" "$prefix" "$windows/bin/zelto-host.exe" run "$name.deck" \
        --out "$work/windows/$name" > "$work/windows-$name.txt" 2>/dev/null || true)
    for file in "$work/linux/$name"/* "$work/linux-$name.txt"; do
      [ -f "$file" ] || continue
      # The page holds the run's folder, its wall time and the library's path: left out, as the
      # goldens leave it out.
      [ "$(basename "$file")" = report.html ] && continue
      local other shown
      if [ "$file" = "$work/linux-$name.txt" ]; then
        other=$work/windows-$name.txt shown=stdout
      else
        other=$work/windows/$name/$(basename "$file") shown=$(basename "$file")
      fi
      files=$((files + 1))
      if [ ! -f "$other" ]; then
        echo "| $name | $shown | not written under Windows | |" >> "$rows"
        continue
      fi
      tr -d '\r' < "$other" > "$work/other.txt"
      # What a run shows names its folder: the same on both once the folder is left out.
      tr -d '\r' < "$file" | sed -e "s|$work/linux/$name|OUT|" > "$work/this.txt"
      sed -i -e "s|[A-Z]:.*/windows/$name|OUT|; s|$work/windows/$name|OUT|; /^library:/d" "$work/other.txt"
      sed -i -e '/^library:/d' "$work/this.txt"
      # The run's record of the machine: the library's path and the wall time, masked as in the
      # goldens.
      if [ "$shown" = summary.json ]; then
        sed -i -e 's|"library_path": "[^"]*"|"library_path": "<LIB>"|' \
            -e 's|"wall_time_s": [0-9.e+-]*|"wall_time_s": "<WALL>"|' "$work/this.txt" "$work/other.txt"
      fi
      if cmp -s "$work/this.txt" "$work/other.txt"; then
        if [ "$shown" != stdout ] && grep -q $'\r' "$other" && ! grep -q $'\r' "$file"; then
          crlf+=("$name/$shown")
        else
          same=$((same + 1))
        fi
        continue
      fi
      lines=$(wc -l < "$work/this.txt")
      differ=$(diff "$work/this.txt" "$work/other.txt" | grep -c '^<' || true)
      largest=""
      case "$shown" in
        *.csv) largest=$(awk -F, -f - "$work/this.txt" "$work/other.txt" <<'AWK'
FNR == 1 { for (i = 1; i <= NF; i++) column[i] = $i; next }
NR == FNR { for (i = 1; i <= NF; i++) cell[FNR, i] = $i; next }
{
  for (i = 1; i <= NF; i++) {
    a = cell[FNR, i]; b = $i
    if (a == b || a !~ /^-?[0-9.]+$/ || b !~ /^-?[0-9.]+$/) continue
    decimals = index(a, ".") ? length(a) - index(a, ".") : 0
    units = (a - b) * 10 ^ decimals; if (units < 0) units = -units
    if (units > worst) { worst = units; at = column[i]; by = a - b; if (by < 0) by = -by }
  }
}
END { if (worst > 0) printf "%s: %g (%d in its last digit)", at, by, worst + 0.5 }
AWK
) ;;
      esac
      echo "| $name | $shown | $differ of $lines | $largest |" >> "$rows"
    done
  done
  local which="The other $same of the $files files"
  if [ -s "$rows" ]; then
    echo "| example | file | lines that differ | the largest difference in a number |"
    echo "|---|---|---|---|"
    cat "$rows"
    echo
  elif [ "$same" = "$files" ]; then
    which="All $files files"
  fi
  echo "$which the examples write and show read the same byte for byte (what a run shows"
  echo "with its library's path and run folder left out, \`summary.json\` with its library's path and"
  echo "wall time masked as in the goldens; the run's page, \`report.html\`, which holds them, is not"
  echo "compared)."
  if [ ${#crlf[@]} -gt 0 ]; then
    echo "These read the same but for their line ends: ${crlf[*]}."
  fi
}

# ---- The blocks in the docs ----------------------------------------------------------------------

names=$(sed -n 's/^<!-- made by scripts\/docs.sh: \([a-z-]*\) -->$/\1/p' "$docs")
[ -n "$names" ] || { echo "docs: $docs has no blocks made by scripts/docs.sh" >&2; exit 1; }
cp "$docs" "$work/docs.md"
for name in $names; do
  grep -qx "<!-- end $name -->" "$docs" || { echo "docs: $docs has no \"<!-- end $name -->\"" >&2; exit 1; }
  if [ "$name" = platform ] && [ -z "$windows" ]; then
    continue
  fi
  function=block_${name//-/_}
  declare -F "$function" >/dev/null || { echo "docs: no block \"$name\" in $0" >&2; exit 1; }
  "$function" > "$work/block.txt"
  awk -v begin="<!-- made by scripts/docs.sh: $name -->" -v end="<!-- end $name -->" \
      -v block="$work/block.txt" '
    $0 == begin { print; while ((getline line < block) > 0) print line; skip = 1; next }
    $0 == end { skip = 0 }
    !skip { print }' "$work/docs.md" > "$work/docs.new"
  mv "$work/docs.new" "$work/docs.md"
done
if [ "$check" = 1 ]; then
  if ! diff -u "$docs" "$work/docs.md"; then
    echo "docs: $docs does not show what zelto-host prints: scripts/docs.sh makes it anew" >&2
    exit 1
  fi
  echo "== docs: every block of $docs made by scripts/docs.sh is what zelto-host prints"
else
  cp "$work/docs.md" "$docs"
  echo "== docs: $docs made anew from what zelto-host prints"
fi
