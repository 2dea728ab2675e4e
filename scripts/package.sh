#!/usr/bin/env bash
# Makes the release packages in build/packages/: zelto_solver-<version>-Linux-x86_64.tar.gz and
# zelto_solver-<version>-win64.zip, each with its debug information in a -debug archive beside
# it and a .sha256 file beside each archive (presets release and windows-release).
#   package.sh [--test] [--readme] [linux] [windows]   (both when none is named)
# --test then tests each package as shipped: unpacked into a fresh temporary folder, its own
# zelto-host runs the examples against its own library (under Wine for Windows) and the results
# are compared with the goldens; its files, export and import tables are checked.
# The sizes of the library, the package and the debug archive are measured into
# build/packages/sizes.md, README.md's table; --readme puts the table into README.md (both
# platforms made in one run).
set -euo pipefail
cd "$(dirname "$0")/.."

test=0
readme=0
platforms=()
for arg in "$@"; do
  case "$arg" in
    --test) test=1 ;;
    --readme) readme=1 ;;
    linux | windows) platforms+=("$arg") ;;
    *) echo "usage: $0 [--test] [linux] [windows]" >&2; exit 2 ;;
  esac
done
[ ${#platforms[@]} -eq 0 ] && platforms=(linux windows)

./scripts/install-deps.sh "${platforms[@]}"

# The sizes of one platform's files, in bytes, into build/packages/sizes-PLATFORM.txt: the
# packaged library, the build tree's library, the package and the debug archive.
measure() {
  local platform=$1 preset=$2 lib package debug unpacked
  if [ "$platform" = windows ]; then
    lib=zelto_solver.dll
    package=$(ls build/packages/zelto_solver-*-win64.zip)
    debug=${package%.zip}-debug.zip
  else
    lib=libzelto_solver.so
    package=$(ls build/packages/zelto_solver-*-Linux-*.tar.gz | grep -v -- '-debug\.tar\.gz$')
    debug=${package%.tar.gz}-debug.tar.gz
  fi
  unpacked=$(mktemp -d)
  (cd "$unpacked" && cmake -E tar xf "$OLDPWD/$package")
  {
    stat -c %s "$(find "$unpacked" -name "$lib" | head -1)"
    stat -c %s "build/$preset/bin/$lib"
    stat -c %s "$package"
    stat -c %s "$debug"
  } > "build/packages/sizes-$platform.txt"
  rm -rf "$unpacked"
}

# README.md's table from both platforms' sizes.
sizes_table() {
  local version labels i
  version=$(sed -n 's/^set(ZELTO_RELEASE_VERSION "\([^"]*\)".*/\1/p' CMakeLists.txt)
  mapfile -t linux < build/packages/sizes-linux.txt
  mapfile -t windows < build/packages/sizes-windows.txt
  labels=("the packaged library (stripped)"
          "the same library in the build tree, with its debug information"
          "package" "debug archive")
  grouped() { echo "$1" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta'; }
  echo "Sizes of release $version (bytes), measured by \`scripts/package.sh\`:"
  echo
  echo "| | Linux | Windows |"
  echo "|---|---:|---:|"
  for i in 0 1 2 3; do
    echo "| ${labels[$i]} | $(grouped "${linux[$i]}") | $(grouped "${windows[$i]}") |"
  done
}

status=0
for platform in "${platforms[@]}"; do
  preset=release
  [ "$platform" = windows ] && preset=windows-release
  start=$SECONDS
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  (cd "build/$preset" && cpack)
  echo "== $platform package made in $((SECONDS - start)) s"
  measure "$platform" "$preset"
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
if [ -f build/packages/sizes-linux.txt ] && [ -f build/packages/sizes-windows.txt ]; then
  sizes_table > build/packages/sizes.md
  cat build/packages/sizes.md
  if [ "$readme" = 1 ]; then
    # The table between README.md's marker lines is replaced.
    awk -v table=build/packages/sizes.md '
      /^<!-- sizes: made by scripts\/package.sh -->$/ { print; while ((getline line < table) > 0) print line; skip = 1; next }
      /^<!-- end sizes -->$/ { skip = 0 }
      !skip { print }' README.md > README.md.new && mv README.md.new README.md
    echo "README.md's size table updated"
  fi
fi
echo "Packages in build/packages:"
ls -l build/packages | grep -v _CPack_Packages | sed 1d
exit $status
