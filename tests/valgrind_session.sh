#!/usr/bin/env bash
# One whole pipe-mode session under valgrind: every entry and display form,
# the S, C and other command keys, refused answers, edited answers, and the
# end of the input as the end. Any memory error or leak fails.
#
#   tests/valgrind_session.sh build/nthroots
set -euo pipefail
program=${1:?usage: $0 <nthroots>}

# Cartesian entry, standard display; C: polar entry, Cartesian display;
# S: exponential entry, polar display, 7 digits, a negative modulus;
# another key: 12 roots of -0; R: exponential display, a refused answer to
# every question and edited answers on the way; then a listing of 1000
# roots, and the input ends at the command prompt.
session=$'1\n0\n3\n3\n8\n0\n'
session+=$'C2\n1\n2\n4\n3.141592653589793\n'
session+=$'S3\n2\n7\n5\n-2.5\n1\n'
session+=$'x12\n-0\n0\n'
session+=$'R4\n3\n3\n9\n1\n0\n2.0\n17\n1e5\n1\n-\n.\n12\x7f5\n\x1bxyz\x1b-1\n'
session+=$' 1000\n0.000001\n123456.789\n'

output=$(mktemp)
trap 'rm -f "$output"' EXIT
printf '%s' "$session" | LC_ALL=C valgrind -q --error-exitcode=1 --leak-check=full \
  --errors-for-leak-kinds=definite,indirect,possible "$program" >"$output"
# The session must have got through all six calculations.
count=$(grep -c '^Calculation of ' "$output" || true)
if [ "$count" -ne 6 ]; then
  echo "valgrind session: expected 6 calculations, saw $count" >&2
  exit 1
fi
echo "valgrind session: clean, 6 calculations"
