#!/usr/bin/env bash
# Serves the page built by scripts/build_web.sh on this machine only, for a
# try-out: http://127.0.0.1:8080/ (another port as the first argument). Any
# static host serves the same folder; the page needs nothing more.
#
#   scripts/serve_web.sh [port]
set -euo pipefail
cd "$(dirname "$0")/.."
port=${1:-8080}
site=build-web/site
[ -f $site/index.html ] || scripts/build_web.sh
echo "nthroots: http://127.0.0.1:$port/ (Ctrl+C stops the server)"
exec python3 -m http.server --bind 127.0.0.1 --directory $site "$port"
