#!/usr/bin/env python3
# Writes unsorted SAM text of 100-base paired-end reads with known duplicates to standard output
# (pipe it into samtools sort). Usage: markdup_gen.py RECORDS [SEED]
#
# Each molecule is a pair (or, for about 1 %, a read whose mate is unmapped). About 15 % of the
# molecules get one to three further copies with the same unclipped 5' ends; some copies carry a
# soft clip so that only the unclipped positions agree. A third of the copies lie on the same tile
# within 60 pixels of the original (optical duplicates at a pixel distance of 100), the rest
# anywhere on the flow cell. Read names are Illumina style, instrument:run:flowcell:lane:tile:x:y,
# and unique. Base qualities vary so that the best copy of a set is mostly well defined.
# Prints the number of molecules, copies and optical copies to standard error.
import random
import sys

records = int(sys.argv[1])
rng = random.Random(int(sys.argv[2]) if len(sys.argv) > 2 else 17)
out = sys.stdout
w = out.write

chroms = [("chr1", 60000000), ("chr2", 50000000), ("chr3", 40000000)]
w("@HD\tVN:1.6\tSO:unsorted\n")
for name, length in chroms:
	w("@SQ\tSN:%s\tLN:%d\n" % (name, length))
w("@RG\tID:rg1\tSM:sample1\tLB:lib1\tPL:ILLUMINA\n")

RL = 100
POOL = 1 << 16
bases = "".join(rng.choice("ACGT") for _ in range(POOL + RL))
quals = "".join(chr(33 + rng.choice((2, 11, 20, 25, 30, 32, 35, 37, 38, 40))) for _ in range(POOL + RL))
tiles = [1101 + s * 1000 + sw * 100 + t for s in range(2) for sw in range(2) for t in range(24)]
used = set()


def name_at(tile, x, y):
	# Unique names: a repeated tile:x:y moves to the next lane, which no tool compares.
	lane = 1
	while True:
		key = ((lane * 10000 + tile) * 40000 + x) * 40000 + y
		if key not in used:
			used.add(key)
			return "A00123:8:HXYZ2DSXX:%d:%d:%d:%d" % (lane, tile, x, y)
		lane += 1


def random_name():
	return name_at(rng.choice(tiles), rng.randint(1000, 32000), rng.randint(1000, 36000))


def seqqual():
	o = rng.randrange(POOL)
	return bases[o:o + RL], quals[o:o + RL]


def forward(start, clip):
	# Forward read whose unclipped start is start; clip leading bases soft-clipped.
	if clip:
		return start + clip, "%dS%dM" % (clip, RL - clip)
	return start, "%dM" % RL


def reverse(end, clip):
	# Reverse read whose unclipped end is end; clip trailing bases soft-clipped.
	if clip:
		return end - RL + 1, "%dM%dS" % (RL - clip, clip)
	return end - RL + 1, "%dM" % RL


def emit_pair(name, mol):
	chrom, s, L, r1rev = mol[1], mol[2], mol[3], mol[4]
	fpos, fcig = forward(s, 3 if rng.random() < 0.08 else 0)
	rpos, rcig = reverse(s + L - 1, 5 if rng.random() < 0.1 else 0)
	tlen = L
	fs, fq = seqqual()
	rs, rq = seqqual()
	# f = forward read, r = reverse read; r1rev: read 1 is the reverse one.
	ff = 1 | 2 | 32 | (128 if r1rev else 64)
	rf = 1 | 2 | 16 | (64 if r1rev else 128)
	w("%s\t%d\t%s\t%d\t60\t%s\t=\t%d\t%d\t%s\t%s\tRG:Z:rg1\n" % (name, ff, chrom, fpos, fcig, rpos, tlen, fs, fq))
	w("%s\t%d\t%s\t%d\t60\t%s\t=\t%d\t%d\t%s\t%s\tRG:Z:rg1\n" % (name, rf, chrom, rpos, rcig, fpos, -tlen, rs, rq))


def emit_frag(name, mol):
	chrom, s, rev = mol[1], mol[2], mol[4]
	if rev:
		pos, cig = reverse(s, 5 if rng.random() < 0.1 else 0)
	else:
		pos, cig = forward(s, 3 if rng.random() < 0.08 else 0)
	sq, qq = seqqual()
	w("%s\t%d\t%s\t%d\t60\t%s\t=\t%d\t0\t%s\t%s\tRG:Z:rg1\n" % (name, 1 | 8 | 64 | (16 if rev else 0), chrom, pos, cig, pos, sq, qq))
	w("%s\t%d\t%s\t%d\t0\t*\t=\t%d\t0\t%s\t%s\tRG:Z:rg1\n" % (name, 1 | 4 | 128 | (32 if rev else 0), chrom, pos, pos, sq, qq))


def emit(name, mol):
	if mol[0]:
		emit_pair(name, mol)
	else:
		emit_frag(name, mol)


total = 0
molecules = copies = optical = 0
weights = [c[1] for c in chroms]
while total + 2 <= records:
	chrom, length = rng.choices(chroms, weights)[0]
	paired = rng.random() >= 0.01
	mol = (paired, chrom, rng.randint(1000, length - 2000), rng.randint(200, 600), rng.random() < 0.5)
	tile, x, y = rng.choice(tiles), rng.randint(1000, 32000), rng.randint(1000, 36000)
	emit(name_at(tile, x, y), mol)
	total += 2
	molecules += 1
	if rng.random() < 0.15:
		for _ in range(rng.choice((1, 1, 1, 2, 3))):
			if total + 2 > records:
				break
			if rng.random() < 1.0 / 3:
				name = name_at(tile, x + rng.randint(-60, 60), y + rng.randint(-60, 60))
				optical += 1
			else:
				name = random_name()
			emit(name, mol)
			total += 2
			copies += 1

sys.stderr.write("generated %d records: %d molecules, %d duplicate copies (%d optical)\n"
		% (total, molecules, copies, optical))
