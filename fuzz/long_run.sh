#!/usr/bin/env bash
# Fuzzes every target for a while, all at once, then merges what was found back into the
# committed corpora and prints each target's figures.
#
#   fuzz/long_run.sh [seconds per target, default 600] [workers per target, default 2] [targets]
#
# Needs the fuzz build (cmake --preset fuzz && cmake --build --preset fuzz; another build
# directory can be named in FUZZ_BUILD_DIR). Work files and logs go to <build>/fuzz/long-run/;
# a crash stops its target and leaves its input there. Only inputs that reach code no corpus
# file reaches are merged back (edge coverage, -use_counters=0), which keeps the corpora small.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-600}
workers=${2:-2}
targets=("${@:3}")
((${#targets[@]})) || targets=(fuzz_printer fuzz_record_listing fuzz_number_form fuzz_line_editor fuzz_key_decoder
  fuzz_view_keys)
binaries=${FUZZ_BUILD_DIR:-build-fuzz}/fuzz
work=$binaries/long-run

for target in "${targets[@]}"; do
  [[ -x $binaries/$target ]] || { echo "$binaries/$target missing: build the fuzz preset" >&2; exit 2; }
  rm -rf "${work:?}/$target"
  mkdir -p "$work/$target/corpus"
  cp fuzz/corpus/"$target"/* "$work/$target/corpus/"
done

dictionary() {
  if [[ -f fuzz/$1.dict ]]; then echo "-dict=fuzz/$1.dict"; fi
}
files() { find "$1" -type f | wc -l; }

pids=()
for target in "${targets[@]}"; do
  # shellcheck disable=SC2046
  "$binaries/$target" -fork="$workers" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -artifact_prefix="$work/$target/" $(dictionary "$target") \
    "$work/$target/corpus" >"$work/$target/run.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  wait "${pids[$i]}" || { echo "${targets[$i]}: stopped with a failure, see $work/${targets[$i]}/" >&2; status=1; }
done

for target in "${targets[@]}"; do
  before=$(files fuzz/corpus/"$target")
  "$binaries/$target" -merge=1 -use_counters=0 fuzz/corpus/"$target" "$work/$target/corpus" \
    >"$work/$target/merge.log" 2>&1
  after=$(files fuzz/corpus/"$target")
  last=$(grep -E '^#[0-9]+: cov' "$work/$target/run.log" | tail -n 1)
  echo "$target: ${last%% dft_time*}"
  echo "$target: corpus $before -> $after files, $(cat fuzz/corpus/"$target"/* | wc -c) bytes"
done
exit $status
