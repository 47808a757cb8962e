# bench/lib.sh: what every bench script shares. Source it near the top of a bench script:
#
#   source "$(dirname "$0")/lib.sh"
#   bench_need samtools bgzip:tabix          # tools the script runs (tool or tool:Debian package)
#   bench_release                            # fails clearly without a release build in build/
#   bench_workdir markdup                    # sets $work (removed at exit unless BENCH_KEEP=1)
#   bench_tool bam_tool                      # compiles bench/bam_tool.cpp to $work/bam_tool
#   bench_pair "rewrite level 6" \
#       "'$work/bam_tool' rewrite 8 6 '$in' '$work/ours.bam'" \
#       "samtools view -b -@8 -o '$work/peer.bam' '$in'"
#
# bench_pair LABEL OURS PEER times two shell command strings (run by bash -c, so expand your
# variables when you write the string and quote paths) in turn, ours first: ours, peer, ours,
# peer, ... for BENCH_PAIRS pairs (default 3; fewer than 3 is refused, a single run is not a
# result). Each run goes under /usr/bin/time; its standard output is discarded unless the command
# redirects it, its standard error is kept and shown if the run fails (a failed run stops the
# script). It prints one line per side (median wall seconds with min-max, median peak RSS) and
# one line with the median of the per-pair ratios ours/peer and their min-max; a ratio below 1
# means ours took less time (or memory). The figures stay in BENCH_OURS_S, BENCH_PEER_S,
# BENCH_RATIO, BENCH_RATIO_MIN, BENCH_RATIO_MAX, BENCH_OURS_KB, BENCH_PEER_KB, BENCH_RSS_RATIO
# for lines of the script's own (targets, throughput).
# Write the outputs of both sides to the same place (files in $work, which is on one file
# system), never one side to /dev/null and the other to disk, so the page cache and the disk
# treat them alike; check the outputs after bench_pair (each side's last run is left there).
# BENCH_NAMES="ours samtools" names the two sides in what is printed (default "ours peer").
# A script without a peer (a memory bound of our own) runs its tool $(bench_count) times and
# prints each figure with bench_spread LABEL UNIT VALUE... (median, min, max).
#
# Settings, all from the environment: BENCH_PAIRS (pairs or runs, default 3, at least 3),
# BENCH_TMP (where $work is made, default TMPDIR or /tmp; e.g. /work/benchdata/<you>),
# BENCH_KEEP=1 (keep $work), BENCH_NAMES (above).

# bench_need TOOL[:PACKAGE]...: stops with a clear message if a tool is not on the PATH.
bench_need() {
	local t tool pkg missing=0
	for t in "$@"; do
		tool=${t%%:*} pkg=${t#*:}
		[ "$pkg" = "$t" ] && pkg=$tool
		if ! command -v "$tool" >/dev/null 2>&1; then
			echo "[E] ${0##*/} needs $tool (Debian package $pkg): apt-get install $pkg" >&2
			missing=1
		fi
	done
	if [ ! -x /usr/bin/time ]; then
		echo "[E] ${0##*/} needs /usr/bin/time (Debian package time): apt-get install time" >&2
		missing=1
	fi
	[ "$missing" = 0 ] || exit 1
}

bench_top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bench_build="$bench_top/build"

# bench_release: stops unless the release build (scripts/build release) is there.
bench_release() {
	[ -f "$bench_build/libtarvic.a" ] && [ -d "$bench_build/bin" ] \
		|| { echo "[E] no release build in $bench_build: run scripts/build release first" >&2; exit 1; }
}

# bench_workdir NAME: makes $work under BENCH_TMP (default TMPDIR or /tmp); removed at exit
# unless BENCH_KEEP=1, which prints where it is.
bench_workdir() {
	work=$(mktemp -d "${BENCH_TMP:-${TMPDIR:-/tmp}}/$1.XXXXXX")
	if [ "${BENCH_KEEP:-0}" = 1 ]; then
		echo "work directory: $work"
	else
		trap 'rm -rf "$work"' EXIT
	fi
}

# bench_tool NAME...: compiles bench/NAME.cpp against the release libraries into $work/NAME.
bench_tool() {
	local t
	for t in "$@"; do
		g++ -std=c++20 -O2 -DNDEBUG -pthread -fopenmp -I"$bench_top" -I"$bench_top/runtime" \
			"$bench_top/bench/$t.cpp" -o "$work/$t" \
			"$bench_build/libtarvic.a" "$bench_build/libruntime.a" -ldeflate -lsnappy -lz
	done
}

# bench_median: the median of the numbers on standard input, one a line; bench_med, bench_lo and
# bench_hi: the median, least and greatest of their arguments.
bench_median() {
	sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) m = v[(NR + 1) / 2]; else m = (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.10g\n", m }'
}

bench_med() { printf '%s\n' "$@" | bench_median; }
bench_lo() { printf '%s\n' "$@" | sort -g | head -1; }
bench_hi() { printf '%s\n' "$@" | sort -g | tail -1; }

# bench_run CMD: runs CMD once; prints "wall-seconds peak-RSS-kB".
bench_run() {
	local log="${work:-/tmp}/.bench_run.$$" s e
	s=$(date +%s.%N)
	if ! /usr/bin/time -f '%M' -o "$log.time" bash -c "$1" >/dev/null 2>"$log.err"; then
		echo "[E] this run failed: $1" >&2
		tail -20 "$log.err" >&2
		rm -f "$log.time" "$log.err"
		exit 1
	fi
	e=$(date +%s.%N)
	echo "$(awk -v s="$s" -v e="$e" 'BEGIN { printf "%.3f", e - s }') $(tail -1 "$log.time")"
	rm -f "$log.time" "$log.err"
}

# bench_count: BENCH_PAIRS (default 3), checked to be at least 3. Scripts without a peer (a
# memory bound of our own) run their tool that many times and print median and min-max.
bench_count() {
	local n=${BENCH_PAIRS:-3}
	if ! [ "$n" -ge 3 ] 2>/dev/null; then
		echo "[E] BENCH_PAIRS must be at least 3 (is '$n')" >&2
		exit 1
	fi
	echo "$n"
}

# bench_spread LABEL UNIT VALUE...: prints "LABEL median M UNIT (min A, max B)".
bench_spread() {
	local label=$1 unit=$2
	shift 2
	printf '%s median %s %s (min %s, max %s)\n' "$label" "$(bench_med "$@")" "$unit" "$(bench_lo "$@")" "$(bench_hi "$@")"
}

# bench_pair LABEL OURS PEER: see the top of this file.
bench_pair() {
	local label=$1 ours=$2 peer=$3 pairs i a b
	local names=(${BENCH_NAMES:-ours peer})
	pairs=$(bench_count) || exit 1
	local ta=() tb=() ma=() mb=() r=() rr=()
	for ((i = 0; i < pairs; i++)); do
		a=($(bench_run "$ours")) || exit 1
		b=($(bench_run "$peer")) || exit 1
		ta+=("${a[0]}") ma+=("${a[1]}") tb+=("${b[0]}") mb+=("${b[1]}")
		r+=("$(awk -v x="${a[0]}" -v y="${b[0]}" 'BEGIN { print (y > 0 ? x / y : 0) }')")
		rr+=("$(awk -v x="${a[1]}" -v y="${b[1]}" 'BEGIN { print (y > 0 ? x / y : 0) }')")
	done
	BENCH_OURS_S=$(bench_med "${ta[@]}") BENCH_PEER_S=$(bench_med "${tb[@]}")
	BENCH_OURS_KB=$(bench_med "${ma[@]}") BENCH_PEER_KB=$(bench_med "${mb[@]}")
	BENCH_RATIO=$(bench_med "${r[@]}") BENCH_RATIO_MIN=$(bench_lo "${r[@]}") BENCH_RATIO_MAX=$(bench_hi "${r[@]}")
	BENCH_RSS_RATIO=$(bench_med "${rr[@]}")
	printf '%s (%d alternating pairs)\n' "$label" "$pairs"
	printf '  %-10s wall median %8.2f s (min %.2f, max %.2f), peak RSS median %8.1f MB\n' \
		"${names[0]}" "$BENCH_OURS_S" "$(bench_lo "${ta[@]}")" "$(bench_hi "${ta[@]}")" "$(awk -v k="$BENCH_OURS_KB" 'BEGIN { print k / 1024 }')"
	printf '  %-10s wall median %8.2f s (min %.2f, max %.2f), peak RSS median %8.1f MB\n' \
		"${names[1]}" "$BENCH_PEER_S" "$(bench_lo "${tb[@]}")" "$(bench_hi "${tb[@]}")" "$(awk -v k="$BENCH_PEER_KB" 'BEGIN { print k / 1024 }')"
	printf '  ratio %s/%s: wall median %.2f (min %.2f, max %.2f), peak RSS median %.2f\n' \
		"${names[0]}" "${names[1]}" "$BENCH_RATIO" "$BENCH_RATIO_MIN" "$BENCH_RATIO_MAX" "$BENCH_RSS_RATIO"
}
