# Shared frame of the end-to-end scripts that run clonegauge. Source it after `set -euo pipefail`;
# it needs ORVANE_BIN. It makes a work directory with a tmp/ inside (the current directory from
# then on, removed at exit) and defines:
#   cg            clonegauge's absolute path
#   fail TEXT     counts a failure (in fails) and reports it
#   run ARGS...   runs clonegauge with verbose off and temporaries under tmp/; its standard output
#                 stays the caller's; sets rc and err (its standard error)
: "${ORVANE_BIN:?}"
cg="$(cd "$ORVANE_BIN" && pwd)/clonegauge"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir tmp
fails=0
fail() { echo "FAIL: $*" >&2; fails=$((fails + 1)); }

run() {
  set +e
  "$cg" verbose=0 tmpfile="$work/tmp/t" "$@" 2>"$work/err"
  rc=$?
  set -e
  err=$(cat "$work/err")
}
