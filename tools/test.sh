#!/usr/bin/env bash
# Sets up, checks that every source is laid out as .clang-format says, then builds and runs
# the test suites under Xvfb: the plain build first, then the same tests built with
# AddressSanitizer and UndefinedBehaviorSanitizer, then the tests of the code with threads of
# its own (the runner, the reading of the installed manual) built with ThreadSanitizer. Every
# suite must pass. After the plain suite, the Debian package is built from its build folder
# and checked: lintian, the installed program run from a temporary root, a real install and
# removal (tools/package.sh).
# Usage: tools/test.sh [--plain|--package|--sanitize|--tsan] [ctest-argument...]
#   With one of the flags only that suite runs; the ctest arguments go to every suite run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
suites=(plain package sanitize tsan)
case ${1:-} in
  --plain) suites=(plain); shift ;;
  --package) suites=(package); shift ;;
  --sanitize) suites=(sanitize); shift ;;
  --tsan) suites=(tsan); shift ;;
esac

"$top/tools/setup.sh" --install
"$top/tools/format.sh" --check

run_ctest() {
  local build=$1
  shift
  (cd "$build" && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure "$@")
}

for suite in "${suites[@]}"; do
  start=$SECONDS
  case $suite in
    plain)
      echo "=== Plain build and tests"
      "$top/tools/setup.sh" "$top/build"
      run_ctest "$top/build" "$@"
      ;;
    package)
      echo "=== Debian package, from the plain build"
      "$top/tools/package.sh" "$top/build" --system
      ;;
    sanitize)
      echo "=== AddressSanitizer and UndefinedBehaviorSanitizer build and tests"
      "$top/tools/setup.sh" "$top/build-asan" -DKETTOVA_SANITIZE=ON
      # A leak stack is kept short (malloc_context_size) so that the toolkit frames of the
      # main loop below an event handler of ours do not match the toolkit suppressions.
      ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:detect_stack_use_after_return=0 \
      LSAN_OPTIONS=suppressions=$top/tools/sanitizers/lsan.supp:print_suppressions=0:malloc_context_size=${KETTOVA_LEAK_FRAMES:-8} \
      UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        run_ctest "$top/build-asan" "$@" || {
          echo "A leak's stack stops at the first toolkit frame; for the whole stack run the" \
               "failing test again with ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0" >&2
          exit 1
        }
      ;;
    tsan)
      echo "=== ThreadSanitizer build and the tests of the code with threads of its own"
      # Only the tests of the runner and of the reference's reading thread are built here: the
      # tests of other programs are left out.
      "$top/tools/setup.sh" "$top/build-tsan" -DKETTOVA_TSAN=ON --target nyquist_run_tests --target output_filter_tests --target redirector_tests --target reference_tests
      TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$top/tools/sanitizers/tsan.supp \
        run_ctest "$top/build-tsan" -E '_NOT_BUILT$|^HeadlessDemo$|^InstalledHost$|\.DarkTheme$' "$@"
      ;;
  esac
  echo "=== $suite: $((SECONDS - start)) s"
done
