#!/usr/bin/env bash
# Runs every test, in steps: native, the web page in headless Chromium
# ("web"), native under ASan and UBSan ("sanitizers"), the Windows build
# under Wine on a private Xvfb display and Wine prefix ("windows"), the
# installer and the Debian package ("packaging"), the fuzz targets ("fuzz"),
# and last a check that a failure
# planted into each step fails this command ("planted failures",
# tests/harness/planted_failures.sh). Exits non-zero when anything fails;
# the closing lines name every step that failed and count the tests.
#
#   scripts/test.sh [--steps "STEP..."] [--tests REGEX]
#     --steps  only these steps (native web sanitizers windows packaging
#              fuzz planted), in the usual order
#     --tests  only the CTest tests, browser tests and fuzz targets whose
#              names match REGEX
#   FROSTEL_BUILD_ROOT  where the builds go (default: build)
#   FROSTEL_JOBS        parallel build and test jobs (default: nproc)
#   FROSTEL_TEST_LOGS   where each step's log goes (default:
#                       $FROSTEL_BUILD_ROOT/test-logs)
#   FROSTEL_WINE_DIR    the private Wine prefix's folder (default:
#                       $FROSTEL_BUILD_ROOT/wine)
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD

all_steps="native web sanitizers windows packaging fuzz planted"
steps=$all_steps
tests=""
while [ $# -gt 0 ]; do
  case "$1" in
    --steps) steps=$2; shift 2 ;;
    --tests) tests=$2; shift 2 ;;
    -h|--help) sed -n '2,21p' "$0"; exit 0 ;;
    *) echo "test.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
for s in $steps; do
  case " $all_steps " in *" $s "*) ;; *) echo "test.sh: no step '$s' (steps: $all_steps)" >&2; exit 2 ;; esac
done
wanted() { case " $steps " in *" $1 "*) return 0 ;; *) return 1 ;; esac; }

build_root=$(realpath -m "${FROSTEL_BUILD_ROOT:-$root/build}")
logs=$(realpath -m "${FROSTEL_TEST_LOGS:-$build_root/test-logs}")
wine_dir=$(realpath -m "${FROSTEL_WINE_DIR:-$build_root/wine}")
jobs=${FROSTEL_JOBS:-$(nproc)}

# What cannot even start ends with closing lines too.
cannot_start() {
  echo
  echo "FAILED: $1"
  echo "tests: 0 passed, 1 failed"
  exit 1
}
bash scripts/setup.sh || cannot_start "setup (scripts/setup.sh)"
mkdir -p "$logs" || cannot_start "no folder for the logs: $logs"

failures=()
summary=()
passed=0
failed=0
step=""

# The tests a step counts, as "P F" (nothing when it counts none): each
# CTest run's JUnit report ($logs/<step>.<preset>.junit.xml; skipped and
# disabled tests count as neither), and the last line of the form
# "checks: P passed, F failed" that a step of our own printed.
count_step() {
  local name=$1 p=0 f=0 seen=0 report t n d k line
  for report in "$logs/$name".*.junit.xml; do
    [ -f "$report" ] || continue
    read -r t n d k < <(tr '\n\t' '  ' <"$report" |
      sed -n 's/.*<testsuite [^>]*tests="\([0-9]*\)"[^>]*failures="\([0-9]*\)"[^>]*disabled="\([0-9]*\)"[^>]*skipped="\([0-9]*\)".*/\1 \2 \3 \4/p')
    [ -n "${t:-}" ] || continue
    p=$((p + t - n - d - k))
    f=$((f + n))
    seen=1
  done
  line=$(grep -E '^checks: [0-9]+ passed, [0-9]+ failed$' "$logs/$name.log" 2>/dev/null | tail -n1)
  if [ -n "$line" ]; then
    read -r _ t _ n _ <<<"$line"
    p=$((p + t))
    f=$((f + n))
    seen=1
  fi
  [ "$seen" = 1 ] && echo "$p $f"
}

# Runs a step, its output to the terminal and to $logs/<step>.log. A step
# fails when its command fails or it counts a failed test; a failed step
# that counts no failure (a build error, a crash before any report) counts
# as one failed test.
run_step() {
  local name=$1 status counts p=0 f=0
  shift
  echo "=== $name"
  step=$name
  rm -f "$logs/$name.log" "$logs/$name".*.junit.xml
  "$@" 2>&1 | tee "$logs/$name.log"
  status=$?
  counts=$(count_step "$name")
  [ -n "$counts" ] && read -r p f <<<"$counts"
  if [ "$status" -eq 0 ] && [ "$f" -eq 0 ]; then
    summary+=("$name: ok")
  else
    [ "$f" -eq 0 ] && f=1
    summary+=("$name: FAILED")
    failures+=("$name")
  fi
  passed=$((passed + p))
  failed=$((failed + f))
}

# A filtered run may find no tests; a whole one that finds none is broken.
ctest_selection=(--no-tests=error)
[ -n "$tests" ] && ctest_selection=(--no-tests=ignore -R "$tests")

# Configures, builds and runs the CTest tests of one preset; the rest of the
# arguments choose tests (-L packaging, -LE packaging).
build_and_test() {
  local preset=$1
  shift
  cmake --preset "$preset" -B "$build_root/$preset" >/dev/null &&
    cmake --build "$build_root/$preset" -j "$jobs" &&
    ctest --test-dir "$build_root/$preset" -j "$jobs" --output-on-failure \
      --output-junit "$logs/$step.$preset.junit.xml" "${ctest_selection[@]}" "$@"
}

sanitizers() {
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    build_and_test asan -LE packaging
}

# Both builds' packaging tests; the second runs even when the first fails.
packaging() {
  local status=0
  build_and_test native -L packaging || status=1
  build_and_test windows -L packaging || status=1
  return $status
}

fuzz() {
  local match=()
  [ -n "$tests" ] && match=(--match "$tests")
  FROSTEL_BUILD_ROOT="$build_root" bash scripts/fuzz.sh "${match[@]}"
}

# The web page: the web preset built, the browser test's npm packages as
# pinned (web/test/package-lock.json), the page in headless Chromium against
# the native frostel-render's frames (web/test/browser_test.mjs). Its count
# is node's pass and fail summary, as a checks line.
web() (
  export NODE_PATH=/usr/share/nodejs
  pattern=()
  [ -n "$tests" ] && pattern=(--test-name-pattern="$tests")
  cmake --preset web -B "$build_root/web" >/dev/null &&
    cmake --build "$build_root/web" -j "$jobs" &&
    cmake --preset native -B "$build_root/native" >/dev/null &&
    cmake --build "$build_root/native" -j "$jobs" --target frostel-render &&
    (cd web/test && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error) || return 1
  FROSTEL_WEB_SITE="$build_root/web/site" FROSTEL_RENDER="$build_root/native/tools/render/frostel-render" \
    FROSTEL_WEB_WORK="$build_root/web/browser-test" \
    node --test-reporter=tap "${pattern[@]}" --test web/test/browser_test.mjs 2>&1 | tee "$logs/web.node.log"
  status=$?
  p=$(sed -n 's/^# pass \([0-9]*\)$/\1/p' "$logs/web.node.log" | tail -n1)
  f=$(sed -n 's/^# fail \([0-9]*\)$/\1/p' "$logs/web.node.log" | tail -n1)
  [ -n "$p" ] && [ -n "$f" ] && echo "checks: $p passed, $f failed"
  return $status
)

planted() {
  FROSTEL_BUILD_ROOT="$build_root" FROSTEL_JOBS="$jobs" FROSTEL_TEST_LOGS="$logs" bash tests/harness/planted_failures.sh
}

source scripts/wine-env.sh
trap frostel_stop_all EXIT

if wanted native || wanted sanitizers || wanted windows || wanted packaging; then
  frostel_start_display || cannot_start "no Xvfb display"
fi
wine_setup=""
if wanted windows || wanted packaging; then
  # The prefix takes a while to create; make it while the native builds run.
  FROSTEL_WINE_DIR="$wine_dir" frostel_start_wine >/dev/null 2>&1 &
  wine_setup=$!
fi

wanted native && run_step native build_and_test native -LE packaging
wanted web && run_step web web
wanted sanitizers && run_step sanitizers sanitizers
if [ -n "$wine_setup" ]; then
  wait "$wine_setup"
  export WINEPREFIX="$wine_dir/prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
fi
wanted windows && run_step windows build_and_test windows -LE packaging
wanted packaging && run_step packaging packaging
# Every reader of outside input under libFuzzer: replays the corpora and past
# findings, then fuzzes each target briefly (docs/ROBUSTNESS.md).
wanted fuzz && run_step fuzz fuzz
# Last, on the trees the steps above built: each step again with a failure
# planted into it must fail this command.
wanted planted && run_step planted planted

echo
printf '%s\n' "${summary[@]}"
if [ ${#failures[@]} -ne 0 ]; then
  echo "FAILED: ${failures[*]}"
  echo "tests: $passed passed, $failed failed"
  exit 1
fi
echo "all test runs passed"
echo "tests: $passed passed, $failed failed"
