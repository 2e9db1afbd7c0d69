#!/usr/bin/env bash
# The examples of the README and of the man page, run as they stand there:
# a "$ command" line followed by the lines it prints (standard output and
# standard error, as a terminal shows them) must print exactly those lines;
# a command line of an sh block, which shows no output, must succeed
# quietly. The examples are read from the documents themselves, so they
# cannot drift from them. Also: --help, the man page and the README list
# the same exit statuses.
# Usage: doc_examples_test.sh <source dir> <nthroots program>
set -u
source_dir=$(realpath "$1")
program=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
ln -s "$program" "$work/bin/nthroots"

failures=0
compared=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# run <command>: its output in a fresh folder, with this build's nthroots
# first on PATH and a plain UTF-8 locale that the command may change.
run() {
  local dir
  dir=$(mktemp -d "$work/run.XXXX")
  (cd "$dir" && env -u LC_ALL -u LC_NUMERIC -u LC_CTYPE -u LANGUAGE LANG=C.UTF-8 PATH="$work/bin:$PATH" \
    timeout 60 bash -c "$1" 2>&1 </dev/null)
}

trim() {  # the text without its trailing line ends
  local text=$1
  while [[ $text == *$'\n' ]]; do text=${text%$'\n'}; done
  printf '%s' "$text"
}

# check_shown <where> <command> <expected output>
check_shown() {
  local got expected
  got=$(run "$2")
  expected=$(trim "$3")
  compared=$((compared + 1))
  if [[ $got != "$expected" ]]; then
    fail "$1: \$ $2"
    diff <(printf '%s\n' "$expected") <(printf '%s\n' "$got") | sed 's/^/    /'
  fi
}

# check_quiet <where> <command>: succeeds, nothing on stderr.
check_quiet() {
  local dir errors status
  dir=$(mktemp -d "$work/run.XXXX")
  errors=$( (cd "$dir" && env -u LC_ALL -u LC_NUMERIC -u LC_CTYPE -u LANGUAGE LANG=C.UTF-8 \
    PATH="$work/bin:$PATH" timeout 60 bash -c "$2" 2>&1 >/dev/null </dev/null) )
  status=$?
  [[ $status -eq 0 && -z $errors ]] || fail "$1: $2 (status $status) $errors"
}

# A command line of an sh block that runs the program (not a build step).
runs_program() {
  [[ $1 =~ ^([A-Za-z_]+=[^\ ]*\ )*nthroots(\ |$) || $1 =~ ^printf\ .*\|\ *nthroots ]]
}

# examples <where> <sh|other>: reads one block's lines on stdin.
examples() {
  local where=$1 kind=$2 line command="" expected="" have=0
  while IFS= read -r line; do
    if [[ $line == '$ '* ]]; then
      ((have)) && check_shown "$where" "$command" "$expected"
      command=${line#'$ '} expected="" have=1
    elif ((have)); then
      expected+="$line"$'\n'
    elif [[ $kind == sh ]] && runs_program "$line"; then
      check_quiet "$where" "$line"
    fi
  done
  ((have)) && check_shown "$where" "$command" "$expected"
}

# ---- the README: fenced blocks, indented ones in lists too ----
readme_examples() {
  local line in_block=0 indent="" kind="" block="" number=0
  while IFS= read -r line; do
    if ((!in_block)) && [[ $line =~ ^([[:space:]]*)\`\`\`([a-z]*)[[:space:]]*$ ]]; then
      in_block=1 indent=${BASH_REMATCH[1]} kind=${BASH_REMATCH[2]:-other} block=""
      number=$((number + 1))
    elif ((in_block)) && [[ $line =~ ^[[:space:]]*\`\`\`[[:space:]]*$ ]]; then
      in_block=0
      examples "README.md block $number" "$kind" <<<"$block"
    elif ((in_block)); then
      block+="${line#"$indent"}"$'\n'
    fi
  done <"$source_dir/README.md"
}

# ---- the man page: .nf ... .fi blocks, roff escapes undone ----
man_examples() {
  local line in_block=0 block="" number=0
  while IFS= read -r line; do
    if [[ $line == .nf ]]; then
      in_block=1 block="" number=$((number + 1))
    elif [[ $line == .fi ]]; then
      in_block=0
      examples "man page block $number" sh <<<"$block"
    elif ((in_block)); then
      line=${line//\\-/-}
      line=${line//\\e/\\}
      block+="$line"$'\n'
    fi
  done <"$source_dir/man/nthroots.1"
}

readme_examples
readme_compared=$compared
man_examples
((readme_compared > 0)) || fail "no example found in the README"
((compared > readme_compared)) || fail "no example found in the man page"

# ---- the same exit statuses in --help, the man page and the README ----
statuses_of_help=$("$program" --help | sed -n '/^Exit status:/,/^$/p' |
  sed -n 's/^  \([0-9][0-9+A-Za-z]*\) .*/\1/p' | sed 's/+[A-Za-z]*$/+/' | tr '\n' ' ')
statuses_of_readme=$(sed -n '/^### Exit status/,/^## /p' "$source_dir/README.md" |
  sed -n 's/^| \([0-9][0-9 +a-z]*\) |.*/\1/p' | sed 's/ //g; s/+[a-z]*$/+/' | tr '\n' ' ')
statuses_of_man=$(sed -n '/^\.SH EXIT STATUS/,/^\.SH /p' "$source_dir/man/nthroots.1" |
  sed -n 's/^\.BI\{0,1\} \([0-9][^ ]*\).*/\1/p' | sed 's/\\~//g; s/+$/+/' | tr '\n' ' ')
for listed in "$statuses_of_help" "$statuses_of_readme" "$statuses_of_man"; do
  [[ $listed == "0 1 2 128+ " ]] || fail "exit statuses: help [$statuses_of_help] README [$statuses_of_readme] man [$statuses_of_man]"
done
# Each says that a picture that cannot be written is status 1.
"$program" --help | sed -n '/^  1 /,/^  2 /p' | grep -q picture || fail "--help: status 1 does not name the picture"
grep -q '^| 1 |.*picture' "$source_dir/README.md" || fail "README: status 1 does not name the picture"
sed -n '/^\.B 1$/,/^\.B 2$/p' "$source_dir/man/nthroots.1" | grep -q picture || fail "man page: status 1 does not name the picture"

if ((failures > 0)); then
  echo "$failures document check(s) failed"
  exit 1
fi
echo "$compared examples ran as shown; the exit statuses agree"
