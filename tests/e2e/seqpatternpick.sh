#!/usr/bin/env bash
# seqpatternpick end to end: records picked by a full match of the short name are written as
# samtools faidx -n 80 writes them (headers shortened, sequence wrapped at 80); gzip input and
# output (checked by gzip -t), the single-line, data-only, upper-case, long-name and width
# switches, verbose lines, and errors: a bad expression, a width of 0, a damaged gzip input,
# an output that cannot be written.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/program-harness.bash" seqpatternpick

# six records of 0 to 700 bases in lines of 60, names with descriptions
awk 'BEGIN {
  srand(5); split("A C G T a c g t", b, " ")
  n = split("chr1 chr2 chr3 chr10 scaffold_1 chrX", names, " ")
  for (i = 1; i <= n; i++) {
    print ">" names[i] " description " i
    len = (i == 5) ? 1 : int(rand() * 700) + 81
    s = ""
    for (j = 0; j < len; j++) s = s b[1 + int(rand() * 8)]
    for (j = 1; j <= len; j += 60) print substr(s, j, 60)
  }
}' > in.fa
samtools faidx in.fa

# picked records equal samtools faidx -n 80 on the same names
run 'chr[0-9]+' < in.fa
[ "$rc" -eq 0 ] || fail "pick: exit $rc: $(cat err)"
samtools faidx -n 80 in.fa chr1 chr2 chr3 chr10 > want.fa
cmp -s out want.fa || fail "pick: output differs from samtools faidx -n 80"

# the match is a full one: chr1 does not pick chr10
run 'chr1' < in.fa
samtools faidx -n 80 in.fa chr1 > want1.fa
cmp -s out want1.fa || fail "full match: chr1 picked more than chr1"

# gzip input, gzip output
gzip -c in.fa > in.fa.gz
run -g 'chr[0-9]+' < in.fa.gz
[ "$rc" -eq 0 ] || fail "gzip: exit $rc: $(cat err)"
gzip -t out 2>/dev/null || fail "gzip: output fails gzip -t"
cmp -s <(gzip -dc out) want.fa || fail "gzip: inflated output differs"

# single line, long name, upper case, width
run -s -L -u 'scaffold_1|chrX' < in.fa
awk '/^>/ { if (s != "") print toupper(s); print; s = ""; next } { s = s $0 } END { print toupper(s) }' in.fa |
  awk '/^>/ { keep = ($1 == ">scaffold_1" || $1 == ">chrX") } keep' > want.s
cmp -s out want.s || fail "single line, long name, upper case"
run -l60 'chr2' < in.fa
samtools faidx -n 60 in.fa chr2 > want60.fa
cmp -s out want60.fa || fail "-l60 differs from samtools faidx -n 60"
run --dataonly 'chr[12]' < in.fa
[ "$(cat out)" = "$(samtools faidx -n 100000 in.fa chr1 chr2 | grep -v '^>' | tr -d '\n')" ] || fail "data only"
[ "$(tail -c 1 out | od -An -c | tr -d ' ')" != '\n' ] || fail "data only ends with a line end"

# verbose
run --verbose 'chr3' < in.fa
[ "$(grep -c '^\[K\] keeping chr3$' err)" -eq 1 ] || fail "verbose keeping"
[ "$(grep -c '^\[K\] discarding ' err)" -eq 5 ] || fail "verbose discarding"

# help, version, errors
run -h
[ "$rc" -eq 0 ] && grep -q -- '-l<cols>' err && grep -q 'line length (default: 80)' err || fail "help"
run
[ "$rc" -eq 0 ] && grep -q 'usage: ' err || fail "no expression gives the help"
check_error "bad expression" "" '(' < in.fa
check_error "width 0" "line length" -l0 'chr1' < in.fa
check_error "width not a number" "cannot parse x as unsigned numeric" -lx 'chr1' < in.fa
head -c 300 in.fa.gz > cut.gz
check_error "truncated gzip input" "" 'chr[0-9]+' < cut.gz
[ ! -s out ] || [ "$(wc -c < out)" -lt "$(wc -c < want.fa)" ] || fail "truncated input gave full output"
set +e; "$prog" 'chr[0-9]+' < in.fa > /dev/full 2>err; rc=$?; set -e
[ "$rc" -eq 1 ] || fail "/dev/full: exit $rc"
grep -q 'failed to write output' err || fail "/dev/full: message $(cat err)"
finish
