# Sourced by the end-to-end scripts: checks the environment the test run
# provides, a scratch folder and background processes cleaned up on exit,
# and the pass/fail bookkeeping.
if [ -z "${DISPLAY:-}" ] || [ -z "${WINEPREFIX:-}" ]; then
  echo "no display or Wine prefix: run through scripts/test.sh" >&2
  exit 77
fi
work=$(mktemp -d)
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }
