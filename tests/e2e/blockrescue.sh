#!/usr/bin/env bash
# blockrescue end to end against samtools: an intact BAM salvages to its placed records in input
# order (BAI and CSI, to a file and to standard output, one end-of-file block only); a BAM with
# one damaged block loses one contiguous run of records and still passes samtools quickcheck;
# missing index, missing input, help and a failing output.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/program-harness.bash" blockrescue

# 20000 reads over three references (windows of 16384 bases hold a few hundred each), then
# unplaced reads that no window holds
awk 'BEGIN { OFS = "\t"; srand(5)
  print "@HD", "VN:1.6", "SO:coordinate"
  print "@SQ", "SN:chr1", "LN:400000"; print "@SQ", "SN:chr2", "LN:200000"; print "@SQ", "SN:chr3", "LN:100000"
  for (i = 0; i < 20000; i++) {
    r = (i % 3) + 1; len = (r == 1 ? 399000 : (r == 2 ? 199000 : 99000)); p = int(rand() * len) + 1; s = ""
    for (j = 0; j < 100; j++) s = s substr("ACGT", int(rand() * 4) + 1, 1)
    print "r" i, 0, "chr" r, p, 60, "100M", "*", 0, 0, s, "*"
  }
  for (i = 0; i < 30; i++) print "u" i, 4, "*", 0, 0, "*", "*", 0, 0, "ACGT", "IIII" }' > in.sam
samtools sort -o in.bam in.sam 2>/dev/null
samtools index in.bam
samtools view in.bam | awk '$3 != "*"' > placed.sam
[ "$(wc -l < placed.sam)" -eq 20000 ] || fail "fixture: placed records"

# --- intact file, BAI, output to a file
run -v 1 -O out.bam in.bam
[ "$rc" -eq 0 ] || fail "intact: exit $rc"
samtools quickcheck out.bam || fail "intact: quickcheck"
samtools view out.bam | cmp -s - placed.sam || fail "intact: records differ from the placed input records"
grep -q '^\[V\] refid=2 sequence=chr3$' err || fail "intact: progress line per reference"
grep -q '^\[V\] 20000$' err || fail "intact: final count"
grep -q '^args\[0\]=' err || fail "intact: argument listing"
samtools view -H out.bam | grep -q $'^@PG\tID:blockrescue\tPN:blockrescue\tCL:.*\tVN:2.0.185' || fail "intact: program line"
[ -s out ] && fail "intact: standard output is not empty when writing to a file"

# --- standard output: exactly one end-of-file block
run -v 0 in.bam
[ "$rc" -eq 0 ] || fail "stdout: exit $rc"
mv out std.bam
samtools quickcheck std.bam || fail "stdout: quickcheck"
samtools view std.bam | cmp -s - placed.sam || fail "stdout: records differ"
eof=$(printf '\037\213\010\004\000\000\000\000\000\377\006\000\102\103\002\000\033\000\003\000\000\000\000\000\000\000\000\000' | od -An -tx1 | tr -d ' \n')
[ "$(tail -c 28 std.bam | od -An -tx1 | tr -d ' \n')" = "$eof" ] || fail "stdout: no end-of-file block"
[ "$(tail -c 56 std.bam | head -c 28 | od -An -tx1 | tr -d ' \n')" = "$eof" ] && fail "stdout: two end-of-file blocks"
grep -q '^\[V\]' err && fail "stdout: progress lines with -v 0"

# --- CSI only
cp in.bam c.bam
samtools index -c c.bam
run -v 0 -O c.out.bam c.bam
[ "$rc" -eq 0 ] || fail "csi: exit $rc"
samtools view c.out.bam | cmp -s - placed.sam || fail "csi: records differ"

# --- one damaged block in the middle: a contiguous run is lost, the rest is there
cp in.bam dmg.bam
cp in.bam.bai dmg.bam.bai
size=$(stat -c %s in.bam)
printf '\125\125\125\125' | dd of=dmg.bam bs=1 seek=$((size / 2)) conv=notrunc 2>/dev/null
samtools view dmg.bam > /dev/null 2>&1 && fail "damaged fixture: samtools reads it"
run -v 0 -O dmg.out.bam dmg.bam
[ "$rc" -eq 0 ] || fail "damaged: exit $rc"
samtools quickcheck dmg.out.bam || fail "damaged: quickcheck"
grep -q '^low=([0-9]*,[0-9]*) high=([0-9]*,[0-9]*)$' err || fail "damaged: no window report"
grep -q 'window(s) could not be read' err || fail "damaged: no summary of lost windows"
samtools view dmg.out.bam > dmg.sam
lost=$(( $(wc -l < placed.sam) - $(wc -l < dmg.sam) ))
[ "$lost" -gt 0 ] || fail "damaged: nothing lost"
[ "$lost" -lt 2000 ] || fail "damaged: lost $lost records, more than the damaged windows hold"
# the output is the input without one run of records: diff shows a single deletion hunk
hunks=$(diff placed.sam dmg.sam | grep -c '^[0-9]' || true)
[ "$hunks" -eq 1 ] || fail "damaged: $hunks changes instead of one deleted run"
diff placed.sam dmg.sam | grep -q '^>' && fail "damaged: records not in the input"

# --- errors and help
rm -f noidx.bam.bai
cp in.bam noidx.bam
check_error "missing index" "BamIndex" -v 0 noidx.bam
check_error "missing input" "" -v 0 missing.bam
run -h 1
[ "$rc" -eq 0 ] || fail "help: exit $rc"
grep -q 'usage: .*blockrescue \[args\] <in.bam>' err || fail "help: usage line"
grep -q -- '-v/--verbose=0/1' err || fail "help: table"
run
[ "$rc" -eq 0 ] || fail "no input: exit $rc"
grep -q 'usage:' err || fail "no input: usage"
run -h
[ "$rc" -eq 1 ] || fail "lone -h: exit $rc"
if [ -w /dev/full ]; then
  set +e
  "$prog" -v 0 in.bam > /dev/full 2> err
  rc=$?
  set -e
  [ "$rc" -eq 1 ] || fail "full output: exit $rc"
fi
finish
