#!/usr/bin/env bash
# The bash completion, loaded into a bare bash as bash-completion would load
# it: each command line (the words, the cursor's word) and the completions
# bash is offered for it.
# Usage: completion_test.sh <completion file>
set -u
file=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/pictures"
touch "$work/roots.svg" "$work/rest.txt" "$work/pictures/p.svg"
cd "$work" || exit 1

failures=0
# check "<expected words, one per line>" <word>... ; the last word is the cursor's.
check() {
    local expected=$1
    shift
    local got
    got=$(bash --norc --noprofile -c '
        source "$1" || exit 3
        shift
        COMP_WORDS=("$@")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMP_LINE="$*"
        COMP_POINT=${#COMP_LINE}
        _nthroots nthroots "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        printf "%s\n" "${COMPREPLY[@]}" | sort
        ' completion "$file" "$@")
    if [[ $got != "$expected" ]]; then
        echo "FAIL: [$*]"
        echo "  expected: $(printf '%s' "$expected" | tr '\n' ' ')"
        echo "  got:      $(printf '%s' "$got" | tr '\n' ' ')"
        failures=$((failures + 1))
    fi
}
words() { printf '%s\n' "$@" | sort; }

# Registered for the command's name.
registered=$(bash --norc --noprofile -c 'source "$1" && complete -p nthroots' completion "$file")
[[ $registered == "complete -F _nthroots nthroots" ]] || { echo "FAIL: not registered: $registered"; failures=$((failures + 1)); }

# Options, long and short.
check "$(words --entry= --roots= --digits= --csv --svg= --help --version -e -r -d -h -V)" nthroots -
check "$(words --entry= --roots= --digits= --csv --svg= --help --version)" nthroots --
check "--entry=" nthroots --en
check "--csv" nthroots 3 8 0 --c
check "" nthroots 3 -8
# The forms, after each spelling of their option.
check "$(words cartesian polar exponential)" nthroots -e ""
check "polar" nthroots --entry p
check "polar" nthroots --entry = p
check "$(words cartesian polar exponential)" nthroots --entry =
check "--entry=exponential" nthroots --entry=e
check "$(words standard cartesian polar exponential)" nthroots 3 8 0 -r ""
check "--roots=polar" nthroots --roots=p
check "polar" nthroots --ro = p
check "$(words 0 1 2 3 4 5 6 7)" nthroots -d ""
check "--digits=5" nthroots --digits=5
check "" nthroots -d 9
# The picture's file: the file names there.
check "$(words pictures rest.txt roots.svg)" nthroots --svg ""
check "$(words rest.txt roots.svg)" nthroots --svg = r
check "pictures/p.svg" nthroots --svg = pictures/
check "--svg=roots.svg" nthroots --svg=ro
# After "--" only operands: nothing to offer.
check "" nthroots -- -
check "" nthroots -- 3 -e ""

if ((failures > 0)); then
    echo "$failures completion check(s) failed"
    exit 1
fi
echo "all completion checks passed"
