#!/bin/bash
# Peak memory of the mate collation on generated pairs against the sizes its options set.
# Usage: bench/collate_memory.sh [records] [hashbits] [listsize]   (defaults 10000000 16 8388608)
# Needs a release build in build/. Prints the sizes, the peak resident set and the accounted
# array peak; fails when not every pair came out or when the peak resident set exceeds the
# hash ring, its bit tree, the list and a fixed 64 MB allowance for the program and the
# snappy buffers.
set -euo pipefail
SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$SRC/build}
N=${1:-10000000}
HB=${2:-16}
LS=${3:-8388608}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
g++ -std=c++20 -O2 -DNDEBUG -pthread -fopenmp -I"$SRC" -I"$SRC/runtime" "$SRC/bench/collate_memory.cpp" \
	"$BUILD/libtarvic.a" "$BUILD/libruntime.a" -lz -ldeflate -lsnappy -o "$WORK/collate_memory"
OUT=$("$WORK/collate_memory" "$N" "$HB" "$LS" "$WORK/readgather")
echo "$OUT"
PEAK=$(echo "$OUT" | awk '/^peak rss/ {print $3}')
RING=$(echo "$OUT" | awk '/^hash ring/ {print $3}')
LIMIT=$(( RING + RING / 8 + LS + 64 * 1024 * 1024 + 30 * 1024 * 1024 ))
echo "limit $LIMIT bytes (ring + bit tree + list + inner-node block + 64 MB)"
if [ "$PEAK" -gt "$LIMIT" ]; then
	echo "[E] peak resident set $PEAK exceeds $LIMIT" >&2
	exit 1
fi
echo "ok"
