#!/usr/bin/env bash
# Sets up, builds (g++, and clang with ASan+UBSan) and runs every test in
# both builds, runs the threaded and signal tests under ThreadSanitizer,
# runs one pipe session under valgrind, fuzzes each target for
# a bounded time, and builds the Debian package and checks it with lintian.
# Whatever an earlier scripts/run.sh or build left in build/ (tests switched
# off, another compiler, other options), every stage starts from a fresh
# configuration, and a stage that finds no tests fails.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

jobs=$(nproc)
# Seconds per fuzz target: the number texts 30, the key input and whole
# dialogues 60 (they have the larger input space).
fuzz_seconds=${NTHROOTS_FUZZ_SECONDS:-30}
long_fuzz_seconds=${NTHROOTS_LONG_FUZZ_SECONDS:-60}

configure() {  # configure <dir> <C compiler> <C++ compiler> <cmake options...>
  local dir=$1 cc=$2 cxx=$3
  shift 3
  # --fresh: a new cache, so no option or compiler left from before counts.
  CC=$cc CXX=$cxx cmake --fresh -S . -B "$dir" -G Ninja -DNTHROOTS_TESTS=ON -DNTHROOTS_BENCH=ON \
    -DNTHROOTS_SANITIZE=OFF -DNTHROOTS_FUZZ=OFF "$@" >/dev/null
}

run_tests() {  # run_tests <dir>: every test, and a failure when there are none
  ctest --test-dir "$1" --no-tests=error --output-on-failure -j "$jobs"
}

# tests/test_script_check.sh sources this file for the two functions above.
if [ "${NTHROOTS_TEST_SH_FUNCTIONS_ONLY:-}" = 1 ]; then return 0; fi

scripts/setup.sh

echo "== g++ Release"
configure build gcc g++ -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"
run_tests build

# The sanitizer build uses clang, so both compilers see every file with
# warnings as errors.
echo "== clang, ASan + UBSan"
configure build-asan clang clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNTHROOTS_SANITIZE=ON
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_tests build-asan

# ThreadSanitizer: the listing's workers and every signal path that meets
# them; only the programs those tests need are built.
echo "== clang, ThreadSanitizer: the threaded listing and the signals"
configure build-tsan clang clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNTHROOTS_SANITIZE=thread -DNTHROOTS_BENCH=OFF
cmake --build build-tsan -j "$jobs" --target nthroots root_listing_test worker_threads_test worker_signals_test \
  terminal_test job_control_test terminal_safety_test pipe_test command_line_test
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --no-tests=error --output-on-failure -j "$jobs" \
  -R '^(RootLines|ListRoots|RootsListing|WorkerThreads|WorkerSignals|TerminalSignals|TerminalRestore|TerminalJobControl|JobControl|CtrlBreak)\.|EndingSignal\.|^TerminalSafety\.ASignal|^PipeTest\.(Signals|AReader)|^CommandLine\.(Sigpipe|AReader)'

echo "== valgrind, one pipe session"
tests/valgrind_session.sh build/nthroots

echo "== fuzzing, ${fuzz_seconds} to ${long_fuzz_seconds} s per target"
configure build-fuzz clang clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNTHROOTS_FUZZ=ON -DNTHROOTS_TESTS=OFF \
  -DNTHROOTS_BENCH=OFF
cmake --build build-fuzz -j "$jobs"
targets=(build-fuzz/fuzz/*_fuzz)
[ -x "${targets[0]}" ] || { echo "no fuzz targets were built" >&2; exit 1; }
for target in "${targets[@]}"; do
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

echo "== Debian package, lintian"
configure build-package gcc g++ -DCMAKE_BUILD_TYPE=Release -DNTHROOTS_TESTS=OFF -DNTHROOTS_BENCH=OFF
cmake --build build-package -j "$jobs"
rm -f build-package/*.deb
(cd build-package && cpack -G DEB >/dev/null)
# Any error or warning fails (as root, lintian first says that it would
# rather not run as root; that note is not a finding).
lintian --fail-on error,warning build-package/nthroots_*.deb
# The completion where bash looks for it, and the licence in the copyright file.
dpkg -c build-package/nthroots_*.deb | grep -q ' \./usr/share/bash-completion/completions/nthroots$'
dpkg-deb --fsys-tarfile build-package/nthroots_*.deb | tar -xO ./usr/share/doc/nthroots/copyright | grep -q '^License: Expat$'

echo "== Windows: mingw-w64 cross build, tests under wine"
scripts/test_windows.sh build/nthroots

echo "== browser: emscripten build, tests under Node and in Chromium"
scripts/test_web.sh build/nthroots

echo "All tests passed."
