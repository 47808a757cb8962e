#!/usr/bin/env bash
# stampread end to end: "ne" name comments added exactly where missing, the program line, MD5 and
# index side files checked with md5sum and samtools idxstats, standard input and output, threads,
# the stop on a record that is neither or both of read 1 and read 2, help and option errors.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/program-harness.bash" stampread
sr=$prog
mkdir tmp

# runs stampread with temporaries under tmp/ (standard output in ./out); sets rc and err
srun() {
  run -T "$work/tmp/t" "$@"
  err=$(cat err)
}
notmp() { [ -z "$(ls -A tmp)" ] || fail "$1: temporary files left: $(ls tmp)"; }

s=ACGTACGTAC q=IIIIIIIIII
{
  printf '@HD\tVN:1.6\tSO:coordinate\n@SQ\tSN:chr1\tLN:10000\n@SQ\tSN:chr2\tLN:5000\n'
  printf '@PG\tID:bwa\tPN:bwa\tVN:0.7\n'
  # read 1 without ne: gets 1:N:0:AAAAAAAA
  printf 'a\t99\tchr1\t100\t60\t10M\t=\t300\t210\t%s\t%s\tRG:Z:x\n' $s $q
  # read 1 with an ne of its own: kept unchanged
  printf 'b\t99\tchr1\t150\t60\t10M\t=\t350\t210\t%s\t%s\tne:Z:keep-me\n' $s $q
  # read 2 without ne: gets 2:N:0:AAAAAAAA
  printf 'a\t147\tchr1\t300\t60\t10M\t=\t100\t-210\t%s\t%s\n' $s $q
  printf 'b\t147\tchr1\t350\t60\t10M\t=\t150\t-210\t%s\t%s\tXY:i:3\n' $s $q
  # an unmapped pair on chr2's place and at the end
  printf 'c\t73\tchr2\t40\t60\t10M\t=\t40\t0\t%s\t%s\n' $s $q
  printf 'c\t133\tchr2\t40\t0\t*\t=\t40\t0\t%s\t%s\n' $s $q
  printf 'd\t77\t*\t0\t0\t*\t*\t0\t0\t%s\t%s\n' $s $q
  printf 'd\t141\t*\t0\t0\t*\t*\t0\t0\t%s\t%s\n' $s $q
} > in.sam
samtools view -b --no-PG -o in.bam in.sam
# the records as stampread must write them: "ne" appended where missing
awk -F'\t' -v OFS='\t' '!/^@/ { has = 0; for (i = 12; i <= NF; i++) if ($i ~ /^ne:/) has = 1
  if (!has) $0 = $0 OFS "ne:Z:" (int($2 / 64) % 2 ? 1 : 2) ":N:0:AAAAAAAA"; print }' in.sam > want.txt
grep -q 'ne:Z:2:N:0:AAAAAAAA' want.txt && grep -q 'ne:Z:keep-me' want.txt || fail "expected records lack the cases"

# --- a file in, a file out, with MD5 and index side files
srun -I in.bam -O out.bam --md5 1 --index 1
[ "$rc" -eq 0 ] || fail "file run exit $rc: $err"
notmp "file run"
samtools quickcheck out.bam || fail "output fails quickcheck"
samtools view out.bam > got.txt
cmp -s got.txt want.txt || fail "records differ: $(diff got.txt want.txt | head -5)"
[ -f out.bam.md5 ] || fail "no MD5 file out.bam.md5"
[ "$(cat out.bam.md5)" = "$(md5sum out.bam | cut -d' ' -f1)" ] || fail "MD5 file differs from md5sum"
[ -f out.bai ] || fail "index not written to out.bai"
cp out.bai out.bam.bai
samtools idxstats out.bam > idx.txt || fail "samtools idxstats refuses the index"
[ "$(awk '{ printf "%s:%d:%d ", $1, $3, $4 }' idx.txt)" = "chr1:4:0 chr2:1:1 *:0:2 " ] \
  || fail "idxstats counts: $(cat idx.txt)"
[ "$(samtools view -c out.bam chr1:300-350)" = 2 ] || fail "region query through the index"
# the program line ends the @PG chain
pg=$(samtools view --no-PG -H out.bam | grep '^@PG' | tail -1)
case "$pg" in
  *"ID:stampread"*"PN:stampread"*) ;;
  *) fail "last @PG is not stampread's: $pg" ;;
esac
case "$pg" in *"PP:bwa"*) ;; *) fail "stampread @PG lacks PP:bwa: $pg" ;; esac
case "$pg" in *"VN:2.0.185"*) ;; *) fail "stampread @PG lacks VN: $pg" ;; esac
case "$pg" in *"CL:$sr -T $work/tmp/t -I in.bam -O out.bam --md5 1 --index 1"*) ;; *) fail "stampread @PG CL: $pg" ;; esac
# every run begins with the words of the command line; the closing progress line counts all records
[ "$(echo "$err" | head -1)" = "args[0]=$sr" ] || fail "first line is not args[0]: $(echo "$err" | head -1)"
echo "$err" | grep -qx 'args\[3\]=-I' || fail "args lines: $err"
echo "$err" | grep -q $'^\[V\] 8\t' || fail "no closing progress line with 8 records: $err"

# a second run on its own output renames its program line
srun -I out.bam -O out2.bam --verbose 0
[ "$rc" -eq 0 ] || fail "rerun exit $rc: $err"
samtools view --no-PG -H out2.bam | grep -q $'^@PG\tID:stampread\'\tPN:stampread\tCL:.*\tPP:stampread\t' \
  || fail "second program line: $(samtools view --no-PG -H out2.bam | grep '^@PG' | tail -1)"
samtools view out2.bam | cmp -s - want.txt || fail "records of the rerun differ"
# the closing progress line comes even with verbose 0
echo "$err" | grep -q $'^\[V\] 8\t' || fail "verbose 0 lost the closing progress line: $err"

# --- standard input to standard output, threads on both sides, a CSI index by name
set +e
"$sr" -T "$work/tmp/t" --inputthreads 2 --outputthreads 3 --level 1 --index 1 --indexfilename pipe.csi \
  --md5 1 --md5filename pipe.md5 < in.bam > pipe.bam 2>err
rc=$?
set -e
[ "$rc" -eq 0 ] || fail "pipe run exit $rc: $(cat err)"
samtools quickcheck pipe.bam || fail "pipe output fails quickcheck"
samtools view pipe.bam | cmp -s - want.txt || fail "pipe records differ"
[ "$(cat pipe.md5)" = "$(md5sum pipe.bam | cut -d' ' -f1)" ] || fail "pipe MD5 differs from md5sum"
cp pipe.csi pipe.bam.csi
[ "$(samtools idxstats pipe.bam | awk '$1 == "chr1" { print $3 }')" = 4 ] || fail "idxstats with the CSI index"
notmp "pipe run"

# --- md5 and index asked for without any name: one warning each, no side file
srun -I in.bam --md5 1 --index 1
mv out nameless.bam
[ "$rc" -eq 0 ] || fail "nameless run exit $rc: $err"
echo "$err" | grep -qx '\[V\] no filename for md5 given, not creating hash' || fail "md5 warning missing: $err"
echo "$err" | grep -qx '\[V\] no filename for index given, not creating index' || fail "index warning missing: $err"
[ -z "$(ls ./*.md5 ./-* 2>/dev/null | grep -v -e out.bam.md5 -e pipe.md5)" ] || fail "side files without a name: $(ls)"
samtools view nameless.bam | cmp -s - want.txt || fail "nameless run records differ"

# --- SAM output
srun -I in.bam --outputformat sam -O out.sam
[ "$rc" -eq 0 ] || fail "sam output exit $rc: $err"
grep -v '^@' out.sam | cmp -s - want.txt || fail "SAM output records differ"

# --- records that are neither or both of read 1 and read 2 stop the run
for flags in 0 1 193; do
  { grep '^@' in.sam; printf 'ok\t65\tchr1\t10\t60\t10M\t=\t20\t0\t%s\t%s\n' $s $q
    printf 'bad\t%d\tchr1\t20\t60\t10M\t*\t0\t0\t%s\t%s\n' "$flags" $s $q; } > bad.sam
  samtools view -b --no-PG -o bad.bam bad.sam
  rm -f bad.out.bam bad.out.bam.md5 bad.out.bai
  srun -I bad.bam -O bad.out.bam --md5 1 --index 1
  [ "$rc" -eq 1 ] || fail "flags $flags: exit $rc"
  echo "$err" | grep -qx "\[E\] invalid flags $flags for PE read with name bad" || fail "flags $flags: message: $err"
  [ ! -e bad.out.bam.md5 ] && [ ! -e bad.out.bai ] || fail "flags $flags: side files written after the stop"
  ! samtools quickcheck bad.out.bam 2>/dev/null || fail "flags $flags: stopped output looks complete"
  notmp "flags $flags"
done

# --- help, option and input errors
srun -h 1
[ "$rc" -eq 0 ] || fail "help exit $rc"
echo "$err" | grep -q 'orvane version 2.0.185' || fail "help lacks the banner: $err"
echo "$err" | grep -qx -- '-v/--verbose=0/1 : print progress report' || fail "help table: $err"
srun --help x
[ "$rc" -eq 0 ] || fail "--help x exit $rc"
srun -I in.bam -O h.bam -h
[ "$rc" -eq 1 ] || fail "lone -h exit $rc"
echo "$err" | grep -q 'requires a value' || fail "lone -h message: $err"
srun -I in.bam -O l.bam --level 10
[ "$rc" -eq 1 ] || fail "level 10 exit $rc"
echo "$err" | grep -q 'Unknown compression level 10' || fail "level 10 message: $err"
srun -I in.bam -O u.bam --frobnicate 1
[ "$rc" -eq 1 ] || fail "unknown option exit $rc"
srun -I missing.bam -O m.bam
[ "$rc" -eq 1 ] || fail "missing input exit $rc"
head -c 300 in.bam > cut.bam
srun -I cut.bam -O cut.out.bam
[ "$rc" -eq 1 ] || fail "truncated input exit $rc"
! samtools quickcheck cut.out.bam 2>/dev/null || fail "output of a truncated input looks complete"

# --- an output or side file naming the input is refused before anything is opened
cp in.bam keep.bam
for args in "-O in.bam" "-O ./in.bam" "-O o.bam --md5 1 --md5filename in.bam" "-O o.bam --index 1 --indexfilename $work/in.bam"; do
  srun -I in.bam $args
  [ "$rc" -eq 1 ] || fail "output on the input ($args): exit $rc"
  echo "$err" | grep -q '^\[E\] output file .* is the same as input file in.bam$' || fail "output on the input ($args): $err"
  cmp -s in.bam keep.bam || fail "output on the input ($args): the input changed"
done

# --- binary output to a terminal is refused unless -O is given once
script -qec "'$sr' -I '$work/in.bam' 2>'$work/tty.err'; echo rc=\$? > '$work/tty.rc'" /dev/null > /dev/null
[ "$(cat tty.rc)" = rc=1 ] || fail "terminal output: $(cat tty.rc)"
grep -qx 'Refusing write binary data to terminal, please redirect standard output to pipe or file.' tty.err \
  || fail "terminal message: $(cat tty.err)"
script -qec "'$sr' -I '$work/in.bam' -O '$work/tty.bam' -T '$work/tmp/t' 2>/dev/null; echo rc=\$? > '$work/tty.rc'" /dev/null > /dev/null
[ "$(cat tty.rc)" = rc=0 ] && samtools quickcheck tty.bam || fail "terminal with -O: $(cat tty.rc)"

finish
