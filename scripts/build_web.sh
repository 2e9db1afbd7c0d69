#!/usr/bin/env bash
# Builds the web page: the program for the browser (emscripten), and one
# static folder with everything the page loads, build-web/site/. Installs
# emscripten and the page's npm packages (web/package-lock.json) when
# missing. With --tests also the portable unit tests for Node
# (build-web/tests/), against GoogleTest built with emscripten.
#
#   scripts/build_web.sh [--tests]
set -euo pipefail
cd "$(dirname "$0")/.."
tests=OFF
[ "${1:-}" = --tests ] && tests=ON
build=build-web
site=$build/site
jobs=$(nproc)

packages=(emscripten)
[ $tests = ON ] && packages+=(googletest)
scripts/install_packages.sh "${packages[@]}"
# Debian's emscripten finds its JavaScript modules (acorn, ...) only there.
export NODE_PATH=/usr/share/nodejs
need_npm=0
[ -f web/node_modules/@xterm/xterm/package.json ] || need_npm=1
[ $tests = ON ] && [ ! -f web/node_modules/playwright-core/package.json ] && need_npm=1
if [ $need_npm = 1 ]; then
  (cd web && npm ci --no-audit --no-fund --loglevel=error)
fi

options=(-DCMAKE_BUILD_TYPE=Release -DNTHROOTS_BENCH=OFF -DNTHROOTS_TESTS=$tests)
if [ $tests = ON ]; then
  gtest=$PWD/$build/googletest
  if [ ! -f "$gtest/install/lib/cmake/GTest/GTestConfig.cmake" ]; then
    echo "== emscripten: GoogleTest"
    emcmake cmake -S /usr/src/googletest -B "$gtest/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_CXX_FLAGS=-fexceptions -DCMAKE_INSTALL_PREFIX="$gtest/install" >/dev/null
    cmake --build "$gtest/build" -j "$jobs" >/dev/null
    cmake --install "$gtest/build" >/dev/null
  fi
  options+=(-DGTest_DIR="$gtest/install/lib/cmake/GTest")
fi

echo "== emscripten: nthroots for the page and for Node"
emcmake cmake -S . -B $build -G Ninja "${options[@]}" >/dev/null
cmake --build $build -j "$jobs"

# The page's folder: what it loads and nothing else.
rm -rf $site
mkdir -p $site/xterm
cp web/index.html web/nthroots.css web/nthroots.js web/keys.js $site/
cp $build/nthroots_page.js $build/nthroots_page.wasm $site/
xterm=web/node_modules/@xterm/xterm
# As .js: every static server gives that the type a module needs; without
# its source map (2 MB for the developer tools alone).
sed '/^\/\/# sourceMappingURL=/d' $xterm/lib/xterm.mjs > $site/xterm/xterm.js
cp $xterm/css/xterm.css $xterm/LICENSE $site/xterm/
echo "The page: $site/ (scripts/serve_web.sh serves it)"
