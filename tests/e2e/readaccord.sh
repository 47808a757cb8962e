#!/usr/bin/env bash
# readaccord end to end: reads generated from a haplotype of chr1 with a SNP, a 3-base deletion
# and a 2-base insertion (and from chr2 unchanged) give contigs that spell the haplotypes; header,
# record fields and aux order are as documented; samtools quickcheck passes and samtools calmd
# agrees with the MD/NM written; the graph dumps parse with dot; a failing dot is reported per
# dump while the run still succeeds; option errors and bad input.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/program-harness.bash" readaccord

python3 - <<'PY'
import random
random.seed(7)
def rs(n): return ''.join(random.choice('ACGT') for _ in range(n))
ref1 = rs(3000); ref2 = rs(1500)
h = []; hmap = []   # haplotype bases and their reference positions (None: inserted)
for i, c in enumerate(ref1):
    if 1500 <= i <= 1502: continue                          # deletion
    if i == 800: c = 'C' if ref1[i] != 'C' else 'G'         # SNP
    h.append(c); hmap.append(i)
    if i == 2200: h += ['G', 'T']; hmap += [None, None]     # insertion
hap1 = ''.join(h)
with open('ref.fa', 'w') as f:
    f.write('>chr1 first test sequence\n')
    for i in range(0, 3000, 60): f.write((ref1[i:i+60].lower() if i == 120 else ref1[i:i+60]) + '\n')
    f.write('>chr2\n')
    for i in range(0, 1500, 60): f.write(ref2[i:i+60] + '\n')
with open('other.fa', 'w') as f: f.write('>chr2\n' + ref2 + '\n>chr1\n' + ref1 + '\n')
with open('one.fa', 'w') as f: f.write('>chr1\n' + ref1 + '\n')
with open('hap.txt', 'w') as f: f.write(hap1 + '\n' + ref2 + '\n')
hdr = '@HD\tVN:1.6\tSO:unsorted\n@SQ\tSN:chr1\tLN:3000\n@SQ\tSN:chr2\tLN:1500\n@RG\tID:x\n@CO\tgone\n'
out = open('reads.sam', 'w'); out.write(hdr)
def emit(name, chrom, seq, refs, flag=0):
    ops = []; prev = None
    def push(op, l):
        if ops and ops[-1][0] == op: ops[-1][1] += l
        else: ops.append([op, l])
    for r in refs:
        if r is None: push('I', 1); continue
        if prev is not None and r > prev + 1: push('D', r - prev - 1)
        push('M', 1); prev = r
    pos = next(r for r in refs if r is not None)
    cig = ''.join('%d%s' % (l, o) for o, l in ops)
    out.write('%s\t%d\t%s\t%d\t60\t%s\t*\t0\t0\t%s\t%s\n' % (name, flag, chrom, pos + 1, cig, seq, 'I' * len(seq)))
n = 0
for s in range(0, len(hap1) - 99, 3):
    if hmap[s] is None: continue
    emit('r%d' % n, 'chr1', hap1[s:s+100], hmap[s:s+100]); n += 1
for s in range(0, 1401, 3):
    emit('r%d' % n, 'chr2', ref2[s:s+100], list(range(s, s + 100))); n += 1
# a secondary alignment of wrong bases, which --exclude SECONDARY must keep out
emit('sec', 'chr2', 'A' * 100, list(range(700, 800)), 256)
out.close()
with open('unsorted.sam', 'w') as f:
    f.write(hdr + 'b\t0\tchr1\t500\t60\t100=\t*\t0\t0\t%s\t*\n' % ref1[499:599] + 'a\t0\tchr1\t100\t60\t100=\t*\t0\t0\t%s\t*\n' % ref1[99:199])
with open('rb.sam', 'w') as f:
    f.write(hdr + '0_1\t77\t*\t0\t0\t*\t*\t0\t0\t%s\t*\n' % ref1[99:199] + '0_1\t141\t*\t0\t0\t*\t*\t0\t0\tACGT\t*\n')
with open('rbbad.sam', 'w') as f:
    f.write(hdr + '0_1\t141\t*\t0\t0\t*\t*\t0\t0\tACGT\t*\n')
with open('noseq.sam', 'w') as f:
    f.write(hdr + '0_1\t64\tchr1\t100\t60\t100=\t*\t0\t0\t*\t*\n')
PY
samtools calmd -b reads.sam ref.fa 2>/dev/null | samtools sort -o reads.bam -
samtools view -b -o unsorted.bam unsorted.sam
samtools view -b -o noseq.bam noseq.sam
samtools view -b -o rb.bam rb.sam
samtools view -b -o rbbad.bam rbbad.sam
rm -f ref.fa.fai

# contig sequences, one a line as "reference-name<TAB>start<TAB>sequence"
contigs() { samtools view "$1" | cut -f 3,4,10; }

# --- the main run
run --reference ref.fa -I reads.bam -O out.bam --exclude SECONDARY,SUPPLEMENTARY,
[ "$rc" -eq 0 ] || fail "main run: exit $rc: $(cat err)"
samtools quickcheck out.bam || fail "main run: quickcheck"
[ -s ref.fa.fai ] && [ -s ref.fa.fai.longnames ] || fail "main run: index files missing"
grep -q '^\[V\] using k=32$' err || fail "main run: no k line"
grep -q '^\[V\] reference cache loading chr1 first test sequence$' err || fail "main run: no loading line"
[ "$(samtools view -c out.bam)" -eq 2 ] || fail "main run: want 2 contigs, got $(samtools view -c out.bam)"
python3 - out.bam <<'PY' || fail "main run: contigs do not spell the haplotypes"
import subprocess, sys
hap = open('hap.txt').read().split()
recs = subprocess.run(['samtools', 'view', sys.argv[1]], capture_output=True, text=True, check=True).stdout.splitlines()
for line, h, name, ref in zip(recs, hap, ['contig_0_chr1_0_', 'contig_1_chr2_0_'], ['chr1', 'chr2']):
    f = line.split('\t')
    assert f[0].startswith(name) and f[2] == ref, f[:3]
    assert f[1] == '0' and f[4] == '255' and f[6] == '*' and f[7] == '0' and f[8] == str(len(f[9])), f[:9]
    assert f[10] == '*', 'qualities'
    assert [t[:2] for t in f[11:]] == ['fn', 'MD', 'NM', 'RG'], f[11:]
    assert f[14] == 'RG:Z:readaccord_RG'
    s = f[9]
    # every read starts 3 bases after the last; the first 3 bases have a single read
    assert h.find(s) == 3 and len(s) >= len(h) - 8, (h.find(s), len(s), len(h))
PY
samtools view out.bam | awk -F'\t' '$3 == "chr1" && $6 !~ /X/ { exit 1 }' || fail "main run: the SNP is no mismatch"
samtools view out.bam | awk -F'\t' '$3 == "chr1" && $6 !~ /I/ { exit 1 }' || fail "main run: the insertion is missing"
samtools view out.bam | awk -F'\t' '$3 == "chr2" && ($6 != "1492=" || $14 != "NM:i:0") { exit 1 }' || fail "main run: chr2 contig is no exact match"
samtools view out.bam > recs.sam
grep -q "fn:Z:contig_0_chr1_0_3_[0-9]* chr1 first test sequence" recs.sam || fail "main run: fn holds no full name"
# samtools calmd recomputes MD and NM from the reference: it must find nothing to change
diff <(samtools view out.bam | cut -f 12-13) <(samtools calmd out.bam ref.fa 2>/dev/null | grep -v '^@' | cut -f 12-13) \
  || fail "main run: calmd disagrees with MD/NM"
samtools view -H out.bam > hdr.txt
[ "$(grep -c '^@HD	VN:1.4	SO:unknown$' hdr.txt)" -eq 1 ] || fail "header: @HD"
[ "$(grep -c '^@SQ' hdr.txt)" -eq 2 ] || fail "header: @SQ"
grep -q '^@RG	ID:readaccord_RG	LB:readaccord_LG	PL:readaccord_PL	PU:readaccord_PU	SM:readaccord_SM$' hdr.txt || fail "header: @RG"
grep -q '^@PG	ID:readaccord	PN:readaccord	CL:.*	VN:2.0.185$' hdr.txt || fail "header: @PG"
grep -q -e '^@CO' -e 'ID:x' hdr.txt && fail "header: input @RG/@CO carried over"
# graph dumps: two per window with chains, named by reference, window and counter
for f in dot_000000_000000_001000_000000 topdot_000000_000000_001000_000001 dot_000001_000500_001500_000014; do
  [ -s "$f.dot" ] && [ -s "$f.svg" ] || fail "dumps: $f missing"
done
head -1 topdot_000000_000000_001000_000001.dot | grep -qx 'digraph dot_1' || fail "dumps: topdot title"
grep -q '^\[V\] produced topdot_000000_000000_001000_000001$' err || fail "dumps: no produced line"
for f in *.dot; do dot -Tsvg "$f" > /dev/null || fail "dumps: dot cannot parse $f"; done
[ "$(ls *.dot | wc -l)" -eq 18 ] || fail "dumps: want 18, got $(ls *.dot | wc -l)"
grep -q '^\[mergeConsensus\]' err && fail "main run: verbose 1 wrote the merge lines"
cp out.bam first.bam

# --- verbose 2: per reference the merge count, per contig its part line and its alignment to the
# reference; the printed lines must spell the contig and its reference stretch, and the counts
# must be the planted SNP, 2-base insertion and 3-base deletion
run -r ref.fa -I reads.bam -O v2.bam -v 2 --exclude SECONDARY
[ "$rc" -eq 0 ] || fail "verbose 2: exit $rc"
diff <(contigs first.bam) <(contigs v2.bam) || fail "verbose 2: other contigs"
python3 - v2.bam err <<'PY' || fail "verbose 2: alignment text"
import re, subprocess, sys
recs = subprocess.run(['samtools', 'view', sys.argv[1]], capture_output=True, text=True, check=True).stdout.splitlines()
ref = {}
name = None
for line in open('ref.fa'):
    line = line.strip()
    if line.startswith('>'): name = line[1:].split()[0]; ref[name] = ''
    else: ref[name] += line.upper()
lines = open(sys.argv[2]).read().splitlines()
assert any(l.startswith('[mergeConsensus] 0 ') for l in lines) and any(l.startswith('[mergeConsensus] 1 ') for l in lines)
parts = [i for i, l in enumerate(lines) if '\tConsensusPart(' in l]
assert len(parts) == len(recs), (len(parts), len(recs))
want = {'chr1': 'mismatches=1,insertions=2,deletions=3', 'chr2': 'mismatches=0,insertions=0,deletions=0'}
for i, rec in zip(parts, recs):
    f = rec.split('\t')
    m = re.search(r'ConsensusPart\((\d+),(\d+),([ACGT]+)\)$', lines[i])
    start, end, seq = int(m.group(1)), int(m.group(2)), m.group(3)
    assert start == int(f[3]) - 1 and seq == f[9], (lines[i][:60], f[:4])
    assert want[f[2]] in lines[i + 1], lines[i + 1]
    a = b = ''
    for l in lines[i + 2:]:
        r = re.match(r'^( ref|cons) +(\d+) (.*)$', l)
        if not r:
            if re.match(r'^ +[-+ID]+ \(', l): continue   # the script line of a block
            break
        if r.group(1) == ' ref': a += r.group(3).replace(' ', '')
        else: b += r.group(3).replace(' ', '')
    assert b == seq, 'cons lines do not spell the contig'
    assert a == ref[f[2]][start:end], 'ref lines do not spell the reference stretch'
PY

# --- a second run in the same place with a failing dot: files are rewritten, every dump is
# reported, the contigs are the same and the run succeeds
mkdir fakebin && printf '#!/bin/sh\nexit 3\n' > fakebin/dot && chmod +x fakebin/dot
ln -s /nonexistent link.target
PATH="$PWD/fakebin:$PATH" run -r ref.fa -I reads.bam -O out.bam -v 0
[ "$rc" -eq 0 ] || fail "failing dot: exit $rc: $(cat err)"
[ "$(grep -c '^\[E\] failed to run dot -Tsvg <dot_' err)" -eq 9 ] || fail "failing dot: want 9 chain-dump lines"
[ "$(grep -c '^\[E\] failed to run dot -Tsvg <topdot_' err)" -eq 9 ] || fail "failing dot: want 9 dominator-dump lines"
grep -q 'produced' err && fail "failing dot: a produced line"
grep -q '^\[V\] using k=32$' err || fail "verbose 0: no k line"
diff <(contigs first.bam) <(contigs out.bam) || fail "failing dot: other contigs"

# --- a dump name that is a symbolic link is not followed
rm -f dot_000000_000000_001000_000000.dot && ln -s victim dot_000000_000000_001000_000000.dot
run -r ref.fa -I reads.bam -O out.bam
[ "$rc" -eq 1 ] || fail "symlink dump: exit $rc"
[ -e victim ] && fail "symlink dump: link followed"
rm -f dot_000000_000000_001000_000000.dot

# --- a shorter k, and no admitted record gives the header alone
run -r ref.fa -I reads.bam -O k20.bam -k 20
[ "$rc" -eq 0 ] && [ "$(samtools view -c k20.bam)" -eq 2 ] || fail "k 20: exit $rc"
run -r ref.fa -I reads.bam -O none.bam --minlen 200
[ "$rc" -eq 0 ] && [ "$(samtools view -c none.bam)" -eq 0 ] || fail "minlen 200: exit $rc, records"
samtools quickcheck none.bam || fail "minlen 200: quickcheck"

# --- errors
check_error "no reference" "\[E\] required argument reference is missing" -I reads.bam -O x.bam
check_error "k 33" "\[E\] k values larger than 32 are not supported" -r ref.fa -I reads.bam -O x.bam -k 33
check_error "k 0" "\[E\] k must be at least 1" -r ref.fa -I reads.bam -O x.bam -k 0
check_error "k wraps" "out of range" -r ref.fa -I reads.bam -O x.bam -k 4294967328
check_error "leading comma" "Unknown flag" -r ref.fa -I reads.bam -O x.bam --exclude ,DUP
check_error "unsorted" "\[E\] Input file is not sorted by coordinate." -r ref.fa -I unsorted.bam -O x.bam
check_error "order" "\[E\] name mismatch chr2 != chr1" -r other.fa -I reads.bam -O x.bam
check_error "count" "\[E\] number of sequences in FastA 1 does not match number of sequences in BAM file 2" -r one.fa -I reads.bam -O x.bam
check_error "no readsbam" "\[E\] data not in readsbam 0_1" -r ref.fa -I noseq.bam -O x.bam
check_error "readsbam mate" "\[E\] readsbam read type for 0_1 is invalid: readid=0 isRead1=0 isRead2=1 lseq=4" -r ref.fa -I noseq.bam -O x.bam --readsbam rbbad.bam

# --- a record without sequence takes its read from readsbam (READ1: the first number)
run -r ref.fa -I noseq.bam -O x.bam --readsbam rb.bam
[ "$rc" -eq 0 ] || fail "readsbam: exit $rc: $(cat err)"
grep -q '^\[V\] readsbam holds 2 sequences' err || fail "readsbam: no size line"
finish
