#!/usr/bin/env python3
# Input of bench/featcover: writes DIR/ref.fa (8 references of REFLEN random bases, GC varying
# by 10-kb block), DIR/anno.gtf (genes every 4 kb: two transcripts of 4 to 8 exons of 80 to 300
# bases, CDS parts in the first), DIR/exons.bed (the exon lines as BED) and coordinate-sorted SAM
# text on standard output: READS single 100-base reads from the FASTA, spread evenly over the
# references, a few with a deletion or soft clip, about 2 % duplicates and 1 % secondary.
# With QUALS "varied" (default "flat"), each read takes one of 4096 random quality strings of
# four values, so that records do not compress to almost nothing (about 35 bytes a record in the
# BAM instead of 16), closer to the decoding work of real data.
# Usage: featcover_gen.py DIR REFLEN READS [QUALS] | samtools view -b -o reads.bam -
import random
import sys

out_dir, reflen, nreads = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
varied = len(sys.argv) > 4 and sys.argv[4] == "varied"
rng = random.Random(24)
names = ["chr%d" % (i + 1) for i in range(8)]
seqs = []
with open(out_dir + "/ref.fa", "w") as fa:
    for name in names:
        blocks = []
        for _ in range(0, reflen, 10000):
            gc = rng.choice([0.3, 0.4, 0.5, 0.6])
            w = [(1 - gc) / 2, gc / 2, gc / 2, (1 - gc) / 2]
            blocks.append("".join(rng.choices("ACGT", weights=w, k=10000)))
        s = "".join(blocks)[:reflen]
        seqs.append(s)
        fa.write(">%s\n" % name)
        for p in range(0, reflen, 60):
            fa.write(s[p:p + 60] + "\n")

with open(out_dir + "/anno.gtf", "w") as gtf, open(out_dir + "/exons.bed", "w") as bed:
    for name in names:
        for g, gs in enumerate(range(1000, reflen - 4000, 4000)):
            gid = 'gene_id "%s_G%d"; gene_name "%s_N%d"; ' % (name, g, name, g)
            strand = rng.choice("+-")
            gtf.write("%s\tB\tgene\t%d\t%d\t.\t%s\t.\t%s\n" % (name, gs, gs + 3000, strand, gid.rstrip()))
            for t in range(2):
                tid = gid + 'transcript_id "%s_T%d_%d";' % (name, g, t)
                gtf.write("%s\tB\ttranscript\t%d\t%d\t.\t%s\t.\t%s\n" % (name, gs, gs + 3000, strand, tid))
                es = gs + rng.randint(0, 100)
                for e in range(rng.randint(4, 8)):
                    ee = es + rng.randint(80, 300)
                    if ee > gs + 3000:
                        break
                    eid = tid + ' exon_number %d; exon_id "%s_E%d_%d_%d";' % (e + 1, name, g, t, e)
                    gtf.write("%s\tB\texon\t%d\t%d\t.\t%s\t.\t%s\n" % (name, es, ee, strand, eid))
                    bed.write("%s\t%d\t%d\n" % (name, es - 1, ee))
                    if t == 0:
                        gtf.write("%s\tB\tCDS\t%d\t%d\t.\t%s\t0\t%s\n" % (name, es + 5, ee - 5, strand, eid))
                    es = ee + rng.randint(50, 300)

w = sys.stdout.write
w("@HD\tVN:1.6\tSO:coordinate\n")
for name in names:
    w("@SQ\tSN:%s\tLN:%d\n" % (name, reflen))
quals = ["".join(rng.choices("#+5I", weights=[1, 2, 7, 30], k=100)) for _ in range(4096)] if varied else ["I" * 100]
per = nreads // len(names)
for r, name in enumerate(names):
    s = seqs[r]
    positions = sorted(rng.randrange(0, reflen - 110) for _ in range(per))
    for i, p in enumerate(positions):
        x = rng.random()
        flag = 1024 if x < 0.02 else (256 if x < 0.03 else (16 if x < 0.5 else 0))
        y = rng.random()
        if y < 0.05:
            cigar, read = "50M5D50M", s[p:p + 50] + s[p + 55:p + 105]
        elif y < 0.1:
            cigar, read = "5S95M", "NNNNN" + s[p:p + 95]
        else:
            cigar, read = "100M", s[p:p + 100]
        qual = quals[rng.randrange(len(quals))] if varied else quals[0]
        w("%s_%d\t%d\t%s\t%d\t60\t%s\t*\t0\t0\t%s\t%s\n" % (name, i, flag, name, p + 1, cigar, read, qual))
