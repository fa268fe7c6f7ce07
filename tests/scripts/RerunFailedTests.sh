#!/usr/bin/env bash
# Test of scripts/run-gtest-programs, the runner of the sanitizer pass: a test that fails on its
# first run only is run again on its own and named as intermittent, and the run passes; one that
# fails again fails the run; a program that ends without its summary (a crash) is not run again.
#   RerunFailedTests.sh PROBE RUNNER  (PROBE: the program built from RerunProbe.cpp)
set -uo pipefail
probe=$1 runner=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/zent-rerun-test-XXXXXX")
trap 'rm -rf "$work"' EXIT
# The probe as the runner finds a program: a file name in a build folder.
mkdir "$work/build"
ln -s "$probe" "$work/build/probe"
failures=0

check() {
  if ! eval "$2"; then
    echo "FAILED: $1: $2"
    echo "--- the runner said:"; cat "$work/out"
    failures=$((failures + 1))
  fi
}
runs() { local f="$work/counts/$1.runs"; [ -f "$f" ] && wc -c <"$f" || echo 0; }

# One case: the failures each failing test has before it passes, ZENT_PROBE_ABORT, the runner's
# options; sets $status and $work/out.
run_case() {
  rm -rf "$work/counts"; mkdir "$work/counts"
  status=0
  ZENT_PROBE_DIR=$work/counts ZENT_PROBE_FAILURES=$1 ZENT_PROBE_ABORT=$2 ZENT_GTEST_JOBS=2 \
    "$runner" --name check "${@:3}" "$work/build" "$work/logs" probe >"$work/out" 2>&1 || status=$?
}

# Every test passes; a test left out does not run.
run_case 0 "" --skip 'Probe.Passes'
check "all pass" '[ "$status" = 0 ]'
check "all pass" '! grep -q intermittent "$work/out"'
check "all pass: the test left out" '[ "$(runs Passes)" = 0 ]'

# Both failing tests fail once: both run again, alone, and are named as intermittent.
run_case 1 ""
check "fails once" '[ "$status" = 0 ]'
check "fails once" 'grep -q "^check: tests that failed once and passed when run again on their own (intermittent" "$work/out"'
check "fails once" 'grep -q "^  probe: Probe.FailsAtFirst Values/ProbeOfValue.FailsAtFirst/0 " "$work/out"'
check "fails once: the test that failed ran again" '[ "$(runs FailsAtFirst)" = 2 ] && [ "$(runs ProbeOfValue1)" = 2 ]'
check "fails once: the test that passed did not" '[ "$(runs Passes)" = 1 ]'
check "fails once: the first failure is kept" 'grep -q "^\[  FAILED  \] Probe.FailsAtFirst" "$work/logs/probe.log"'

# They fail again when run on their own: the run fails and says so.
run_case 2 ""
check "fails twice" '[ "$status" = 1 ]'
check "fails twice" 'grep -q "^check: probe failed again when its failed tests ran on their own" "$work/out"'
check "fails twice" 'grep -q "^check: probe failed (exit status 1)" "$work/out"'
check "fails twice" '! grep -q intermittent "$work/out"'

# A program that crashes ran to no end: it fails the run and is not run again.
run_case 1 1
check "crashes" '[ "$status" = 1 ]'
check "crashes" 'grep -q "^check: probe failed (exit status 134)" "$work/out"'
check "crashes: not run again" '[ "$(runs FailsAtFirst)" = 1 ]'

[ "$failures" = 0 ] && echo "run-gtest-programs: reruns as it should"
exit $((failures != 0))
