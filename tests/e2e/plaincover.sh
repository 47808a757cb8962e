#!/usr/bin/env bash
# plaincover end to end: the depth of generated BAMs (deletions, clips, insertions, unmapped,
# secondary, supplementary, QC-failed and duplicate reads) and of the example BAM equals
# samtools depth with every read counted; reference skips (N) equal a naive count over each
# read's whole reference span; text and binary forms agree; the depth filter, progress lines,
# option errors and bad input.
set -euo pipefail
: "${ORVANE_SCRIPTS:?}"
scripts="$(cd "$ORVANE_SCRIPTS" && pwd)"
source "$(dirname "${BASH_SOURCE[0]}")/lib/program-harness.bash" plaincover

# reference names of a BAM, one a line in id order
names() { samtools view -H "$1" | awk -F'\t' '$1 == "@SQ" { for (i = 2; i <= NF; i++) if ($i ~ /^SN:/) print substr($i, 4) }'; }
# plaincover text intervals ($2) to samtools depth lines: name, 1-based position, depth
expand() { awk 'NR == FNR { n[FNR - 1] = $1; next } { for (p = $2; p < $3; p++) print n[$1] "\t" p + 1 "\t" $4 }' <(names "$1") "$2"; }
# the per-position depth over every mapped record's whole reference span (M, D, N, =, X), all
# positions of all references: what plaincover must give
naive() {
  samtools view -H "$1" | awk -F'\t' '$1 == "@SQ" { for (i = 2; i <= NF; i++) { if ($i ~ /^SN:/) n = substr($i, 4); if ($i ~ /^LN:/) l = substr($i, 4) } print "@", n, l }' > naive.hdr
  { cat naive.hdr; samtools view "$1"; } | awk -F'[\t ]' '
    BEGIN { nr = 0 }
    $1 == "@" { name[nr] = $2; len[nr] = $3; id[$2] = nr; nr++; next }
    int($2 / 4) % 2 == 0 {
      c = $6; span = 0
      while (match(c, /^[0-9]+[MIDNSHP=X]/)) {
        l = substr(c, 1, RLENGTH - 1) + 0; op = substr(c, RLENGTH, 1)
        if (op ~ /[MDN=X]/) span += l
        c = substr(c, RLENGTH + 1)
      }
      for (p = $4; p < $4 + span; p++) d[id[$3], p]++
    }
    END { for (r = 0; r < nr; r++) for (p = 1; p <= len[r]; p++) print name[r] "\t" p "\t" (d[r, p] + 0) }'
}

# --- generated reads of every kind over three references, one of them without reads
awk 'BEGIN {
  OFS = "\t"; srand(11)
  print "@HD", "VN:1.6", "SO:unsorted"
  print "@SQ", "SN:chr1", "LN:5000"; print "@SQ", "SN:chr2", "LN:3000"; print "@SQ", "SN:chr3", "LN:2000"; print "@SQ", "SN:chr4", "LN:120"
  split("0 16 256 512 1024 2048 99 147 4", flags, " ")
  for (i = 0; i < 1500; i++) {
    f = flags[1 + int(rand() * 9)]
    r = rand() < 0.6 ? "chr1" : (rand() < 0.8 ? "chr2" : "chr4")
    rl = (r == "chr1") ? 5000 : (r == "chr2" ? 3000 : 120)
    # CIGAR: optional clips, matches with deletions, insertions and =/X between them
    c = ""; q = 0; span = 0
    if (rand() < 0.3) { s = 1 + int(rand() * 5); c = c s "S"; q += s }
    if (rand() < 0.1) c = int(1 + rand() * 4) "H" c
    k = 1 + int(rand() * 3)
    for (j = 0; j < k; j++) {
      m = 5 + int(rand() * 30); op = rand() < 0.8 ? "M" : (rand() < 0.5 ? "=" : "X")
      c = c m op; q += m; span += m
      if (j < k - 1) {
        if (rand() < 0.5) { dl = 1 + int(rand() * 8); c = c dl "D"; span += dl }
        else { il = 1 + int(rand() * 4); c = c il "I"; q += il }
      }
    }
    if (rand() < 0.3) { s = 1 + int(rand() * 5); c = c s "S"; q += s }
    pos = 1 + int(rand() * (rl - span))
    seq = ""; qual = ""
    for (j = 0; j < q; j++) { seq = seq substr("ACGT", 1 + int(rand() * 4), 1); qual = qual "I" }
    if (f == 4) { print "u" i, 4, r, pos, 0, "*", "*", 0, 0, seq, qual; continue }
    print "r" i, f, r, pos, int(rand() * 61), c, "*", 0, 0, seq, qual
  }
}' > gen.sam
samtools sort -o gen.bam gen.sam 2>/dev/null
samtools depth -aa -J -g SECONDARY,QCFAIL,DUP -Q 0 -q 0 gen.bam > gen.want
naive gen.bam > gen.naive
cmp -s gen.want gen.naive || fail "test set-up: samtools depth and the naive count differ on reads without N"

run -I gen.bam -v 0
[ "$rc" -eq 0 ] || fail "generated BAM: exit $rc: $(cat err)"
[ ! -s err ] || fail "generated BAM: unexpected standard error: $(cat err)"
cp out gen.txt
expand gen.bam gen.txt > gen.got
cmp -s gen.got gen.want || fail "generated BAM: depth differs from samtools depth: $(diff gen.got gen.want | head -5)"
# runs are maximal and contiguous, references in id order, chr3 one run of depth 0
awk 'NR > 1 { if ($1 == r) { if ($2 != e) bad = "gap at " NR; if ($4 == d) bad = "runs not joined at " NR } else if ($1 != r + 1) bad = "reference order at " NR; if ($1 != r && $2 != 0) bad = "reference does not start at 0 at " NR } { r = $1; e = $3; d = $4 } END { if (bad) { print bad; exit 1 } }' gen.txt || fail "generated BAM: runs not contiguous and maximal"
grep -q $'^2\t0\t2000\t0$' gen.txt || fail "reference without reads is not one run of depth 0"
# the same from standard input
set +e; "$prog" -v 0 < gen.bam > stdin.txt 2>err; rc=$?; set -e
[ "$rc" -eq 0 ] && cmp -s stdin.txt gen.txt || fail "standard input gives another result (exit $rc)"

# binary records equal the text lines
run -I gen.bam -v 0 --binary 1
[ "$rc" -eq 0 ] || fail "binary: exit $rc: $(cat err)"
[ $(( $(stat -c %s out) % 32 )) -eq 0 ] || fail "binary output is not a whole number of 32-byte records"
od -An -v -t u8 -w32 out | awk '{ print $1 "\t" $2 "\t" $3 "\t" $4 }' > bin.txt
cmp -s bin.txt gen.txt || fail "binary records differ from the text lines"

# --- the depth filter: runs are dropped whole, never joined
run -I gen.bam -v 0 --mindepth 2 --maxdepth 3
awk '$4 >= 2 && $4 <= 3' gen.txt > filt.want
cmp -s out filt.want || fail "mindepth 2 maxdepth 3: wrong runs"
run -I gen.bam -v 0 --mindepth 5 --maxdepth 4
[ "$rc" -eq 0 ] && [ ! -s out ] || fail "maxdepth below mindepth: output or exit $rc"
run -I gen.bam -v 0 --mindepth 1
grep -q $'\t0$' out && fail "mindepth 1 still writes depth-0 runs"
grep -q $'^2\t' out && fail "mindepth 1 writes the reference without reads"

# --- no mapped record at all
printf '@SQ\tSN:a\tLN:10\n@SQ\tSN:b\tLN:7\nu1\t4\ta\t3\t0\t*\t*\t0\t0\tAC\tII\n' | samtools view -b -o unm.bam -
run -I unm.bam -v 0
[ "$(cat out)" = "$(printf '0\t0\t10\t0\n1\t0\t7\t0')" ] || fail "only unmapped reads: $(cat out)"
run -I unm.bam -v 0 --mindepth 1
[ "$rc" -eq 0 ] && [ ! -s out ] || fail "only unmapped reads with mindepth 1: output or exit $rc"

# --- reference skips (N): samtools depth counts nothing there, plaincover the whole span
awk 'BEGIN {
  OFS = "\t"; srand(3)
  print "@SQ", "SN:t1", "LN:4000"; print "@SQ", "SN:t2", "LN:2500"
  for (i = 0; i < 400; i++) {
    r = rand() < 0.5 ? "t1" : "t2"
    a = 10 + int(rand() * 40); n = 1 + int(rand() * 500); b = 10 + int(rand() * 40)
    c = a "M" n "N" b "M"; q = a + b
    if (rand() < 0.3) { c = c "3D7M"; q += 7; n += 10 }
    seq = ""; qual = ""
    for (j = 0; j < q; j++) { seq = seq "A"; qual = qual "I" }
    print "s" i, (rand() < 0.2 ? 256 : 0), r, 1 + int(rand() * 1900), 60, c, "*", 0, 0, seq, qual
  }
}' | samtools sort -o skip.bam - 2>/dev/null
run -I skip.bam -v 0
[ "$rc" -eq 0 ] || fail "N reads: exit $rc: $(cat err)"
expand skip.bam out > skip.got
naive skip.bam > skip.naive
cmp -s skip.got skip.naive || fail "N reads: depth differs from the naive count: $(diff skip.got skip.naive | head -5)"

# --- the project's example BAM
bash "$scripts/make-example-bam" example.bam
run -I example.bam -v 0
expand example.bam out > ex.got
samtools depth -aa -J -g SECONDARY,QCFAIL,DUP -Q 0 -q 0 example.bam > ex.want
cmp -s ex.got ex.want || fail "example BAM: depth differs from samtools depth"

# --- progress lines every 1,048,576 records by default, none with verbose 0
printf '@SQ\tSN:a\tLN:100\n' > many.sam
awk 'BEGIN { OFS = "\t"; for (i = 0; i < 1048577; i++) print "u", 4, "*", 0, 0, "*", "*", 0, 0, "*", "*" }' >> many.sam
samtools view -b -o many.bam many.sam
run -I many.bam
[ "$rc" -eq 0 ] && [ "$(cat err)" = "[V] 1048576" ] || fail "progress line: exit $rc, '$(cat err)'"

# --- errors: exit 1 with a message, never a crash
check_error "help word" "help" --help
check_error "unknown option" "" -h
check_error "missing file" "" -I missing.bam
check_error "bad number" "mindepth\|cannot parse" -I gen.bam --mindepth x
check_error "negative number" "cannot parse" -I gen.bam --maxdepth -1
head -c 30000 gen.bam > cut.bam
check_error "truncated BAM" "" -I cut.bam -v 0
# a read reaching past the end of its reference
printf '@SQ\tSN:a\tLN:10\nr1\t0\ta\t5\t60\t3M\t*\t0\t0\tACG\tIII\nr2\t0\ta\t8\t60\t2M4D1M\t*\t0\t0\tACG\tIII\n' | samtools view -b -o past.bam -
check_error "read past the reference end" "index is out of bounds for array of size 10" -I past.bam -v 0
# reference ids going backwards: the record is named
printf '@SQ\tSN:a\tLN:100\n@SQ\tSN:b\tLN:100\nr1\t0\tb\t5\t60\t3M\t*\t0\t0\tACG\tIII\nr2\t0\ta\t8\t60\t3M\t*\t0\t0\tACG\tIII\n' | samtools view -b -o back.bam -
check_error "references going backwards" "r2 on reference a" -I back.bam -v 0
# a full output device
if [ -w /dev/full ]; then
  set +e; "$prog" -I gen.bam -v 0 > /dev/full 2>err; rc=$?; set -e
  [ "$rc" -eq 1 ] && grep -q "failed to write" err || fail "full output device: exit $rc, '$(cat err)'"
fi

finish
