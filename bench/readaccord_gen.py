#!/usr/bin/env python3
"""Reads for the readaccord bench: a random reference and two haplotypes with planted variants.

usage: readaccord_gen.py LEN COV OUTDIR

Writes OUTDIR/ref.fa (one sequence chr1 of LEN bases), OUTDIR/variants.tsv (position, kind,
reference bases, haplotype bases, haplotypes carrying it) and, on standard output, SAM records of
100-base reads (CIGAR with M, I and D, no MD) at coverage COV, half from each haplotype, sorted
by position. Haplotype 1 carries every variant, haplotype 2 every second one. Variants: a SNP
every ~1000 bases and an insertion or deletion of 1 to 5 bases every ~5000 bases. Feed the SAM
through `samtools calmd` for the MD tags that readaccord needs for M operations.
"""
import bisect
import random
import sys

READ = 100


def make_variants(ref, rng):
    L = len(ref)
    V = []
    p = 500
    n = 0
    while p < L - 1000:
        if n % 5 == 4:
            ln = rng.randint(1, 5)
            if rng.random() < 0.5:
                V.append((p, 'D', ref[p:p + ln], ''))
            else:
                V.append((p, 'I', '', ''.join(rng.choice('ACGT') for _ in range(ln))))
        else:
            alt = rng.choice([c for c in 'ACGT' if c != ref[p]])
            V.append((p, 'S', ref[p], alt))
        n += 1
        p += rng.randint(800, 1200)
    return V


def haplotype(ref, variants):
    """The haplotype text with, per variant, (haplotype position where it starts, variant)."""
    pieces = []
    events = []
    last = 0
    hlen = 0
    for v in variants:
        p, kind, rb, hb = v
        pieces.append(ref[last:p]); hlen += p - last
        events.append((hlen, v))
        if kind == 'S':
            pieces.append(hb); hlen += 1; last = p + 1
        elif kind == 'D':
            last = p + len(rb)
        else:
            pieces.append(hb); hlen += len(hb)
            pieces.append(ref[p]); hlen += 1; last = p + 1
    pieces.append(ref[last:]); hlen += len(ref) - last
    return ''.join(pieces), events


def ref_pos(h, events):
    """Reference position of haplotype position h (None inside an insertion)."""
    i = bisect.bisect_right(events, (h, (float('inf'),))) - 1   # the last event at or before h
    if i < 0:
        return h
    hp, (p, kind, rb, hb) = events[i]
    if kind == 'S':
        return p + (h - hp)
    if kind == 'D':
        return p + len(rb) + (h - hp)
    if h - hp < len(hb):
        return None
    return p + (h - hp - len(hb))


def cigar(h, events):
    """(reference start, CIGAR) of the read at haplotype positions [h, h + READ)."""
    i = bisect.bisect_left(events, (h, ()))
    j = bisect.bisect_left(events, (h + READ, ()))
    start = ref_pos(h, events)
    if start is None:
        return None
    if i == j and (i == 0 or events[i - 1][1][1] != 'I' or h - events[i - 1][0] >= len(events[i - 1][1][3])):
        return start, '%dM' % READ
    ops = []
    prev = None
    for x in range(h, h + READ):
        r = ref_pos(x, events)
        op = 'I' if r is None else 'M'
        if r is not None and prev is not None and r > prev + 1:
            ops.append(['D', r - prev - 1])
        if ops and ops[-1][0] == op:
            ops[-1][1] += 1
        else:
            ops.append([op, 1])
        if r is not None:
            prev = r
    if ops[-1][0] == 'I':
        return None
    return start, ''.join('%d%s' % (n, o) for o, n in ops)


def main():
    L, cov, outdir = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    rng = random.Random(11)
    ref = ''.join(rng.choice('ACGT') for _ in range(L))
    variants = make_variants(ref, rng)
    with open(outdir + '/ref.fa', 'w') as f:
        f.write('>chr1 bench reference\n')
        for i in range(0, L, 60):
            f.write(ref[i:i + 60] + '\n')
    with open(outdir + '/variants.tsv', 'w') as f:
        for n, (p, kind, rb, hb) in enumerate(variants):
            f.write('%d\t%s\t%s\t%s\t%s\n' % (p + 1, kind, rb or '-', hb or '-', '1,2' if n % 2 == 0 else '1'))
    haps = [haplotype(ref, variants), haplotype(ref, variants[::2])]
    reads = []
    per = L * cov // READ // 2
    for k, (text, events) in enumerate(haps):
        for _ in range(per):
            h = rng.randrange(0, len(text) - READ)
            c = cigar(h, events)
            if c is not None:
                reads.append((c[0], k, h, c[1]))
    reads.sort()
    out = sys.stdout
    out.write('@HD\tVN:1.6\tSO:coordinate\n@SQ\tSN:chr1\tLN:%d\n' % L)
    for n, (pos, k, h, cig) in enumerate(reads):
        out.write('r%d\t0\tchr1\t%d\t60\t%s\t*\t0\t0\t%s\t*\n' % (n, pos + 1, cig, haps[k][0][h:h + READ]))


if __name__ == '__main__':
    main()
