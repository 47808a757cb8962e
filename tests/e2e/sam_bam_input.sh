#!/usr/bin/env bash
# SAM/BAM input through a whole program (clonegauge): what samtools accepts reads, what it
# refuses does not pass. Records at the largest SAM position with clips are marked; a samtools BAM
# whose records carry FLAG bit 0x8000 goes through with the bit kept; SAM text with signs, CRLF
# line ends and sequence letters without a BAM code reads as samtools reads it; a record with
# reference id -2, and a BAM without its end-of-file block, are refused with exit 1.
set -euo pipefail
: "${ORVANE_BIN:?}"
source "$(dirname "${BASH_SOURCE[0]}")/lib/clonegauge-harness.bash"
flags() { samtools view "$1" | cut -f1,2 | tr '\t' ' ' | tr '\n' ';'; }

# --- POS 2^31-1 with clips: two equal reverse reads, the second (lower quality) a duplicate
{
  printf '@HD\tVN:1.6\tSO:coordinate\n@SQ\tSN:c\tLN:2147483647\n'
  printf 'a\t16\tc\t2147483647\t60\t4M10S\t*\t0\t0\tACGTACGTACGTAC\tIIIIIIIIIIIIII\n'
  printf 'b\t16\tc\t2147483647\t60\t4M10S\t*\t0\t0\tACGTACGTACGTAC\t55555555555555\n'
} | samtools view -b -o last.bam -
run I=last.bam O=last.out.bam M=last.met
[ "$rc" -eq 0 ] || fail "last position: exit $rc: $err"
[ "$(flags last.out.bam)" = "a 16;b 1040;" ] || fail "last position: flags $(flags last.out.bam)"

# --- FLAG bit 0x8000 from samtools, with ordinary bins; kept in our output
{
  printf '@HD\tVN:1.6\tSO:coordinate\n@SQ\tSN:c\tLN:100000\n'
  printf 'p\t32867\tc\t100\t60\t10M\t=\t300\t210\tACGTACGTAC\tIIIIIIIIII\n'
  printf 'q\t99\tc\t100\t60\t10M\t=\t300\t210\tACGTACGTAC\t5555555555\n'
  printf 'p\t32915\tc\t300\t60\t10M\t=\t100\t-210\tACGTACGTAC\tIIIIIIIIII\n'
  printf 'q\t147\tc\t300\t60\t10M\t=\t100\t-210\tACGTACGTAC\t5555555555\n'
} | samtools view -b -o bit.bam -
run I=bit.bam O=bit.out.bam M=bit.met
[ "$rc" -eq 0 ] || fail "bit 0x8000: exit $rc: $err"
samtools quickcheck bit.out.bam || fail "bit 0x8000: samtools refuses our output"
[ "$(flags bit.out.bam)" = "p 32867;q 1123;p 32915;q 1171;" ] || fail "bit 0x8000: flags $(flags bit.out.bam)"

# --- SAM text: '+' signs, CRLF line ends, letters without a BAM code (stored as N)
{
  printf '@HD\tVN:1.6\tSO:coordinate\r\n@SQ\tSN:c\tLN:+1000\r\n' | sed 's/LN:+1000/LN:1000/'
  printf 'r\t+0\tc\t+100\t60\t4M\t*\t0\t+0\tACUT\tIIII\tXA:i:+5\r\n'
} > text.sam
run I=text.sam inputformat=sam O=text.out.bam M=text.met
[ "$rc" -eq 0 ] || fail "SAM text: exit $rc: $err"
[ "$(samtools view text.out.bam)" = "$(printf 'r\t0\tc\t100\t60\t4M\t*\t0\t0\tACNT\tIIII\tXA:i:5')" ] \
  || fail "SAM text: $(samtools view text.out.bam)"
grep -qF 'stored as N' err || fail "SAM text: no warning for U: $err"

# --- refused: reference id -2 (samtools refuses such a file too), and no end-of-file block
{
  printf '@HD\tVN:1.6\tSO:coordinate\n@SQ\tSN:c\tLN:1000\n'
  printf 'a\t0\tc\t100\t60\t4M\t*\t0\t0\tACGT\tIIII\n'
  printf 'b\t0\tc\t200\t60\t4M\t*\t0\t0\tACGT\tIIII\n'
} | samtools view -b -o plain.bam -
run I=plain.bam O=plain.out.bam M=plain.met
[ "$rc" -eq 0 ] || fail "plain input: exit $rc: $err"
python3 - plain.bam neg.bam <<'PY'
import struct, subprocess, sys
raw = subprocess.run(['bgzip', '-dc', sys.argv[1]], check=True, capture_output=True).stdout
l_text = struct.unpack_from('<i', raw, 4)[0]
off = 8 + l_text
n_ref = struct.unpack_from('<i', raw, off)[0]
off += 4
for _ in range(n_ref):
    off += 4 + struct.unpack_from('<i', raw, off)[0] + 4
raw = bytearray(raw)
struct.pack_into('<i', raw, off + 4, -2)  # refID of the first record
subprocess.run(['bgzip', '-c'], input=bytes(raw), check=True, stdout=open(sys.argv[2], 'wb'))
PY
if samtools view neg.bam >/dev/null 2>&1; then fail "samtools reads refID -2 (fixture wrong)"; fi
run I=neg.bam O=neg.out.bam M=neg.met
[ "$rc" -eq 1 ] || fail "refID -2: exit $rc"
grep -qF 'validity_bad_refid' err || fail "refID -2: $err"
head -c $(( $(stat -c %s plain.bam) - 28 )) plain.bam > noeof.bam
run I=noeof.bam O=noeof.out.bam M=noeof.met
[ "$rc" -eq 1 ] || fail "no end-of-file block: exit $rc"
grep -qF 'BGZF end-of-file block missing: file is truncated' err || fail "no end-of-file block: $err"
[ -z "$(ls -A tmp)" ] || fail "temporary files left: $(ls tmp)"

if [ "$fails" -ne 0 ]; then
  echo "$fails failure(s)" >&2
  exit 1
fi
echo "sam_bam_input: all checks passed"
