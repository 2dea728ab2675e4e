#!/usr/bin/env bash
# Runs the documented Slurm study on a one-node cluster made for it on this machine: munge and
# Slurm's controller and node daemon, configured in a temporary folder for localhost, started
# here and stopped on every way out. The job array of docs/zelto-host.md (study-slurm-job.sh)
# runs six variants of the tall vehicle; `zelto-host merge` then builds the study's summary,
# which must equal `zelto-host batch` on the same values.
#   study-slurm.sh [BUILD_DIR]   (its bin/ holds zelto-host; default build/light or build/default,
#                             whichever was built: scripts/find-build.sh)
# Needs Debian's slurmctld, slurmd and munge (scripts/install-deps.sh) and root, as CI has.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
. scripts/find-build.sh
build=$(zelto_build study-slurm "${1:-}") || exit 2
deck=$root/examples/fishhook-protocol-tall/fishhook-protocol-tall.deck
values=(0.6 0.65 0.7 0.75 0.8 0.9)
start=$SECONDS

for tool in munged slurmctld slurmd sbatch scontrol sinfo; do
  command -v "$tool" >/dev/null || { echo "study-slurm: $tool is missing (scripts/install-deps.sh)" >&2; exit 2; }
done

work=$(mktemp -d /tmp/zelto-slurm.XXXXXX)
pids=()
stop() {
  local status=$?
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ $status -ne 0 ]; then
    for log in "$work"/*.log; do [ -f "$log" ] && { echo "--- $log"; tail -20 "$log"; }; done >&2
  fi
  rm -rf "$work"
  exit $status
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Munge: a key of its own, its socket and files in the folder.
mkdir -p "$work/munge" "$work/state" "$work/spool" "$work/study" "$work/jobs"
chmod 711 "$work/munge"
dd if=/dev/urandom of="$work/munge/munge.key" bs=1024 count=1 status=none
chmod 400 "$work/munge/munge.key"
socket=$work/munge/munge.socket
munged --foreground --force --key-file="$work/munge/munge.key" --socket="$socket" \
    --pid-file="$work/munge/munged.pid" --seed-file="$work/munge/munge.seed" \
    --log-file="$work/munged.log" >>"$work/munged.log" 2>&1 &
pids+=($!)

# Slurm: this host as controller and only node, ports of this run, no cgroups.
host=$(hostname -s)
port=$((20000 + $$ % 20000))
cpus=$(nproc)
cat > "$work/slurm.conf" <<CONF
ClusterName=zelto-study
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$port
SlurmdPort=$((port + 1))
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$socket
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
MpiDefault=none
ReturnToService=2
SlurmdParameters=config_overrides
NodeName=$host NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=study Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$work/slurm.conf
# Munge answers before the daemons start.
for _ in $(seq 100); do [ -S "$socket" ] && break; sleep 0.1; done
slurmctld -D -i -f "$SLURM_CONF" >>"$work/slurmctld.log" 2>&1 &
pids+=($!)
slurmd -D -f "$SLURM_CONF" >>"$work/slurmd.log" 2>&1 &
pids+=($!)
for _ in $(seq 300); do
  state=$(sinfo -h -n "$host" -o %t 2>/dev/null || true)
  [ "$state" = idle ] && break
  sleep 0.2
done
[ "$state" = idle ] || { echo "study-slurm: the node did not come up (state \"$state\")" >&2; exit 1; }
echo "== one-node Slurm cluster up in $((SECONDS - start)) s"

# The documented job array, as a user submits it: zelto-host on the PATH, the deck and the
# study folder in the environment.
cd "$work/jobs"
# A variant that does not complete (one the library stops, say) makes the
# job array, merge and batch exit non-zero; the summaries say so, and they are what is compared.
set +e
PATH=$build/bin:$PATH DECK=$deck STUDY=$work/study \
    sbatch --wait --quiet "$root/scripts/study-slurm-job.sh"
cd "$root"
folders=()
for v in "${values[@]}"; do folders+=("$work/study/cg_height=$v"); done
# Into the folders' common parent, as the documented merge writes it: its run folders are named
# relative to it, as batch names its own.
"$build/bin/zelto-host" merge "${folders[@]}"

# The same study on this machine.
joined=$(IFS=,; echo "${values[*]}")
"$build/bin/zelto-host" batch "$deck" --vary "cg_height=$joined" -j 3 --out "$work/batch" \
    2>/dev/null
set -e
if ! diff -u "$work/batch/batch-summary.csv" "$work/study/batch-summary.csv"; then
  echo "study-slurm: the merged summary differs from batch's" >&2
  exit 1
fi
echo "== study-slurm: 6 variants on Slurm merged equal batch's summary, in $((SECONDS - start)) s"
