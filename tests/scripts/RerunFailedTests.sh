#!/usr/bin/env bash
# Test of scripts/run-gtest-programs, the runner of the sanitizer pass: a test that fails on its
# first run only is run again on its own and named as intermittent, and the run passes; one that
# fails again fails the run; a program that ends without its summary (a crash) is not run again.
# The same for a program run as shards (each its own process and log), and for a build folder and
# logs folder given relative to the folder the runner starts in.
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

# One case: the failures each failing test has before it passes, ZENT_PROBE_ABORT, then the
# runner's arguments after --name (its options, BUILD, LOGS and the programs; the probe in the
# folders of $work when none are given); sets $status and $work/out. The runner starts in $work.
run_case() {
  rm -rf "$work/counts"; mkdir "$work/counts"
  local fail=$1 abort=$2
  shift 2
  local arg programs=0
  for arg; do [[ $arg == probe || $arg == probe:* ]] && programs=1; done
  [ "$programs" = 1 ] || set -- "$@" "$work/build" "$work/logs" probe
  status=0
  (cd "$work" && ZENT_PROBE_DIR=$work/counts ZENT_PROBE_FAILURES=$fail ZENT_PROBE_ABORT=$abort ZENT_GTEST_JOBS=2 \
     "$runner" --name check "$@") >"$work/out" 2>&1 || status=$?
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

# Both folders relative to the folder the runner starts in: the logs land there, and a failed test
# still runs again (its log is written from inside the build folder).
run_case 1 "" build logs probe
check "relative folders" '[ "$status" = 0 ]'
check "relative folders" 'grep -q "^  probe: Probe.FailsAtFirst Values/ProbeOfValue.FailsAtFirst/0 (its first failure: $work/logs/probe.log)" "$work/out"'
check "relative folders: the logs" '[ -s "$work/logs/probe.log" ] && [ -s "$work/logs/probe.rerun.log" ] && grep -q "^probe [0-9]* s$" "$work/logs/times.txt"'
check "relative folders: none in the build folder" '[ ! -e "$work/build/logs" ]'

# Shards: four asked for, as many as the runner runs at once (two) made; each test runs in one of
# them, each shard has its own log and time.
run_case 0 "" "$work/build" "$work/logs" probe:4
check "shards" '[ "$status" = 0 ]'
check "shards: each test once" '[ "$(runs Passes)" = 1 ] && [ "$(runs FailsAtFirst)" = 1 ] && [ "$(runs ProbeOfValue1)" = 1 ]'
check "shards: a log each" '[ "$(cd "$work/logs" && echo *.log)" = "probe.shard0.log probe.shard1.log" ]'
check "shards: a time each" '[ "$(sed "s/ [0-9]* s$//" "$work/logs/times.txt" | sort | paste -sd,)" = "probe shard 0/2,probe shard 1/2" ]'
check "shards: the tests shared out" '[ "$(grep -h "^\[==========\] .* ran\." "$work/logs"/probe.shard*.log | grep -o "^\[==========\] [0-9]*" | sort | paste -sd,)" = "[==========] 1,[==========] 2" ]'

# A failing test in each shard: each shard runs its own failed test again, and names it.
run_case 1 "" "$work/build" "$work/logs" probe:2
check "shards fail once" '[ "$status" = 0 ]'
check "shards fail once" 'grep -q "^  probe shard [01]/2: Probe.FailsAtFirst (its first failure: $work/logs/probe.shard[01].log)" "$work/out"'
check "shards fail once" 'grep -q "^  probe shard [01]/2: Values/ProbeOfValue.FailsAtFirst/0 (its first failure: $work/logs/probe.shard[01].log)" "$work/out"'
check "shards fail once: each failed test ran again" '[ "$(runs FailsAtFirst)" = 2 ] && [ "$(runs ProbeOfValue1)" = 2 ] && [ "$(runs Passes)" = 1 ]'

# One test a shard (the parameterised one left out): the shard whose test fails twice fails the run.
run_case 2 "" --skip 'Values/*' "$work/build" "$work/logs" probe:2
check "a shard fails twice" '[ "$status" = 1 ]'
check "a shard fails twice" 'grep -q "^check: probe shard [01]/2 failed again when its failed tests ran on their own; see $work/logs/probe.shard[01].rerun.log" "$work/out"'
check "a shard fails twice: only it" '[ "$(grep -c "^check: probe.* failed (exit status 1); see $work/logs/probe.shard[01].log" "$work/out")" = 1 ]'

# A shard that crashes fails the run, is not run again, and the other shard passes.
run_case 1 1 --skip 'Values/*' "$work/build" "$work/logs" probe:2
check "a shard crashes" '[ "$status" = 1 ]'
check "a shard crashes" '[ "$(grep -c "^check: probe shard [01]/2 failed (exit status 134)" "$work/out")" = 1 ]'
check "a shard crashes: no other failure" '[ "$(grep -c "^check: .*failed" "$work/out")" = 1 ]'
check "a shard crashes: not run again" '[ "$(runs FailsAtFirst)" = 1 ] && [ "$(runs Passes)" = 1 ] && [ ! -e "$work"/logs/*.rerun.log ]'

[ "$failures" = 0 ] && echo "run-gtest-programs: reruns as it should"
exit $((failures != 0))
