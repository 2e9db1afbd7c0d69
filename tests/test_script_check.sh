#!/usr/bin/env bash
# scripts/test.sh after scripts/run.sh: run.sh leaves build/ configured with
# the tests switched off (and a build may leave another compiler or other
# options). test.sh's configuration must switch the tests back on and take
# its own compiler, and its test run must fail when a build has no tests.
#
#   tests/test_script_check.sh <source dir>
set -euo pipefail
source_dir=$(cd "${1:?usage: $0 <source dir>}" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "test.sh check: $*" >&2; exit 1; }

cd "$source_dir"
# run.sh's own configuration line, into a scratch build directory.
run_line=$(grep -o 'cmake -S \. -B build .*-DNTHROOTS_TESTS=OFF' scripts/run.sh) || fail "no configuration line in run.sh"
eval "CC=clang CXX=clang++ ${run_line/-B build/-B $scratch/build}" >/dev/null

NTHROOTS_TEST_SH_FUNCTIONS_ONLY=1 source scripts/test.sh
cd "$source_dir"

# A build without tests: the test run fails instead of passing.
if run_tests "$scratch/build" >"$scratch/log" 2>&1; then
  fail "a build without tests passed: $(cat "$scratch/log")"
fi
grep -q "No tests were found" "$scratch/log" || fail "unexpected failure: $(cat "$scratch/log")"

# test.sh's configuration of the same directory: tests on, g++ as asked.
configure "$scratch/build" gcc g++ -DCMAKE_BUILD_TYPE=Release
cache="$scratch/build/CMakeCache.txt"
grep -q '^NTHROOTS_TESTS:BOOL=ON$' "$cache" || fail "tests still off after test.sh's configuration"
grep -q '^CMAKE_CXX_COMPILER:.*=.*g++$' "$cache" || fail "the compiler left by the earlier build stayed: $(grep '^CMAKE_CXX_COMPILER:' "$cache")"
grep -q '^NTHROOTS_SANITIZE:BOOL=OFF$' "$cache" || fail "sanitizers not off"
listed=$(ctest --test-dir "$scratch/build" -N)
grep -q 'Layering.IncludesPointDown' <<<"$listed" || fail "no tests listed: $listed"
echo "test.sh after run.sh: tests on, g++, and a build without tests fails"
