#!/usr/bin/env bash
# Fails when a file under src/ includes a project header of a layer it may
# not use, or reaches another folder by a relative path.
#   text     <- nothing of the project
#   complex  <- text
#   console  <- text
#   dialogue <- complex, console, text
#   main.cpp <- everything
set -euo pipefail
src=${1:?usage: layering_check.sh <src dir>}
declare -A allowed=(
  [text]="text"
  [complex]="complex text"
  [console]="console text"
  [dialogue]="dialogue complex console text"
)
status=0
for layer in "${!allowed[@]}"; do
  for file in "$src/$layer"/*; do
    while IFS= read -r line; do
      target=${line#*\"}; target=${target%%\"*}
      folder=${target%%/*}
      if [[ $target != */* || $target == *..* || " ${allowed[$layer]} " != *" $folder "* ]]; then
        echo "${file#"$src"/}: #include \"$target\" runs against the layers"
        status=1
      fi
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
  done
done
exit $status
