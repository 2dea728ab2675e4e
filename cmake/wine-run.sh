#!/usr/bin/env bash
# Runs a Windows program under Wine: wine-run.sh PREFIX PROGRAM [ARGS...].
#
# PREFIX is the Wine prefix to use unless WINEPREFIX is already set; it is made on first use, with
# its temporary folder in PREFIX/tmp.
# `wine-run.sh PREFIX --boot` only makes the prefix and starts the server. Wine's own diagnostics
# are off unless WINEDEBUG says otherwise, and no window system is needed.
#
# One Wine server serves every program and stays up ZELTO_WINE_LINGER seconds (30) after the last
# one ends; `wineserver -k` stops it at once. The first program of a fresh server starts Wine's
# background services, which would inherit that program's output pipe and hold it open (a test
# runner reading the pipe would wait for them), so a fresh server is first given a program whose
# output goes nowhere. Programs started side by side do this once, under a lock.
set -euo pipefail

export WINEPREFIX="${WINEPREFIX:-$1}"
shift
export WINEARCH=win64
export WINEDEBUG="${WINEDEBUG:--all}"
# No .NET or HTML engine: nothing here needs them, and their set-up would ask for a download.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

find_tool() {
  for candidate in "$@"; do
    if command -v "$candidate" >/dev/null 2>&1; then
      command -v "$candidate"
      return
    fi
  done
  echo "wine-run.sh: Wine is not installed (none of $*)" >&2
  exit 127
}
wine="$(find_tool wine64 /usr/lib/wine/wine64 wine)"
server="$(find_tool wineserver /usr/lib/wine/wineserver64)"

mkdir -p "$WINEPREFIX"
(
  flock 9
  fresh=0
  "$server" -p"${ZELTO_WINE_LINGER:-30}" </dev/null >/dev/null 2>&1 9>&- || fresh=$?
  if [ ! -f "$WINEPREFIX/.booted" ]; then
    "$wine" wineboot -i </dev/null >/dev/null 2>&1 9>&- ||
      { echo "wine-run.sh: wineboot could not make the prefix $WINEPREFIX" >&2; exit 1; }
    # Temporary files on drive Z: (Wine's view of /), as the build tree is: a program that has
    # moved into a temporary folder still reaches the build tree's Unix paths built into it.
    mkdir -p "$WINEPREFIX/tmp"
    temp="Z:$(echo "$WINEPREFIX/tmp" | tr / '\\')"
    for name in TEMP TMP; do
      "$wine" reg add 'HKCU\Environment' /v "$name" /t REG_SZ /d "$temp" /f \
        </dev/null >/dev/null 2>&1 9>&- ||
        { echo "wine-run.sh: could not set $name in $WINEPREFIX" >&2; exit 1; }
    done
    touch "$WINEPREFIX/.booted"
  elif [ "$fresh" -eq 0 ]; then
    # Only a warm-up: should it fail, the program still runs.
    "$wine" cmd /c exit </dev/null >/dev/null 2>&1 9>&- || true
  fi
) 9>"$WINEPREFIX/.lock"

[ "${1:-}" = "--boot" ] && exit 0
exec "$wine" "$@"
