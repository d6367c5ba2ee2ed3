#!/usr/bin/env bash
# The test command's own test: scripts/test.sh must fail when anything
# fails. A failing test is planted into each step in turn and only that step
# run (FROSTEL_PLANTED_FAILURE=1 makes CTest see planted_failure beside
# planted_pass, tests/harness/planted_tests.cmake, and gives scripts/fuzz.sh
# a target whose first input is a finding); the command must then exit
# non-zero and its closing lines name that step and count the planted
# failure. A step that breaks before any test report (a build directory that
# cannot be configured) must count as failed too, and the same selection
# without the plant must pass.
#
# It reuses the trees the real run built under FROSTEL_BUILD_ROOT (default:
# build) and leaves that run's logs (FROSTEL_TEST_LOGS, default
# $FROSTEL_BUILD_ROOT/test-logs) and CTest records as they were: its own
# logs, fuzz work and Wine prefix go to a scratch folder.
set -uo pipefail
cd "$(dirname "$0")/../.."
build_root=$(realpath -m "${FROSTEL_BUILD_ROOT:-$PWD/build}")
real_logs=$(realpath -m "${FROSTEL_TEST_LOGS:-$build_root/test-logs}")
scratch=$(mktemp -d)
# The real run's step logs and reports but this step's own, which is being
# written meanwhile.
real_log_sums() { find "$real_logs" -maxdepth 1 -type f ! -name 'planted*' -exec md5sum {} + 2>/dev/null | sort; }
logs_before=$(real_log_sums)

# CTest rewrites Testing/ of a tree at every run (the last run's log, the
# failed tests that --rerun-failed reads, the timings it schedules by).
trees=(native asan windows)
for t in "${trees[@]}"; do
  [ -d "$build_root/$t/Testing" ] && cp -a "$build_root/$t/Testing" "$scratch/testing-$t"
done
restore() {
  local t
  for t in "${trees[@]}"; do
    if [ -d "$scratch/testing-$t" ]; then
      rm -rf "$build_root/$t/Testing"
      cp -a "$scratch/testing-$t" "$build_root/$t/Testing"
    elif [ -d "$build_root/$t" ]; then
      rm -rf "$build_root/$t/Testing"
    fi
  done
  rm -rf "$scratch"
}
trap restore EXIT

passed=0
failed=0
pass() {
  echo "ok: $*"
  passed=$((passed + 1))
}
fail() {
  echo "FAIL: $*"
  failed=$((failed + 1))
}

# Runs scripts/test.sh with the rest of the arguments, its output in $out
# and its status in $status. $1 names the run's scratch folder.
run() {
  local name=$1
  shift
  out="$scratch/$name.out"
  env FROSTEL_TEST_LOGS="$scratch/logs-$name" FROSTEL_WINE_DIR="$scratch/wine" \
    FROSTEL_FUZZ_RUN_DIR="$scratch/fuzz-run-$name" "$@" >"$out" 2>&1
  status=$?
}

# The closing lines: after the last "=== " step header and the blank line.
closing() { awk '/^=== /{c=""; s=1; next} s && /^$/{c=""; t=1; next} t{c=c $0 "\n"} END{printf "%s", c}' "$out"; }

expect_failure() {
  local what=$1 step=$2 count=$3 evidence=$4 lines
  lines=$(closing)
  [ "$status" -ne 0 ] && pass "$what: exit status $status" || fail "$what: exit status 0"
  grep -qxF "$step: FAILED" <<<"$lines" && grep -qxF "FAILED: $step" <<<"$lines" &&
    pass "$what: the closing lines name $step" || fail "$what: closing lines: $lines"
  grep -qxF "tests: $count" <<<"$lines" && pass "$what: tests: $count" || fail "$what: not 'tests: $count' in: $lines"
  ! grep -q "all test runs passed" "$out" && pass "$what: never says all passed" || fail "$what: says all passed"
  grep -qE "$evidence" "$out" && pass "$what: it failed for the planted reason" || fail "$what: no sign of '$evidence'"
}

for step in native web sanitizers windows packaging fuzz; do
  run "$step" FROSTEL_PLANTED_FAILURE=1 bash scripts/test.sh --steps "$step" --tests planted
  case "$step" in
    fuzz) expect_failure "$step" "$step" "0 passed, 1 failed" "FINDINGS in: planted" ;;
    web) expect_failure "$step" "$step" "1 passed, 1 failed" "planted failure \\(FROSTEL_PLANTED_FAILURE\\)" ;;
    # The packaging tests of both builds: the planted pair in each.
    packaging) expect_failure "$step" "$step" "2 passed, 2 failed" "planted_packaging_failure .*Failed" ;;
    *) expect_failure "$step" "$step" "1 passed, 1 failed" "planted_failure .*Failed" ;;
  esac
done

# A build directory that cannot even be configured: no test report at all.
mkdir -p "$scratch/broken"
: >"$scratch/broken/native"
run broken FROSTEL_BUILD_ROOT="$scratch/broken" bash scripts/test.sh --steps native
expect_failure "a step that cannot build" native "0 passed, 1 failed" "CMake Error"

# Without the plant the same selection passes: the failures above are the
# planted ones.
run unplanted bash scripts/test.sh --steps native --tests planted
lines=$(closing)
[ "$status" -eq 0 ] && grep -qxF "all test runs passed" <<<"$lines" && grep -qxF "tests: 0 passed, 0 failed" <<<"$lines" &&
  pass "without the plant: status 0, all test runs passed" || fail "without the plant: status $status, $lines"

# The real run's logs are as it left them.
[ "$(real_log_sums)" = "$logs_before" ] && pass "the real run's logs are untouched" ||
  fail "the real run's logs in $real_logs changed"
[ -z "$(find "$build_root" -maxdepth 3 -path '*fuzz-run*' -name 'planted*' 2>/dev/null)" ] &&
  pass "nothing planted in the real run's fuzz logs" || fail "planted files in $build_root/fuzz-run"

echo "checks: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
