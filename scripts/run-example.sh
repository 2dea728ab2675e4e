#!/usr/bin/env bash
# Builds the library and zelto-host (preset "light": no tests, fuzz replays or benchmarks) and
# runs the fishhook protocol through zelto-host on the example decks below, one process each (the
# library keeps its swept-steer results for the life of the process): the passenger car, then the
# tall vehicle that tips up at the higher speeds. Plots when gnuplot is installed.
set -euo pipefail
decks=(examples/fishhook-protocol/fishhook-protocol.deck
       examples/fishhook-protocol-tall/fishhook-protocol-tall.deck)
cd "$(dirname "$0")/.."

./scripts/install-deps.sh light
cmake --preset light
cmake --build --preset light

status=0
for deck in "${decks[@]}"; do
  out=out/$(basename "$deck" .deck)
  echo
  echo "== $deck"
  ./build/light/bin/zelto-host run "$deck" --out "$out" --plot || status=$?
  [ "$status" -eq 0 ] || break
done
exit "$status"
