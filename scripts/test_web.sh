#!/usr/bin/env bash
# The browser build and its tests: builds the page and the wasm unit tests
# (scripts/build_web.sh --tests, which installs emscripten and the npm
# packages when missing), installs Chromium when missing, runs the unit
# tests under Node, then compares the wasm command with the native one
# (random one-shot listings, a long pipe dialogue) and drives the page in
# headless Chromium against the native program in tmux. Screenshots go to
# build-web/screenshots/.
#
#   scripts/test_web.sh [native nthroots]   (default: build/nthroots)
set -euo pipefail
cd "$(dirname "$0")/.."
native=$(realpath "${1:-build/nthroots}")
[ -x "$native" ] || { echo "no native nthroots at $native: build it first" >&2; exit 1; }
jobs=$(nproc)

scripts/install_packages.sh chromium tmux
scripts/build_web.sh --tests

# The unit tests and the page's tests side by side: the longest unit test
# keeps one core busy on its own.
unit_log=build-web/unit-tests.log
ctest --test-dir build-web --no-tests=error --output-on-failure -j "$jobs" >"$unit_log" 2>&1 &
unit=$!
echo "== browser: the wasm command beside the native one; the page in Chromium"
page_status=0
NTHROOTS_NATIVE=$native node --test tests/web/*.test.mjs || page_status=$?
unit_status=0
wait "$unit" || unit_status=$?
echo "== browser: the portable unit tests, wasm under Node"
cat "$unit_log"
[ $page_status = 0 ] && [ $unit_status = 0 ]
