#!/usr/bin/env bash
# annotsieve end to end: a shuffled multi-gene GTF of more kept lines than one sort run
# (65,536) comes out as its comments in input order, then its gene, transcript and exon lines
# ordered by (sequence name, gene start, gene_id), transcript_id, type, exon number, with
# other features dropped; the key order is computed here independently with sort(1). Also the
# progress line, the quoted exon_number, the errors, and that no temporary file stays.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/program-harness.bash" annotsieve

# 9,000 genes on chr1, chr2, chr10 (string order puts chr10 before chr2), two genes sharing
# a start on each sequence; two transcripts of three exons each, and a CDS per transcript
awk 'BEGIN {
  OFS = "\t"; srand(3)
  print "#!genome-build test"
  for (g = 0; g < 9000; g++) {
    chr = (g % 3 == 0) ? "chr1" : ((g % 3 == 1) ? "chr2" : "chr10")
    start = (g < 6) ? 1000 : 1 + int(rand() * 1000000)
    gid = "\"G" g "\""
    print chr, "t", "gene", start, start + 5000, ".", "+", ".", "gene_id " gid "; gene_name \"n" g "\";"
    for (t = 2; t >= 1; t--) {
      tid = "\"T" g "." t "\""
      print chr, "t", "transcript", start, start + 5000, ".", "+", ".", "gene_id " gid "; transcript_id " tid ";"
      for (e = 3; e >= 1; e--) {
        en = (e == 2) ? "\"" e "\"" : e
        print chr, "t", "exon", start + 100 * e, start + 100 * e + 50, ".", "+", ".", "gene_id " gid "; transcript_id " tid "; exon_number " en ";"
      }
      print chr, "t", "CDS", start + 100, start + 150, ".", "+", "0", "gene_id " gid "; transcript_id " tid ";"
    }
    if (g == 4000) print "# a comment in the middle"
  }
}' > body.gtf
# comments stay where they are in the input order; the feature lines are shuffled
{ grep '^#' body.gtf; grep -v '^#' body.gtf | shuf --random-source=<(yes); } > in.gtf

# expected: key columns chr, gene start, gene_id, transcript_id, type number, exon number
grep '^#' in.gtf > want.gtf
awk -F'\t' '
  function attr(a, k,   i, n, f, p) {
    n = split(a, f, ";")
    for (i = 1; i <= n; i++) { p = f[i]; sub(/^ +/, "", p); if (index(p, k " ") == 1) return substr(p, length(k) + 2) }
    return ""
  }
  NR == FNR { if ($3 == "gene") gs[attr($9, "gene_id")] = $4; next }
  /^#/ || ($3 != "gene" && $3 != "transcript" && $3 != "exon") { next }
  {
    gid = attr($9, "gene_id"); tn = ($3 == "gene") ? 0 : ($3 == "transcript" ? 1 : 2)
    en = attr($9, "exon_number"); gsub(/"/, "", en)
    print $1 "\x01" gs[gid] "\x01" gid "\x01" attr($9, "transcript_id") "\x01" tn "\x01" (en + 0) "\x01" $0
  }' in.gtf in.gtf |
  LC_ALL=C sort -t $'\x01' -k1,1 -k2,2n -k3,3 -k4,4 -k5,5n -k6,6n | cut -d $'\x01' -f 7- >> want.gtf

mkdir tmp
run T=tmp/as < in.gtf
[ "$rc" -eq 0 ] || fail "sort: exit $rc: $(tail -3 err)"
cmp -s out want.gtf || fail "sort: output differs from the expected order ($(diff out want.gtf | head -3))"
[ "$(grep -c '^\[V\] ' err)" -eq $(( 9000 * 9 / 65536 )) ] || fail "progress lines: $(grep -c '^\[V\]' err)"
grep -qx '\[V\] 65536' err || fail "no [V] 65536 line"
[ -z "$(ls tmp)" ] || fail "temporary files left: $(ls tmp)"

# comments only
printf '#a\n\n#b\n' > comments.gtf
run T=tmp/c < comments.gtf
[ "$rc" -eq 0 ] && [ "$(cat out)" = $'#a\n#b' ] || fail "comments only"

g() { printf '%s\tt\t%s\t%s\t200\t.\t+\t.\t%s\n' "$@"; }
{ g chr1 gene 5 'gene_id "a";'; g chr1 gene 9 'gene_id "a";'; } > dup.gtf
check_error "duplicate gene" 'a"' T=tmp/d < dup.gtf
{ g chr1 gene 5 'gene_id "a";'; g chr1 exon 5 'gene_id "b"; transcript_id "x";'; } > orphan.gtf
check_error "line without gene" '"b"' T=tmp/o < orphan.gtf
printf 'chr1\tt\tCDS\t5\t9\t.\t+\t.\n' > short.gtf
check_error "8 fields" '\[E\] invalid line chr1' T=tmp/s < short.gtf
g chr1 gene 5x 'gene_id "a";' > badstart.gtf
check_error "bad start" '\[E\] invalid number 5x' T=tmp/b < badstart.gtf
g chr1 exon 5 'gene_id "a"; exon_number "1a";' > badexon.gtf
check_error "bad exon number" '\[E\] invalid number 1a' T=tmp/e < badexon.gtf
[ -z "$(ls tmp)" ] || fail "temporary files left after errors: $(ls tmp)"
set +e; "$prog" T=tmp/f < in.gtf > /dev/full 2>err; rc=$?; set -e
[ "$rc" -eq 1 ] && grep -q 'failed to write output' err || fail "/dev/full: exit $rc $(tail -1 err)"
run --help
[ "$rc" -eq 0 ] && grep -q 'T=<filename>' err || fail "help"
finish
