# zelto_build NAME [BUILD_DIR]: the absolute path of the build folder whose bin/ holds zelto-host,
# for the scripts that run it: BUILD_DIR when given, else build/light (what ./scripts/run-example.sh
# builds) or build/default (what ./scripts/test.sh builds), whichever has zelto-host, the newer
# when both have. Sourced, from the repository's root. When there is none it says so, as NAME, on
# standard error and returns 2, so that `build=$(zelto_build NAME "$1") || exit 2` shows that
# message under set -e, where a failing command in a substitution would end the script silently.
zelto_build() {
  local name=$1 given=${2:-} found="" dir
  if [ -n "$given" ]; then
    if [ ! -x "$given/bin/zelto-host" ]; then
      echo "$name: no $given/bin/zelto-host: build it first (./scripts/run-example.sh builds build/light, ./scripts/test.sh build/default)" >&2
      return 2
    fi
    (cd "$given" && pwd)
    return
  fi
  for dir in build/light build/default; do
    [ -x "$dir/bin/zelto-host" ] || continue
    if [ -z "$found" ] || [ "$dir/bin/zelto-host" -nt "$found/bin/zelto-host" ]; then
      found=$dir
    fi
  done
  if [ -z "$found" ]; then
    echo "$name: neither build/light/bin/zelto-host nor build/default/bin/zelto-host: build it first (./scripts/run-example.sh or ./scripts/test.sh), or name the build folder" >&2
    return 2
  fi
  (cd "$found" && pwd)
}
