#!/usr/bin/env bash
# The six VCF programs end to end on a generated VCF (FILTER, contig and source lines out of order, three
# contigs, two samples, quotes in descriptions and a stray quote in a data field):
# variantrenamemap against bcftools annotate --rename-chrs, variantinfopick and
# variantsamplepick against bcftools annotate -x, variantflagpick, variantprefixfix and
# variantrename against the expected lines; every output read by bcftools view, the BGZF ones
# checked by bgzip -t and indexed by tabix; the written headers line by line; bad input.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/program-harness.bash" variantinfopick
for t in bcftools bgzip tabix; do command -v $t >/dev/null || { echo "$t missing" >&2; exit 1; }; done

eofhex=1f8b08040000000000ff0600424302001b0003000000000000000000
has_eof() { [ "$(tail -c 28 "$1" | od -An -tx1 | tr -d ' \n')" = "$eofhex" ]; }
# a BGZF output: bgzip -t, the end-of-file block, bcftools view, tabix -p vcf
check_bgzf() {
  bgzip -t "$1" || fail "$1: bgzip -t"
  has_eof "$1" || fail "$1: no end-of-file block"
  bcftools view "$1" > /dev/null || fail "$1: bcftools view"
  tabix -f -p vcf "$1" || fail "$1: tabix"
}
records() { bcftools view -H "$1"; }

{
  printf '##fileformat=VCFv4.2\n'
  printf '##INFO=<ID=DP,Number=1,Type=Integer,Description="Total depth, all reads">\n'
  printf '##FILTER=<ID=q10,Description="Quality below 10">\n'
  printf '##INFO=<ID=AF,Number=A,Type=Float,Description="Allele frequency">\n'
  printf '##INFO=<ID=DB,Number=0,Type=Flag,Description="dbSNP membership">\n'
  printf '##FORMAT=<ID=GT,Number=1,Type=String,Description="Genotype">\n'
  printf '##FORMAT=<ID=AD,Number=R,Type=Integer,Description="Allelic depths">\n'
  printf '##FORMAT=<ID=DP,Number=1,Type=Integer,Description="Depth">\n'
  printf '##contig=<ID=1,length=100000>\n##contig=<ID=2,length=100000>\n##contig=<ID=3,length=100000>\n'
  printf '##source=generator\n'
  printf '#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tS1\tS2\n'
  awk 'BEGIN { OFS = "\t"; srand(5); split("PASS q10 q10;PASS .", F, " "); split("0/0 0/1 1/1 ./.", G, " ")
    for (c = 1; c <= 3; c++) for (i = 1; i <= 200; i++) {
      info = "DP=" int(rand() * 100) ";AF=0." int(rand() * 9 + 1); if (i % 3 == 0) info = info ";DB"; if (i % 17 == 0) info = "."
      id = (i == 50) ? "rs\"odd" : "."
      s1 = G[i % 4 + 1] ":" int(rand() * 9) "," int(rand() * 9) ":" int(rand() * 20); s2 = G[(i + 1) % 4 + 1] ":1,2:3"
      print c, i * 10, id, "A", "C", int(rand() * 60), F[i % 4 + 1], info, "GT:AD:DP", s1, s2 } }'
} > in.vcf
bgzip -c in.vcf > in.vcf.gz
grep -v '^#' in.vcf > in.body

# --- variantinfopick: against bcftools annotate -x; the header; plain and BGZF; gzip input
"$bin/variantinfopick" 'filter=DP;AF' < in.vcf > info.vcf || fail "variantinfopick"
"$bin/variantinfopick" 'filter=DP;AF' gz=1 < in.vcf.gz > info.vcf.gz || fail "variantinfopick gz"
check_bgzf info.vcf.gz
cmp <(zcat info.vcf.gz) info.vcf || fail "variantinfopick: gzip input or BGZF output differs"
bcftools annotate -x '^INFO/DP,INFO/AF' in.vcf.gz -Ov -o peer.info.vcf
diff <(records info.vcf) <(records peer.info.vcf) > /dev/null || fail "variantinfopick records differ from bcftools"
cat > want.header <<'H'
##fileformat=VCFv4.2
##source=generator
##contig=<ID=1,length=100000>
##contig=<ID=2,length=100000>
##contig=<ID=3,length=100000>
##INFO=<ID=DP,Number=1,Type=Integer,Description="Total depth, all reads">
##INFO=<ID=AF,Number=A,Type=Float,Description="Allele frequency">
##FORMAT=<ID=GT,Number=1,Type=String,Description="Genotype">
##FORMAT=<ID=AD,Number=R,Type=Integer,Description="Allelic depths">
##FORMAT=<ID=DP,Number=1,Type=Integer,Description="Depth">
##FILTER=<ID=q10,Description="Quality below 10">
H
printf '#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tS1\tS2\n' >> want.header
diff <(grep '^#' info.vcf) want.header || fail "variantinfopick header"
# no filter: every INFO column is "." and every INFO meta line is gone
"$bin/variantinfopick" < in.vcf > noinfo.vcf
[ "$(grep -v '^#' noinfo.vcf | cut -f8 | sort -u)" = "." ] || fail "variantinfopick without filter: INFO not ."
! grep -q '^##INFO' noinfo.vcf || fail "variantinfopick without filter kept INFO lines"
bcftools view noinfo.vcf > /dev/null || fail "bcftools view: variantinfopick without filter"

# --- variantsamplepick: against bcftools annotate -x '^FORMAT/...'
"$bin/variantsamplepick" 'filter=GT;DP' gz=1 < in.vcf > sample.vcf.gz || fail "variantsamplepick"
check_bgzf sample.vcf.gz
bcftools annotate -x '^FORMAT/GT,FORMAT/DP' in.vcf.gz -Ov -o peer.sample.vcf
diff <(records sample.vcf.gz) <(records peer.sample.vcf) > /dev/null || fail "variantsamplepick records differ from bcftools"
diff <(zcat sample.vcf.gz | grep '^#') <(grep -v '^##INFO=<ID=DB' want.header | sed '/^##INFO=<ID=AF/a ##INFO=<ID=DB,Number=0,Type=Flag,Description="dbSNP membership">') \
  || fail "variantsamplepick header"

# --- variantflagpick: lines with PASS among their flags, unchanged
"$bin/variantflagpick" filter=PASS < in.vcf > flag.vcf || fail "variantflagpick"
bcftools view flag.vcf > /dev/null || fail "bcftools view: variantflagpick"
diff <(grep -v '^#' flag.vcf) <(awk -F'\t' '$7 ~ /(^|;)PASS(;|$)/' in.body) > /dev/null || fail "variantflagpick lines"
"$bin/variantflagpick" 'filter=q10;q10' < in.vcf | grep -v '^#' | cmp - <(awk -F'\t' '$7 ~ /(^|;)q10(;|$)/' in.body) || fail "variantflagpick with a flag given twice"

# --- variantprefixfix
"$bin/variantprefixfix" chr gz=1 < in.vcf > prefix.vcf.gz || fail "variantprefixfix"
check_bgzf prefix.vcf.gz
diff <(zcat prefix.vcf.gz | grep -v '^#') <(sed 's/^/chr/' in.body) > /dev/null || fail "variantprefixfix lines"
diff <(zcat prefix.vcf.gz | grep '^##contig') <(grep '^##contig' in.vcf | sed 's/ID=/ID=chr/') || fail "variantprefixfix contig lines"

# --- variantrenamemap: against bcftools annotate --rename-chrs, every new name in the FASTA
printf '>chr1 first\nACGTACGTAC\nACG\n>chr2\nAAAA\n>chr3\nCC\n>chrM\nA\n' > ref.fa
printf '1\tchr1\n2\tchr2\n3\tchr3\n' > map.txt
gzip -c map.txt > map.txt.gz
"$bin/variantrenamemap" --gz ref.fa map.txt.gz < in.vcf.gz > renamemap.vcf.gz 2> renamemap.err || fail "variantrenamemap"
check_bgzf renamemap.vcf.gz
bcftools annotate --rename-chrs map.txt in.vcf.gz -Ov -o peer.rename.vcf
diff <(records renamemap.vcf.gz) <(records peer.rename.vcf) > /dev/null || fail "variantrenamemap records differ from bcftools"
printf '##contig=<ID=chr1,length=13>\n##contig=<ID=chr2,length=4>\n##contig=<ID=chr3,length=2>\n##contig=<ID=chrM,length=1>\n' > want.contigs
diff <(zcat renamemap.vcf.gz | grep '^##contig') want.contigs || fail "variantrenamemap contig lines"
grep -q '^\[V\] pushed chr1\[13\]$' renamemap.err || fail "variantrenamemap progress line"
# a contig left out of the map and absent from the FASTA: its lines dropped with an error line
printf '1\tchr1\n2\tchr2\n' > map2.txt
"$bin/variantrenamemap" ref.fa map2.txt < in.vcf > part.vcf 2> part.err || fail "variantrenamemap partial map"
[ "$(grep -vc '^#' part.vcf)" -eq 400 ] || fail "variantrenamemap kept lines of contig 3"
[ "$(grep -c '^\[E\] sequence 3 does not appear in FastA file provided$' part.err)" -eq 200 ] || fail "variantrenamemap error lines"

# --- variantrename
printf '>1\nACGT\n>2 x\nAC\n>3\nA\n' > plain.fa
"$bin/variantrename" plain.fa gz=1 < in.vcf > rename.vcf.gz 2> /dev/null || fail "variantrename"
check_bgzf rename.vcf.gz
diff <(zcat rename.vcf.gz | grep -v '^#') in.body > /dev/null || fail "variantrename changed data lines"
diff <(zcat rename.vcf.gz | grep '^##contig') <(printf '##contig=<ID=1,length=4>\n##contig=<ID=2,length=2>\n##contig=<ID=3,length=1>\n') || fail "variantrename contig lines"

# --- empty body: a valid BGZF file
grep '^#' in.vcf > head.vcf
"$bin/variantinfopick" filter=DP gz=1 < head.vcf > empty.vcf.gz || fail "empty body"
check_bgzf empty.vcf.gz

# --- errors: exit 1, the message, and no BGZF output that looks complete
printf '>1\nA\n>2\nC\n' > two.fa
set +e
"$bin/variantrename" two.fa gz=1 < in.vcf > cut.vcf.gz 2> cut.err; rc=$?
set -e
[ "$rc" -eq 1 ] || fail "variantrename with a contig outside the FASTA: exit $rc"
grep -q '^\[E\] sequence 3 does not appear in FastA file provided' cut.err || fail "variantrename message"
! has_eof cut.vcf.gz || fail "variantrename failed run left an end-of-file block"
printf '>1\nA\n>1 again\nC\n' > dup.fa
prog="$bin/variantrename"; check_error "duplicate FASTA names" "has more than one record named 1" dup.fa < in.vcf
prog="$bin/variantrenamemap"; check_error "missing FASTA" "missing.fa" missing.fa map.txt < in.vcf
prog="$bin/variantprefixfix"; check_error "missing prefix" "Argument index out of range in getUnparsedRestArg()" < in.vcf
prog="$bin/variantinfopick"
printf '##INFO=ID=DP\n' > bad.vcf; check_error "malformed INFO line" '\[E\] malformed INFO line' filter=DP < bad.vcf
printf '#CHROM\n1\t2\t3\n' > short.vcf; check_error "short data line" '\[E\] malformed short data line' filter=DP < short.vcf
head -c 3000 in.vcf.gz > cut.gz; check_error "truncated gzip input" "truncated" filter=DP < cut.gz
# a failed write (a full disk) fails the run, plain and BGZF
for gz in 0 1; do
  set +e
  "$bin/variantinfopick" filter=DP gz=$gz < in.vcf > /dev/full 2> full.err; rc=$?
  set -e
  [ "$rc" -eq 1 ] || fail "write to a full disk (gz=$gz): exit $rc"
  grep -q 'failed to write' full.err || fail "write to a full disk (gz=$gz): message '$(cat full.err)'"
done
finish
