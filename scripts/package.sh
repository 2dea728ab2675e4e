#!/usr/bin/env bash
# Makes the release packages in build/packages/: zelto_solver-<version>-Linux-x86_64.tar.gz and
# zelto_solver-<version>-win64.zip, each with its debug information in a -debug archive beside
# it and a .sha256 file beside each archive (presets release and windows-release).
#   package.sh [--test] [linux] [windows]   (both when none is named)
# --test then tests each package as shipped: unpacked into a fresh temporary folder, its own
# zelto-host runs the examples against its own library (under Wine for Windows) and the results
# are compared with the goldens; its files, export and import tables are checked.
set -euo pipefail
cd "$(dirname "$0")/.."

test=0
platforms=()
for arg in "$@"; do
  case "$arg" in
    --test) test=1 ;;
    linux | windows) platforms+=("$arg") ;;
    *) echo "usage: $0 [--test] [linux] [windows]" >&2; exit 2 ;;
  esac
done
[ ${#platforms[@]} -eq 0 ] && platforms=(linux windows)

./scripts/install-deps.sh "${platforms[@]}"

status=0
for platform in "${platforms[@]}"; do
  preset=release
  [ "$platform" = windows ] && preset=windows-release
  start=$SECONDS
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  (cd "build/$preset" && cpack)
  echo "== $platform package made in $((SECONDS - start)) s"
  if [ "$test" = 1 ]; then
    start=$SECONDS
    if [ "$platform" = windows ]; then
      export WINEPREFIX="$PWD/build/$preset/wine"
      cmake/wine-run.sh "$WINEPREFIX" --boot
    fi
    if ctest --preset "$preset"; then result=passed; else result=FAILED; status=1; fi
    if [ "$platform" = windows ]; then
      "$(command -v wineserver || echo /usr/lib/wine/wineserver64)" -k || true
      unset WINEPREFIX
    fi
    echo "== $platform package tests $result in $((SECONDS - start)) s"
  fi
done
echo "Packages in build/packages:"
ls -l build/packages | grep -v _CPack_Packages | sed 1d
exit $status
