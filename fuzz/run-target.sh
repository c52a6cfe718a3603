#!/usr/bin/env bash
# Runs one fuzz target: run-target.sh TARGET SEEDS SECONDS WORKDIR
# Every seed in SEEDS runs first, then the target fuzzes for SECONDS. New inputs go to
# WORKDIR/corpus, so the checked-in seeds stay as they are; a crashing input is written to
# WORKDIR/ (crash-*, leak-*, timeout-*) and the target's exit code is nonzero.
# FUZZ_SEED fixes libFuzzer's random seed (the test command sets it, so that its short runs
# explore the same inputs every time); without it each run explores afresh.
set -euo pipefail
target=$1 seeds=$2 seconds=$3 work=$4
mkdir -p "$work/corpus"
exec "$target" ${FUZZ_SEED:+-seed="$FUZZ_SEED"} -max_total_time="$seconds" -timeout=10 \
  -rss_limit_mb=2048 \
  -artifact_prefix="$work/" -print_final_stats=1 "$work/corpus" "$seeds"
