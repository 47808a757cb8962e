#!/usr/bin/env bash
# linkerchart end to end: adapter lines, summary and both histograms in order on records tagged
# by a small generator; read lengths against samtools; an empty input; verbose; standard input
# as a terminal (refused without I, a named input read); help, version and input errors.
set -euo pipefail
source "$(dirname "$0")/lib/program-harness.bash" linkerchart

# runs linkerchart; sets rc, out and err
chart() {
  run "$@"
  out=$(cat out)
  err=$(cat err)
}
# the adapter lines: everything before the summary line
adapters() { awk '/^\[V\] processed /{ exit } { print }' <<<"$1"; }
# everything from the summary line on
report() { awk '/^\[V\] processed /{ on = 1 } on' <<<"$1"; }

# records of lengths 0 and 150 with "aa" values B and A (B first) and "qs" fields; one record
# carries both; "aa" of another type (an integer) is a text of its own
seq150=$(printf 'ACGT%.0s' $(seq 37))AC
q150=$(printf 'I%.0s' $(seq 150))
{
  printf '@HD\tVN:1.6\n@SQ\tSN:chr1\tLN:10000\n'
  printf 'a1\t4\t*\t0\t0\t*\t*\t0\t0\t%s\t%s\taa:Z:B\n' "$seq150" "$q150"
  printf 'a2\t4\t*\t0\t0\t*\t*\t0\t0\t*\t*\taa:Z:B\tqs:i:3\n'
  printf 'a3\t4\t*\t0\t0\t*\t*\t0\t0\t%s\t%s\taa:Z:A\n' "$seq150" "$q150"
  printf 'a4\t4\t*\t0\t0\t*\t*\t0\t0\t%s\t%s\tqs:i:7\n' "$seq150" "$q150"
  printf 'a5\t4\t*\t0\t0\t*\t*\t0\t0\t*\t*\n'
  printf 'a6\t4\t*\t0\t0\t*\t*\t0\t0\t%s\t%s\taa:i:12\n' "$seq150" "$q150"
} > tagged.sam
samtools view -b -o tagged.bam tagged.sam

want="[V] processed 6	6
RLhist[0]=2
RLhist[150]=4
Ahist[12]=1
Ahist[A]=1
Ahist[B]=2"

chart I=tagged.bam verbose=0
[ "$rc" -eq 0 ] || fail "tagged exit $rc: $err"
[ "$(report "$out")" = "$want" ] || fail "tagged report: got
$(report "$out")"
ad=$(adapters "$out")
[ "$(wc -l <<<"$ad")" -ge 2 ] || fail "too few adapter lines: $ad"
bad=$(awk -F'\t' 'NF != 2 || $1 == "" || $2 !~ /^[ACGTN]+$/' <<<"$ad")
[ -z "$bad" ] || fail "malformed adapter lines: $bad"
[ -z "$err" ] || fail "verbose=0 wrote to standard error: $err"
chart inputformat=sam I=tagged.sam
[ "$(report "$out")" = "$want" ] || fail "SAM input report: $(report "$out")"
chart verbose=0 < tagged.bam
[ "$rc" -eq 0 ] && [ "$(report "$out")" = "$want" ] && [ "$(adapters "$out")" = "$ad" ] || fail "from standard input: $out"

# --- read lengths of a random input agree with samtools
awk 'BEGIN { srand(7); print "@HD\tVN:1.6"
  for (i = 0; i < 3000; i++) { n = int(rand() * 40); s = ""; for (j = 0; j < n; j++) s = s "A"
    if (n == 0) print "r" i "\t4\t*\t0\t0\t*\t*\t0\t0\t*\t*"; else print "r" i "\t4\t*\t0\t0\t*\t*\t0\t0\t" s "\t*" } }' > random.sam
samtools view -b -o random.bam random.sam
chart I=random.bam verbose=0
peer=$(samtools view random.bam | awk -F'\t' '{ c[($10 == "*") ? 0 : length($10)]++ } END { for (l in c) print "RLhist[" l "]=" c[l] }' | sort -t'[' -k2,2n)
[ "$(grep '^RLhist' <<<"$out")" = "$peer" ] || fail "read lengths differ from samtools'"

# --- an empty input: adapters and a zero summary only
samtools view -H -b -o empty.bam tagged.bam
chart I=empty.bam
[ "$rc" -eq 0 ] && [ "$(report "$out")" = "[V] processed 0	0" ] && [ "$(adapters "$out")" = "$ad" ] || fail "empty input: $out"

# --- standard input a terminal: refused after the adapter lines without I; a named input is read
if script -qec "true" /dev/null >/dev/null 2>&1; then
  script -qec "'$prog' verbose=0 > tty.out 2> tty.err; echo \$? > tty.rc" /dev/null > /dev/null
  [ "$(cat tty.rc)" = 1 ] || fail "terminal on standard input: exit $(cat tty.rc)"
  grep -qx "Refusing to read binary data from terminal, please redirect standard input to pipe or file." tty.err || fail "terminal message: $(cat tty.err)"
  [ "$(cat tty.out)" = "$ad" ] || fail "terminal: the adapter lines should come first"
  script -qec "'$prog' verbose=0 I=tagged.bam > tty.out 2> tty.err; echo \$? > tty.rc" /dev/null > /dev/null
  [ "$(cat tty.rc)" = 0 ] && [ "$(report "$(cat tty.out)")" = "$want" ] || fail "terminal with I: exit $(cat tty.rc), $(cat tty.err)"
else
  echo "script cannot make a terminal here: terminal cases skipped" >&2
fi

# --- help and version; errors
chart -h
[ "$rc" -eq 0 ] && grep -q "^verbose=<\[1\]> : print progress report$" <<<"$err" && grep -q "^Key=Value pairs:$" <<<"$err" || fail "help: rc $rc, $err"
chart --version
[ "$rc" -eq 0 ] && grep -q "2.0.185" <<<"$err" && [ -z "$out" ] || fail "version: rc $rc, $err"
head -c $(( $(stat -c %s tagged.bam) / 2 )) tagged.bam > cut.bam
check_error "cut input" "unexpected [Ee][Oo][Ff]" I=cut.bam
check_error "missing input" "Failed to open file missing.bam" I=missing.bam
check_error "bad verbose" "Unable to parse argument x" verbose=x I=tagged.bam

finish
