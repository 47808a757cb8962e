#!/usr/bin/env bash
# readaccord speed and memory: reads per second and peak RSS on generated reads (100 bases,
# coverage COV) from a haplotype of a LEN-base reference with a SNP every 1000 and an indel every
# 5000 positions, MD tags written by samtools calmd. Defaults are small; the figures the README
# quotes used LEN=5000000 COV=30. Peak RSS grows with the reads over one window (coverage) plus
# the one reference held (LEN bytes) and the realignment of each contig (O(contig length)).
# usage: ORVANE_BIN=build/bin bench/readaccord.sh [LEN] [COV]
set -euo pipefail
len=${1:-200000}
cov=${2:-30}
bin="$(cd "${ORVANE_BIN:?}" && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
python3 - "$len" "$cov" <<'PY'
import random, sys
L = int(sys.argv[1]); cov = int(sys.argv[2]); random.seed(3)
ref = ''.join(random.choice('ACGT') for _ in range(L))
h = []; m = []
for i, c in enumerate(ref):
    if i % 5000 == 2500 and i % 10000 == 2500: continue          # 1-base deletions
    if i % 1000 == 500: c = 'A' if c != 'A' else 'C'            # SNPs
    h.append(c); m.append(i)
    if i % 10000 == 7500: h.append('G'); m.append(None)         # 1-base insertions
with open('ref.fa', 'w') as f:
    f.write('>chr1\n')
    for i in range(0, L, 60): f.write(ref[i:i+60] + '\n')
step = max(1, 100 // cov)
with open('reads.sam', 'w') as out:
    out.write('@HD\tVN:1.6\tSO:coordinate\n@SQ\tSN:chr1\tLN:%d\n' % L)
    n = 0
    for s in range(0, len(h) - 100, step):
        if m[s] is None: continue
        ops = []; prev = None
        for r in m[s:s+100]:
            op = 'I' if r is None else 'M'
            if r is not None and prev is not None and r > prev + 1:
                ops.append(['D', r - prev - 1])
            if ops and ops[-1][0] == op: ops[-1][1] += 1
            else: ops.append([op, 1])
            if r is not None: prev = r
        out.write('r%d\t0\tchr1\t%d\t60\t%s\t*\t0\t0\t%s\t*\n' % (n, m[s] + 1, ''.join('%d%s' % (l, o) for o, l in ops), ''.join(h[s:s+100])))
        n += 1
PY
samtools calmd -b reads.sam ref.fa 2>/dev/null > reads.bam
reads=$(samtools view -c reads.bam)
mkdir dumps && cd dumps
/usr/bin/time -f '%e %M' -o ../time.txt "$bin/readaccord" -r ../ref.fa -I ../reads.bam -O ../out.bam -v 0 2>/dev/null
cd ..
read -r secs rss < time.txt
echo "reference $len, coverage $cov: $reads reads in $secs s ($(awk -v r="$reads" -v s="$secs" 'BEGIN { printf "%.0f", (s > 0 ? r / s : 0) }') reads/s), peak RSS ${rss} kB, $(samtools view -c out.bam) contig(s)"
