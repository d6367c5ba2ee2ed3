#!/usr/bin/env bash
# Runs every test: native, native under ASan and UBSan, the Windows build
# under Wine on a private Xvfb display and Wine prefix, and the web page in
# headless Chromium. Exits non-zero when anything fails.
#   FROSTEL_BUILD_ROOT  where the three builds go (default: build)
#   FROSTEL_JOBS        parallel build and test jobs (default: nproc)
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build_root=$(realpath -m "${FROSTEL_BUILD_ROOT:-$root/build}")

bash scripts/setup.sh || exit 1

jobs=${FROSTEL_JOBS:-$(nproc)}
failures=()
summary=()

run_step() {
  local name=$1
  shift
  echo "=== $name"
  if "$@"; then
    summary+=("$name: ok")
  else
    summary+=("$name: FAILED")
    failures+=("$name")
  fi
}

build_and_test() {
  local preset=$1
  cmake --preset "$preset" -B "$build_root/$preset" >/dev/null &&
    cmake --build "$build_root/$preset" -j "$jobs" &&
    ctest --test-dir "$build_root/$preset" -j "$jobs" --output-on-failure 2>&1 |
    tee "$build_root/$preset/ctest-summary.log"
}

# The web page: the web preset built, the browser test's npm packages as
# pinned (web/test/package-lock.json), the page in headless Chromium against
# the native frostel-render's frames (web/test/browser_test.mjs).
web_test() (
  export NODE_PATH=/usr/share/nodejs
  rm -f "$build_root/web/browser-test.log"
  cmake --preset web -B "$build_root/web" >/dev/null &&
    cmake --build "$build_root/web" -j "$jobs" &&
    (cd web/test && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error) &&
    FROSTEL_WEB_SITE="$build_root/web/site" FROSTEL_RENDER="$build_root/native/tools/render/frostel-render" \
      FROSTEL_WEB_WORK="$build_root/web/browser-test" \
      node --test-reporter=spec --test web/test/browser_test.mjs 2>&1 | tee "$build_root/web/browser-test.log"
)

source scripts/wine-env.sh
trap frostel_stop_all EXIT

frostel_start_display || exit 1
# The prefix takes a while to create; make it while the native builds run.
FROSTEL_WINE_DIR="$build_root/wine" frostel_start_wine >/dev/null 2>&1 &
wine_setup=$!

run_step "native" build_and_test native
run_step "web (chromium)" web_test
# A new bash: pipefail again, or ctest's status would be tee's.
run_step "sanitizers" env ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 bash -o pipefail -c "$(declare -f build_and_test); build_root='$build_root' jobs=$jobs build_and_test asan"

wait "$wine_setup"
export WINEPREFIX="$build_root/wine/prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
run_step "windows (wine)" build_and_test windows
# Every reader of outside input under libFuzzer: replays the corpora and past
# findings, then fuzzes each target briefly (docs/ROBUSTNESS.md).
run_step "fuzz (short)" env FROSTEL_BUILD_ROOT="$build_root" bash scripts/fuzz.sh

# One closing line over the three CTest runs.
passed=0
failed=0
for preset in native asan windows; do
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$build_root/$preset/ctest-summary.log" 2>/dev/null | tail -n1)
  if [ -n "$line" ]; then
    f=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")
    t=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$line")
    passed=$((passed + t - f))
    failed=$((failed + f))
  fi
done

# And the browser test's (node's test runner).
web_log=$build_root/web/browser-test.log
if [ -f "$web_log" ]; then
  passed=$((passed + $(sed -n 's/^ℹ pass \([0-9]*\)$/\1/p' "$web_log" | tail -n1 | grep . || echo 0)))
  failed=$((failed + $(sed -n 's/^ℹ fail \([0-9]*\)$/\1/p' "$web_log" | tail -n1 | grep . || echo 0)))
fi

echo
printf '%s\n' "${summary[@]}"
if [ ${#failures[@]} -ne 0 ]; then
  echo "FAILED: ${failures[*]}"
  echo "tests: $passed passed, $failed failed"
  exit 1
fi
echo "all test runs passed"
echo "tests: $passed passed, $failed failed"
