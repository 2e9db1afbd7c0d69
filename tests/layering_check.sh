#!/usr/bin/env bash
# Fails when a file under src/ includes a project header that its layer or
# its room of the console may not use, or reaches another folder by a
# relative path. Each entry lists the include prefixes a folder may use.
#   text              <- nothing of the project
#   complex           <- text
#   console/keys      <- the shared values, text
#   console/platform  <- keys, the shared values, the face's worker_threads.h
#                        (which it implements), text
#   console/screen    <- keys, the shared values, the platform's two
#                        interfaces (terminal_io.h, cell_console.h), text
#   console           <- its rooms
#   dialogue          <- complex, text, the console's face and its key codes
#                        (never the screen or a platform)
#   main.cpp          <- everything
#   compat            <- nothing of the project; every folder may include it
#                        (the browser build includes it everywhere itself)
set -euo pipefail
src=${1:?usage: layering_check.sh <src dir>}
values="console/console_values.h"
interfaces="console/platform/terminal_io.h console/platform/cell_console.h"
declare -A allowed=(
  [compat]=""
  [text]="text/ compat/"
  [complex]="complex/ text/ compat/"
  [console/keys]="console/keys/ $values text/ compat/"
  [console/platform]="console/platform/ console/keys/ $values console/worker_threads.h text/ compat/"
  [console/screen]="console/screen/ console/keys/ $values $interfaces text/ compat/"
  [console]="console/ text/ compat/"
  [dialogue]="dialogue/ complex/ text/ console/keys/ console/*.h compat/"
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
