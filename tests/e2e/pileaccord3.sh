#!/usr/bin/env bash
# pileaccord3 end to end: the per-position base counts and the insertions of generated reads
# (insertions, deletions, reference skips, soft clips, reverse, secondary, supplementary and
# duplicate reads; unmapped and QC-failed reads that must not count) equal samtools mpileup with
# the same filters; a small golden case for insert columns, trailing insertions, pads and the
# accuracy report of a reference that ends in an insertion; consensus files; errors.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/program-harness.bash" pileaccord3

# --- a generated reference and reads drawn from it
awk 'BEGIN {
  srand(5); split("chr1 3000 chr2 2000 chr3 400", R, " ")
  for (r = 1; r <= 5; r += 2) {
    print ">" R[r]; s = ""
    for (i = 0; i < R[r + 1]; i++) s = s substr("ACGT", 1 + int(rand() * 4), 1)
    for (i = 1; i <= length(s); i += 60) print substr(s, i, 60)
  }
}' > ref.fa
samtools faidx ref.fa
awk -v fa=ref.fa 'BEGIN {
  OFS = "\t"; srand(17)
  while ((getline l < fa) > 0) { if (l ~ /^>/) n = substr(l, 2); else seq[n] = seq[n] l }
  print "@HD", "VN:1.6", "SO:unsorted"
  print "@SQ", "SN:chr1", "LN:3000"; print "@SQ", "SN:chr2", "LN:2000"; print "@SQ", "SN:chr3", "LN:400"
  split("0 16 0 16 256 272 1024 2048 512 4", flags, " ")
  for (i = 0; i < 1200; i++) {
    f = flags[1 + int(rand() * 10)]
    r = rand() < 0.65 ? "chr1" : "chr2"; rl = length(seq[r])
    pos = 1 + int(rand() * (rl - 400)); rp = pos
    c = ""; s = ""
    if (rand() < 0.3) { k = 1 + int(rand() * 6); c = c k "S"; for (j = 0; j < k; j++) s = s substr("ACGT", 1 + int(rand() * 4), 1) }
    k = 1 + int(rand() * 4)
    for (j = 0; j < k; j++) {
      m = 4 + int(rand() * 40)
      for (x = 0; x < m; x++) { b = substr(seq[r], rp + x, 1); if (rand() < 0.03) b = substr("ACGTN", 1 + int(rand() * 5), 1); s = s b }
      c = c m "M"; rp += m
      if (j < k - 1) {
        t = rand()
        if (t < 0.4) { d = 1 + int(rand() * 6); c = c d "D"; rp += d }
        else if (t < 0.8) { d = 1 + int(rand() * 5); c = c d "I"; for (x = 0; x < d; x++) s = s substr("ACGT", 1 + int(rand() * 4), 1) }
        else { d = 20 + int(rand() * 150); c = c d "N"; rp += d }
      }
    }
    if (rand() < 0.3) { k = 1 + int(rand() * 6); c = c k "S"; for (j = 0; j < k; j++) s = s substr("ACGT", 1 + int(rand() * 4), 1) }
    q = s; gsub(/./, "I", q)
    if (f == 4) { print "u" i, 4, r, pos, 0, "*", "*", 0, 0, s, q; continue }
    print "r" i, f, r, pos, int(rand() * 61), c, "*", 0, 0, s, q
  }
}' > gen.sam
samtools sort -o gen.bam gen.sam 2>/dev/null
samtools index gen.bam

# mpileup lines to "name, 0-based position, symbol:count ..." for the aligned bases and
# deletions (upper case, "#" as "*", no entry for "<" and ">"), and insertions as
# "name, 0-based position of the base after them, column, symbol:count ...".
samtools mpileup -A -B -Q 0 -q 0 -d 0 --ff UNMAP,QCFAIL gen.bam 2>/dev/null | awk -F'\t' '
  function counts(a,   k, c, o) { o = ""; for (k = 1; k <= length(SYM); k++) { c = substr(SYM, k, 1); if (c in a) o = o " " c ":" a[c] } return o }
  BEGIN { SYM = "*=ABCDGHKMNRSTVWY" }
  {
    s = toupper($5); delete C; delete I; ni = 0; maxl = 0
    for (i = 1; i <= length(s); i++) {
      ch = substr(s, i, 1)
      if (ch == "^") { i++; continue }
      if (ch == "$" || ch == "<" || ch == ">") continue
      if (ch == "+" || ch == "-") {
        match(substr(s, i + 1), /^[0-9]+/); l = substr(s, i + 1, RLENGTH) + 0; seq = substr(s, i + 1 + RLENGTH, l); i += RLENGTH + l
        if (ch == "+") { I[++ni] = seq; if (l > maxl) maxl = l }
        continue
      }
      if (ch == "#") ch = "*"
      C[ch]++
    }
    if (length(C)) print "P", $1, $2 - 1, counts(C)
    for (k = 0; k < maxl; k++) {
      delete K
      for (j = 1; j <= ni; j++) if (length(I[j]) > k) K[substr(I[j], k + 1, 1)]++
      print "I", $1, $2, k, counts(K)
    }
  }' | sort > want.txt

# our lines in the same form: the "*" runs of insert columns are the reads without an insertion
ours() {
  awk -F'\t' '
    function counts(rl, skipstar,   t, n, k, o, x) {
      n = split(rl, t, ")"); o = ""
      for (k = 1; k < n; k++) { split(substr(t[k], 2), x, ","); if (skipstar && x[1] == "*") continue; o = o " " x[1] ":" x[2] }
      return o
    }
    $3 == 0 { if ($4 != "") print "P", $1, $2, counts($4, 0); m = 0; next }
    { if (m == 0 || $2 != mp) { m = -$3; mp = $2 } print "I", $1, $2, $3 + m, counts($4, 1) }' "$1" | sort
}

run I=gen.bam verbose=0
[ "$rc" -eq 0 ] || fail "generated BAM: exit $rc: $(cat err)"
[ ! -s err ] || fail "generated BAM without a reference: standard error not empty: $(head -3 err)"
cp out gen.out
ours gen.out > got.txt
[ "$(grep -c '^P' want.txt)" -gt 2000 ] && [ "$(grep -c '^I' want.txt)" -gt 50 ] || fail "test set-up: too few positions or insertions"
cmp -s got.txt want.txt || fail "generated BAM: counts differ from samtools mpileup: $(diff got.txt want.txt | head -6)"
awk -F'\t' 'NF != ($3 == 0 ? 6 : 5) || ($3 == 0 && $5 != "") { bad = 1 } END { exit bad }' gen.out || fail "line layout: wrong field count or a reference field without a reference"

# standard input gives the same lines
set +e; "$prog" verbose=0 < gen.bam > stdin.out 2>err; rc=$?; set -e
[ "$rc" -eq 0 ] && cmp -s stdin.out gen.out || fail "standard input gives another result (exit $rc)"
# range through the index: the lines of chr2 only (the reads that overlap it)
run I=gen.bam verbose=0 range=chr2
[ "$rc" -eq 0 ] && cmp -s out <(grep '^chr2	' gen.out) || fail "range=chr2: exit $rc or other lines than chr2's"

# --- with the reference and consensus files
run I=gen.bam verbose=0 reference=ref.fa outputprefix=cons
[ "$rc" -eq 0 ] || fail "reference and outputprefix: exit $rc: $(cat err)"
cut -f 1-4,6 out | cmp -s - <(cut -f 1-4,6 gen.out) || fail "the reference changes the counts or the consensus"
awk -F'\t' -v fa=ref.fa 'BEGIN { while ((getline l < fa) > 0) { if (l ~ /^>/) n = substr(l, 2); else seq[n] = seq[n] l } }
  $3 == 0 && $5 != substr(seq[$1], $2 + 1, 1) { print "line " NR ": reference field " $5; bad = 1 } END { exit bad }' out || fail "reference field differs from the FASTA"
[ -f cons_chr1 ] && [ -f cons_chr2 ] && [ ! -e cons_chr3 ] || fail "consensus files: want cons_chr1 and cons_chr2 only: $(ls cons_* 2>&1)"
for r in chr1 chr2; do
  { echo ">$r"; awk -F'\t' -v r=$r '$1 == r && $NF != "*" { printf "%s", $NF } END { print "" }' out; } | cmp -s - cons_$r || fail "cons_$r is not the consensus column of $r"
done
grep -q $'^chr1\tConsensusAccuracy(matches=' err && grep -q $'^chr2\tConsensusAccuracy(' err && grep -q $'^all\tConsensusAccuracy(' err || fail "accuracy report lines missing: $(head -3 err)"
grep -q 'chr3' err && fail "a reference without reads is in the report"
m=$(sed -n 's/^all\tConsensusAccuracy(matches=\([0-9]*\),mismatches=\([0-9]*\),.*/\1 \2/p' err)
[ "${m% *}" -gt $(( 10 * ${m#* } )) ] || fail "consensus of reads drawn from the reference mostly mismatches: $m"

# --- a golden case: insert columns, a trailing insertion at the reference end, a pad, reads
# that must not count (unmapped, QC-failed, without sequence) and ones that must
printf '>t\nACGTACGTAC\n' > t.fa
samtools faidx t.fa
{
  printf '@HD\tVN:1.6\tSO:coordinate\n@SQ\tSN:t\tLN:10\n'
  printf 'a1\t0\tt\t1\t60\t3M2I3M\t*\t0\t0\tACGTTTAC\tIIIIIIII\n'   # two-base insertion before position 3
  printf 'a2\t256\tt\t1\t60\t2M1I1P3M\t*\t0\t0\tACCGTA\tIIIIII\n'     # one base and a pad before position 2
  printf 'a3\t512\tt\t1\t60\t10M\t*\t0\t0\tTTTTTTTTTT\tIIIIIIIIII\n'  # QC-failed: no count
  printf 'a4\t1024\tt\t2\t60\t1M1D2M\t*\t0\t0\tCTA\tIII\n'          # duplicate: counts, deletion at 2
  printf 'a5\t0\tt\t3\t60\t3M\t*\t0\t0\t*\t*\n'                      # no sequence: no count
  printf 'a6\t16\tt\t6\t60\t5M2I\t*\t0\t0\tCGTACGG\tIIIIIII\n'       # insertion after the last base
  printf 'a7\t4\tt\t6\t0\t*\t*\t0\t0\tGGGG\tIIII\n'                  # unmapped: no count
} > t.sam
samtools view -b -o t.bam t.sam
cat > t.want <<'W'
t	0	0	(A,2,100)	A	A
t	1	0	(C,3,100)	C	C
t	2	-2	(*,2,200)(C,1,100)	*
t	2	-1	(*,2,200)(*,1,100)	*
t	2	0	(*,1,33.3333)(G,2,66.6667)	G	G
t	3	-2	(*,2,200)(T,1,100)	*
t	3	-1	(*,2,200)(T,1,100)	*
t	3	0	(T,3,100)	T	T
t	4	0	(A,3,100)	A	A
t	5	0	(C,2,100)	C	C
t	6	0	(G,1,100)	G	G
t	7	0	(T,1,100)	T	T
t	8	0	(A,1,100)	A	A
t	9	0	(C,1,100)	C	C
t	10	-2	(G,1,100)	G
t	10	-1	(G,1,100)	G
t	10	0			N
W
# 10 matches; the trailing insertion adds 2 insertions and a position past the end, so 11
# positions for 10 reference bases: nothing is missing, the error rate is 2 / 12
cat > t.rep <<'W'
t	ConsensusAccuracy(matches=10,mismatches=0,insertions=2,deletions=0,refbasesprocessed=11,refbasesexpected=10,refmissing=-1,errorrate=0.166667)
H[t,1,+]	4	0.4	4	0.4
H[t,2,+]	2	0.2	6	0.6
H[t,3,+]	4	0.4	10	1
H[t,3,-]	4	0.4	4	0.4
H[t,2,-]	2	0.2	6	0.6
H[t,1,-]	4	0.4	10	1
H[t,avg]	2
W
# the total over all references: here the same figures under the name "all"
{ cat t.rep; sed 's/^t\t/all\t/; s/^H\[t,/H[all,/' t.rep; } > t.err
run I=t.bam reference=t.fa outputprefix=g
[ "$rc" -eq 0 ] || fail "golden: exit $rc: $(cat err)"
cmp -s out t.want || fail "golden lines: $(diff out t.want)"
cmp -s err t.err || fail "golden report: $(diff err t.err)"
[ "$(cat g_t)" = "$(printf '>t\nACGTACGTACGGN')" ] || fail "golden consensus file: $(cat g_t)"
# weights: padmult=0 keeps the missing reads and pads out of every vote; padmult=2 makes one
# deletion tie two G
run I=t.bam padmult=0
[ "$rc" -eq 0 ] && grep -q $'^t\t2\t-2\t(\\*,2,200)(C,1,100)\tC$' out && grep -q $'^t\t2\t-1\t(\\*,2,200)(\\*,1,100)\tN$' out || fail "padmult=0: $(grep $'^t\t2\t' out)"
run I=t.bam padmult=2
[ "$rc" -eq 0 ] && grep -q $'^t\t2\t0\t(\\*,1,33.3333)(G,2,66.6667)\t\tN$' out || fail "padmult=2: $(grep $'^t\t2\t0' out)"

# a reference skip across most of a chromosome: the positions after it still come in order
printf '@SQ\tSN:big\tLN:10000000\nr1\t0\tbig\t1\t60\t5M9000000N5M\t*\t0\t0\tACGTACGTAC\tIIIIIIIIII\nr2\t0\tbig\t3\t60\t4M\t*\t0\t0\tGTAC\tIIII\nr3\t0\tbig\t9000004\t60\t3M\t*\t0\t0\tAAC\tIII\n' | samtools view -b -o big.bam -
run I=big.bam
[ "$rc" -eq 0 ] && [ "$(cut -f 2,4 out | tr '\t\n' ': ')" = "0:(A,1,100) 1:(C,1,100) 2:(G,2,100) 3:(T,2,100) 4:(A,2,100) 5:(C,1,100) 9000003:(A,1,100) 9000004:(A,1,100) 9000005:(C,2,100) 9000006:(G,1,100) 9000007:(T,1,100) 9000008:(A,1,100) 9000009:(C,1,100) " ] \
  || fail "long reference skip: exit $rc: $(cut -f 2,4 out | tr '\n' ' ')"

# --- help and version
run --help
[ "$rc" -eq 0 ] && grep -q '^Key=Value pairs:$' err && grep -q 'range=<>' err && ! grep -q 'amult' err || fail "help: exit $rc: $(cat err)"
run -v
[ "$rc" -eq 0 ] && [ -s err ] && [ ! -s out ] || fail "version: exit $rc"

# --- errors: exit 1 with a message
check_error "multiplier not a number" "Unable to parse argument x as type" I=t.bam amult=x
check_error "all multipliers 0" "must be above 0" I=t.bam amult=0 cmult=0 gmult=0 tmult=0 padmult=0
check_error "negative multiplier" "gmult must be a finite number" I=t.bam gmult=-1
check_error "missing FASTA index" "" I=t.bam reference=nothere.fa
printf '>other\nACGT\n' > o.fa; samtools faidx o.fa
check_error "reference name not in the FASTA" "getSequenceIdByName(t): sequence is not in database" I=t.bam reference=o.fa
check_error "missing input" "" I=missing.bam
head -c 3000 gen.bam > cut.bam
check_error "truncated BAM" "" I=cut.bam verbose=0
check_error "consensus file cannot be opened" "" I=t.bam outputprefix=nodir/x
printf '@SQ\tSN:a/b\tLN:10\nr\t0\ta/b\t1\t60\t2M\t*\t0\t0\tAC\tII\n' | samtools view -b -o slash.bam -
check_error "reference name with a slash" 'contains "/" or ".."' I=slash.bam outputprefix=x
[ ! -e x_a ] && [ ! -e x_a/b ] || fail "a file was made from a name with a slash"
run I=slash.bam
[ "$rc" -eq 0 ] || fail "a reference name with a slash without outputprefix: exit $rc"
printf '@SQ\tSN:a\tLN:100\nr1\t0\ta\t20\t60\t3M\t*\t0\t0\tACG\tIII\nr2\t0\ta\t8\t60\t3M\t*\t0\t0\tACG\tIII\n' | samtools view -b -o unsorted.bam -
check_error "positions going back" "not sorted by coordinate: record r2 at position 7" I=unsorted.bam
printf '@SQ\tSN:a\tLN:100\n@SQ\tSN:b\tLN:100\nr1\t0\tb\t5\t60\t3M\t*\t0\t0\tACG\tIII\nr2\t0\ta\t8\t60\t3M\t*\t0\t0\tACG\tIII\n' | samtools view -b -o back.bam -
check_error "references going back" "record r2 on reference a comes after records on reference b" I=back.bam
# a record whose CIGAR covers more read bases than its sequence (the CIGAR of a valid BAM
# lengthened in place, 3M to 9M) is refused before a base past the sequence is read
printf '@SQ\tSN:a\tLN:100\nr1\t0\ta\t5\t60\t3M\t*\t0\t0\tACG\tIII\n' | samtools view -b -o good.bam -
bgzip -dc good.bam > good.raw
cigar3=$(printf '\x30\x00\x00\x00' | od -An -tx1 | tr -d ' \n')
raw=$(od -An -v -tx1 good.raw | tr -d ' \n')
[ "${raw//$cigar3/}" != "$raw" ] || fail "test set-up: CIGAR 3M not found"
printf '%s' "${raw/$cigar3/90000000}" | sed 's/../\\x&/g' | xargs -0 printf '%b' | bgzip -c > long.bam
check_error "CIGAR longer than the sequence" "query length of CIGAR does not match the sequence length" I=long.bam
if [ -w /dev/full ]; then
  set +e; "$prog" I=gen.bam verbose=0 > /dev/full 2>err; rc=$?; set -e
  [ "$rc" -eq 1 ] && grep -q "failed to write to standard output" err || fail "full output device: exit $rc, '$(cat err)'"
fi

finish
