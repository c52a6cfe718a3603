#!/usr/bin/env bash
# Runs one fuzz target: run-target.sh TARGET SEEDS SECONDS WORKDIR
# Every seed in SEEDS runs first, then the target fuzzes for SECONDS. New inputs go to
# WORKDIR/corpus, so the checked-in seeds stay as they are; a crashing input is written to
# WORKDIR/ (crash-*, leak-*, timeout-*) and the target's exit code is nonzero.
# FUZZ_SEED fixes libFuzzer's random seed (the test command sets it, so that its short runs
# explore the same inputs every time); without it each run explores afresh.
set -euo pipefail
target=$1 seeds=$2 seconds=$3 work=$4
# The program file's reader reads files of any size: its targets' inputs reach 128 KiB, each
# done in a second at the most (a walk of every entry of a square resource directory of
# 64 KiB takes minutes there).
options=(-timeout=10)
case $(basename "$target") in
  fuzz_program_image | fuzz_version_block) options=(-max_len=131072 -timeout=1) ;;
esac
mkdir -p "$work/corpus"
exec "$target" ${FUZZ_SEED:+-seed="$FUZZ_SEED"} -max_total_time="$seconds" "${options[@]}" \
  -rss_limit_mb=2048 \
  -artifact_prefix="$work/" -print_final_stats=1 "$work/corpus" "$seeds"
