#!/usr/bin/env bash
# bittally end to end: the counter lines of a hand-made set of pairs and singles; the totals of
# a larger random input agree with samtools flagstat; standard input, an empty input, errors,
# no temporary file left behind.
set -euo pipefail
source "$(dirname "$0")/lib/program-harness.bash" bittally
mkdir tmp

# runs bittally with temporaries under tmp/; sets rc, out and err
tally() {
  run -T "$work/tmp/t" "$@"
  out=$(cat out)
  err=$(cat err)
}
notmp() { [ -z "$(ls -A tmp)" ] || fail "$1: temporary files left: $(ls tmp)"; }

s=ACGTACGTAC; q=IIIIIIIIII
{
  printf '@HD\tVN:1.6\tSO:unsorted\n@SQ\tSN:chr1\tLN:10000\n@SQ\tSN:chr2\tLN:10000\n@SQ\tSN:chr3\tLN:10000\n'
  # p1: proper pair on chr1; its secondary and supplementary records are never counted
  printf 'p1\t99\tchr1\t100\t60\t10M\t=\t300\t210\t%s\t%s\n' $s $q
  printf 'p1\t147\tchr1\t300\t60\t10M\t=\t100\t-210\t%s\t%s\n' $s $q
  printf 'p1\t355\tchr1\t500\t0\t10M\t=\t300\t0\t%s\t%s\n' $s $q
  printf 'p1\t2195\tchr2\t500\t0\t10M\tchr1\t300\t0\t%s\t%s\n' $s $q
  # p2: both mapped, to chr1 and chr2, not proper: global line only
  printf 'p2\t97\tchr1\t1000\t60\t10M\tchr2\t1000\t0\t%s\t%s\n' $s $q
  printf 'p2\t145\tchr2\t1000\t60\t10M\tchr1\t1000\t0\t%s\t%s\n' $s $q
  # p3: only read 1 mapped (chr2); p4: only read 2 mapped (chr2); p5: neither mapped
  printf 'p3\t73\tchr2\t2000\t60\t10M\t=\t2000\t0\t%s\t%s\n' $s $q
  printf 'p3\t133\tchr2\t2000\t0\t*\t=\t2000\t0\t%s\t%s\n' $s $q
  printf 'p4\t69\tchr2\t3000\t0\t*\t=\t3000\t0\t%s\t%s\n' $s $q
  printf 'p4\t137\tchr2\t3000\t60\t10M\t=\t3000\t0\t%s\t%s\n' $s $q
  printf 'p5\t77\t*\t0\t0\t*\t*\t0\t0\t%s\t%s\n' $s $q
  printf 'p5\t141\t*\t0\t0\t*\t*\t0\t0\t%s\t%s\n' $s $q
  # unpaired records: s1 mapped on chr1, s2 unmapped; both in the first slot
  printf 's1\t0\tchr1\t4000\t60\t10M\t*\t0\t0\t%s\t%s\n' $s $q
  printf 's2\t4\t*\t0\t0\t*\t*\t0\t0\t%s\t%s\n' $s $q
  # mates whose partner is missing: o1 read 1 mapped (chr1), o2 read 2 mapped (chr2), o3 read 2 unmapped
  printf 'o1\t97\tchr1\t5000\t60\t10M\tchr3\t100\t0\t%s\t%s\n' $s $q
  printf 'o2\t145\tchr2\t5000\t60\t10M\tchr3\t100\t0\t%s\t%s\n' $s $q
  printf 'o3\t133\tchr3\t100\t0\t*\t=\t100\t0\t%s\t%s\n' $s $q
} > crafted.sam
samtools sort -o crafted.bam crafted.sam 2>/dev/null

want="global	5/3/2	2/1/1/1/1	2/1	1/1	9/6
chr1	1/2/0	1/1/0/0/0	2/0	0/0
chr2	2/0/1	0/0/1/1/0	0/0	1/0"

# --- the crafted case, from a file, from standard input and as SAM text
tally -I crafted.bam
[ "$rc" -eq 0 ] || fail "crafted run exit $rc: $err"
[ "$out" = "$want" ] || fail "crafted counts: got
$out"
[ -z "$err" ] || fail "crafted run wrote to standard error (no progress line under 2^20 records): $err"
notmp crafted
tally < crafted.bam
[ "$rc" -eq 0 ] && [ "$out" = "$want" ] || fail "crafted counts from standard input (rc $rc): $out $err"
tally --inputformat sam -I crafted.sam --inputthreads 4
[ "$rc" -eq 0 ] && [ "$out" = "$want" ] || fail "crafted counts from SAM with 4 input threads (rc $rc): $out $err"

# --- a single proper pair: the four groups in the global and the reference line
samtools view -b -o one.bam <(samtools view -h crafted.bam | awk '/^@/ || ($1 == "p1" && $2 < 256)')
tally -I one.bam
[ "$out" = "global	1/0/0	1/1/0/0/0	0/0	0/0	2/0
chr1	1/0/0	1/1/0/0/0	0/0	0/0" ] || fail "one pair: $out"

# --- totals of a random input against samtools flagstat: records seen = primary, mapped = primary
# mapped, 2 pairs + singles first + singles second = primary
awk -v seed=26 'BEGIN {
  srand(seed); print "@HD\tVN:1.6\tSO:unsorted"; print "@SQ\tSN:c1\tLN:100000"; print "@SQ\tSN:c2\tLN:100000"
  for (i = 0; i < 4000; i++) {
    kind = int(rand() * 10)
    n = (kind < 7) ? 2 : 1
    for (m = 0; m < n; m++) {
      flag = 0
      if (kind < 7 || kind == 8) flag += 1
      if (kind < 7) flag += (m == 0) ? 64 : 128
      if (kind == 8) flag += (rand() < 0.5) ? 64 : 128
      un = (rand() < 0.2)
      if (un) flag += 4
      if (kind < 7 && rand() < 0.5 && !un) flag += 2
      if (rand() < 0.05) flag += 256
      ref = (rand() < 0.5) ? "c1" : "c2"; pos = 1 + int(rand() * 90000)
      if (un && rand() < 0.5) { print "r" i "\t" flag "\t*\t0\t0\t*\t*\t0\t0\tACGTA\tIIIII" }
      else print "r" i "\t" flag "\t" ref "\t" pos "\t" (un ? 0 : 30) "\t" (un ? "*" : "5M") "\t*\t0\t0\tACGTA\tIIIII"
    }
  } }' > random.sam
samtools sort -o random.bam random.sam 2>/dev/null
tally -I random.bam
[ "$rc" -eq 0 ] || fail "random run exit $rc: $err"
fs=$(samtools flagstat random.bam)
primary=$(echo "$fs" | awk '/ primary$/ { print $1 }')
pmapped=$(echo "$fs" | awk '/ primary mapped / { print $1 }')
read -r pairs sf ss tallies <<<"$(echo "$out" | awk -F'\t' '$1 == "global" { split($2, a, "/"); print a[1], a[2], a[3], $6 }')"
[ "${tallies%/*}" = "$pmapped" ] || fail "random: mapped tally ${tallies%/*}, flagstat primary mapped $pmapped"
[ $(( ${tallies%/*} + ${tallies#*/} )) -eq "$primary" ] || fail "random: records seen $tallies, flagstat primary $primary"
[ $(( 2 * pairs + sf + ss )) -eq "$primary" ] || fail "random: 2*$pairs + $sf + $ss, flagstat primary $primary"
[ "$pairs" -gt 1000 ] && [ "$ss" -gt 0 ] || fail "random: the input should hold pairs and orphans ($out)"
notmp random

# --- an empty input: only the global line, all zero
samtools view -H -b -o empty.bam crafted.bam
tally -I empty.bam
[ "$rc" -eq 0 ] && [ "$out" = "global	0/0/0	0/0/0/0/0	0/0	0/0	0/0" ] || fail "empty input (rc $rc): $out $err"

# --- errors: exit status 1 with a message, and no temporary file left
head -c $(( $(stat -c %s crafted.bam) / 2 )) crafted.bam > cut.bam
check_error "cut input" "unexpected [Ee][Oo][Ff]" -T "$work/tmp/t" -I cut.bam
check_error "missing input" "Failed to open file missing.bam" -T "$work/tmp/t" -I missing.bam
check_error "-h" "short key h is unknown" -h
check_error "--help" "long key help is unknown" --help
check_error "unknown option" "long key nosuchoption is unknown" --nosuchoption 1
check_error "bad thread count" "cannot parse x" --inputthreads x -I crafted.bam
notmp errors

# --- the collation's overflow file exists while the input is read and goes on SIGTERM
mkfifo fifo
"$prog" -T "$work/tmp/t" < fifo > /dev/null 2>&1 &
pid=$!
exec 3>fifo
cat crafted.bam >&3
for _ in $(seq 50); do [ -n "$(ls -A tmp)" ] && break; sleep 0.1; done
[ -n "$(ls -A tmp)" ] || fail "no overflow file while the input is open"
kill -TERM "$pid"
set +e; wait "$pid"; set -e
exec 3>&-
notmp sigterm

finish
