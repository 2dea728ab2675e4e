#!/usr/bin/env bash
# Builds the library and zelto-host (preset "light": no tests, fuzz replays or benchmarks) and
# runs the example deck below through zelto-host, with the swept-steer plot when gnuplot is
# installed.
set -euo pipefail
deck=examples/swept-steer-fishhook/swept-steer-fishhook.deck
cd "$(dirname "$0")/.."

./scripts/install-deps.sh light
cmake --preset light
cmake --build --preset light

out=out/$(basename "$deck" .deck)
rm -rf "$out"
status=0
./build/light/bin/zelto-host run "$deck" --out "$out" --plot || status=$?
echo
echo "The run's files are in $out (zelto-host lists them above)."
exit "$status"
