#!/usr/bin/env bash
# Builds everything and runs the swept-steer -> fishhook example through zelto-host, with the
# swept-steer plot when gnuplot is installed.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh linux
cmake --preset default
cmake --build --preset default

out=out/swept-steer-fishhook
rm -rf "$out"
status=0
./build/default/bin/zelto-host run examples/swept-steer-fishhook/swept-steer-fishhook.deck \
  --out "$out" --plot || status=$?
echo
echo "The run's files are in $out:"
echo "  test_data.tdt     the test data table, swept-steer summary and fishhook log"
echo "  results.csv       request values at every output step"
echo "  vehicle.csv       the built-in vehicle at every output step"
echo "  swept-steer.svg   steering-wheel angle against lateral acceleration (with gnuplot)"
exit "$status"
