#!/usr/bin/env bash
# scripts/find-build.sh: the study scripts find the build the README's commands made, and say so
# themselves when there is none, under set -e.
#   find_build_test.sh SOURCE_DIR
set -euo pipefail
source=$(cd "$1" && pwd)
work=$(mktemp -d /tmp/zelto-find-build.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
. "$source/scripts/find-build.sh"
failed=0
expect() {  # what got, what was expected
  if [ "$1" != "$2" ]; then
    echo "expected: $2" >&2
    echo "got:      $1" >&2
    failed=1
  fi
}
program() {
  mkdir -p "$1/bin"
  printf '#!/bin/sh\n' > "$1/bin/zelto-host"
  chmod +x "$1/bin/zelto-host"
}

# None: its own message, status 2, and a script under set -e shows it.
got=$( (set -e; build=$(zelto_build demo) || exit 2; echo "$build") 2>&1) && status=0 || status=$?
expect "$status" 2
expect "$got" "demo: neither build/light/bin/zelto-host nor build/default/bin/zelto-host: build it first (./scripts/run-example.sh or ./scripts/test.sh), or name the build folder"

# The README's first command builds build/light; the test script build/default; the newer wins.
program build/light
expect "$(zelto_build demo)" "$work/build/light"
program build/default
touch -d '2024-01-01 12:00' build/light/bin/zelto-host
touch -d '2024-01-02 12:00' build/default/bin/zelto-host
expect "$(zelto_build demo)" "$work/build/default"
touch -d '2024-01-03 12:00' build/light/bin/zelto-host
expect "$(zelto_build demo)" "$work/build/light"

# A folder named: that one, or its own message.
expect "$(zelto_build demo build/default)" "$work/build/default"
got=$(zelto_build demo build/none 2>&1) && status=0 || status=$?
expect "$status" 2
expect "$got" "demo: no build/none/bin/zelto-host: build it first (./scripts/run-example.sh builds build/light, ./scripts/test.sh build/default)"
exit $failed
