#!/usr/bin/env bash
# groupsplit end to end: the same record sets as samtools split, every file passing quickcheck;
# SAM output; the renaming table (file names, RG fields, headers, merged groups, skipped lines);
# refused names, an output that is the input, a failing output, option and input errors.
set -euo pipefail
source "$(dirname "$0")/lib/program-harness.bash" groupsplit

# runs groupsplit; sets rc and err
gsplit() {
  run "$@"
  err=$(cat err)
}
# the read-group IDs of a file's header, and the RG values of its records, one a line
hdrgroups() { samtools view -H "$1" | awk -F'\t' '/^@RG/ { for (i = 2; i <= NF; i++) if ($i ~ /^ID:/) print substr($i, 4) }'; }
recgroups() { samtools view "$1" | awk -F'\t' '{ for (i = 12; i <= NF; i++) if ($i ~ /^RG:Z:/) print substr($i, 6) }' | sort -u; }
# every RG value of a file's records is a read group of its header
consistent() {
  local missing
  missing=$(comm -23 <(recgroups "$1") <(hdrgroups "$1" | sort -u))
  [ -z "$missing" ] || [ "$2" = "$missing" ] || fail "$1: records name read groups the header lacks: $missing"
}

s=ACGTACGTAC; q=IIIIIIIIII
{
  printf '@HD\tVN:1.6\tSO:coordinate\n@SQ\tSN:chr1\tLN:10000\n'
  printf '@RG\tID:A\tSM:sa\n@RG\tID:B\tSM:sb\n@RG\tID:C\tSM:sc\n@RG\tID:D\tSM:sd\n'
  # A, B and D have records, C none; r3 has no RG field, r4 names a group the header lacks
  printf 'r1\t0\tchr1\t100\t60\t10M\t*\t0\t0\t%s\t%s\tRG:Z:A\n' $s $q
  printf 'r2\t0\tchr1\t200\t60\t10M\t*\t0\t0\t%s\t%s\tRG:Z:B\tXX:i:5\n' $s $q
  printf 'r3\t0\tchr1\t300\t60\t10M\t*\t0\t0\t%s\t%s\n' $s $q
  printf 'r4\t0\tchr1\t400\t60\t10M\t*\t0\t0\t%s\t%s\tRG:Z:Q\n' $s $q
  printf 'r5\t16\tchr1\t500\t60\t10M\t*\t0\t0\t%s\t%s\tRG:Z:A\n' $s $q
  printf 'r6\t4\t*\t0\t0\t*\t*\t0\t0\t%s\t%s\tRG:Z:D\n' $s $q
} > in.sam
samtools view -b -o in.bam in.sam

# --- against samtools split: same records per file; a directory in the prefix is created
mkdir peer
samtools split -u peer/p_default.bam -f 'peer/p_%!.bam' in.bam
gsplit -I in.bam split/sub/p_
[ "$rc" -eq 0 ] || fail "split exit $rc: $err"
[ "$(cd split/sub && ls | tr '\n' ' ')" = "p_A.bam p_B.bam p_D.bam p_default.bam " ] \
  || fail "split files: $(ls split/sub | tr '\n' ' ') (no file for C, which has no records)"
for f in split/sub/*.bam; do
  samtools quickcheck "$f" || fail "$f fails quickcheck"
  cmp -s <(samtools view "$f") <(samtools view "peer/${f##*/}") || fail "$f holds other records than samtools split's"
  cmp -s <(samtools view -H --no-PG "$f") <(samtools view -H --no-PG in.bam) || fail "$f: the input header should stay unchanged"
done
[ "$(samtools view -c peer/p_C.bam)" -eq 0 ] || fail "samtools split gave C records"
grep -qx "\[F\]	0	A	split/sub/p_A.bam" <<<"$err" || fail "no [F] line for A: $err"
grep -qx "\[F\]	-1	\*	split/sub/p_default.bam" <<<"$err" || fail "no [F] line for the default file: $err"

# --- from standard input, as SAM text
gsplit --outputformat sam run1_ < in.bam
[ "$rc" -eq 0 ] || fail "sam exit $rc: $err"
head -c 4 run1_A.sam | grep -q '^@HD' || fail "run1_A.sam is not SAM text"
cmp -s <(grep -v '^@' run1_A.sam) <(samtools view peer/p_A.bam) || fail "run1_A.sam holds other records"

# --- renaming: A and B go to X (one file, one @RG line), D to Y, Q (not in the header) to Z;
# lines with one field or an empty field are skipped
printf 'A\tX\textra\nB\tX\nC\n\tW\nC\t\tW\nD\tY\nQ\tZ\nC\t\n' > table.tsv
gsplit -I in.bam --rgreplacetable table.tsv ren_
[ "$rc" -eq 0 ] || fail "rename exit $rc: $err"
[ "$(ls ren_* | tr '\n' ' ')" = "ren_X.bam ren_Y.bam ren_default.bam " ] || fail "rename files: $(ls ren_* | tr '\n' ' ')"
for f in ren_*.bam; do samtools quickcheck "$f" || fail "$f fails quickcheck"; done
[ "$(samtools view ren_X.bam | cut -f1 | tr '\n' ' ')" = "r1 r2 r5 " ] || fail "ren_X.bam records: $(samtools view ren_X.bam | cut -f1)"
[ "$(recgroups ren_X.bam)" = "X" ] || fail "ren_X.bam RG values: $(recgroups ren_X.bam)"
[ "$(recgroups ren_Y.bam)" = "Y" ] || fail "ren_Y.bam RG values: $(recgroups ren_Y.bam)"
[ "$(samtools view ren_default.bam | cut -f1,12- | tr '\n' ' ')" = "r3 r4	RG:Z:Z " ] || fail "ren_default.bam: $(samtools view ren_default.bam | cut -f1,12-)"
[ "$(hdrgroups ren_X.bam | tr '\n' ' ')" = "X C Y " ] || fail "renamed header read groups: $(hdrgroups ren_X.bam | tr '\n' ' ')"
samtools view -H ren_X.bam | grep -q $'^@RG\tID:X\tSM:sa$' || fail "the first of the merged @RG lines should stay"
samtools view ren_X.bam | grep r2 | grep -q $'XX:i:5' || fail "other aux fields should stay"
consistent ren_X.bam ""
consistent ren_Y.bam ""
consistent ren_default.bam Z
grep -qx "\[F\]	0	A	ren_X.bam" <<<"$err" && grep -qx "\[F\]	1	B	ren_X.bam" <<<"$err" || fail "[F] lines should name the old groups: $err"

# --- a source named twice
printf 'A\tX\nA\tY\n' > twice.tsv
gsplit -I in.bam --rgreplacetable twice.tsv twice_
[ "$rc" -eq 1 ] && [ "$err" = "[E] read group A appears multple times as source in replacement file twice.tsv" ] || fail "twice: rc $rc, $err"

# --- names that would leave the prefix's directory or meet the default file
for name in "a/b" ".." "default"; do
  printf 'A\t%s\n' "$name" > bad.tsv
  mkdir -p bad && gsplit -I in.bam --rgreplacetable bad.tsv bad/p_
  [ "$rc" -eq 1 ] || fail "new name '$name' exit $rc"
  grep -q "read group name \"$name\"" <<<"$err" || fail "new name '$name': $err"
  [ ! -e "bad/p_a" ] || fail "new name '$name' made a directory"
done
samtools view -b -o slash.bam <(printf '@HD\tVN:1.6\n@RG\tID:../x\n@RG\tID:default\nr1\t4\t*\t0\t0\t*\t*\t0\t0\tA\tI\tRG:Z:../x\nr2\t4\t*\t0\t0\t*\t*\t0\t0\tA\tI\tRG:Z:default\n')
gsplit -I slash.bam sl/p_
[ "$rc" -eq 1 ] && grep -q 'read group name "../x"' <<<"$err" || fail "header id ../x: rc $rc, $err"
[ ! -e x.bam ] || fail "header id ../x wrote outside the prefix's directory"
samtools view -b -o dflt.bam <(printf '@HD\tVN:1.6\n@RG\tID:default\nr2\t4\t*\t0\t0\t*\t*\t0\t0\tA\tI\tRG:Z:default\n')
gsplit -I dflt.bam dflt_
[ "$rc" -eq 1 ] && grep -q 'read group name "default"' <<<"$err" || fail "header id default: rc $rc, $err"

# --- an output that is the input is refused and the input stays whole
cp in.bam p_A.bam
gsplit -I p_A.bam p_
[ "$rc" -eq 1 ] && grep -q "is the input" <<<"$err" || fail "output = input: rc $rc, $err"
cmp -s p_A.bam in.bam || fail "the input was overwritten"

# --- a failing output (a full device) ends the run with status 1
mkdir full && ln -s /dev/full full/p_A.bam
gsplit -I in.bam full/p_
[ "$rc" -eq 1 ] && [ -n "$err" ] || fail "full output: rc $rc"

# --- no records: no file; no prefix: the usage line; input and option errors
samtools view -H -b -o empty.bam in.bam
mkdir none && gsplit -I empty.bam none/p_
[ "$rc" -eq 0 ] && [ -z "$(ls none)" ] || fail "empty input: rc $rc, files $(ls none)"
gsplit -I in.bam
[ "$rc" -eq 1 ] && grep -q "^\[E\] usage: .*groupsplit <outprefix>$" <<<"$err" || fail "usage: rc $rc, $err"
head -c $(( $(stat -c %s in.bam) / 2 )) in.bam > cut.bam
check_error "cut input" "unexpected [Ee][Oo][Ff]" -I cut.bam c_
check_error "missing input" "Failed to open file missing.bam" -I missing.bam m_
check_error "missing table" "Failed to open file missing.tsv" --rgreplacetable missing.tsv -I in.bam t_
check_error "unknown format" "unknown/unsupported output format cram" --outputformat cram -I in.bam f_
check_error "unknown option" "long key nosuch is unknown" --nosuch 1 x_

finish
