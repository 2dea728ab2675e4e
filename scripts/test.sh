#!/usr/bin/env bash
# Builds everything and runs every test: the Linux suite, then the Windows suite (the DLL and the
# test programs cross-built with MinGW-w64, the tests run under Wine).
#   test.sh [linux] [windows]   (both when none is named)
# Both suites run even when the first fails; the exit status tells whether all passed.
set -euo pipefail
cd "$(dirname "$0")/.."

suites=("$@")
[ ${#suites[@]} -eq 0 ] && suites=(linux windows)
for suite in "${suites[@]}"; do
  case "$suite" in
    linux | windows) ;;
    *) echo "usage: $0 [linux] [windows]" >&2; exit 2 ;;
  esac
done

./scripts/install-deps.sh "${suites[@]}"

# Each suite stops at its first failing step (set -e does not apply inside `if`).
linux() {
  cmake --preset default && cmake --build --preset default && ctest --preset default
}

# Wine keeps its prefix in the build tree; one Wine server serves every test program (see
# cmake/wine-run.sh) and is stopped at the end.
windows() {
  cmake --preset windows && cmake --build --preset windows || return 1
  export WINEPREFIX="$PWD/build/windows/wine"
  cmake/wine-run.sh "$WINEPREFIX" --boot || return 1
  local status=0
  ctest --preset windows || status=1
  "$(command -v wineserver || echo /usr/lib/wine/wineserver64)" -k || true
  return $status
}

status=0
for suite in "${suites[@]}"; do
  start=$SECONDS
  if "$suite"; then result=passed; else result=FAILED; status=1; fi
  echo "== $suite suite $result in $((SECONDS - start)) s"
done
exit $status
