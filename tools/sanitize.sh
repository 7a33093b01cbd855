#!/usr/bin/env bash
# Runs tests under the sanitizers, each kind in a tree of its own.
#
# Address and undefined behaviour (the default): builds the expression tests
# in ./build-sanitize (or ZQ_SANITIZE_DIR) and runs the tests whose inputs
# push the calculator, the interpreter and the checks to their limits: deep
# nesting, long chains and large exponents. Under the sanitizers every stack
# frame is larger, so a limit that is safe in the ordinary build but not here
# shows up as a crash.
#
#   tools/sanitize.sh                 the limit tests
#   tools/sanitize.sh '*'             every expression test
#
# Threads: builds the simulation and numerics tests and those of the flexible
# bodies' worker threads with ThreadSanitizer (ZQ_SANITIZE=thread) in
# ./build-tsan (or ZQ_TSAN_DIR) and runs the tests of the element-wise
# solver's workers (its runs, the polyhedral contact's elements on three
# workers among them), of the numerical pools (the Cholesky lanes, also under
# the tree motion solver, the QR eigen workers) and of the flexible bodies'
# stages (two strips on 1 to 4 threads among them): any report of a data race
# fails the run. The filter goes to all three programs (the numerics tests
# first).
#
#   tools/sanitize.sh thread          the workers' and pools' tests
#   tools/sanitize.sh thread FILTER   the tests FILTER selects
#   tools/sanitize.sh thread --all    every simulation and numerics test; the
#                                     run goes on after a report, prints them
#                                     all and fails at its end if there was
#                                     any (about an hour on a busy machine)
#
# tools/tsan.supp lists what ThreadSanitizer reports but cannot judge (code
# of system libraries it does not see), each entry with its reason.
#
# Simulation tests under address and undefined behaviour checks: builds the
# simulation tests in the same tree as the default and runs the polyhedral
# contact's tests (a tumbling box's force objects, freed and taken again
# step after step, its near records and pools) or those FILTER selects.
#
#   tools/sanitize.sh address         the polyhedral contact's tests
#   tools/sanitize.sh address FILTER  the simulation tests FILTER selects
#   tools/sanitize.sh address synthesis  the synthesis model's and the
#                                     equation emitters' tests, with the
#                                     leak check on (every term freed)
#
# The sweep: builds, in the same tree as the default, every test program of
# the CAD, graph, linear-analysis, results and platform folders (their
# window and OpenGL programs too) and runs all their tests through ctest,
# each test in a process of its own, so that a report fails that test alone
# and the run goes on. It ends with ctest's summary (the share passed, the
# failed tests by name) and fails if any test did. Windows need a display:
# the run goes under xvfb-run when there is one to start.
#
#   tools/sanitize.sh sweep           every test of those programs
#   tools/sanitize.sh sweep REGEX     the tests whose names REGEX matches
#
# The session: builds the stand-in host, the library and the session test
# (a person's session with the host on a screen of the test's own, see
# apps/zqhost/tests/session) in the same tree as the default and runs the
# session there; any report ends the host and fails the session (the
# report is in the host's log, build-sanitize/apps/zqhost/session_shots/host.log).
#
#   tools/sanitize.sh session
#
# Under the sanitizers each batch of the simulation tests takes several GB
# to compile: on a busy machine keep ZQ_JOBS low (2).
#
# The first argument (after "thread" or "address") is a GoogleTest filter. ZQ_JOBS sets
# the build's parallelism and the sweep's tests run at once (default: all
# cores).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
if [ "${1:-}" = "thread" ]; then
  build="${ZQ_TSAN_DIR:-$here/build-tsan}"
  filter="${2:-PWorkers*:PWorkerRuns*:PGlobalSystem*:PCPUAccounting*:PolyhedralParallelRun*:TreeMotionSolver.CholeskyWorkers*:CholeskyWorkers*:QRWorkers*:WorkerWait*:ANCFThreadManager*}"
  halt=1
  if [ "$filter" = "--all" ]; then
    filter='*'
    halt=0
  fi
  export ZQ_BUILD_DIR="$build"
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZQ_BUILD_BENCH=OFF \
      -DZQ_SANITIZE=thread >/dev/null
  fi
  "$here/tools/build.sh" --target numerics_tests sim_tests ancf_threads_tests
  # A race ends the run with a failure (with --all: the run's end); the
  # reports name both accesses.
  export TSAN_OPTIONS="halt_on_error=$halt:exitcode=66:second_deadlock_stack=1:suppressions=$here/tools/tsan.supp${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
  status=0
  (cd "$build/numerics" && ./numerics_tests --gtest_filter="$filter") || status=$?
  if [ "$status" -ne 0 ] && [ "$halt" = 1 ]; then exit "$status"; fi
  (cd "$build/sim" && ./sim_tests --gtest_filter="$filter") || status=$?
  if [ "$status" -ne 0 ] && [ "$halt" = 1 ]; then exit "$status"; fi
  (cd "$build/modules/ancf/threads" && ./ancf_threads_tests --gtest_filter="$filter") || status=$?
  exit "$status"
fi
build="${ZQ_SANITIZE_DIR:-$here/build-sanitize}"
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g"
configure() {
  export ZQ_BUILD_DIR="$build"
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZQ_BUILD_BENCH=OFF \
      -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
      -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
  fi
}
# Leaks of a test program are not what these runs look for.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
if [ "${1:-}" = "sweep" ]; then
  configure
  "$here/tools/build.sh" --target cad_tests cad_windows_tests cad_windows_gl_tests graphs_tests \
    plot2d_clipping_ubsan linan_tests results_tests results_ui_tests platform_tests platform_ui_tests \
    platform_ui_gl_tests platform_video_tests
  cd "$build"
  runner=()
  if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
    runner=(xvfb-run -a -s "-screen 0 1280x1024x24")
  fi
  select=()
  if [ -n "${2:-}" ]; then select=(-R "$2"); fi
  # Sanitized programs run several times slower: a test gets 30 minutes.
  exec "${runner[@]}" ctest -L '^(cad|cad_windows|graphs|linan|results|results_ui|platform|platform_ui|platform_video)$' \
    "${select[@]}" --output-on-failure --parallel "${ZQ_JOBS:-$(nproc)}" --timeout 1800
fi
if [ "${1:-}" = "session" ]; then
  configure
  "$here/tools/build.sh" --target zqhost ZQ_KS64 zqhost_session_probe zqhost_session_tests
  # The probe is preloaded into the host ahead of the sanitizer's run-time
  # it links.
  export ASAN_OPTIONS="$ASAN_OPTIONS:verify_asan_link_order=0"
  cd "$build/apps/zqhost"
  exec ./zqhost_session_tests
fi
target=expr_tests
folder=expr
if [ "${1:-}" = "address" ] && [ "${2:-}" = "synthesis" ]; then
  configure
  "$here/tools/build.sh" --target extlib_tests
  export ASAN_OPTIONS="${ASAN_OPTIONS/detect_leaks=0/detect_leaks=1}"
  cd "$build/extlib"
  exec ./extlib_tests --gtest_filter='Synt*:PolyglotBase*:PascalPolyglot*:CPolyglot*:PolyglotFiles*'
fi
if [ "${1:-}" = "address" ]; then
  target=sim_tests
  folder=sim
  shift
  set -- "${1:-Polyhedral*:ClippedSegmentPoints*}"
fi
filter="${1:-Calculator.FormulasBeyondTheLimits*:Interpreter.Nesting*:ExpressionText.Powers*:IdentifierCheck.Powers*:RandomExpressions.*:Robustness.*}"
configure
"$here/tools/build.sh" --target "$target"
# The sanitizer's frames take about twelve times the bytes of an optimised
# build's: the main thread gets twelve times the usual 8 MB, so that it
# allows what the tests expect of the main thread. Threads that the tests
# start keep the stacks they ask for.
ulimit -s 98304
cd "$build/$folder"
exec "./$target" --gtest_filter="$filter"
