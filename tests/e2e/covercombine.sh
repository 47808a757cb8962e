#!/usr/bin/env bash
# covercombine end to end: the binary outputs of plaincover for three BAMs over the same
# references, merged; every line it prints (the first merged position and every 65,536th after
# it) lists each file's depth at that position exactly as plaincover wrote it, including files
# that skip positions (mindepth); no file, bad and unsorted input files, option errors.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/program-harness.bash" covercombine

# three BAMs of random 100-base reads over two references of 150,000 and 90,000 bases
for s in 1 2 3; do
  awk -v seed=$s 'BEGIN {
    OFS = "\t"; srand(seed)
    print "@SQ", "SN:c1", "LN:150000"; print "@SQ", "SN:c2", "LN:90000"
    q = ""; seq = ""; for (j = 0; j < 100; j++) { seq = seq "C"; q = q "I" }
    for (i = 0; i < 800 * seed; i++) {
      r = rand() < 0.6 ? "c1" : "c2"; l = (r == "c1") ? 150000 : 90000
      print "x" i, 0, r, 1 + int(rand() * (l - 100)), 60, "100M", "*", 0, 0, seq, q
    }
  }' | samtools sort -o in$s.bam - 2>/dev/null
  "$bin/plaincover" -I in$s.bam -v 0 --binary 1 > d$s.bin
  "$bin/plaincover" -I in$s.bam -v 0 > d$s.txt
done
# a fourth file covering only positions of depth 1 or more
"$bin/plaincover" -I in1.bam -v 0 --binary 1 --mindepth 1 > d4.bin
"$bin/plaincover" -I in1.bam -v 0 --mindepth 1 > d4.txt

# the lines covercombine must print, from the text forms: one position per merged position, in
# (reference, position) order; line i is printed when i % 65536 == 0
expected() { # text files in file-id order
  awk 'FNR == 1 { f++ } { for (p = $2; p < $3; p++) print $1, p, f - 1, $4 }' "$@" | sort -k1,1n -k2,2n -k3,3n -S 200M |
  awk '{ key = $1 "\t" $2 } key != last { if (NR > 1) emit(); last = key; n = 0; list = "" } { n++; list = list "\t(" $3 "," $4 ")" } END { if (NR) emit() }
       function emit() { if (i % 65536 == 0) print last "\t" n list; i++ }'
}

run d1.bin d2.bin d3.bin
[ "$rc" -eq 0 ] || fail "three files: exit $rc: $(cat err)"
# every file covers all 240,000 positions: lines for positions 0, 65536, 131072 of c1 and 46608 of c2
[ "$(cut -f1,2,3 out | paste -sd' ')" = "$(printf '0\t0\t3 0\t65536\t3 0\t131072\t3 1\t46608\t3' | paste -sd' ')" ] || fail "three files: wrong positions: $(cut -f1-3 out | paste -sd' ')"
expected d1.txt d2.txt d3.txt > want3
cmp -s out want3 || fail "three files: lines differ from plaincover's depths: $(diff out want3 | head -4)"

run d4.bin d2.bin d1.bin d3.bin
[ "$rc" -eq 0 ] || fail "four files: exit $rc: $(cat err)"
expected d4.txt d2.txt d1.txt d3.txt > want4
cmp -s out want4 || fail "four files with one skipping depth 0: lines differ: $(diff out want4 | head -4)"
[ "$(wc -l < out)" -eq 4 ] || fail "four files: $(wc -l < out) lines"

# a file alone, and a file of one record: one line, positions after it merged silently
run d4.bin
expected d4.txt > want1
cmp -s out want1 || fail "one sparse file: lines differ"
printf '\0\0\0\0\0\0\0\0\012\0\0\0\0\0\0\0\015\0\0\0\0\0\0\0\005\0\0\0\0\0\0\0' > one.bin
run one.bin
[ "$rc" -eq 0 ] && [ "$(cat out)" = "$(printf '0\t10\t1\t(0,5)')" ] || fail "one record: exit $rc, '$(cat out)'"

# 65,537 merged positions: lines for the first and the last
printf '\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\001\0\001\0\0\0\0\0\002\0\0\0\0\0\0\0' > long.bin
run long.bin
[ "$rc" -eq 0 ] && [ "$(cat out)" = "$(printf '0\t0\t1\t(0,2)\n0\t65536\t1\t(0,2)')" ] || fail "65,537 positions: exit $rc, '$(cat out)'"

# no file: no output, status 0; the unused options are accepted
run --mindepth 3 --maxdepth 4 --binary 1 -v 0 -T x
[ "$rc" -eq 0 ] && [ ! -s out ] || fail "no file: exit $rc, output '$(cat out)'"

# errors: exit 1 and a message naming the file
head -c $(( $(stat -c %s d2.bin) - 5 )) d2.bin > cut.bin
check_error "truncated file" "cut.bin" d1.bin cut.bin
check_error "missing file" "" d1.bin nosuch.bin
# an unsorted file: the second reference's runs before the first's
n1=$(awk '$1 == 0' d1.txt | wc -l)
{ tail -c +$(( n1 * 32 + 1 )) d1.bin; head -c $(( n1 * 32 )) d1.bin; } > unsorted.bin
check_error "unsorted file" "unsorted.bin is not in position order: record $(( $(wc -l < d1.txt) - n1 + 1 ))" d2.bin unsorted.bin
check_error "help word" "" --help
check_error "unknown option" "" -x 1

finish
