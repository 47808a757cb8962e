# Fixture of the featcover tests: writes ref.fa, anno.gtf and reads.sam in the current directory
# (awk -v seed=N -v nreads=M -f featcover-fixture.awk). Four references: chr1 to chr3 carry genes
# of two transcripts with overlapping exons and CDS parts in the first, chrX none; reads of every
# flag with clips, deletions and insertions on chr1, chr2 and chrX (chr3 has none), a pile past
# depth 100 on chr2, GC content changing every 500 bases.
function base(gc,   x) { x = rand(); if (x < gc) return rand() < 0.5 ? "G" : "C"; return rand() < 0.5 ? "A" : "T" }
BEGIN {
  OFS = "\t"; srand(seed)
  n = split("chr1 chr2 chr3 chrX", name, " "); split("6000 4000 3000 2500", len, " ")
  split("0.2 0.5 0.8 0.35 0.65", gcs, " ")
  for (r = 1; r <= n; r++) {
    s = ""
    for (p = 0; p < len[r]; p++) { if (p % 500 == 0) gc = gcs[1 + int(rand() * 5)]; s = s (rand() < 0.002 ? "N" : base(gc)) }
    seq[r] = s
    print ">" name[r] " generated" > "ref.fa"
    for (p = 1; p <= len[r]; p += 60) print substr(s, p, 60) > "ref.fa"
  }
  # genes on chr1..chr3 (chrX has none): two transcripts each, overlapping exons, CDS in the first
  for (r = 1; r <= 3; r++) {
    for (g = 0; g * 1000 + 900 < len[r]; g++) {
      gs = g * 1000 + 50 + int(rand() * 50); ge = gs + 700; st = rand() < 0.5 ? "+" : "-"
      gid = "gene_id \"G" r "_" g "\"; gene_name \"N" r "_" g "\"; "
      print name[r], "T", "gene", gs, ge, ".", st, ".", gid > "anno.gtf"
      for (t = 0; t < 2; t++) {
        tid = gid "transcript_id \"T" r "_" g "_" t "\";"
        print name[r], "T", "transcript", gs, ge, ".", st, ".", tid > "anno.gtf"
        es = gs
        for (e = 0; e < 3 && es < ge; e++) {
          ee = es + 80 + int(rand() * 120); if (ee > ge) ee = ge
          eid = tid " exon_number " (e + 1) "; exon_id \"E" r "_" g "_" t "_" e "\";"
          print name[r], "T", "exon", es, ee, ".", st, ".", eid > "anno.gtf"
          if (t == 0 && e > 0) print name[r], "T", "CDS", es + 10, ee - 10, ".", st, "0", eid > "anno.gtf"
          es = ee + (t == 0 ? 40 : 1) + int(rand() * 60)
        }
      }
    }
  }
  print "@HD", "VN:1.6", "SO:unsorted" > "reads.sam"
  for (r = 1; r <= n; r++) print "@SQ", "SN:" name[r], "LN:" len[r] > "reads.sam"
  split("0 16 256 1024 512 2048 0 16 4", flags, " ")
  for (i = 0; i < nreads; i++) {
    r = rand() < 0.5 ? 1 : (rand() < 0.6 ? 2 : 4)
    f = flags[1 + int(rand() * 9)]
    c = ""; q = 0; span = 0
    if (rand() < 0.2) { k = 1 + int(rand() * 5); c = k "S"; q += k }
    m = 10 + int(rand() * 40); c = c m "M"; q += m; span += m
    if (rand() < 0.3) { k = 1 + int(rand() * 6); c = c k "D"; span += k }
    else if (rand() < 0.3) { k = 1 + int(rand() * 3); c = c k "I"; q += k }
    m = 10 + int(rand() * 40); c = c m "M"; q += m; span += m
    pos = 1 + int(rand() * (len[r] - span))
    if (rand() < 0.05) pos = len[r] - span + 1
    s = ""; qq = ""
    for (j = 0; j < q; j++) { s = s substr("ACGT", 1 + int(rand() * 4), 1); qq = qq "I" }
    if (f == 4) print "u" i, 4, name[r], pos, 0, "*", "*", 0, 0, s, qq > "reads.sam"
    else print "r" i, f, name[r], pos, 30, c, "*", 0, 0, s, qq > "reads.sam"
  }
  # a pile of reads at one place, so that depths go past 100
  for (i = 0; i < 150; i++) {
    s = ""; qq = ""; for (j = 0; j < 40; j++) { s = s "A"; qq = qq "I" }
    print "p" i, 0, "chr2", 1100 + int(i / 10), 30, "40M", "*", 0, 0, s, qq > "reads.sam"
  }
}
