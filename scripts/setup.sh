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

# Locales for the separator tests and the German try-out.
for loc in de_DE fr_FR en_US; do
  if ! locale -a 2>/dev/null | grep -qi "^${loc}\.utf-\?8$"; then
    as_root localedef -i "$loc" -f UTF-8 "${loc}.UTF-8" || echo "warning: could not generate ${loc}.UTF-8"
  fi
done
