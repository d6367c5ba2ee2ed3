#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/, preset "fuzz": clang, ASan, UBSan) and
# runs them. See docs/ROBUSTNESS.md.
#
#   scripts/fuzz.sh                    short mode (CI): replay every corpus input
#                                      and past finding, then fuzz each target
#                                      for 30 s; fails on any finding
#   scripts/fuzz.sh --long SECONDS     fuzz each target for SECONDS
#   scripts/fuzz.sh --runs N           fuzz each target for N executions (with
#                                      --long too: whichever comes first)
#   scripts/fuzz.sh --reseed           rebuild fuzz/corpus/ from the seeds
#                                      (fuzz/make_seeds.py), minimised
#   scripts/fuzz.sh --merge            after fuzzing, merge what was found into
#                                      fuzz/corpus/ (minimised, -merge=1)
#   scripts/fuzz.sh --targets "a b"    only these targets (names as in
#                                      fuzz/corpus/, e.g. bitmap cache_draw)
#   scripts/fuzz.sh --match REGEX      only the targets whose names match
#   scripts/fuzz.sh --jobs N           targets run side by side (default:
#                                      FROSTEL_FUZZ_JOBS, else FROSTEL_JOBS, else min(6,
#                                      the processors it may use))
#   scripts/fuzz.sh --seconds N        the short mode's time per target
#
#   FROSTEL_BUILD_ROOT  where the build goes (default: build); the build is
#                       $FROSTEL_BUILD_ROOT/fuzz, the working corpora, logs and
#                       new findings are under $FROSTEL_BUILD_ROOT/fuzz-run
#   FROSTEL_FUZZ_RUN_DIR  the working corpora, logs and findings elsewhere
#   FROSTEL_JOBS        parallel build jobs (default: all cores)
#   FROSTEL_PLANTED_FAILURE=1  adds the target "planted", whose first input is
#                       a finding (tests/harness/planted_failures.sh)
#
# The last line counts the targets: "checks: P passed, F failed".
#
# Every run uses a per-input timeout of 1 s, an RSS limit of 2 GiB and a
# single-allocation limit of 64 MiB: an input that makes a reader allocate
# more than that counts as a finding. Findings are written to
# $FROSTEL_BUILD_ROOT/fuzz-run/artifacts/<target>/; once fixed, keep each in
# fuzz/findings/<target>/ so that every later run replays it.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build_root=${FROSTEL_BUILD_ROOT:-$root/build}
case "$build_root" in /*) ;; *) build_root=$root/$build_root ;; esac

targets=""
seconds=30
runs=""
long=0
long_given=0
reseed=0
merge=0
match=""
cores=$(nproc)
jobs=${FROSTEL_FUZZ_JOBS:-${FROSTEL_JOBS:-$((cores < 6 ? cores : 6))}}

while [ $# -gt 0 ]; do
  case "$1" in
    --long) long=1; long_given=1; seconds=$2; shift 2 ;;
    --runs) long=1; runs=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --targets) targets=$2; shift 2 ;;
    --match) match=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --reseed) reseed=1; shift ;;
    --merge) merge=1; shift ;;
    -h|--help) sed -n '2,37p' "$0"; exit 0 ;;
    *) echo "fuzz.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

build=$build_root/fuzz
run_dir=${FROSTEL_FUZZ_RUN_DIR:-$build_root/fuzz-run}
bin=$build/fuzz
build_targets=(frostel_fuzzers)

# Every target, as fuzz/CMakeLists.txt makes them.
cmake --preset fuzz -B "$build" >/dev/null || exit 1
if [ -z "$targets" ]; then
  targets=$(tr '\n' ' ' <"$bin/targets.txt") || exit 1
  [ -n "${targets// /}" ] || { echo "fuzz.sh: the build lists no fuzz targets" >&2; exit 1; }
fi
if [ "${FROSTEL_PLANTED_FAILURE:-}" = 1 ]; then
  targets="$targets planted"
  build_targets+=(fuzz_planted)
fi
if [ -n "$match" ]; then
  chosen=""
  for t in $targets; do
    [[ $t =~ $match ]] && chosen="$chosen $t"
  done
  targets=$chosen
fi
limits=(-timeout=1 -rss_limit_mb=2048 -malloc_limit_mb=64)
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=0:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

echo "=== fuzz: building ($build)"
cmake --build "$build" --target "${build_targets[@]}" -j "${FROSTEL_JOBS:-$cores}" || exit 1

mkdir -p "$run_dir/logs" "$run_dir/work" "$run_dir/artifacts"

if [ "$reseed" = 1 ]; then
  seeds=$run_dir/seeds
  rm -rf "$seeds"
  python3 fuzz/make_seeds.py "$seeds" || exit 1
  for t in $targets; do
    fresh=$run_dir/merged/$t
    rm -rf "$fresh"
    mkdir -p "$fresh" "fuzz/corpus/$t"
    "$bin/fuzz_$t" "${limits[@]}" -merge=1 "$fresh" "$seeds/$t" "$root/fuzz/corpus/$t" \
      >"$run_dir/logs/$t.merge.log" 2>&1 || { echo "fuzz: merging seeds of $t failed"; exit 1; }
    rm -rf "fuzz/corpus/$t"
    mv "$fresh" "fuzz/corpus/$t"
    echo "fuzz: $t corpus: $(ls "fuzz/corpus/$t" | wc -l) inputs, $(du -sk "fuzz/corpus/$t" | cut -f1) KiB"
  done
fi

# One target: replay, then fuzz. Writes $run_dir/logs/<t>.log; the exit
# status is the fuzzer's.
fuzz_one() {
  local t=$1
  local corpus=$root/fuzz/corpus/$t
  local findings=$root/fuzz/findings/$t
  local work=$run_dir/work/$t
  local artifacts=$run_dir/artifacts/$t/
  local log=$run_dir/logs/$t.log
  mkdir -p "$work" "$artifacts"
  : >"$log"
  local corpora=("$work")
  [ -d "$corpus" ] && corpora+=("$corpus")
  # Replay: each corpus input and each past finding once, as files (a
  # directory given to -runs=0 would be read as a corpus and merged).
  local replay=()
  local f
  for f in "$corpus"/* "$findings"/*; do
    [ -f "$f" ] && replay+=("$f")
  done
  if [ ${#replay[@]} -gt 0 ]; then
    if ! "$bin/fuzz_$t" "${limits[@]}" -artifact_prefix="$artifacts" "${replay[@]}" >>"$log" 2>&1; then
      echo "fuzz: $t: a corpus input or past finding fails (see $log)"
      return 1
    fi
  fi
  # --runs alone: as many executions as asked; with --long too, whichever
  # bound comes first.
  local bound=()
  [ -n "$runs" ] && bound+=(-runs="$runs")
  [ -z "$runs" ] || [ "$long_given" = 1 ] && bound+=(-max_total_time="$seconds")
  "$bin/fuzz_$t" "${limits[@]}" "${bound[@]}" -print_final_stats=1 -artifact_prefix="$artifacts" \
    "${corpora[@]}" >>"$log" 2>&1
  local status=$?
  local done_line
  done_line=$(grep -a -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n1)
  echo "fuzz: $t: ${done_line:-no DONE line} (exit $status)"
  return $status
}

budget="$seconds s"
[ -n "$runs" ] && budget="$runs runs$( [ "$long_given" = 1 ] && echo " or $seconds s")"
echo "=== fuzz: $( [ "$long" = 1 ] && echo long || echo short ) run, $budget per target, $jobs at a time"
failed=()
pids=()
names=()
wait_one() {
  # Waits until some running target has ended and records its result.
  while :; do
    local i
    for i in "${!pids[@]}"; do
      if ! kill -0 "${pids[$i]}" 2>/dev/null; then
        wait "${pids[$i]}" || failed+=("${names[$i]}")
        unset "pids[$i]" "names[$i]"
        pids=("${pids[@]}")
        names=("${names[@]}")
        return
      fi
    done
    sleep 1
  done
}
for t in $targets; do
  if [ ! -x "$bin/fuzz_$t" ]; then
    echo "fuzz: no target fuzz_$t" >&2
    failed+=("$t")
    continue
  fi
  while [ ${#pids[@]} -ge "$jobs" ]; do wait_one; done
  fuzz_one "$t" &
  pids+=($!)
  names+=("$t")
done
while [ ${#pids[@]} -gt 0 ]; do wait_one; done

if [ "$merge" = 1 ]; then
  for t in $targets; do
    fresh=$run_dir/merged/$t
    rm -rf "$fresh"
    mkdir -p "$fresh"
    "$bin/fuzz_$t" "${limits[@]}" -merge=1 "$fresh" "$root/fuzz/corpus/$t" "$run_dir/work/$t" \
      >"$run_dir/logs/$t.merge.log" 2>&1 && { rm -rf "fuzz/corpus/$t"; mv "$fresh" "fuzz/corpus/$t"; }
    echo "fuzz: $t corpus: $(ls "fuzz/corpus/$t" | wc -l) inputs"
  done
fi

total=$(wc -w <<<"$targets")
if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz: FINDINGS in: ${failed[*]}"
  for t in "${failed[@]}"; do
    ls "$run_dir/artifacts/$t/" 2>/dev/null | sed "s|^|  $run_dir/artifacts/$t/|"
    echo "  reproduce: $bin/fuzz_$t ${limits[*]} <file>   (log: $run_dir/logs/$t.log)"
  done
  echo "checks: $((total - ${#failed[@]})) passed, ${#failed[@]} failed"
  exit 1
fi
echo "fuzz: no findings"
echo "checks: $total passed, 0 failed"
