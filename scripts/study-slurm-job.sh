#!/bin/bash
#SBATCH --job-name=tall-study
#SBATCH --array=0-5
#SBATCH --cpus-per-task=1
#SBATCH --output=slurm-%A_%a.out
# One task per value: each runs one variant of the tall vehicle into a run folder of its own.
# DECK and STUDY (the folder of the run folders) come from the environment sbatch passes on.
deck=${DECK:-/shared/fishhook-protocol-tall.deck}
study=${STUDY:-/shared/study}
values=(0.6 0.65 0.7 0.75 0.8 0.9)
v=${values[$SLURM_ARRAY_TASK_ID]}
# exec: zelto-host itself gets the SIGTERM of the time limit, and the task ends when it has.
exec zelto-host run "$deck" --set cg_height="$v" --out "$study/cg_height=$v" \
    --log "$study/cg_height=$v/stdout.txt"
