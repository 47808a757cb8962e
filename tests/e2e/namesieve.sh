#!/usr/bin/env bash
# namesieve end to end: the records kept agree with samtools view -N on name-sorted inputs whose
# names have digit runs of different lengths; one names record keeps one data record; the order
# check on both inputs (also past the end of the join); MD5 side file; help, usage and errors.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/program-harness.bash" namesieve
ns=$prog

# runs namesieve with standard output to out.bam; sets rc and err
sieve() {
  run "$@"
  mv out out.bam
  err=$(cat err)
}
header() { printf '@HD\tVN:1.6\tSO:queryname\n@SQ\tSN:chr1\tLN:100000\n@PG\tID:gen\tPN:gen\n'; }
s=ACGTACGTAC q=IIIIIIIIII
pair() { printf '%s\t99\tchr1\t%d\t60\t10M\t=\t%d\t60\t%s\t%s\n%s\t147\tchr1\t%d\t60\t10M\t=\t%d\t-60\t%s\t%s\n' \
  "$1" "$2" $(($2 + 50)) $s $q "$1" $(($2 + 50)) "$2" $s $q; }
single() { printf '%s\t0\tchr1\t%d\t60\t10M\t*\t0\t0\t%s\t%s\n' "$1" "$2" $s $q; }
# a BAM from header and records on standard input, without a samtools program line
tobam() { samtools view -b --no-PG -o "$1" -; }

# --- agreement with samtools view -N: 600 pairs and 100 single reads, names with 1 to 6 digits
# in two digit runs, sorted by samtools sort -n; names of every third template are kept
awk -v s=$s -v q=$q 'BEGIN { srand(7); OFS = "\t"
  print "@HD\tVN:1.6\tSO:unsorted"; print "@SQ\tSN:chr1\tLN:100000"; print "@PG\tID:gen\tPN:gen"
  for (i = 0; i < 700; i++) {
    n = sprintf("rd%d:%d", int(10 ^ (1 + int(rand() * 6)) * rand()), int(rand() * 1000)) "_" i
    p = 1 + int(rand() * 90000)
    if (i < 600) { print n, 99, "chr1", p, 60, "10M", "=", p + 50, 60, s, q; print n, 147, "chr1", p + 50, 60, "10M", "=", p, -60, s, q }
    else print n, 0, "chr1", p, 60, "10M", "*", 0, 0, s, q
  } }' > data.sam
samtools sort -n --no-PG -o data.bam data.sam 2>/dev/null
samtools view data.bam | awk '{ print $1 }' | uniq | awk 'NR % 3 == 1' > names.txt
samtools view -b --no-PG -N names.txt -o names.bam data.bam
samtools view -N names.txt data.bam > want.txt
[ "$(wc -l < want.txt)" -gt 300 ] || fail "too few expected records: $(wc -l < want.txt)"
sieve data.bam names.bam
[ "$rc" -eq 0 ] || fail "join exit $rc: $err"
samtools quickcheck out.bam || fail "join output fails quickcheck"
samtools view out.bam | cmp -s - want.txt || fail "kept records differ from samtools view -N"
# the data header with namesieve's program line at the end of the chain
samtools view --no-PG -H out.bam | grep '^@PG' | tail -1 > pg.txt
grep -q $'^@PG\tID:namesieve\tPN:namesieve\tCL:'"$ns"$' data.bam names.bam\tPP:gen\tVN:2.0.185$' pg.txt \
  || fail "program line: $(cat pg.txt)"
[ "$(samtools view --no-PG -H out.bam | grep -vc '^@PG')" = "$(samtools view --no-PG -H data.bam | grep -vc '^@PG')" ] \
  || fail "header lines other than @PG changed"
# more input threads and a level give the same records
sieve data.bam names.bam inputthreads=3 level=1
[ "$rc" -eq 0 ] && samtools view out.bam | cmp -s - want.txt || fail "inputthreads=3 level=1: exit $rc or records differ"

# names held once per template: only the first data record of each name is kept
samtools view -b --no-PG -f 64 -N names.txt -o names1.bam data.bam
samtools view names1.bam | awk '{ print $1 }' > names1.txt
samtools view -N names1.txt data.bam | awk '!seen[$1]++' > want1.txt
sieve data.bam names1.bam
[ "$rc" -eq 0 ] && samtools view out.bam | cmp -s - want1.txt || fail "names once: exit $rc or records differ"

# --- small cases
struct_case() { # name, data records, names records, expected names of kept records
  { header; printf '%b' "$2"; } | tobam d.bam
  { header; printf '%b' "$3"; } | tobam n.bam
  sieve d.bam n.bam
  [ "$rc" -eq 0 ] || { fail "$1: exit $rc: $err"; return; }
  samtools quickcheck out.bam || fail "$1: output fails quickcheck"
  got=$(samtools view out.bam | awk '{ printf "%s/%d ", $1, $2 }')
  [ "$got" = "$4" ] || fail "$1: kept '$got', want '$4'"
}
struct_case "r2 of r1 r2 r3" "$(single r1 10)\n$(single r2 20)\n$(single r3 30)\n" "$(single r2 5)\n" "r2/0 "
struct_case "pair, name once" "$(pair r1 10)\n" "$(single r1 5)\n" "r1/99 "
struct_case "pair, name twice" "$(pair r1 10)\n" "$(pair r1 5)\n" "r1/99 r1/147 "
struct_case "numeric order" "$(single read2 1)\n$(single read9 1)\n$(single read10 1)\n" \
  "$(single read9 1)\n$(single read10 1)\n" "read9/0 read10/0 "
struct_case "empty names" "$(pair r1 10)\n" "" ""
struct_case "empty data" "" "$(single r1 5)\n" ""
struct_case "no common name" "$(single a1 1)\n$(single a3 1)\n" "$(single a2 1)\n$(single a4 1)\n" ""

# --- inputs out of name order fail with the first record out of order
order_case() { # name, data records, names records, message part
  { header; printf '%b' "$2"; } | tobam d.bam
  { header; printf '%b' "$3"; } | tobam n.bam
  sieve d.bam n.bam
  [ "$rc" -eq 1 ] || fail "$1: exit $rc"
  echo "$err" | grep -q -- "$4" || fail "$1: message: $err"
  ! samtools quickcheck out.bam 2>/dev/null || fail "$1: output looks complete"
}
# byte order puts read10 before read9: an error, not lost matches
order_case "data in byte order" "$(single read10 1)\n$(single read9 1)\n" "$(single read9 1)\n$(single read10 1)\n" \
  "the data input d.bam is not sorted by read name: record 2 named read9 comes after read10"
order_case "names in byte order" "$(single read9 1)\n$(single read10 1)\n" "$(single read10 1)\n$(single read9 1)\n" \
  "the names input n.bam is not sorted by read name: record 2 named read9 comes after read10"
# the disorder lies after the end of the join: r3 would be lost silently
order_case "data past the join" "$(single r5 1)\n$(single r3 1)\n" "$(single r3 1)\n$(single r5 1)\n" \
  "the data input d.bam is not sorted by read name: record 2 named r3 comes after r5"
order_case "names past the join" "$(single r3 1)\n$(single r5 1)\n" "$(single r5 1)\n$(single r3 1)\n" \
  "the names input n.bam is not sorted by read name: record 2 named r3 comes after r5"

# --- MD5 side file: only under a name given for it; standard output has none
sieve data.bam names.bam md5=1 md5filename=sieve.md5
[ "$rc" -eq 0 ] || fail "md5 exit $rc: $err"
[ "$(cat sieve.md5)" = "$(md5sum out.bam | cut -d' ' -f1)" ] || fail "MD5 file differs from md5sum"
for extra in "" "O=-" "O=x.bam"; do
  sieve data.bam names.bam md5=1 $extra
  [ "$rc" -eq 0 ] || fail "md5 without name ($extra): exit $rc"
  echo "$err" | grep -qx '\[V\] no filename for md5 given, not creating hash' || fail "md5 warning ($extra): $err"
done
[ ! -e -.md5 ] && [ ! -e x.bam.md5 ] || fail "an MD5 file named after no output: $(ls)"

# an MD5 file naming an input is refused before anything is opened
cp names.bam keep.bam
sieve data.bam names.bam md5=1 md5filename=./names.bam
[ "$rc" -eq 1 ] || fail "md5 file on the names input: exit $rc"
echo "$err" | grep -q '^\[E\] output file ./names.bam (md5filename) is the same as input file names.bam$' || fail "md5 on input message: $err"
cmp -s names.bam keep.bam || fail "md5 file on the names input changed it"

# --- version, help, usage, option and input errors
for word in -v --version -h --help; do
  sieve missing.bam also-missing.bam "$word"
  [ "$rc" -eq 0 ] || fail "$word after the file names: exit $rc"
  echo "$err" | grep -q 'orvane version 2.0.185' || fail "$word: no banner: $err"
done
sieve -h
echo "$err" | grep -q '^md5filename=<filename> : file name for md5 check sum (default: extend output file name)$' \
  || fail "help table: $err"
echo "$err" | grep -q '^level=<\[-1\]>  *: ' || fail "help level row: $err"
sieve data.bam
[ "$rc" -eq 1 ] || fail "one word: exit $rc"
[ "$err" = "usage: $ns <data.bam> <names_to_keep.bam>" ] || fail "usage line: $err"
sieve data.bam names.bam level=10
[ "$rc" -eq 1 ] || fail "level 10 exit $rc"
echo "$err" | grep -qF 'Unknown compression level 10 please use a value in the range [-1,9]' || fail "level message: $err"
sieve data.bam missing.bam
[ "$rc" -eq 1 ] || fail "missing names file: exit $rc"
head -c 2000 data.bam > cut.bam
sieve cut.bam names.bam
[ "$rc" -eq 1 ] || fail "truncated data: exit $rc"
sieve data.bam cut.bam
[ "$rc" -eq 1 ] || fail "truncated names: exit $rc"
# binary output to a terminal is refused
script -qec "'$ns' '$work/data.bam' '$work/names.bam' 2>'$work/tty.err'; echo rc=\$? > '$work/tty.rc'" /dev/null > /dev/null
[ "$(cat tty.rc)" = rc=1 ] || fail "terminal output: $(cat tty.rc)"
grep -q 'Refusing write binary data to terminal' tty.err || fail "terminal message: $(cat tty.err)"

finish
