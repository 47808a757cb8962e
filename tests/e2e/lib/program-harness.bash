# Shared frame of the end-to-end scripts that run one program many times. Source it with the
# program's name after `set -euo pipefail`; it needs ORVANE_BIN. It makes a work directory (the
# current directory from then on, removed at exit) and defines:
#   prog          the program's absolute path; bin, the directory of all programs
#   run ARGS...   runs the program; sets rc, its standard output in ./out, standard error in ./err
#   fail TEXT     counts a failure and reports it
#   check_error LABEL PATTERN ARGS...   the program must exit 1 with PATTERN in its error text
#   finish        exits 1 when anything failed, else reports success
: "${ORVANE_BIN:?}"
harness_name=${1:?usage: source program-harness.bash PROGRAM}
bin="$(cd "$ORVANE_BIN" && pwd)"
prog="$bin/$harness_name"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fails=0

fail() { echo "FAIL: $*" >&2; fails=$((fails + 1)); }

run() {
  set +e
  "$prog" "$@" >out 2>err
  rc=$?
  set -e
}

check_error() {
  local label=$1 pattern=$2; shift 2
  run "$@"
  [ "$rc" -eq 1 ] || fail "$label: exit $rc (want 1)"
  grep -q -- "$pattern" err || fail "$label: message '$(cat err)' lacks '$pattern'"
}

finish() {
  if [ "$fails" -ne 0 ]; then
    echo "$fails failure(s)" >&2
    exit 1
  fi
  echo "$harness_name e2e: all passed"
}
