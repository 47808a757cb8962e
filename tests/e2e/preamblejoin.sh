#!/usr/bin/env bash
# preamblejoin end to end: the merged header text of BAM files named on standard input, with
# read-group and program-line renaming, samtools reading the result; names used exactly as read,
# empty lines skipped, the same file twice, an empty list, errors with nothing on standard output.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/program-harness.bash" preamblejoin
pj=$prog

# runs preamblejoin with the list ($1, printf %b escapes) on standard input and the other
# arguments; sets rc, out (standard output, also in ./out) and err
pjoin() {
  printf '%b' "$1" > list.in
  run "${@:2}" < list.in
  out=$(cat out)
  err=$(cat err)
}
tobam() { samtools view -b --no-PG -o "$1" -; }

# a.bam and b.bam share chr1 and the read-group id rg1 (with other samples) and both start their
# program chains with an ID "bwa"; b.bam adds chr3, rg2 and a samtools line after its bwa
printf '@HD\tVN:1.6\tSO:coordinate\n@SQ\tSN:chr1\tLN:1000\n@SQ\tSN:chr2\tLN:500\n@RG\tID:rg1\tSM:a\n@PG\tID:bwa\tPN:bwa\tVN:1\n@CO\thello\n' | tobam a.bam
printf '@HD\tVN:1.6\tSO:coordinate\n@SQ\tSN:chr1\tLN:1000\n@SQ\tSN:chr3\tLN:700\n@RG\tID:rg1\tSM:b\n@RG\tID:rg2\tSM:c\n@PG\tID:bwa\tPN:bwa\tVN:2\n@PG\tID:samtools\tPN:samtools\tPP:bwa\n' | tobam b.bam
cp a.bam 'a.bam '

# --- two files, an empty line between them: the colliding read group gets an apostrophe, the
# colliding program ids get the input number, every PP follows its renamed line
pjoin 'a.bam\n\nb.bam\n'
[ "$rc" -eq 0 ] || fail "two files: exit $rc: $err"
want=$(printf '@HD\tVN:1.6\tSO:unknown\n@SQ\tSN:chr1\tLN:1000\n@SQ\tSN:chr3\tLN:700\n@SQ\tSN:chr2\tLN:500\n@RG\tID:rg1\tSM:a\n@RG\tID:rg1'"'"'\tSM:b\n@RG\tID:rg2\tSM:c\n@PG\tID:bwa_0\tPN:bwa\tVN:1\n@PG\tID:bwa_1\tPN:bwa\tPP:bwa_0\tVN:2\n@PG\tID:samtools\tPN:samtools\tPP:bwa_1\n@CO\thello')
[ "$out" = "$want" ] || fail "two files: got
$out"
[ "$(tail -c 1 out | od -An -c | tr -d ' ')" = '\n' ] || fail "the text does not end in a line end"
# samtools reads the merged header, its references and read groups
samtools view -b --no-PG -o merged.bam out 2>samerr || fail "samtools refuses the merged header: $(cat samerr)"
[ "$(samtools view --no-PG -H merged.bam)" = "$out" ] || fail "samtools reads another header back"
[ "$(samtools view --no-PG -H merged.bam | grep -c '^@RG')" = 3 ] || fail "read groups after samtools"

# --- the same file twice is merged with itself: read groups once, the program chain twice
pjoin 'a.bam\na.bam'
[ "$rc" -eq 0 ] || fail "same file twice: exit $rc: $err"
want=$(printf '@HD\tVN:1.6\tSO:unknown\n@SQ\tSN:chr1\tLN:1000\n@SQ\tSN:chr2\tLN:500\n@RG\tID:rg1\tSM:a\n@PG\tID:bwa_0\tPN:bwa\tVN:1\n@PG\tID:bwa_1\tPN:bwa\tPP:bwa_0\tVN:1\n@CO\thello')
[ "$out" = "$want" ] || fail "same file twice: got
$out"

# --- one file: its own header back, sort order kept
pjoin 'b.bam\n'
[ "$rc" -eq 0 ] || fail "one file: exit $rc: $err"
[ "$out" = "$(samtools view --no-PG -H b.bam)" ] || fail "one file: got
$out"

# --- an empty list, and only empty lines
for list in '' '\n\n'; do
  pjoin "$list"
  [ "$rc" -eq 0 ] || fail "empty list '$list': exit $rc: $err"
  [ "$out" = $'@HD\tVN:1.5\tSO:unknown' ] || fail "empty list '$list': got $out"
done

# --- names are used exactly as read: a trailing blank names the file 'a.bam ', a carriage
# return names a file that does not exist
pjoin 'a.bam \n'
[ "$rc" -eq 0 ] || fail "name with a trailing blank: exit $rc: $err"
pjoin 'a.bam\r\n'
[ "$rc" -eq 1 ] || fail "name with a carriage return: exit $rc"
[ ! -s out ] || fail "output written before the error"

# --- errors: a missing file after a good one, a file that is not BAM, a cut header, an option
pjoin 'a.bam\nmissing.bam\n'
[ "$rc" -eq 1 ] || fail "missing file: exit $rc"
[ -n "$err" ] && [ ! -s out ] || fail "missing file: message '$err' or output written"
printf 'not a bam file\n' > text.bam
pjoin 'text.bam\n'
[ "$rc" -eq 1 ] && [ ! -s out ] || fail "not BAM: exit $rc"
head -c 40 a.bam > cut.bam
pjoin 'cut.bam\n'
[ "$rc" -eq 1 ] && [ ! -s out ] || fail "cut header: exit $rc"
# the input options are accepted and not used; other options are refused
pjoin 'a.bam\n' --inputformat sam -I x.bam
[ "$rc" -eq 0 ] && [ "$out" = "$(samtools view --no-PG -H a.bam)" ] || fail "input options: exit $rc: $err"
pjoin 'a.bam\n' --frobnicate 1
[ "$rc" -eq 1 ] && [ ! -s out ] || fail "unknown option: exit $rc"

finish
