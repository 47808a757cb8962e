#!/usr/bin/env bash
# featcover end to end on generated data (scripts/featcover-fixture.awk): the exon depth counts
# ([PGC] lines summed over the GC buckets) equal samtools depth over the merged exon BED (and
# over the merged CDS BED with --cds); standard output and the statistics are the same for 1, 4
# and 0 threads; a second run reuses the packed reference and the annotation cache; the packed
# reference is rebuilt when older than the FASTA file; reference selection, the depth filter,
# option errors, a failing reference, and no temporary file left after success, failure or SIGINT.
set -euo pipefail
: "${ORVANE_SCRIPTS:?}"
scripts="$(cd "$ORVANE_SCRIPTS" && pwd)"
source "$(dirname "${BASH_SOURCE[0]}")/lib/program-harness.bash" featcover

awk -v seed=7 -v nreads=3000 -f "$scripts/featcover-fixture.awk"
samtools sort -o reads.bam reads.sam 2>/dev/null
samtools index reads.bam
mkdir tmp

# merged BED of the annotation's lines of one feature
bed() { awk -F'\t' -v f="$1" '$3 == f { print $1 "\t" $4 - 1 "\t" $5 }' anno.gtf | sort -k1,1 -k2,2n |
  awk -F'\t' '$1 == c && $2 <= e { if ($3 > e) e = $3; next } { if (c != "") print c "\t" s "\t" e; c = $1; s = $2; e = $3 } END { print c "\t" s "\t" e }'; }
# samtools depth over a BED as "name depth positions", sorted; $2: lowest depth kept (-aa, so that
# the exons of chr3, which has no reads, appear with depth 0 as well)
want() { samtools depth -aa -J -g SECONDARY,QCFAIL,DUP -Q 0 -q 0 -b "$1" reads.bam |
  awk -v m="$2" '$3 >= m { c[$1 "\t" $3]++ } END { for (k in c) print k "\t" c[k] }' | sort; }
# the [PGC] counts of a featcover standard error summed over the GC buckets, the same form
got() { awk -F'\t' '$1 == "[PGC]" { split($6, a, "/"); c[$3 "\t" $5] += a[1] } END { for (k in c) print k "\t" c[k] }' "$1" | sort; }
# standard error without the lines that follow the schedule and the start-up lines
stats() { grep -v -e '^\[V\] processing ' -e '^\[V\] processed ' -e '^\[V\] using packed' -e '^\[V\] obtained GTF' -e '^\[V\] cache fn' "$1"; }
tmp_empty() { [ -z "$(ls -A tmp)" ] || fail "$1: temporary files left: $(ls -A tmp | head -3)"; }

# --- usage
check_error "no argument" "^\[E\] usage: .*featcover <anno.gtf> <ref.fa>" -I reads.bam
check_error "one argument" "^\[E\] usage: " -I reads.bam anno.gtf
[ ! -e ref.fa.fabp ] || fail "usage error wrote the packed reference"

# --- first run builds the packed reference and the cache
run -I reads.bam -T tmp/fc -t 1 anno.gtf ref.fa
[ "$rc" -eq 0 ] || fail "first run: exit $rc: $(tail -3 err)"
[ -s ref.fa.fabp ] && [ -s anno.gtf.feature_cache ] || fail "first run: packed reference or cache missing"
grep -q '^\[V\] number of sequences' err || fail "first run: no packing lines"
! grep -q '^\[V\] obtained GTF data from cache' err || fail "first run: claims a cache"
cp out out.first
tmp_empty "first run"
ls | grep -v -e '^tmp$' -e '^ref.fa' -e '^anno.gtf' -e '^reads' -e '^out' -e '^err' | grep . && fail "first run: files left in the working directory"

# --- exon depth counts against samtools depth
bed exon > exons.bed
want exons.bed 0 > exons.want
got err > exons.got
[ -s exons.want ] || fail "test set-up: samtools depth gave nothing"
cmp -s exons.got exons.want || fail "exon depth differs from samtools depth: $(diff exons.got exons.want | head -5)"
grep -q $'^chr2\t1[0-9][0-9]\t' exons.got || fail "test set-up: no exon depth past 100"
grep -q $'^\[H\]\t1\tchr2\t>=100\t[1-9]' err || fail "depth past 100 not counted in the [H] line for 100"
grep -q $'^\[ON_TARGET\]\t3\tchrX\t0/[1-9][0-9]*\t0\t0/[1-9][0-9]*\t0$' err || fail "reference without annotation: $(grep 'ON_TARGET.*chrX' err)"
grep -q $'^\[ON_TARGET\]\t2\tchr3\t0/0\t1\t0/0\t1$' err || fail "reference without reads: $(grep 'ON_TARGET.*chr3' err)"
grep -q $'^\[P\]\t2\tchr3\t0\t[0-9]*/[0-9]*\t1\t1$' err || fail "reference without reads: no single depth-0 [P] line"
# window lines: 6 columns, indices counting from 0 per reference
awk -F'\t' -v r=-1 'NF != 6 || ($1 == r && $2 != w + 1) || ($1 != r && $2 != 0) { bad = NR } { r = $1; w = $2 } END { exit bad ? 1 : 0 }' out || fail "window lines malformed"

# --- the same with the cache and the packed reference, and for 4 and 0 threads
run -I reads.bam -T tmp/fc -t 1 anno.gtf ref.fa
[ "$rc" -eq 0 ] || fail "second run: exit $rc"
grep -q '^\[V\] using packed reference ref.fa.fabp' err || fail "second run: packed reference not reused"
grep -q '^\[V\] obtained GTF data from cache' err || fail "second run: cache not reused"
cmp -s out out.first || fail "second run: other standard output"
stats err > stats.1; cp out out.1
for t in 4 0; do
  run -I reads.bam -T tmp/fc -t "$t" anno.gtf ref.fa
  [ "$rc" -eq 0 ] || fail "threads $t: exit $rc"
  cmp -s out out.1 || fail "threads $t: standard output differs from 1 thread"
  stats err > "stats.$t"
  cmp -s "stats.$t" stats.1 || fail "threads $t: statistics differ from 1 thread: $(diff "stats.$t" stats.1 | head -3)"
done
tmp_empty "thread runs"

# --- a FASTA file newer than its packed reference is packed again
touch -d '+2 seconds' ref.fa
run -I reads.bam -T tmp/fc -v 0 anno.gtf ref.fa
grep -q '^\[V\] number of sequences' err || fail "newer FASTA: packed reference not rebuilt"
cmp -s out out.1 || fail "newer FASTA: other standard output"

# --- CDS mode against the merged CDS BED
run -I reads.bam -T tmp/fc --cds anno.gtf ref.fa
[ "$rc" -eq 0 ] || fail "cds: exit $rc"
bed CDS > cds.bed
want cds.bed 0 > cds.want
got err > cds.got
cmp -s cds.got cds.want || fail "CDS depth differs from samtools depth: $(diff cds.got cds.want | head -5)"

# --- depth filter
run -I reads.bam -T tmp/fc --mindepth 5 --maxdepth 40 anno.gtf ref.fa
want exons.bed 5 | awk '$2 <= 40' > filter.want
got err > filter.got
cmp -s filter.got filter.want || fail "mindepth 5 maxdepth 40: $(diff filter.got filter.want | head -5)"

# --- reference selection: the whole name must match
run -I reads.bam -T tmp/fc -s chr1 anno.gtf ref.fa
[ "$(grep -c '^\[ON_TARGET\]' err)" -eq 1 ] && grep -q $'^\[ON_TARGET\]\t0\tchr1\t' err || fail "sequence chr1: $(grep ON_TARGET err)"
run -I reads.bam -T tmp/fc -s 'chr[12]' anno.gtf ref.fa
[ "$(grep -c '^\[ON_TARGET\]' err)" -eq 2 ] || fail "sequence chr[12]"
run -I reads.bam -T tmp/fc -s chr anno.gtf ref.fa
[ "$rc" -eq 0 ] || fail "no match: exit $rc"
[ ! -s out ] || fail "no match: standard output not empty"
grep -q $'^\[SUM_ON_TARGET\]\t0/0\t1\t0/0\t1$' err || fail "no match: [SUM_ON_TARGET] line"
[ "$(grep -c '^\[SUM_H\]	>=[0-9]*	0/0	' err)" -eq 12 ] || fail "no match: twelve [SUM_H] lines"
! grep -q -e '^\[SUM_P\]' -e '^\[SUM_KGC' -e '^\[SUM_PGC' -e '^\[ON_TARGET\]' err || fail "no match: other summary lines"

# --- numsamples 1: one window line per reference with statistics
run -I reads.bam -T tmp/fc --numsamples 1 anno.gtf ref.fa
[ "$(wc -l < out)" -eq 3 ] || fail "numsamples 1: $(wc -l < out) window lines"

# --- a hand-made case with known statistics: exon [100, 110) of chrA (GC 0.5 everywhere), four
# reads starting 2 apart and ending together, so the depths are 1 1 2 2 3 3 4 4 4 4
mkdir golden
awk 'BEGIN { print ">chrA"; s = ""; for (i = 0; i < 75; i++) s = s "ACGT"; print s }' > golden/ref.fa
printf 'chrA\tT\tgene\t101\t110\t.\t+\t.\tgene_id "G"; gene_name "N";\n' > golden/anno.gtf
printf 'chrA\tT\ttranscript\t101\t110\t.\t+\t.\tgene_id "G"; gene_name "N"; transcript_id "T";\n' >> golden/anno.gtf
printf 'chrA\tT\texon\t101\t110\t.\t+\t.\tgene_id "G"; gene_name "N"; transcript_id "T"; exon_number 1; exon_id "E";\n' >> golden/anno.gtf
{ printf '@SQ\tSN:chrA\tLN:300\n'
  for r in 101:10 103:8 105:6 107:4; do p=${r%%:*}; l=${r##*:}
    printf 'r%s\t0\tchrA\t%s\t30\t%sM\t*\t0\t0\t%s\t%s\n' "$p" "$p" "$l" "$(printf 'A%.0s' $(seq "$l"))" "$(printf 'I%.0s' $(seq "$l"))"
  done; } | samtools sort -o golden/reads.bam - 2> /dev/null
samtools index golden/reads.bam
run -I golden/reads.bam -T tmp/fc -v 0 --numsamples 5 golden/anno.gtf golden/ref.fa
[ "$rc" -eq 0 ] || fail "golden: exit $rc: $(tail -2 err)"
# window size (2 * 10 + 4) / 5 = 4, shift 2; the median is the element of rank 2 of 4
printf '0\t0\t1\t1.5\t2\t2\n0\t1\t2\t2.5\t3\t3\n0\t2\t3\t3.5\t4\t4\n0\t3\t4\t4\t4\t4\n' > golden.out
cmp -s out golden.out || fail "golden: window lines $(cat out)"
printf '%s\n' $'[P]\t0\tchrA\t1\t2/10\t0.2\t0.2' $'[P]\t0\tchrA\t2\t2/10\t0.2\t0.4' $'[P]\t0\tchrA\t3\t2/10\t0.2\t0.6' \
  $'[P]\t0\tchrA\t4\t4/10\t0.4\t1' $'[KGC]\t0\tchrA\t50\t10\t1' $'[KGCMEAN]\t0\tchrA\t50\t2.8' \
  $'[H]\t0\tchrA\t>=1\t10/10\t1' $'[H]\t0\tchrA\t>=5\t0/10\t0' $'[V] using windowsize=4 shift=2 for refid=0 of length 10' \
  $'[ON_TARGET]\t0\tchrA\t4/4\t1\t4/4\t1' $'[SUM_HGC]\t50\t>=1\t10/10\t1' > golden.want
awk -F'\t' '$1 == "[P]" || $1 ~ /^\[KGC/ || ($1 == "[H]" && ($4 == ">=1" || $4 == ">=5")) || /^\[V\] using/ || $1 == "[ON_TARGET]" || ($1 == "[SUM_HGC]" && $2 == 50 && $3 == ">=1")' err > golden.got
cmp -s golden.got golden.want || fail "golden: statistics $(diff golden.got golden.want)"

# --- option and input errors
check_error "numsamples 0" "numsamples must be at least 1" -I reads.bam --numsamples 0 anno.gtf ref.fa
check_error "maxdepth beyond range" "maxdepth=9223372036854775808 is beyond" -I reads.bam --maxdepth 9223372036854775808 anno.gtf ref.fa
check_error "negative mindepth" "cannot parse -1" -I reads.bam --mindepth -1 anno.gtf ref.fa
check_error "bad threads" "cannot parse x" -I reads.bam -t x anno.gtf ref.fa
check_error "missing annotation" "missing.gtf" -I reads.bam missing.gtf ref.fa
samtools view -b -o noindex.bam reads.bam
check_error "missing index" "parallel loop failed" -I noindex.bam -T tmp/fc anno.gtf ref.fa
tmp_empty "missing index"

# --- a FASTA file of other names: every reference fails, no statistics
sed 's/^>chr/>seq/' ref.fa > other.fa
check_error "other FASTA" "^\[E\] parallel loop failed" -I reads.bam -T tmp/fc anno.gtf other.fa
grep -q 'does not belong to the alignment input' err || fail "other FASTA: no reason given"
! grep -q -e '^\[SUM_' -e '^\[P\]' -e '^\[ON_TARGET\]' err || fail "other FASTA: statistics printed"
[ ! -s out ] || fail "other FASTA: standard output written"
tmp_empty "other FASTA"

# --- SIGINT while the packed reference is written: no temporary file, no packed reference
mkdir sig
mkfifo sig/ref.fa
{ head -c 2000 ref.fa; sleep 30; } > sig/ref.fa &
writer=$!
# job control on: a script starts its background jobs with SIGINT ignored otherwise, and an
# ignored signal stays ignored
set -m
"$prog" -I reads.bam -T tmp/fc anno.gtf sig/ref.fa > out 2> err &
pid=$!
set +m
for _ in $(seq 100); do compgen -G 'sig/*fabptmp' > /dev/null && break; sleep 0.1; done
compgen -G 'sig/*fabptmp' > /dev/null || fail "SIGINT: the temporary packed reference never appeared"
kill -INT "$pid"
set +e; wait "$pid"; rc=$?; set -e
kill "$writer" 2> /dev/null || true
wait "$writer" 2> /dev/null || true
[ "$rc" -ne 0 ] || fail "SIGINT: exit 0"
[ "$(ls -A sig)" = ref.fa ] || fail "SIGINT: left $(ls -A sig)"

finish
