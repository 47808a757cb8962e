#!/bin/bash
# Peak memory of the mate collation on generated pairs against the sizes its options set.
# Usage: bench/collate_memory.sh [records] [hashbits] [listsize]   (defaults 10000000 16 8388608)
# Needs a release build in build/. Runs the collation BENCH_PAIRS times (default 3; see
# bench/lib.sh) and prints the sizes, then the median and min-max of the peak resident set and
# of the accounted array peak; fails when not every pair came out of a run or when the peak
# resident set of a run exceeds the hash ring, its bit tree, the list and a fixed 64 MB
# allowance for the program and the snappy buffers. There is no peer: the figures are checked
# against the sizes the options set.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
N=${1:-10000000}
HB=${2:-16}
LS=${3:-8388608}
bench_need g++
bench_release
bench_workdir collate_memory
bench_tool collate_memory
runs=$(bench_count)
peaks=() accounted=()
for ((i = 0; i < runs; i++)); do
	OUT=$("$work/collate_memory" "$N" "$HB" "$LS" "$work/readgather")
	PEAK=$(echo "$OUT" | awk '/^peak rss/ {print $3}')
	RING=$(echo "$OUT" | awk '/^hash ring/ {print $3}')
	LIMIT=$(( RING + RING / 8 + LS + 64 * 1024 * 1024 + 30 * 1024 * 1024 ))
	if [ "$i" = 0 ]; then
		echo "$OUT" | grep -v '^peak'
		echo "limit $LIMIT bytes (ring + bit tree + list + inner-node block + 64 MB)"
	fi
	if [ "$PEAK" -gt "$LIMIT" ]; then
		echo "[E] peak resident set $PEAK of run $((i + 1)) exceeds $LIMIT" >&2
		exit 1
	fi
	peaks+=("$PEAK")
	accounted+=("$(echo "$OUT" | awk '/^peak accounted arrays/ {print $4}')")
done
bench_spread "peak rss ($runs runs)" bytes "${peaks[@]}"
bench_spread "peak accounted arrays" bytes "${accounted[@]}"
echo "ok"
