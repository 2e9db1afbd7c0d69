#!/usr/bin/env bash
# Sets up, builds in Release and starts nthroots.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DNTHROOTS_TESTS=OFF >/dev/null
cmake --build build --target nthroots
exec build/nthroots
