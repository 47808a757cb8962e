#!/usr/bin/env bash
# clonegauge thread budget: with inputthreads=1 outputthreads=1 one thread does the work (busy
# threads are counted from /proc/<pid>/task while the run goes on); with a larger budget the same
# probe sees helpers at work, and the records and metrics are the same.
set -euo pipefail
: "${ORVANE_BIN:?}" "${ORVANE_SRC:?}"
source "$(dirname "${BASH_SOURCE[0]}")/lib/clonegauge-harness.bash"

# paired reads with duplicates; small buffers, so that the read-end containers write several runs
# and the collation spills
python3 "$ORVANE_SRC/bench/markdup_gen.py" 150000 5 2>/dev/null | samtools sort -o in.bam -
small="fragbufsize=1048576 colhashbits=12 collistsize=1048576"

# busy PROG ARGS...: runs the program in the background and samples the CPU ticks of each of its
# threads every 20 ms; sets nbusy to the number of threads that took at least 3 % of the
# process's CPU time (and at least 3 ticks), total to the ticks of all threads, and rc.
busy() {
  set +e
  "$@" 2>err &
  local pid=$!
  declare -gA ticks=()
  while kill -0 "$pid" 2>/dev/null; do
    for s in /proc/"$pid"/task/*/stat; do
      # fields 14 and 15 (utime, stime) after the parenthesised command name
      read -r t u < <(sed 's/^.*) //' "$s" 2>/dev/null | awk -v f="$s" '{ split(f, p, "/"); print p[5], $12 + $13 }') || continue
      [ -n "${t:-}" ] && ticks[$t]=$u
    done
    sleep 0.02
  done
  wait "$pid"
  rc=$?
  set -e
  [ -z "${BUSY_DEBUG:-}" ] || for t in "${!ticks[@]}"; do echo "tid $t ${ticks[$t]}" >&2; done
  total=0 nbusy=0
  for t in "${!ticks[@]}"; do total=$((total + ticks[$t])); done
  for t in "${!ticks[@]}"; do
    u=${ticks[$t]}
    if [ "$u" -ge 3 ] && [ $((u * 100)) -ge $((3 * total)) ]; then nbusy=$((nbusy + 1)); fi
  done
}

busy "$cg" verbose=0 tmpfile="$work/tmp/a" I=in.bam O=one.bam M=one.met inputthreads=1 outputthreads=1 $small
n1=$nbusy total1=$total
[ "$rc" -eq 0 ] || fail "1/1 run exit $rc: $(cat err)"
[ "$total1" -ge 20 ] || fail "1/1 run too short to sample ($total1 ticks)"
[ "$n1" -eq 1 ] || fail "1/1 run has $n1 busy threads (want 1)"

busy "$cg" verbose=0 tmpfile="$work/tmp/b" I=in.bam O=four.bam M=four.met inputthreads=4 outputthreads=4 $small
n4=$nbusy total4=$total
[ "$rc" -eq 0 ] || fail "4/4 run exit $rc: $(cat err)"
[ "$n4" -ge 2 ] || fail "4/4 run shows $n4 busy threads: the probe sees no helpers"

# the @PG line and the metrics' first line hold the command line, which differs
cmp <(samtools view one.bam) <(samtools view four.bam) || fail "1/1 and 4/4 records differ"
cmp <(sed 1d one.met) <(sed 1d four.met) || fail "1/1 and 4/4 metrics differ"
[ -z "$(ls -A tmp)" ] || fail "temporary files left: $(ls tmp)"
[ "$fails" -eq 0 ] || exit 1
echo "clonegauge-threads: busy threads 1/1 $n1 ($total1 ticks), 4/4 $n4 ($total4 ticks)"
