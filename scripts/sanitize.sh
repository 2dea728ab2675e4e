#!/usr/bin/env bash
# Builds the library, hostsim, the tools and the whole test suite with AddressSanitizer and
# UndefinedBehaviorSanitizer (preset "sanitize", no recovery: the first finding ends the test)
# and runs every test under them.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset sanitize
cmake --build --preset sanitize
ctest --preset sanitize
