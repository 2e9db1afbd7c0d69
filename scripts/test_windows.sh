#!/usr/bin/env bash
# The Windows build: installs mingw-w64 and wine when missing, cross-builds
# GoogleTest and nthroots.exe, runs the portable unit tests and the console
# backend's tests under wine, then compares whole pipe sessions (hundreds of
# calculations, every form and digit count, "." and ",") with the Linux
# build's output, which must be the same apart from CR LF line ends; checks
# the exit statuses and packs and checks the ZIP.
#
#   scripts/test_windows.sh [linux nthroots]   (default: build/nthroots)
#   scripts/test_windows.sh --speed [roots]    a long listing in the console
#                                              beside `type` (no tests)
set -euo pipefail
cd "$(dirname "$0")/.."
speed=0
if [ "${1:-}" = --speed ]; then
  speed=1
  speed_roots=${2:-100000}
  set --
fi
linux_exe=${1:-build/nthroots}
jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8  # wine starts are heavy on a shared machine
build=build-windows

scripts/install_packages.sh g++-mingw-w64-x86-64-posix wine64 wine googletest

# One wine prefix for this run, its server kept alive while the tests run.
export WINEPREFIX; WINEPREFIX=$(mktemp -d /tmp/nthroots-wine.XXXXXX)
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
finish() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap finish EXIT
wineserver -p
wineboot -i >/dev/null 2>&1 || true

echo "== mingw-w64: GoogleTest"
toolchain=$PWD/cmake/mingw-w64.cmake
gtest=$PWD/$build/googletest
if [ ! -f "$gtest/install/lib/cmake/GTest/GTestConfig.cmake" ]; then
  cmake -S /usr/src/googletest -B "$gtest/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$gtest/install" >/dev/null
  cmake --build "$gtest/build" -j "$jobs" >/dev/null
  cmake --install "$gtest/build" >/dev/null
fi

echo "== mingw-w64: nthroots.exe and the tests"
# --fresh and the tests asked for: a build folder configured by hand
# without them must not make this stage pass on no tests.
cmake --fresh -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DNTHROOTS_TESTS=ON -DGTest_DIR="$gtest/install/lib/cmake/GTest" >/dev/null
cmake --build "$build" -j "$jobs"
# Under pipefail a reader that stops early (grep -q) can fail the writer with
# SIGPIPE and so the whole check: here every reader reads to the end.
imports=$(x86_64-w64-mingw32-objdump -p "$build/nthroots.exe")
dlls=$(grep 'DLL Name' <<<"$imports" || true)
others=$(grep -vi -e 'KERNEL32.dll' -e 'msvcrt.dll' <<<"$dlls" || true)
if [ -n "$others" ]; then
  echo "nthroots.exe needs a DLL beyond the system's:" >&2
  echo "$dlls" >&2
  exit 1
fi
# One program to the end first, so the prefix's services are up before the
# tests start side by side; a wine start that hangs anyway is tried again.
wine "$build/nthroots.exe" --version >/dev/null
if [ $speed = 1 ]; then
  # A console needs a pseudo-terminal on standard input: script gives one.
  # Side by side in one run, as this machine is shared: a window of 80 x 25
  # in a buffer of 9001 rows (Windows 10's default), then in one of 25.
  for rows in 9001 25; do
    log=$(mktemp /tmp/nthroots-speed.XXXXXX)
    script -qec "wine $build/tests/windows/console_listing_speed.exe $build/nthroots.exe $speed_roots 5 $rows > $log 2>&1" /dev/null
    cat "$log"
    rm -f "$log"
  done
  exit 0
fi
ctest --test-dir "$build" --no-tests=error --output-on-failure -j "$jobs" --timeout 150 --repeat after-timeout:2

echo "== wine: pipe sessions against the Linux build"
# A long session: every entry form, display form and digit count, with
# plain, huge, tiny, negative and refused numbers. RANDOM with a seed gives
# the same session on every run.
session() {  # session <decimal separator>
  local sep=$1 first=1 form display digits rep
  local number="^[+-]?[0-9]*([$sep][0-9]*)?\$"
  RANDOM=1021
  local values=(0 -0 1 -1 8 -8 +2 0.5 -.5 1. . 1000000000000000000000000 1e22 -2.5E-6 0.0005 -0.00049999999999999999
                3.141592653589793 6.283185307179586 123456789012.3456 1e-300 1e300 99999999999999999 12x 1,5
                62500000000000000000000 -9007199254740993 0.000000000000000000001)
  for form in 1 2 3; do
    for display in 0 1 2 3; do
      for digits in 0 1 2 3 4 5 6 7; do
        for rep in 1 2 3; do
          [ $first -eq 1 ] || printf 'S'
          first=0
          local n=$((RANDOM % 40 + 2)) a b
          a=${values[RANDOM % ${#values[@]}]}
          b=${values[RANDOM % ${#values[@]}]}
          [ $((RANDOM % 3)) -eq 0 ] && a="$((RANDOM - 16384)).$RANDOM$RANDOM"
          [ $((RANDOM % 3)) -eq 0 ] && b="-$((RANDOM % 100)).$RANDOM"
          a=${a//./$sep} b=${b//./$sep}
          printf '%s\n%s\n%s\n%s\n%s\n%s\n' "$form" "$display" "$digits" "$n" "$a" "$b"
          # A refused component asks both again: a second pair that passes.
          if ! [[ $a =~ $number && $b =~ $number ]]; then printf '7\n0%s25\n' "$sep"; fi
        done
      done
    done
  done
  printf '\033'
}
work=$(mktemp -d /tmp/nthroots-sessions.XXXXXX)
trap 'finish; rm -rf "$work"' EXIT
compare() {  # compare <name> <separator> <env...>
  local name=$1 sep=$2; shift 2
  session "$sep" > "$work/$name.in"
  env "$@" "$linux_exe" < "$work/$name.in" | perl -pe 's/\n/\r\n/' > "$work/$name.want"
  env "$@" wine "$build/nthroots.exe" < "$work/$name.in" > "$work/$name.got"
  if ! cmp -s "$work/$name.want" "$work/$name.got"; then
    echo "pipe session $name: the Windows output differs from the Linux output" >&2
    # The first lines only: diff may go on writing after head has left.
    diff <(tr -d '\r' < "$work/$name.want") <(tr -d '\r' < "$work/$name.got") | head -20 >&2 || true
    exit 1
  fi
  echo "pipe session $name: $(grep -c '^Calculation of' "$work/$name.got") calculations, $(wc -c < "$work/$name.got") bytes, identical apart from CR LF"
}
compare c . LC_ALL=C LANG=C
compare de , LC_ALL=de_DE.UTF-8
# A reader that has gone ends the program quietly, with status 0. (A failing
# pipeline must not end this script before it says why.)
status=0
wine "$build/nthroots.exe" < "$work/c.in" 2>"$work/gone.err" | head -1 >/dev/null || status=${PIPESTATUS[0]}
if [ -s "$work/gone.err" ] || [ "$status" -ne 0 ]; then
  echo "a reader that has gone must end the program quietly (status $status)" >&2
  cat "$work/gone.err" >&2
  exit 1
fi

# Statuses as on POSIX: a reader that has gone is quiet with 0 in the
# one-shot command too; a closed standard output is lost output, 1 with its
# message, in both.
status=0
wine "$build/nthroots.exe" 2000 8 0 2>"$work/gone.err" | head -1 >/dev/null || status=${PIPESTATUS[0]}
if [ -s "$work/gone.err" ] || [ "$status" -ne 0 ]; then
  echo "a reader that has gone must end the one-shot command quietly (status $status)" >&2
  cat "$work/gone.err" >&2
  exit 1
fi
for mode in one-shot dialogue; do
  status=0
  if [ $mode = one-shot ]; then
    wine "$build/nthroots.exe" 3 8 0 >&- 2>"$work/closed.err" || status=$?
  else
    wine "$build/nthroots.exe" < "$work/c.in" >&- 2>"$work/closed.err" || status=$?
  fi
  if [ "$status" -ne 1 ] || ! grep -q '^nthroots: write error: ' "$work/closed.err"; then
    echo "$mode with its standard output closed: status $status, want 1 and a message" >&2
    cat "$work/closed.err" >&2
    exit 1
  fi
done
echo "statuses: a reader that has gone 0 and quiet, a closed output 1 with its message"
# The help names the console's own break key.
help=$(wine "$build/nthroots.exe" --help)
if ! grep -qF 'Ctrl+Break leaves it' <<<"$help" || grep -qF 'Ctrl+\' <<<"$help"; then
  echo "--help must name Ctrl+Break on Windows" >&2
  exit 1
fi

echo "== cpack: the ZIP"
(cd "$build" && cpack >/dev/null)
zip=$(echo "$build"/nthroots-*-windows-x86_64.zip)  # the version is the project's
# The listing first: grep -q on a pipe from tar would leave early, tar would
# die of SIGPIPE, and pipefail would report the member missing.
members=$(cmake -E tar tf "$zip" | sort | tr '\n' ' ')
if [ "$members" != "LICENSE.txt NOTICES.txt nthroots.exe nthroots.txt " ]; then
  echo "$zip holds: $members" >&2
  exit 1
fi
unpacked=$work/zip
mkdir -p "$unpacked"
(cd "$unpacked" && cmake -E tar xf "$OLDPWD/$zip")
fail() { echo "$zip: $*" >&2; exit 1; }
# Texts for Notepad: every line ends in CR LF.
for text in nthroots.txt LICENSE.txt NOTICES.txt; do
  if perl -ne 'exit 1 if !/\r\n\z/' "$unpacked/$text"; then :; else fail "$text has a line without CR LF"; fi
done
# The manual as one line, its blanks squeezed: what it says, not where it breaks.
manual=$(tr -d '\r' < "$unpacked/nthroots.txt" | tr '\n' ' ' | tr -s ' ')
for says in "nthroots.exe 3 8 0" "nthroots.exe the dialogue" "--svg=FILE" "Ctrl+Break ends the program" \
            "Ctrl+C is an ordinary key" "0 ESC at the prompt" "1 the input ends during a question" \
            "2 a usage error" "NOTICES.txt"; do
  grep -qF -- "$says" <<<"$manual" || fail "the manual does not say \"$says\""
done
grep -q winpthreads "$unpacked/NOTICES.txt" || fail "the notices lack winpthreads"
# The exe: stripped, with its version information and manifest.
sections=$(x86_64-w64-mingw32-objdump -h "$unpacked/nthroots.exe")
if grep -q -e '\.debug' -e '\.stab' <<<"$sections"; then fail "the exe is not stripped"; fi
resources=$(x86_64-w64-mingw32-windres -i "$unpacked/nthroots.exe" -O rc)
version=$(grep -m1 -oP 'project\(nthroots VERSION \K[0-9.]+' CMakeLists.txt)
for says in '1 VERSIONINFO' "VALUE \"ProductName\", \"nthroots\"" "VALUE \"ProductVersion\", \"$version\"" \
            "VALUE \"FileVersion\", \"$version\"" 'VALUE "FileDescription", "All n-th roots of a complex number"' \
            'VALUE "LegalCopyright", "Copyright' '1 24 /* RT_MANIFEST */' 'level=""asInvoker""' 'supportedOS Id='; do
  grep -qF -- "$says" <<<"$resources" || fail "the exe's resources lack $says"
done
echo "$zip: the stripped exe with version information and manifest, nthroots.txt, LICENSE.txt, NOTICES.txt (CR LF)"
echo "Windows tests passed."
