#!/usr/bin/env bash
# hitsxmlconv end to end on real blastn -outfmt 5 output: generated subjects (one with a
# description, one holding a near-copy of a segment, so that one query has a second HSP) and
# queries (clipped, with an insertion and a deletion, reverse, with a mismatch, one matching
# nothing). The BAM passes samtools quickcheck; every record's position, strand, clips and
# CIGAR agree with its HSP in the XML; = and X agree with the bases; the sequence is the
# query or its reverse complement. Then hitfrac, range, and the errors: a damaged XML, two
# subjects with one short name, an HSP that disagrees with the FASTA, a missing FASTA file.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/program-harness.bash" hitsxmlconv
for t in blastn makeblastdb samtools; do
  command -v "$t" >/dev/null || { echo "FAIL: $t not installed (scripts/setup)" >&2; exit 1; }
done

awk 'BEGIN {
  srand(17); split("A C G T", b, " ")
  for (i = 0; i < 4000; i++) c1 = c1 b[1 + int(rand() * 4)]
  for (i = 0; i < 3000; i++) c2 = c2 b[1 + int(rand() * 4)]
  # a near-copy of c1[3001..3400] at the start of c2 (one change in 40): second HSP of q4
  seg = substr(c1, 3001, 400); cp = ""
  for (i = 1; i <= 400; i++) { x = substr(seg, i, 1); if (i % 40 == 20) x = (x == "A") ? "C" : "A"; cp = cp x }
  c2 = cp substr(c2, 401)
  print ">chr1 first subject, with a description" > "hits.fa"
  for (i = 1; i <= 4000; i += 70) print substr(c1, i, 70) > "hits.fa"
  print ">chr2" > "hits.fa"
  for (i = 1; i <= 3000; i += 70) print substr(c2, i, 70) > "hits.fa"
  r = ""; for (i = 0; i < 20; i++) r = r b[1 + int(rand() * 4)]
  s = substr(c1, 501, 300); s = substr(s, 1, 100) "A" substr(s, 101, 100) substr(s, 206)
  print ">q1 clipped with indels\n" r s substr(r, 1, 13) > "q.fa"
  t = substr(c2, 1001, 250); rc = ""
  for (i = 250; i >= 1; i--) { x = substr(t, i, 1); rc = rc (x == "A" ? "T" : x == "C" ? "G" : x == "G" ? "C" : "A") }
  print ">q2 reverse\n" rc > "q.fa"
  m = substr(c1, 2001, 200); m = substr(m, 1, 50) (substr(m, 51, 1) == "A" ? "C" : "A") substr(m, 52)
  print ">q3\n" m "ACGTACGTAC" > "q.fa"
  print ">q4 two places\n" seg > "q.fa"
  n = ""; for (i = 0; i < 200; i++) n = n "ACGTTGCA"
  print ">q5 nothing\n" n > "q.fa"
}'
makeblastdb -in hits.fa -dbtype nucl -out db >/dev/null
blastn -query q.fa -db db -outfmt 5 -dust no > r.xml

run hits.fa q.fa < r.xml
[ "$rc" -eq 0 ] || fail "convert: exit $rc: $(tail -3 err)"
cp out r.bam
samtools quickcheck r.bam || fail "samtools quickcheck"
[ "$(samtools view -H r.bam | grep -c '^@SQ')" -eq 2 ] || fail "two @SQ lines"
samtools view -H r.bam | grep -q $'^@SQ\tSN:chr1\tLN:4000$' || fail "@SQ name is the short name"

# HSPs of the XML: query name, hit short name, hsp index within the query, query-from/to, hit-from/to, frames
awk '
  /<Iteration>/ { h = 0 }
  /<Iteration_query-def>/ { q = $0; sub(/.*<Iteration_query-def>/, "", q); sub(/<.*/, "", q); split(q, qq, " ") }
  /<Hit_def>/ { d = $0; sub(/.*<Hit_def>/, "", d); sub(/<.*/, "", d); split(d, dd, " ") }
  { if (match($0, /<Hsp_[a-z-]+>[^<]*</)) { k = substr($0, RSTART + 1, RLENGTH - 2); split(k, kv, ">"); v[kv[1]] = kv[2] } }
  /<\/Hsp>/ { print qq[1], dd[1], h++, v["Hsp_query-from"], v["Hsp_query-to"], v["Hsp_hit-from"], v["Hsp_hit-to"], v["Hsp_query-frame"], v["Hsp_hit-frame"], v["Hsp_score"] }
' r.xml > hsps.txt
[ "$(awk '$1 == "q4"' hsps.txt | wc -l)" -ge 2 ] || fail "fixture: q4 has fewer than two HSPs"

# every record against its HSP (found by name, hit and ZD..ZG): position, flags, clips, spans
samtools view r.bam | awk -v hsps=hsps.txt '
  BEGIN { while ((getline l < hsps) > 0) { split(l, f, " "); key = f[1] " " f[2] " " f[4] " " f[5] " " f[6] " " f[7]; idx[key] = f[3]; qf[key] = f[8]; hf[key] = f[9] } }
  {
    for (i = 12; i <= NF; i++) { split($i, t, ":"); tag[t[1]] = t[3] }
    key = $1 " " $3 " " tag["ZD"] " " tag["ZE"] " " tag["ZF"] " " tag["ZG"]
    if (!(key in idx)) { print "no HSP for " key; bad = 1; next }
    lo = (tag["ZF"] < tag["ZG"]) ? tag["ZF"] : tag["ZG"]; hi = tag["ZF"] + tag["ZG"] - lo
    qlo = (tag["ZD"] < tag["ZE"]) ? tag["ZD"] : tag["ZE"]; qhi = tag["ZD"] + tag["ZE"] - qlo
    want = (idx[key] > 0 ? 256 : 0) + (qf[key] * hf[key] < 0 ? 16 : 0)
    if ($2 != want) { print $1 ": flag " $2 " want " want; bad = 1 }
    if ($4 != lo) { print $1 ": pos " $4 " want " lo; bad = 1 }
    c = $6; refspan = 0; qspan = 0; first = ""; last = ""
    while (match(c, /^[0-9]+[MIDS=X]/)) {
      n = substr(c, 1, RLENGTH - 1) + 0; op = substr(c, RLENGTH, 1); c = substr(c, RLENGTH + 1)
      if (first == "") first = (op == "S") ? n : 0
      last = (op == "S") ? n : 0
      if (op ~ /[=XD]/) refspan += n
      if (op ~ /[=XI]/) qspan += n
    }
    if (refspan != hi - lo + 1) { print $1 ": reference span " refspan " want " hi - lo + 1; bad = 1 }
    if (qspan != qhi - qlo + 1) { print $1 ": query span " qspan " want " qhi - qlo + 1; bad = 1 }
    fc = (int($2 / 16) % 2 ? last : first)
    if (fc != qlo - 1) { print $1 ": front clip " fc " want " qlo - 1; bad = 1 }
    if (first + qspan + last != length($10)) { print $1 ": CIGAR length differs from the sequence"; bad = 1 }
    seen++
  }
  END { if (seen == 0) print "no records"; exit bad || seen == 0 }' > check.txt || fail "records against HSPs: $(head -5 check.txt)"
# records: each query's first HSP and those scoring at least 0.8 of it
want=$(awk '$3 == 0 { best[$1] = $10 } $3 == 0 || $10 >= 0.8 * best[$1] { n++ } END { print n }' hsps.txt)
[ "$(samtools view -c r.bam)" -eq "$want" ] || fail "record count $(samtools view -c r.bam), want $want"
[ "$(samtools view -c -F 256 r.bam)" -eq 4 ] || fail "one primary record for each of q1-q4"
samtools view r.bam | awk '$1 == "q2" && $2 == 16 && $6 == "250=" { ok = 1 } END { exit !ok }' || fail "q2 reverse"
samtools view r.bam | awk '$1 == "q3" && $2 == 0 && $6 == "50=1X149=10S" { ok = 1 } END { exit !ok }' || fail "q3 mismatch and clip"
samtools view r.bam | awk '$1 == "q4" && $2 == 256 { ok = 1 } END { exit !ok }' || fail "q4 secondary HSP"

# = and X agree with the bases (samtools calmd recomputes NM from the reference)
samtools faidx hits.fa 2>/dev/null || true
sed 's/^>\([^ ]*\).*/>\1/' hits.fa > ref.fa
samtools view -h r.bam | samtools calmd - ref.fa 2>/dev/null | awk '!/^@/ {
  c = $6; x = 0; id = 0
  while (match(c, /^[0-9]+[MIDS=X]/)) { n = substr(c, 1, RLENGTH - 1) + 0; op = substr(c, RLENGTH, 1); c = substr(c, RLENGTH + 1); if (op == "X") x += n; if (op ~ /[ID]/) id += n }
  for (i = 12; i <= NF; i++) if ($i ~ /^NM:i:/) nm = substr($i, 6) + 0
  if (nm != x + id) { print $1 " NM " nm " want " x + id; bad = 1 } }
  END { exit bad }' > nm.txt || fail "X and = against the reference: $(cat nm.txt)"

# hitfrac 1.0 drops q4's weaker HSP
run hits.fa q.fa hitfrac=1.0 < r.xml
[ "$rc" -eq 0 ] && [ "$(samtools view -c -f 256 out)" -eq 0 ] || fail "hitfrac=1.0 kept secondary HSPs"
# range: compared with the full header text (chr1 alone never matches chr1's header); a start
run hits.fa q.fa range=chr2 < r.xml
[ "$rc" -eq 0 ] || fail "range=chr2: exit $rc"
[ "$(samtools view out | awk '$3 != "chr2"' | wc -l)" -eq 0 ] && [ "$(samtools view -c out)" -ge 2 ] || fail "range=chr2 kept records elsewhere"
grep -q '^\[E\] dropping chr1 first subject, with a description:' err || fail "range: no dropping line"
run hits.fa q.fa "range=chr1 first subject, with a description:2500" < r.xml
[ "$rc" -eq 0 ] && [ "$(samtools view out | awk '$3 == "chr1" && $4 < 2000' | wc -l)" -eq 0 ] \
  && [ "$(samtools view -c out)" -ge 1 ] || fail "range with a start"
run hits.fa q.fa range=chr1 < r.xml
[ "$rc" -eq 0 ] && [ "$(samtools view out | awk '$3 == "chr1"' | wc -l)" -eq 0 ] || fail "range=chr1 matched a header with a description"
check_error "range not a number" "part after colon contains no minus and is not a number" hits.fa q.fa range=chr2:1x < r.xml
check_error "range end not a number" "(end point is not a number)" hits.fa q.fa range=chr2:1-y < r.xml

# errors: damaged XML (no end-of-file block then), duplicate short names, disagreeing HSP, files
head -c 3000 r.xml > cut.xml
check_error "truncated XML" "XML parsing error" hits.fa q.fa < cut.xml
[ "$(tail -c 28 out | od -An -tx1 | tr -d ' \n')" != "1f8b08040000000000ff0600424302001b0003000000000000000000" ] || fail "failed run ends with an end-of-file block"
{ cat hits.fa; printf '>chr2 again\nACGT\n'; } > dup.fa
check_error "two subjects with one short name" "chr2" dup.fa q.fa < r.xml
sed '0,/<Hsp_hseq>[ACGT]/s/<Hsp_hseq>\([ACGT]\)/<Hsp_hseq>N/' r.xml > bad.xml
check_error "aligned hit text against the FASTA" "q1 clipped with indels" hits.fa q.fa < bad.xml
sed '0,/<Hsp_qseq>[ACGT]/s/<Hsp_qseq>[ACGT]/<Hsp_qseq>/' r.xml > short.xml
check_error "aligned texts of unequal length" "q1 clipped with indels" hits.fa q.fa < short.xml
check_error "missing FASTA" "" missing.fa q.fa < r.xml
check_error "one FASTA only" "" hits.fa < r.xml
printf '<?xml version="1.0"?>\n<!DOCTYPE x [<!ENTITY e SYSTEM "file:///etc/passwd">]>\n<BlastOutput><Iteration><Iteration_query-def>&e;</Iteration_query-def></Iteration></BlastOutput>\n' > ext.xml
run hits.fa q.fa < ext.xml
grep -q 'root:' err && fail "external entity was loaded"
finish
