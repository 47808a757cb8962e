#!/usr/bin/env bash
# The key=value program frame and the temporary-file register, seen from outside: version and
# help words, the help table, option errors, and temporary files on exit, on error and on signals.
set -euo pipefail
: "${ORVANE_TESTTOOLS:?}"
kv="$(cd "$ORVANE_TESTTOOLS" && pwd)/kvdemo"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fails=0
fail() { echo "FAIL: $*" >&2; fails=$((fails + 1)); }

# runs kvdemo with the arguments; sets rc, out, err
run() {
  set +e
  "$kv" "$@" >"$work/out" 2>"$work/err"
  rc=$?
  set -e
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}

# version and help words: the first of them decides, and the tool does not run
run -v -h
[ "$rc" -eq 0 ] || fail "-v -h exit $rc"
[ "$(wc -l <"$work/err")" -eq 2 ] || fail "-v -h prints more than the banner: $err"
[ "$(grep -o orvane "$work/err" | wc -l)" -ge 2 ] || fail "banner does not name orvane twice"
grep -q '2\.0\.185' "$work/err" || fail "banner lacks the version"
[ -z "$out" ] || fail "-v ran the tool"

run --version
[ "$rc" -eq 0 ] && [ "$(wc -l <"$work/err")" -eq 2 ] || fail "--version"

for words in "-h -v" "--help" "n=5 -h" "word --help -v"; do
  # shellcheck disable=SC2086
  run $words
  [ "$rc" -eq 0 ] || fail "$words exit $rc"
  [ -z "$out" ] || fail "$words ran the tool"
  grep -qx 'Key=Value pairs:' "$work/err" || fail "$words: no help"
done

# the help table: banner, empty line, title, empty line, table, empty line
run -h
banner=$(head -n 2 "$work/err")
[ "$(sed -n 3p "$work/err")" = "" ] && [ "$(sed -n 4p "$work/err")" = "Key=Value pairs:" ] \
  && [ "$(sed -n 5p "$work/err")" = "" ] && [ "$(tail -n 1 "$work/err")" = "" ] || fail "help layout: $err"
cols=$(sed -n '6,$p' "$work/err" | grep ' : ' | awk '{ print index($0, " : ") }' | sort -u)
[ "$(echo "$cols" | wc -l)" -eq 1 ] || fail "the ' : ' column does not line up: $cols"
[ "$(sed -n '6,$p' "$work/err" | grep -c ' : ')" -eq 7 ] || fail "help table rows"
grep -q '^level=<\[-1\]> *: a signed number$' "$work/err" || fail "help row of level"
[ "$banner" = "$("$kv" -v 2>&1)" ] || fail "help banner differs from the version banner"

# values reach the tool
run n=12k level=-4 name="a b" word
[ "$rc" -eq 0 ] && [ "$out" = "n=12288 level=-4 name=a" ] || fail "values: rc=$rc out=$out err=$err"
run n=1E
[ "$out" = "n=1000000000000000000 level=-1 name=x" ] || fail "1E: $out"

# option errors: exit 1, the message on standard error, nothing on standard output
while IFS='|' read -r arg msg; do
  run "$arg"
  [ "$rc" -eq 1 ] || fail "$arg exit $rc"
  [ -z "$out" ] || fail "$arg wrote output: $out"
  grep -qF "$msg" "$work/err" || fail "$arg message: $err"
done <<'CASES'
n=12KB|Value 12KB for key n has unknown suffix KB
n=-5|Value -5 for key n is not a representation of an unsigned numerical value.
n=16e|Value 16e for key n is out of range.
level=abc|Unable to parse argument abc as type int
tmpcount=-1|Unable to parse argument -1 as type unsigned int
CASES

# temporary files: removed at normal exit and on the error path
run tmpfile="$work/t" tmpcount=3
[ "$rc" -eq 0 ] || fail "tmp run exit $rc"
[ -z "$(ls "$work" | grep '^t_')" ] || fail "temporary files left after exit"
run tmpfile="$work/t" tmpcount=3 fail=1
[ "$rc" -eq 1 ] && grep -qF '[E] failing on request' "$work/err" || fail "fail=1: rc=$rc err=$err"
[ -z "$(ls "$work" | grep '^t_')" ] || fail "temporary files left after an error"

# the default prefix lies in the current directory and is removed too
mkdir "$work/cwd"
(cd "$work/cwd" && "$kv" tmpcount=2 >/dev/null 2>&1) || fail "default prefix run"
[ -z "$(ls -A "$work/cwd")" ] || fail "default temporary files left: $(ls -A "$work/cwd")"

# signals: the files go and the process dies of the signal. Job control on, so that the
# background job starts with SIGINT at its default (a script's background jobs otherwise start
# with it ignored, and an ignored signal stays ignored)
set -m
for sig in INT TERM PIPE HUP; do
  rm -f "$work/ready"
  "$kv" tmpfile="$work/s$sig" tmpcount=3 wait=1 >"$work/ready" 2>"$work/err" &
  pid=$!
  for _ in $(seq 1 600); do
    grep -q '^ready$' "$work/ready" 2>/dev/null && break
    sleep 0.05
  done
  grep -q '^ready$' "$work/ready" || fail "$sig: program did not get ready"
  [ "$(ls "$work" | grep -c "^s${sig}_")" -eq 3 ] || fail "$sig: temporary files were not created"
  kill -s "$sig" "$pid"
  set +e
  wait "$pid"
  rc=$?
  set -e
  want=$((128 + $(kill -l "$sig")))
  [ "$rc" -eq "$want" ] || fail "$sig: exit status $rc, want $want"
  [ "$(ls "$work" | grep -c "^s${sig}_")" -eq 0 ] || fail "$sig: temporary files left"
done
set +m

# a signal ignored at the start (SIGHUP under nohup) stays ignored; SIGTERM then still ends the
# run and removes the files
rm -f "$work/ready"
nohup "$kv" tmpfile="$work/n" tmpcount=2 wait=1 >"$work/ready" 2>"$work/err" &
pid=$!
for _ in $(seq 1 600); do
  grep -q '^ready$' "$work/ready" 2>/dev/null && break
  sleep 0.05
done
kill -s HUP "$pid"
sleep 0.3
kill -0 "$pid" 2>/dev/null || fail "nohup: SIGHUP ended the run"
[ "$(ls "$work" | grep -c '^n_')" -eq 2 ] || fail "nohup: temporary files gone while running"
kill -s TERM "$pid"
set +e
wait "$pid"
rc=$?
set -e
[ "$rc" -eq $((128 + 15)) ] || fail "nohup: exit status $rc after SIGTERM"
[ "$(ls "$work" | grep -c '^n_')" -eq 0 ] || fail "nohup: temporary files left"

# unknown keys: the run goes on, with one warning per unknown key naming the closest known key
run INPUT=x.bam nn=4 LEVEL=2 n=5
[ "$rc" -eq 0 ] && [ "$out" = "n=5 level=-1 name=x" ] || fail "unknown keys: rc=$rc out=$out"
[ "$(grep -c '^\[W\] unknown key' "$work/err")" -eq 3 ] || fail "unknown keys: warnings $err"
grep -qxF '[W] unknown key INPUT ignored (did you mean n?)' "$work/err" || fail "INPUT warning: $err"
grep -qxF '[W] unknown key nn ignored (did you mean n?)' "$work/err" || fail "nn warning: $err"
grep -qxF '[W] unknown key LEVEL ignored (did you mean level?)' "$work/err" || fail "LEVEL warning: $err"
run n=5 level=1 name=y tmpcount=0 wait=0 fail=0
[ -z "$err" ] || fail "known keys warned about: $err"

[ "$fails" -eq 0 ] || { echo "$fails failures" >&2; exit 1; }
echo "keyvalue_frame: all checks passed"
