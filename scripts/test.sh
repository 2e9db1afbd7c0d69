#!/usr/bin/env bash
# Sets up, builds (g++, clang, and an ASan+UBSan build) and runs every test,
# then runs each fuzz target for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc)
# Seconds per fuzz target: the number texts 30, the key input and whole
# dialogues 60 (they have the larger input space).
fuzz_seconds=${NTHROOTS_FUZZ_SECONDS:-30}
long_fuzz_seconds=${NTHROOTS_LONG_FUZZ_SECONDS:-60}

build() {  # build <dir> <cmake options...>
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

echo "== g++ Release"
build build -DCMAKE_BUILD_TYPE=Release -DNTHROOTS_BENCH=ON
ctest --test-dir build --output-on-failure -j "$jobs"

# The sanitizer build uses clang, so both compilers see every file with
# warnings as errors.
echo "== clang, ASan + UBSan"
CC=clang CXX=clang++ build build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNTHROOTS_SANITIZE=ON -DNTHROOTS_BENCH=ON
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

if [ -x tests/valgrind_session.sh ]; then
  echo "== valgrind, one pipe session"
  tests/valgrind_session.sh build/nthroots
fi

echo "== fuzzing, ${fuzz_seconds} to ${long_fuzz_seconds} s per target"
CC=clang CXX=clang++ build build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNTHROOTS_FUZZ=ON -DNTHROOTS_TESTS=OFF
for target in build-fuzz/fuzz/*_fuzz; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="build-fuzz/corpus-$name"
  mkdir -p "$corpus"
  echo "-- $name"
  seeds=()
  [ -d "fuzz/seeds/$name" ] && seeds=("fuzz/seeds/$name")
  seconds=$fuzz_seconds
  case "$name" in key_input_fuzz|dialogue_fuzz) seconds=$long_fuzz_seconds ;; esac
  "$target" -max_total_time="$seconds" -max_len=4096 "$corpus" "${seeds[@]}" 2>&1 | tail -n 3
done
echo "All tests passed."
