#!/usr/bin/env python3
# Writes a VCF text of N data lines over 4 contigs (1..4) with SAMPLES samples to standard
# output: INFO DP, AF, MQ and sometimes DB; FORMAT GT:AD:DP:GQ. Usage: vcf_gen.py N SAMPLES
import random
import sys

n = int(sys.argv[1])
samples = int(sys.argv[2])
random.seed(7)
out = sys.stdout
w = out.write
w("##fileformat=VCFv4.2\n")
for c in range(1, 5):
    w("##contig=<ID=%d,length=250000000>\n" % c)
w('##INFO=<ID=DP,Number=1,Type=Integer,Description="Total depth">\n')
w('##INFO=<ID=AF,Number=A,Type=Float,Description="Allele frequency">\n')
w('##INFO=<ID=MQ,Number=1,Type=Integer,Description="Mapping quality">\n')
w('##INFO=<ID=DB,Number=0,Type=Flag,Description="dbSNP membership">\n')
w('##FILTER=<ID=q10,Description="Quality below 10">\n')
w('##FORMAT=<ID=GT,Number=1,Type=String,Description="Genotype">\n')
w('##FORMAT=<ID=AD,Number=R,Type=Integer,Description="Allelic depths">\n')
w('##FORMAT=<ID=DP,Number=1,Type=Integer,Description="Depth">\n')
w('##FORMAT=<ID=GQ,Number=1,Type=Integer,Description="Genotype quality">\n')
w("#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\t" + "\t".join("S%d" % i for i in range(samples)) + "\n")
gts = ["0/0", "0/1", "1/1", "./."]
# a pool of sample columns, so that generating stays fast
pool = ["%s:%d,%d:%d:%d" % (random.choice(gts), a, b, a + b, random.randint(0, 99))
        for a, b in ((random.randint(0, 30), random.randint(0, 30)) for _ in range(5000))]
per = n // 4
bases = "ACGT"
for i in range(n):
    contig = min(i // per, 3) + 1
    pos = (i % per) * 37 + 1
    ref = bases[i % 4]
    alt = bases[(i + 1) % 4]
    info = "DP=%d;AF=%.3f;MQ=%d" % (random.randint(10, 3000), random.random(), random.randint(0, 60))
    if i % 3 == 0:
        info += ";DB"
    start = random.randint(0, len(pool) - samples)
    w("%d\t%d\t.\t%s\t%s\t%d\t%s\t%s\tGT:AD:DP:GQ\t%s\n" % (contig, pos, ref, alt, random.randint(1, 99),
      "PASS" if i % 5 else "q10", info, "\t".join(pool[start:start + samples])))
