#!/usr/bin/env bash
# Fails when a file under src/ includes a project header that its layer or
# its room of the console may not use, or reaches another folder by a
# relative path. Each entry lists the include prefixes a folder may use.
#   text              <- nothing of the project
#   complex           <- text
#   console/keys      <- text
#   console/screen    <- keys, the ports (what a platform gives the console)
#   console/platform  <- keys, screen, the ports
#   console           <- its rooms
#   dialogue          <- complex, text, the console's face and its key codes
#                        (never the screen or a platform)
#   main.cpp          <- everything
set -euo pipefail
src=${1:?usage: layering_check.sh <src dir>}
ports="console/terminal_io.h console/cell_console.h console/terminal_theme.h console/worker_threads.h"
declare -A allowed=(
  [text]="text/"
  [complex]="complex/ text/"
  [console/keys]="console/keys/ text/"
  [console/screen]="console/screen/ console/keys/ $ports text/"
  [console/platform]="console/platform/ console/screen/ console/keys/ $ports text/"
  [console]="console/ text/"
  [dialogue]="dialogue/ complex/ text/ console/keys/ console/*.h"
)
status=0
for folder in "${!allowed[@]}"; do
  # Read as words, never expanded as file names: some are patterns.
  read -ra prefixes <<< "${allowed[$folder]}"
  for file in "$src/$folder"/*; do
    [ -f "$file" ] || continue
    while IFS= read -r line; do
      target=${line#*\"}; target=${target%%\"*}
      ok=0
      if [[ $target == */* && $target != *..* ]]; then
        for prefix in "${prefixes[@]}"; do
          case $prefix in
            */) [[ $target == "$prefix"* ]] && ok=1 ;;
            *\**) [[ $target == $prefix && ${target#console/} != */* ]] && ok=1 ;;
            *) [[ $target == "$prefix" ]] && ok=1 ;;
          esac
        done
      fi
      if [ $ok = 0 ]; then
        echo "${file#"$src"/}: #include \"$target\" runs against the layers"
        status=1
      fi
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
  done
done
exit $status
