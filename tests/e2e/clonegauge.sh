#!/usr/bin/env bash
# clonegauge end to end: duplicate flags, optical tags and metrics on a hand-made case; the same
# result from a file, from standard input and with tiny buffers; removal, side files, mate
# CIGARs; option and input errors; no temporary file left behind.
set -euo pipefail
: "${ORVANE_BIN:?}" "${ORVANE_SRC:?}"
source "$(dirname "${BASH_SOURCE[0]}")/lib/clonegauge-harness.bash"
notmp() { [ -z "$(ls -A tmp)" ] || fail "$1: temporary files left: $(ls tmp)"; }
body() { samtools view "$1"; }
# the one library line of a metrics file
metline() { awk '/^LIBRARY/ { getline; print; exit }' "$1"; }

q40=IIIIIIIIII; q20=5555555555; q10=++++++++++; s=ACGTACGTAC
{
  printf '@HD\tVN:1.6\tSO:coordinate\n@SQ\tSN:chr1\tLN:10000\n@RG\tID:rg1\tSM:s\tLB:lib1\n'
  # three pairs at the same place on one tile: p2 is exactly 100 pixels from p1 (optical),
  # p3 is 101 from p2 and 201 from p1 (not optical); p1 has the best qualities and is kept
  printf 'p1:1:F:1:1101:1000:1000\t99\tchr1\t100\t60\t10M\t=\t300\t210\t%s\t%s\tRG:Z:rg1\n' $s $q40
  printf 'p2:1:F:1:1101:1100:1000\t99\tchr1\t100\t60\t10M\t=\t300\t210\t%s\t%s\tRG:Z:rg1\tod:Z:stale\n' $s $q20
  printf 'p3:1:F:1:1101:1201:1000\t99\tchr1\t100\t60\t10M\t=\t300\t210\t%s\t%s\tRG:Z:rg1\n' $s $q10
  # a single-end read at the pairs' position: duplicate because pairs start there
  printf 'f3:1:F:1:1102:10:10\t0\tchr1\t100\t60\t10M\t*\t0\t0\t%s\t%s\tRG:Z:rg1\n' $s $q40
  printf 'p1:1:F:1:1101:1000:1000\t147\tchr1\t300\t60\t10M\t=\t100\t-210\t%s\t%s\tRG:Z:rg1\n' $s $q40
  printf 'p2:1:F:1:1101:1100:1000\t147\tchr1\t300\t60\t10M\t=\t100\t-210\t%s\t%s\tRG:Z:rg1\n' $s $q20
  printf 'p3:1:F:1:1101:1201:1000\t147\tchr1\t300\t60\t10M\t=\t100\t-210\t%s\t%s\tRG:Z:rg1\n' $s $q10
  # two single-end reads at one place: the weaker one is the duplicate; a stale flag on f1 goes
  printf 'f1:1:F:1:1102:20:20\t1024\tchr1\t5000\t60\t10M\t*\t0\t0\t%s\t%s\tRG:Z:rg1\n' $s $q40
  printf 'f2:1:F:1:1102:30:30\t0\tchr1\t5000\t60\t10M\t*\t0\t0\t%s\t%s\tRG:Z:rg1\n' $s $q20
  printf 'u1:1:F:1:1102:40:40\t4\t*\t0\t0\t*\t*\t0\t0\t%s\t%s\tRG:Z:rg1\n' $s $q40
} > golden.sam
samtools view -b -o golden.bam golden.sam

# --- golden case: flags, optical tags, metrics
run I=golden.bam O=out.bam M=met.txt
[ "$rc" -eq 0 ] || fail "golden run exit $rc: $err"
notmp golden
samtools quickcheck out.bam || fail "golden output fails quickcheck"
got=$(samtools view out.bam | awk '{ od = "-"; for (i = 12; i <= NF; i++) if ($i ~ /^od:Z:/) od = substr($i, 6); printf "%s %d %d %s\n", substr($1, 1, 2), $2, (int($2 / 1024) % 2), od }')
want="p1 99 0 -
p2 1123 1 p1:1:F:1:1101:1000:1000
p3 1123 1 -
f3 1024 1 -
p1 147 0 -
p2 1171 1 p1:1:F:1:1101:1000:1000
p3 1171 1 -
f1 0 0 -
f2 1024 1 -
u1 4 0 -"
[ "$got" = "$want" ] || fail "golden flags/od differ:
$got"
[ "$(metline met.txt)" = "$(printf 'lib1\t3\t3\t1\t2\t2\t1\t0.666667\t1')" ] || fail "golden metrics line: $(metline met.txt)"
grep -q '^## HISTOGRAM$' met.txt || fail "one library without histogram section"
grep -q '^\[OPTDIST\]' met.txt || fail "no [OPTDIST] lines in the metrics file"
awk '/^\[OPTDIST\]/ { o = NR } /^## HISTOGRAM/ { h = NR } END { exit !(o > h) }' met.txt || fail "[OPTDIST] lines not after the metrics"
samtools view -H out.bam | grep -q '^@PG.*ID:clonemarker.*VN:2.0.185' || fail "no @PG line"
grep -q '^\[V\] optminpixeldif=100$' err || fail "optminpixeldif line missing with verbose=0"
# stale rank fields on the input do not change the decisions
awk -v OFS='\t' '/^@/ { print; next } { print $0, "ZR:B:C,0,0,0,0,0,0,0,0" }' golden.sam | samtools view -b -o zr.bam -
run I=zr.bam O=zr.out.bam M=zr.met
[ "$(samtools view zr.out.bam | cut -f1,2 | paste -sd' ')" = "$(samtools view out.bam | cut -f1,2 | paste -sd' ')" ] || fail "stale ZR fields change the flags"
[ "$(metline zr.met)" = "$(metline met.txt)" ] || fail "stale ZR fields change the metrics"
# another optical tag name replaces a tag of that name already on the input
samtools view -h golden.bam | sed 's/\tod:Z:stale/\tXo:Z:stale/' | samtools view -b -o xo.bam -
run I=xo.bam O=xo.out.bam M=xo.met odtag=Xo
[ "$(samtools view xo.out.bam | grep -c 'Xo:Z:')" -eq 2 ] || fail "odtag=Xo: expected two Xo tags"
samtools view xo.out.bam | grep -q 'Xo:Z:stale' && fail "odtag=Xo: stale tag kept"
# a tag name in common use: only the reads that get the optical tag lose their own NM, every
# other read keeps it; "od" goes from every read as before
awk -v OFS='\t' '/^@/ { print; next } { print $0, "NM:i:0" }' golden.sam | samtools view -b -o nm.bam -
run I=nm.bam O=nm.out.bam M=nm.met odtag=NM
[ "$rc" -eq 0 ] || fail "odtag=NM: exit $rc: $err"
got=$(samtools view nm.out.bam | awk '{ n = 0; v = "-"; for (i = 12; i <= NF; i++) if ($i ~ /^NM:/) { n++; v = $i } printf "%s %d %s\n", substr($1, 1, 2), n, v }')
want="p1 1 NM:i:0
p2 1 NM:Z:p1:1:F:1:1101:1000:1000
p3 1 NM:i:0
f3 1 NM:i:0
p1 1 NM:i:0
p2 1 NM:Z:p1:1:F:1:1101:1000:1000
p3 1 NM:i:0
f1 1 NM:i:0
f2 1 NM:i:0
u1 1 NM:i:0"
[ "$got" = "$want" ] || fail "odtag=NM: NM tags differ:
$got"
samtools view nm.out.bam | grep -q $'\tod:Z:' && fail "odtag=NM: an od tag stayed"

# --- outputs that cannot be written fail before the input is read, naming the output and the
# system's reason; a failed run leaves no metrics file
while IFS='|' read -r args what path; do
  rm -f ow.met
  # shellcheck disable=SC2086
  run I=golden.bam $args
  [ "$rc" -eq 1 ] || fail "$what: exit $rc"
  grep -q "$path.*\(No such file or directory\|Is a directory\)" "$work/err" || fail "$what: no path and system reason: $err"
  [ -e ow.met ] && fail "$what: metrics file left behind"
  notmp "$what"
  # checked before the input is opened: a missing input is not what is reported
  # shellcheck disable=SC2086
  run I=missing.bam $args
  grep -q "$path" "$work/err" || fail "$what: input opened before the outputs were checked: $err"
done <<'CASES'
O=/nonexistent/x.bam M=ow.met|output in a missing directory|/nonexistent/x.bam
O=ow.bam M=/nonexistent/x.met|metrics in a missing directory|/nonexistent/x.met
O=ow.bam M=ow.met rmdup=1 D=/nonexistent/d.bam|duplicates in a missing directory|/nonexistent/d.bam
O=ow.bam M=ow.met md5=1 md5filename=/nonexistent/x.md5|md5 in a missing directory|/nonexistent/x.md5
O=tmp M=ow.met|output names a directory|tmp
CASES
# an output that fails only in the second pass (a pipe as the input): no metrics file either
rm -f pm.met
run I=<(cat golden.bam) O=pm.bam M=pm.met
[ "$rc" -eq 1 ] || fail "pipe input: exit $rc"
[ -e pm.met ] && fail "pipe input: metrics file written by a failed run"
ls pm.met* 2>/dev/null | grep -q . && fail "pipe input: temporary metrics file left: $(ls pm.met*)"

# --- unknown keys (a typo, another tool's names) are warned about, one line each, and the run
# goes on as without them
run I=golden.bam O=uk.bam M=uk.met rmdupp=1 INPUT=golden.bam
[ "$rc" -eq 0 ] || fail "unknown keys: exit $rc: $err"
grep -qxF '[W] unknown key rmdupp ignored (did you mean rmdup?)' "$work/err" || fail "rmdupp warning: $err"
grep -qxF '[W] unknown key INPUT ignored (did you mean I?)' "$work/err" || fail "INPUT warning: $err"
[ "$(grep -c '^\[W\] unknown key' "$work/err")" -eq 2 ] || fail "unknown keys: warning count: $err"
cmp -s <(body uk.bam) <(body out.bam) || fail "unknown keys changed the output"
grep -q 'unknown key' <("$cg" verbose=0 I=golden.bam O=uk2.bam M=uk2.met tmpfile="$work/tmp/t" range= ranges= 2>&1) \
  && fail "range/ranges reported as unknown"

# --- the same result from a file, from standard input (every copy mode) and with tiny buffers
"$ORVANE_SRC/scripts/make-example-bam" ex.bam
run I=ex.bam O=ref.bam M=ref.met
[ "$rc" -eq 0 ] || fail "example run exit $rc: $err"
body ref.bam > ref.sam
[ "$(body ex.bam | wc -l)" -eq "$(wc -l < ref.sam)" ] || fail "example: record count changed"
ndup=$(awk 'int($2 / 1024) % 2' ref.sam | wc -l)
read -r upd rpd < <(metline ref.met | awk -F'\t' '{ print $5, $6 }')
[ "$ndup" -eq $((upd + 2 * rpd)) ] || fail "example: $ndup flags, metrics say $upd + 2*$rpd"
[ "$ndup" -gt 0 ] || fail "example has no duplicates"
# apart from 0x400 and the optical tag, records are unchanged
diff <(body ex.bam | awk -v OFS='\t' '{ $2 -= 1024 * (int($2 / 1024) % 2); print }') \
     <(awk -v OFS='\t' '{ $2 -= 1024 * (int($2 / 1024) % 2); s = ""; for (i = 1; i <= NF; i++) if ($i !~ /^od:Z:/) s = s (s == "" ? "" : "\t") $i; print s }' ref.sam) >/dev/null \
  || fail "example: records differ beyond the flag and the optical tag"
for args in "rewritebam=0" "rewritebam=1" "rewritebam=2" "rewritebam=2 inputthreads=4" "I=- rewritebam=0" "I= rewritebam=1"; do
  set +e
  # shellcheck disable=SC2086
  "$cg" verbose=0 tmpfile="$work/tmp/t" $args O=s.bam M=s.met < ex.bam 2>err
  rc=$?
  set -e
  [ "$rc" -eq 0 ] || fail "stdin $args: exit $rc: $(cat err)"
  cmp -s <(body s.bam) ref.sam || fail "stdin $args: output differs"
  [ "$(metline s.met)" = "$(metline ref.met)" ] || fail "stdin $args: metrics differ"
  notmp "stdin $args"
done
samtools view -h ex.bam > ex.sam
for rb in 0 1; do
  run inputformat=sam rewritebam=$rb O=ss.bam M=ss.met < ex.sam
  [ "$rc" -eq 0 ] || fail "SAM on stdin rewritebam=$rb: exit $rc: $err"
  cmp -s <(body ss.bam) ref.sam || fail "SAM on stdin rewritebam=$rb: output differs"
done
run inputformat=sam rewritebam=2 O=ss.bam M=ss.met < ex.sam
[ "$rc" -eq 1 ] && grep -q 'rewritebam=2 needs inputformat=bam' err || fail "SAM on stdin rewritebam=2 accepted"
notmp "SAM on stdin"
for args in "colhashbits=1 collistsize=1024 fragbufsize=1024" "outputthreads=4 inputthreads=2" "mod=1 verbose=1"; do
  # shellcheck disable=SC2086
  run I=ex.bam O=t.bam M=t.met $args
  [ "$rc" -eq 0 ] || fail "$args: exit $rc: $err"
  cmp -s <(body t.bam) ref.sam || fail "$args: output differs"
  [ "$(metline t.met)" = "$(metline ref.met)" ] || fail "$args: metrics differ"
  notmp "$args"
done

# --- the collation limits the user sets hold for every record, also when collation is split
# over two threads: an orphan read of 600 kB waits in a 1 MiB list (its mate never comes)
big=$(head -c 400000 /dev/zero | tr '\0' 'A'); bigq=$(head -c 400000 /dev/zero | tr '\0' 'I')
{
  printf '@HD\tVN:1.6\tSO:coordinate\n@SQ\tSN:chr1\tLN:1000000\n'
  printf 'big\t65\tchr1\t100\t60\t400000M\tchr1\t900000\t0\t%s\t%s\n' "$big" "$bigq"
  printf 'p1:1:F:1:1101:1000:1000\t99\tchr1\t500\t60\t10M\t=\t700\t210\t%s\t%s\n' $s $q40
  printf 'p1:1:F:1:1101:1000:1000\t147\tchr1\t700\t60\t10M\t=\t500\t-210\t%s\t%s\n' $s $q40
} | samtools view -b -o big.bam -
run I=big.bam O=big.out.bam M=big.met colhashbits=16 collistsize=1048576
[ "$rc" -eq 0 ] || fail "a record within collistsize refused: $err"
[ "$(body big.out.bam | wc -l)" -eq 3 ] || fail "big record: output count"
run I=big.bam O=big2.bam M=big2.met colhashbits=16 collistsize=524288
[ "$rc" -eq 1 ] || fail "a record above collistsize: exit $rc"
grep -q 'the list (collistsize) holds 524288 bytes' err || fail "list size message does not name the size: $err"
notmp "big record"

# --- with two collation threads each takes half the hash: a pair whose first read (about 9 MB)
# fits the whole hash of colhashbits=16 (16 MiB) but not a half is paired through the list
long=$(head -c 6000000 /dev/zero | tr '\0' 'C'); longq=$(head -c 6000000 /dev/zero | tr '\0' 'I')
{
  printf '@HD\tVN:1.6\tSO:coordinate\n@SQ\tSN:chr1\tLN:20000000\n'
  printf 'long\t99\tchr1\t100\t60\t6000000M\t=\t7000000\t7000000\t%s\t%s\n' "$long" "$longq"
  printf 'p1:1:F:1:1101:1000:1000\t99\tchr1\t500\t60\t10M\t=\t700\t210\t%s\t%s\n' $s $q40
  printf 'p1:1:F:1:1101:1000:1000\t147\tchr1\t700\t60\t10M\t=\t500\t-210\t%s\t%s\n' $s $q40
  printf 'long\t147\tchr1\t7000000\t60\t10M\t=\t100\t-7000000\t%s\t%s\n' $s $q40
} | samtools view -b -o long.bam -
for t in 1 4; do
  run I=long.bam O=long$t.bam M=long$t.met colhashbits=16 collistsize=16777216 inputthreads=$t outputthreads=$t
  [ "$rc" -eq 0 ] || fail "a record within colhashbits at $t/$t threads refused: $err"
done
[ "$(body long4.bam | md5sum)" = "$(body long1.bam | md5sum)" ] || fail "long pair: output differs between 1/1 and 4/4"
[ "$(metline long4.met)" = "$(metline long1.met)" ] || fail "long pair: metrics differ between 1/1 and 4/4"
[ "$(metline long4.met | cut -f3)" = 2 ] || fail "long pair: not both pairs examined: $(metline long4.met)"
rm -f long.bam long1.bam long4.bam
notmp "long pair"

# --- removal: kept + removed = input, the duplicates file holds exactly the flagged records
run I=ex.bam O=kept.bam D=dups.bam M=r.met rmdup=1 dupmd5=1 dupindex=1
[ "$rc" -eq 0 ] || fail "rmdup exit $rc: $err"
nin=$(wc -l < ref.sam)
nk=$(body kept.bam | wc -l); nd=$(body dups.bam | wc -l)
[ $((nk + nd)) -eq "$nin" ] || fail "rmdup: $nk + $nd != $nin"
[ "$nd" -eq "$ndup" ] || fail "rmdup: $nd removed, $ndup flagged when marking"
[ "$(body kept.bam | awk 'int($2 / 1024) % 2' | wc -l)" -eq 0 ] || fail "rmdup: kept record flagged"
[ "$(body dups.bam | awk '!(int($2 / 1024) % 2)' | wc -l)" -eq 0 ] || fail "rmdup: duplicate not flagged"
[ "$(cat dups.bam.md5)" = "$(md5sum < dups.bam | cut -d' ' -f1)" ] || fail "dup md5 side file differs"
samtools idxstats dups.bam >/dev/null 2>&1 || fail "dup index does not work"
[ -e dups.bam.bai ] || fail "no dups.bam.bai"
run I=ex.bam O=kept2.bam M=r2.met rmdup=1
[ "$(body kept2.bam | wc -l)" -eq "$nk" ] || fail "rmdup without D: kept count"

# --- side files of the output, mate CIGARs
run I=ex.bam O=side.bam M=side.met md5=1 index=1
[ "$(cat side.bam.md5)" = "$(md5sum < side.bam | cut -d' ' -f1)" ] || fail "md5 side file differs from md5sum"
samtools idxstats side.bam > idx.txt 2>&1 || fail "idxstats on side.bam: $(cat idx.txt)"
[ "$(awk '{ s += $3 } END { print s }' idx.txt)" -eq "$nin" ] || fail "index counts differ"
run I=ex.bam O=- M=nomd5.met md5=1 > /dev/null
grep -q 'no filename for md5 given, not creating hash' err || fail "md5 without a name: no warning"
run I=ex.bam O=mc.bam M=mc.met addmatecigar=1
npaired=$(body ex.bam | awk '$2 % 2 && !(int($2 / 8) % 2)' | wc -l)
[ "$(body mc.bam | grep -c 'MC:Z:')" -eq "$npaired" ] || fail "addmatecigar: MC count"
[ "$(body mc.bam | grep -c 'mc:i:')" -eq "$npaired" ] || fail "addmatecigar: mc count"
notmp addmatecigar

# --- empty and header-only inputs
samtools view -H -b -o hdr.bam golden.sam
run I=hdr.bam O=h.bam M=h.met
[ "$rc" -eq 0 ] || fail "header-only input: exit $rc: $err"
samtools quickcheck h.bam || fail "header-only output fails quickcheck"
[ "$(body h.bam | wc -l)" -eq 0 ] || fail "header-only output has records"
run O=e.bam M=e.met < /dev/null
[ "$rc" -eq 1 ] || fail "empty standard input: exit $rc"

# --- two libraries, a read without read group, a QC-failed mate, barcodes
{
  printf '@HD\tVN:1.6\tSO:coordinate\n@SQ\tSN:chr1\tLN:10000\n'
  printf '@RG\tID:a\tSM:s\tLB:libA\n@RG\tID:b\tSM:s\tLB:libB\n'
  pr() { # name rg pos mpos extra
    printf '%s\t99\tchr1\t%d\t60\t10M\t=\t%d\t210\t%s\t%s\tRG:Z:%s%s\n' "$1" "$3" "$4" $s $q40 "$2" "$5"
    printf '%s\t147\tchr1\t%d\t60\t10M\t=\t%d\t-210\t%s\t%s\tRG:Z:%s%s\n' "$1" "$4" "$3" $s $q40 "$2" "$5"
  }
  pr x1 a 100 300 ''; pr x2 a 100 300 ''; pr y1 b 100 300 ''
  printf 'n1\t0\tchr1\t700\t60\t10M\t*\t0\t0\t%s\t%s\n' $s $q40
  printf 'q1\t99\tchr1\t2000\t60\t10M\t=\t2200\t210\t%s\t%s\tRG:Z:a\n' $s $q40
  printf 'q1\t659\tchr1\t2200\t60\t10M\t=\t2000\t-210\t%s\t%s\tRG:Z:a\n' $s $q40
  pr z1 b 5000 5200 $'\tBC:Z:ACGT'; pr z2 b 5000 5200 $'\tBC:Z:ACGA'; pr z3 b 5000 5200 $'\tBC:Z:ACGN'
} | samtools sort -O bam -o libs.bam - 2>/dev/null
cols() { awk -F'\t' 'f && NF > 1 && !/^\[/ { print $1, $2, $3, $4, $5, $6 } /^LIBRARY/ { f = 1 } /^$/ && f { exit }' "$1"; }
while IFS='|' read -r args want; do
  # shellcheck disable=SC2086
  run I=libs.bam O=l.bam M=l.met $args
  [ "$rc" -eq 0 ] || fail "libraries $args: exit $rc: $err"
  got=$(cols l.met | paste -sd';')
  [ "$got" = "$want" ] || fail "libraries $args: metrics '$got', want '$want'"
  grep -q '^## HISTOGRAM' l.met && fail "libraries $args: histogram with two libraries"
done <<'CASES'
|libA 0 2 0 0 1;libB 0 4 0 0 2;Unknown Library 1 0 0 0 0
nucltag=BC|libA 0 2 0 0 1;libB 0 4 0 0 0;Unknown Library 1 0 0 0 0
tag=BC|libA 0 2 0 0 1;libB 0 4 0 0 0;Unknown Library 1 0 0 0 0
CASES
[ "$(body l.bam | awk '$1 == "q1" && int($2 / 1024) % 2' | wc -l)" -eq 0 ] || fail "lone end of a QC-failed pair marked"

# --- two inputs give the same result as the same data merged into one file
samtools view -h ex.bam | awk '/^@/ || NR % 2' | samtools view -b -o half1.bam -
samtools view -h ex.bam | awk '/^@/ || !(NR % 2)' | samtools view -b -o half2.bam -
samtools merge -c -p -f -o merged.bam half1.bam half2.bam
run I=merged.bam O=m1.bam M=m1.met
run I=half1.bam I=half2.bam O=m2.bam M=m2.met
[ "$rc" -eq 0 ] || fail "two inputs: exit $rc: $err"
cmp -s <(body m1.bam) <(body m2.bam) || fail "two inputs differ from the merged file"
[ "$(metline m1.met)" = "$(metline m2.met)" ] || fail "two inputs: metrics differ"

# starts clonegauge in the background on a pipe that stays open (holder) after the example
# input, and waits until its first temporary file appeared; sets pid and holder
mkfifo fifo
start_waiting_run() {
  sleep 600 > fifo &
  holder=$!
  "$cg" verbose=0 tmpfile="$work/tmp/t" O="$1" M="$1.met" < fifo 2>/dev/null &
  pid=$!
  cat ex.bam > fifo
  for _ in $(seq 100); do [ -n "$(ls -A tmp)" ] && break; sleep 0.1; done
  [ -n "$(ls -A tmp)" ] || fail "$1: no temporary file appeared"
}

# --- SIGTERM while the first pass waits for more input leaves no temporary file
start_waiting_run sig.bam
sleep 0.5
kill -TERM "$pid"
set +e; wait "$pid"; rc=$?; set -e
kill "$holder" 2>/dev/null || true
wait "$holder" 2>/dev/null || true
[ "$rc" -eq $((128 + 15)) ] || fail "SIGTERM: exit $rc"
notmp SIGTERM

# --- a background job of a script starts with SIGINT ignored (as a run under nohup starts with
# SIGHUP ignored): the signal must not end it, and the finished run leaves no temporary file
start_waiting_run ign.bam
kill -INT "$pid"
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "ignored SIGINT ended the run"
kill "$holder"
wait "$holder" 2>/dev/null || true
set +e; wait "$pid"; rc=$?; set -e
[ "$rc" -eq 0 ] || fail "ignored SIGINT: exit $rc"
samtools quickcheck ign.bam || fail "ignored SIGINT: output incomplete"
notmp "ignored SIGINT"

# --- a named input that cannot be read a second time (a pipe) fails the second pass: exit 1,
# and the output is not a complete BAM file
run I=<(cat ex.bam) O=once.bam M=once.met
[ "$rc" -eq 1 ] || fail "pipe input: exit $rc: $err"
if samtools quickcheck once.bam 2>/dev/null; then fail "pipe input: output looks complete"; fi
notmp "pipe input"

# --- a BAM file cut short (inside a BGZF block) fails in the first pass, from a file and from
# standard input, with one and with several threads: exit 1, the reader's message, no output,
# nothing left behind
head -c $(( $(stat -c %s ex.bam) / 2 )) ex.bam > cut.bam
for threads in 1 4; do
  run I=cut.bam O=cut.out.bam M=cut.met inputthreads=$threads outputthreads=$threads
  [ "$rc" -eq 1 ] || fail "cut file, $threads threads: exit $rc"
  grep -q 'eof\|EOF' err || fail "cut file, $threads threads: no end-of-file message: $err"
  [ ! -s cut.out.bam ] || fail "cut file, $threads threads: output written"
  notmp "cut file, $threads threads"
  set +e
  "$cg" verbose=0 tmpfile="$work/tmp/t" O=cut.out.bam M=cut.met inputthreads=$threads < cut.bam 2>err
  rc=$?
  set -e
  [ "$rc" -eq 1 ] || fail "cut standard input, $threads threads: exit $rc"
  notmp "cut standard input, $threads threads"
done
rm -f cut.out.bam cut.met

# --- a read end that cannot be encoded (its 5' end lies past the largest position a code holds:
# seven skips of 2^28-1 after the last SAM position) fails where that pair comes, after the pairs
# before it: exit 1 with the encoder's message, no output
skips=$(printf '268435455N%.0s' 1 2 3 4 5 6 7)
{
  printf '@HD\tVN:1.6\tSO:coordinate\n@SQ\tSN:big\tLN:2147483647\n'
  for i in $(seq 1 3000); do
    printf 'ok%d\t0\tbig\t%d\t60\t4M\t*\t0\t0\tACGT\tIIII\n' "$i" "$i"
  done
  printf 'far\t16\tbig\t2147483000\t60\t1M%s1M\t*\t0\t0\t*\t*\n' "$skips"
} | samtools view -b -o far.bam -
for args in "" "tag=XY"; do
  # shellcheck disable=SC2086
  run I=far.bam O=far.out.bam M=far.met $args
  [ "$rc" -eq 1 ] || fail "unencodable read end $args: exit $rc"
  grep -qF '[E] unable to encode 4026531187 in ReadEndsBase::signedEncode' err || fail "unencodable read end $args: $err"
  [ ! -s far.out.bam ] || fail "unencodable read end $args: output written"
  notmp "unencodable read end $args"
done
rm -f far.bam far.out.bam far.met

# --- errors: exit 1 with the message, nothing left behind
while IFS='|' read -r args msg; do
  # shellcheck disable=SC2086
  run O=x.bam M=x.met $args
  [ "$rc" -eq 1 ] || fail "$args: exit $rc"
  grep -qF -- "$msg" err || fail "$args: message '$msg' missing: $err"
  notmp "$args"
done <<'CASES'
I=missing.bam|missing.bam
I=golden.bam odtag=abc|[E] invalid odtag value (length is not two)
I=golden.bam odtag=1a|[E] invalid odtag value (see SAM spec)
I=golden.bam odtag=a_|[E] invalid odtag value (see SAM spec)
I=golden.bam tag=XY nucltag=BC|tag and nucltag are mutually exclusive
I=golden.bam tag=XY nucltag=B|nucltag B is invalid
I=golden.bam tag=_Y|tag _Y is invalid
I=golden.bam level=12|12
I=golden.bam mod=0|mod
I=golden.bam colhashbits=40|colhashbits
I=golden.bam fragbufsize=0|fragbufsize
I=golden.bam rmdup=1 D=golden.bam|golden.bam
I=golden.bam M=golden.bam|golden.bam
I=golden.bam md5=1 md5filename=golden.bam|golden.bam
CASES
cp golden.bam golden.keep
run I=golden.bam O=golden.bam
[ "$rc" -eq 1 ] || fail "O equal to I: exit $rc"
cmp -s golden.bam golden.keep || fail "O equal to I changed the input"
samtools quickcheck golden.bam || fail "O equal to I damaged the input"
run I=golden.bam O=y.bam M=y.met odtag=a1
[ "$rc" -eq 0 ] || fail "odtag=a1 refused: $err"

# --- a temporary file that fills its disk at its last write: the run fails and says which file.
# The mate-CIGAR file (about 112 KiB of long CIGARs) outgrows a 96 KiB file system only when its
# last buffer is written out.
mkdir small
if mount -t tmpfs -o size=96k tmpfs small 2>/dev/null; then
  trap 'umount "$work/small"; rm -rf "$work"' EXIT
  long=$(printf '1M1I%.0s' $(seq 1000))10M
  longseq=$(printf 'A%.0s' $(seq 2010)); longq=$(printf 'I%.0s' $(seq 2010))
  {
    printf '@HD\tVN:1.6\tSO:coordinate\n@SQ\tSN:chr1\tLN:100000\n'
    for i in $(seq 0 13); do
      printf 'l%d:1:F:1:1101:%d:%d\t99\tchr1\t%d\t60\t%s\t=\t%d\t0\t%s\t%s\n' $i $i $i $((100 + i)) "$long" $((5000 + i)) "$longseq" "$longq"
    done
    for i in $(seq 0 13); do
      printf 'l%d:1:F:1:1101:%d:%d\t147\tchr1\t%d\t60\t%s\t=\t%d\t0\t%s\t%s\n' $i $i $i $((5000 + i)) "$long" $((100 + i)) "$longseq" "$longq"
    done
  } > longcigar.sam
  samtools view -b -o longcigar.bam longcigar.sam
  set +e
  "$cg" verbose=0 tmpfile="$work/small/t" I=longcigar.bam O=full.bam M=full.met addmatecigar=1 2>err
  rc=$?
  set -e
  [ "$rc" -ne 0 ] || fail "mate-CIGAR file on a full disk: exit 0"
  grep -q "^\[E\] failed to write .*_matecigar\$" err || fail "mate-CIGAR file on a full disk: message $(cat err)"
  [ -z "$(ls -A small)" ] || fail "mate-CIGAR file on a full disk: temporary files left: $(ls small)"
  umount small
  trap 'rm -rf "$work"' EXIT
  run I=longcigar.bam O=long.bam M=long.met addmatecigar=1
  [ "$rc" -eq 0 ] || fail "long CIGARs with room: exit $rc: $err"
  [ "$(body long.bam | grep -c 'MC:Z:')" -eq 28 ] || fail "long CIGARs with room: MC count"
else
  echo "clonegauge: no tmpfs mount here, full-disk check skipped" >&2
fi

if [ "$fails" -ne 0 ]; then
  echo "$fails failure(s)" >&2
  exit 1
fi
echo "clonegauge: all checks passed"
