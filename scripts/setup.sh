#!/usr/bin/env bash
# Installs what building and testing nthroots needs on Debian, when it is
# missing, and generates the locales the tests use. Safe to run again.
set -euo pipefail

packages=(build-essential cmake ninja-build g++ clang libclang-rt-14-dev
          libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev pkg-config
          locales tmux valgrind librsvg2-bin zlib1g-dev lintian)

"$(dirname "${BASH_SOURCE[0]}")/install_packages.sh" "${packages[@]}"

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Locales for the separator tests and the German try-out. The list is read
# first: grep -q on a pipe from locale could end locale by SIGPIPE, and
# pipefail would take the locale for missing.
installed=$(locale -a 2>/dev/null || true)
for loc in de_DE fr_FR en_US; do
  if ! grep -qi "^${loc}\.utf-\?8$" <<<"$installed"; then
    as_root localedef -i "$loc" -f UTF-8 "${loc}.UTF-8" || echo "warning: could not generate ${loc}.UTF-8"
  fi
done
