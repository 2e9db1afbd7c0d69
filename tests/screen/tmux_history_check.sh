#!/bin/bash
# The program in tmux, which keeps a scroll-back and reflows its rows on a
# resize, driven as a user would: an interactive bash with job control in the
# pane, keys sent with send-keys.
#   stops:  a listing stopped again and again (SIGTSTP as Ctrl+Z sends it, or
#           SIGSTOP), the shell taking the terminal, then fg: every root is
#           in the history, in order (a row drawn again after a stop may
#           stand twice).
#   resize: at a question the window narrows and widens between typed digits,
#           and once while stopped: the row of the cursor shows exactly the
#           digits the program takes.
# Usage: tmux_history_check.sh NTHROOTS stops|resize [ROOTS [STOPS]]
# Exits 77 (skipped) without tmux.
set -u
program=$1
what=$2
roots=${3:-100000}
stops=${4:-6}

command -v tmux >/dev/null || exit 77

socket="nthroots-check-$$"
dir=$(mktemp -d)
trap 'tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$dir"' EXIT
cat > "$dir/tmux.conf" <<'EOF'
set -g history-limit 3000000
set -g escape-time 0
set -g status off
EOF
T() { tmux -L "$socket" -f "$dir/tmux.conf" "$@"; }

fail() {
  echo "FAIL: $*" >&2
  T capture-pane -p -t check 2>/dev/null | tail -n 30 >&2
  exit 1
}

# Waits (at most $2 hundredths of a second) until the command in $1 succeeds.
wait_for() {
  local tries=${2:-1000}
  while ! eval "$1"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.01
  done
}

screen_has() { T capture-pane -p -t check | grep -qF -- "$1"; }
cursor_row() {
  local y
  y=$(T display -p -t check '#{cursor_y}')
  T capture-pane -p -t check | sed -n "$((y + 1))p" | sed 's/ *$//'
}
state_of() { ps -o stat= -p "$1" 2>/dev/null | cut -c1; }

T new-session -d -s check -x 100 -y 30 "env -i PATH=/usr/bin:/bin TERM=tmux-256color LANG=C.UTF-8 PS1=shell-prompt: bash --norc --noprofile -i"
shell=$(T display -p -t check '#{pane_pid}')
wait_for "screen_has 'shell-prompt:'" || fail "no shell prompt"
T send-keys -t check "$program" Enter
wait_for "screen_has 'Complex number form:'" || fail "the program did not start"
pid=$(pgrep -P "$shell" | head -n 1)
[ -n "$pid" ] || fail "no program"

answer() {  # types one answer and waits for the next question's text
  T send-keys -t check -l "$1"
  T send-keys -t check Enter
  [ -z "${2:-}" ] || wait_for "screen_has '$2'" || fail "no '$2' after '$1'"
}

# The process group in front on the pane's terminal.
in_front() { [ "$(ps -o tpgid= -p "$shell" | tr -d ' ')" = "$1" ]; }

# A stop ($1: TSTP as Ctrl+Z sends it, or STOP, which cannot be caught); the
# shell takes the terminal, then fg continues the program in front.
stop_with_shell() {
  kill "-$1" "$pid"
  wait_for "[ \"\$(state_of $pid)\" = T ]" || fail "not stopped"
  # Keys typed before the shell has the terminal would be the program's.
  wait_for "in_front $shell" || fail "the shell did not take over"
  T send-keys -t check "fg" Enter
  wait_for "in_front $pid && [ \"\$(state_of $pid)\" != T ]" || fail "not continued"
}

# Every root from 1 to $1 is in the pane's history, in order; a root seen
# again may only be one of the rows a repaint drew again (a window's worth back).
check_history() {
  T capture-pane -p -t check -S - -E - > "$dir/history"
  awk -v n="$1" '
    match($0, /^Root [0-9]+:/) {
      k = substr($0, 6, RLENGTH - 6) + 0
      if (k == next_root) { next_root++ }
      else if (k > next_root) { printf "root %d missing (then %d)\n", next_root, k; bad = 1; exit 1 }
      else if (k < next_root - 100) { printf "root %d far out of order\n", k; bad = 1; exit 1 }
    }
    BEGIN { next_root = 1 }
    END { if (!bad && next_root != n + 1) { printf "the history ends at root %d\n", next_root - 1; exit 1 } }
  ' "$dir/history"
}

case "$what" in
stops)
  answer 1 "Roots display:"
  answer 0 "decimal digits"
  answer 3 "Root (2"
  answer "$roots" "Real part"
  answer 1 "Imaginary part"
  T send-keys -t check -l 0
  T send-keys -t check Enter
  sleep 0.05
  made=0
  while [ "$made" -lt "$stops" ] && ! screen_has "Hit S or R"; do
    if [ $((made % 2)) -eq 0 ]; then
      stop_with_shell TSTP
    else
      stop_with_shell STOP
    fi
    made=$((made + 1))
    sleep 0.02
  done
  wait_for "screen_has 'Hit S or R'" 6000 || fail "the listing did not end"
  [ "$made" -ge 2 ] || echo "note: only $made stop(s) fitted into the listing" >&2
  T send-keys -t check Escape
  wait_for "! kill -0 $pid 2>/dev/null" || fail "ESC did not end the program"
  check_history "$roots" || fail "the history lost roots after $made stops"
  echo "all $roots roots in the history, in order, after $made stops"
  ;;
resize)
  answer 1 "Roots display:"
  answer 0 "decimal digits"
  answer 3 "Root (2"
  T send-keys -t check -l 1
  wait_for '[[ "$(cursor_row)" == *"? 1" ]]' || fail "no 1"
  T resize-window -t check -x 40 -y 30
  T send-keys -t check -l 5
  wait_for '[[ "$(cursor_row)" == *"? 15" ]]' || fail "after narrowing the row shows '$(cursor_row)'"
  T resize-window -t check -x 100 -y 30
  T send-keys -t check -l 0
  wait_for '[[ "$(cursor_row)" == *"? 150" ]]' || fail "after widening the row shows '$(cursor_row)'"
  # Stopped, the window resized, continued: the digits where they are read.
  stop_with_shell TSTP
  T resize-window -t check -x 40 -y 12
  wait_for '[[ "$(cursor_row)" == *"? 150" ]]' || fail "after the stop the row shows '$(cursor_row)'"
  T send-keys -t check BSpace
  T send-keys -t check -l 7
  wait_for '[[ "$(cursor_row)" == *"? 157" ]]' || fail "after the resize the row shows '$(cursor_row)'"
  T send-keys -t check Enter
  wait_for "screen_has 'Real part'" || fail "157 not taken"
  answer 1 "Imaginary part"
  answer 0 "Hit S or R"
  screen_has "Root 157: " || fail "not 157 roots"
  ! screen_has "Root 158: " || fail "more than 157 roots"
  # Taller again: tmux takes rows back from its history, and so does the
  # window drawn anew, so none of them is lost.
  T resize-window -t check -x 100 -y 30
  wait_for '[[ "$(cursor_row)" == *"ings..." ]]' || fail "the prompt is not where the cursor is"
  T send-keys -t check Escape
  wait_for "! kill -0 $pid 2>/dev/null" || fail "ESC did not end the program"
  check_history 157 || fail "the history lost roots when the window grew"
  echo "the question row showed what was read: 150, then 157; no root lost"
  ;;
*)
  echo "usage: $0 NTHROOTS stops|resize [ROOTS [STOPS]]" >&2
  exit 2
  ;;
esac
