#!/bin/sh
# Byte identity against another build on many root lines: every case runs
# both programs, hashes each output (md5) and compares; the cases together
# list more than 10^9 roots across the four display forms, digits 0 to 7,
# the three entry forms, both separators ("." and ","), angles through every
# rounding point, components near 0 and +-1, moduli from 1e-253 to 1e254
# (the widest an operand of at most 255 characters can type).
#
#   bench/byte_identity_run.sh <nthroots> <reference nthroots> [jobs] [scale]
#     jobs:  cases run at once (default 4); each program uses its own
#            workers, so pin the whole run with taskset to bound the cores
#     scale: the index counts divided by this (default 1; 100 for a quick run)
#
# Prints one line per case (lines, both hashes, "same" or "DIFFERENT") and
# ends with status 1 when any case differs.
set -eu

# One case (the script calls itself for each, several at once).
if [ "${1:-}" = --case ]; then
  new=$2 reference=$3 scale=$4 form=$5 digits=$6 entry=$7 locale=$8 n=$9
  shift 9
  a=$1 b=$2
  n=$((n / scale))
  [ "$n" -ge 2 ] || n=2
  if [ "$locale" = de_DE.UTF-8 ]; then
    a=$(echo "$a" | tr . ,)
    b=$(echo "$b" | tr . ,)
  fi
  h1=$(LC_ALL=$locale "$new" -r "$form" -d "$digits" -e "$entry" -- "$n" "$a" "$b" | md5sum | cut -d' ' -f1)
  h2=$(LC_ALL=$locale "$reference" -r "$form" -d "$digits" -e "$entry" -- "$n" "$a" "$b" | md5sum | cut -d' ' -f1)
  verdict=same
  [ "$h1" = "$h2" ] || verdict=DIFFERENT
  printf '%s %s, digits %s, %s entry, %s, roots of (%.12s, %.12s): %s %s %s\n' \
    "$verdict" "$form" "$digits" "$entry" "$locale" "$a" "$b" "$h1" "$h2" "$n"
  exit 0
fi

new=$1
reference=$2
jobs=${3:-4}
scale=${4:-1}

# The widest moduli an operand can type (at most 255 characters).
big=$(printf '1%0254d' 0)             # 1e254
tiny=0.$(printf '%0252d' 0)1          # 1e-253

# form digits entry locale n a b: one case per line.
cases() {
  forms="standard cartesian polar exponential"
  numbers="8:0 -5.5:2.25 1:0 0.3:-0.7 -1:0.000001 2.5:1 $big:1 $tiny:-2"
  i=0
  for form in $forms; do
    for digits in 0 1 2 3 4 5 6 7; do
      set -- $numbers
      shift $((i % 8))
      number=$1
      case $((i % 3)) in
        0) entry=cartesian ;;
        1) entry=polar ;;
        *) entry=exponential ;;
      esac
      if [ $((i % 2)) -eq 0 ]; then locale=C.UTF-8; else locale=de_DE.UTF-8; fi
      echo "$form $digits $entry $locale $((20000001 + 7919 * i)) ${number%%:*} ${number#*:}"
      i=$((i + 1))
    done
  done
  # The long ones: the common case, unit roots (components near 0 and +-1),
  # huge and tiny moduli, a prime count, the largest n's first part.
  echo "standard 3 cartesian C.UTF-8 100000000 8 0"
  echo "cartesian 7 cartesian de_DE.UTF-8 100000000 1 0"
  echo "standard 5 exponential C.UTF-8 67108864 1 0"
  echo "exponential 6 exponential C.UTF-8 60000000 $big 3"
  echo "standard 7 polar de_DE.UTF-8 50000000 $tiny 1"
  echo "polar 4 polar C.UTF-8 50000000 12.5 -100"
  echo "standard 2 cartesian C.UTF-8 30000001 0.3 -0.7"
  echo "cartesian 0 exponential de_DE.UTF-8 40000003 2 0.785398163397448"
}

results=$(cases | xargs -P "$jobs" -L 1 "$0" --case "$new" "$reference" "$scale")
echo "$results"
echo "$results" | awk '{ s += $NF } END { printf "total: %d root lines\n", s }'
! echo "$results" | grep -q DIFFERENT
