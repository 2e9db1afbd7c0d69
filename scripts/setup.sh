#!/usr/bin/env bash
# Installs what building and testing nthroots needs on Debian, when it is
# missing, and generates the locales the tests use. Safe to run again.
set -euo pipefail

packages=(build-essential cmake ninja-build g++ clang libclang-rt-14-dev
          libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev pkg-config
          locales tmux valgrind librsvg2-bin zlib1g-dev lintian)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Locales for the separator tests and the German try-out.
for loc in de_DE fr_FR en_US; do
  if ! locale -a 2>/dev/null | grep -qi "^${loc}\.utf-\?8$"; then
    as_root localedef -i "$loc" -f UTF-8 "${loc}.UTF-8" || echo "warning: could not generate ${loc}.UTF-8"
  fi
done
