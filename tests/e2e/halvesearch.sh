#!/usr/bin/env bash
# halvesearch end to end: a planted bad record among 1000 is found as the range [k, k+1) within
# 2*ceil(log2 n)+1 trials; every extract passes samtools quickcheck and holds exactly the records
# of the range it was made for (checked against samtools view of the input); a test that always
# passes, one that never passes, an empty input, a command that cannot be started, an extract
# name that needs shell quoting, version, help and option errors.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/program-harness.bash" halvesearch

n=1000
bad=613
awk -v n=$n -v bad=$bad 'BEGIN { OFS = "\t"
  print "@HD", "VN:1.6", "SO:coordinate"; print "@SQ", "SN:chr1", "LN:1000000"
  for (i = 0; i < n; i++) print (i == bad ? "BADREAD" : "r" i), 0, "chr1", 1 + 50 * i, 60, "40M", "*", 0, 0, "ACGTACGTACGTACGTACGTACGTACGTACGTACGTACGT", "*" }' > in.sam
samtools view -b -o in.bam in.sam
samtools view in.bam | cut -f1 > names.txt

# the test: logs the size and first name of every extract, fails when BADREAD is there; an
# extract that samtools does not accept is logged as broken
cat > check.sh <<'SH'
#!/bin/sh
samtools quickcheck "$1" || { echo broken >> trials.log; exit 0; }
echo "$(samtools view -c "$1") $(samtools view "$1" | head -1 | cut -f1)" >> trials.log
samtools view "$1" | grep -q BADREAD && exit 1
exit 0
SH
chmod +x check.sh

run in.bam ./check.sh
[ "$rc" -eq 0 ] || fail "bad record: exit $rc"
grep -q "^failed $bad,$((bad + 1))$" err || fail "bad record: no 'failed $bad,$((bad + 1))' line"
[ "$(grep -c '^failed ' err)" -eq 1 ] || fail "bad record: more than one failed line"
trials=$(grep -c '^running ' err)
[ "$trials" -le 21 ] || fail "bad record: $trials trials, more than 2*ceil(log2 $n)+1 = 21"
[ -f in.bam.numindex ] || fail "bad record: index file not left beside the input"
grep -q '^extract file .*\.bam\.tmp holds the last range tested$' err || fail "bad record: extract name not printed"
ls ./*.bam.tmp > /dev/null 2>&1 || fail "bad record: extract file removed"
grep -q broken trials.log && fail "an extract was not a valid BAM file"
# each extract holds exactly the range named in the extracting line before it
grep '^extracting ' err | sed 's/^extracting //' | tr ',' ' ' > ranges.txt
[ "$(wc -l < ranges.txt)" -eq "$(wc -l < trials.log)" ] || fail "one trial log line per extract"
paste -d ' ' ranges.txt trials.log | while read -r from to count first; do
  [ "$count" -eq $((to - from)) ] || { echo "FAIL: extract $from,$to holds $count records" >&2; exit 1; }
  [ "$count" -eq 0 ] || [ "$first" = "$(sed -n "$((from + 1))p" names.txt)" ] \
    || { echo "FAIL: extract $from,$to starts with $first" >&2; exit 1; }
done || fail "extracts differ from the input's ranges"

# --- a test that passes on the whole input: one trial, no failed line; the index is reused
rm -f trials.log
printf '#!/bin/sh\nexit 0\n' > pass.sh
chmod +x pass.sh
run in.bam ./pass.sh
[ "$rc" -eq 0 ] || fail "passing: exit $rc"
[ "$(grep -c '^running ' err)" -eq 1 ] || fail "passing: more than one trial"
grep -q '^failed ' err && fail "passing: failed line"
grep -q '^(0)' err && fail "passing: index rebuilt although it is current"

# --- a test that never passes is cut down to [0, 1); an empty input to [0, 0)
printf '#!/bin/sh\nexit 1\n' > never.sh
chmod +x never.sh
run in.bam ./never.sh
[ "$rc" -eq 0 ] || fail "never: exit $rc"
grep -q '^failed 0,1$' err || fail "never: no 'failed 0,1'"
samtools view -H -b -o empty.bam in.bam
run empty.bam ./never.sh
[ "$rc" -eq 0 ] || fail "empty: exit $rc"
[ "$(grep -c '^running ' err)" -eq 1 ] || fail "empty: more than one trial"
grep -q '^failed 0,0$' err || fail "empty: no 'failed 0,0'"

# --- an extract name that needs quoting reaches the command intact
run in.bam ./check.sh "tmpfile=my dir's x"
[ "$rc" -eq 0 ] || fail "quoted name: exit $rc"
[ -f "my dir's x.bam.tmp" ] || fail "quoted name: extract file not found"
grep -q "^failed $bad,$((bad + 1))$" err || fail "quoted name: wrong result"

# --- errors, version, help
check_error "command not found" "could not be started" in.bam ./no-such-command
check_error "missing command" "" in.bam
check_error "missing input" "" missing.bam ./pass.sh
check_error "bad level" "" in.bam ./pass.sh level=12
run -v
[ "$rc" -eq 0 ] || fail "-v: exit $rc"
[ -s err ] || fail "-v: no banner"
rm -f empty.bam.numindex
run empty.bam ./pass.sh --version
[ "$rc" -eq 0 ] || fail "--version: exit $rc"
[ -f empty.bam.numindex ] && fail "--version: work was done"
run -h
[ "$rc" -eq 0 ] || fail "-h: exit $rc"
grep -q 'synopis: .*halvesearch <in.bam> <prog>' err || fail "-h: synopsis"
grep -q 'level=<\[-1\]>' err || fail "-h: level entry"
finish
