#!/usr/bin/env bash
# Runs the documented GNU Parallel study on this machine (--sshlogin ":" is this machine, no ssh
# needed): six variants of the tall vehicle, each a `zelto-host run` into a run folder of its
# own, then `zelto-host merge`; the merged summary must equal `zelto-host batch` on the same
# values. The block between the ">>>" and "<<<" lines is the one docs/zelto-host.md shows.
#   study-parallel.sh [BUILD_DIR]   (its bin/ holds zelto-host; default build/light or build/default,
#                             whichever was built: scripts/find-build.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
. scripts/find-build.sh
build=$(zelto_build study-parallel "${1:-}") || exit 2
start=$SECONDS
command -v parallel >/dev/null || { echo "study-parallel: parallel is missing (scripts/install-deps.sh)" >&2; exit 2; }

work=$(mktemp -d /tmp/zelto-parallel.XXXXXX)
trap 'rm -rf "$work"' EXIT
export PATH=$build/bin:$PATH
logins=:
deck=$root/examples/fishhook-protocol-tall/fishhook-protocol-tall.deck
study=$work/study

# A variant that does not complete (one the library stops, say) makes the
# study's commands exit non-zero; the summaries say so, and they are what is compared.
set +e
# >>> docs/zelto-host.md: parallel study
parallel --sshlogin "$logins" --jobs 2 \
    zelto-host run "$deck" --set cg_height={} --out "$study/cg_height={}" \
        --log "$study/cg_height={}/stdout.txt" \
    ::: 0.6 0.65 0.7 0.75 0.8 0.9
zelto-host merge "$study"/cg_height=*
# <<<

zelto-host batch "$deck" --vary cg_height=0.6,0.65,0.7,0.75,0.8,0.9 -j 3 --out "$work/batch" \
    2>/dev/null
set -e
if ! diff -u "$work/batch/batch-summary.csv" "$study/batch-summary.csv"; then
  echo "study-parallel: the merged summary differs from batch's" >&2
  exit 1
fi
echo "== study-parallel: 6 variants by GNU Parallel merged equal batch's summary, in $((SECONDS - start)) s"
