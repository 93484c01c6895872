# SPDX-License-Identifier: MIT
# Shared by the end-to-end tests: the real karvent in a real terminal (tmux),
# typed at with send-keys and read with capture-pane.
#
# usage in a test:  source lib.sh "$@"   (arguments: karvent, karvent-cmd)
set -eEuo pipefail

KARVENT=$(realpath "$1")
KARVENT_CMD=$(realpath "$2")
WORK=$(mktemp -d /tmp/karvent-e2e-XXXXXX)
export KARVENT KARVENT_CMD WORK

# Each case's terminal has a tmux server of its own, on a socket in WORK: a
# new server on the socket of one still shutting down dies at start ("server
# exited unexpectedly"), and pids come round again, so a socket named after
# the test's pid can be one an earlier test used.
TERMINALS=0
SOCKET=$WORK/tmux-0
tmx() { tmux -S "$SOCKET" -f /dev/null "$@"; }

# The pids of what runs, zombies aside, in the sessions SIDS ("1,2,").
running_in() { ps -o pid=,stat= -s "${1%,}" | awk '$2 !~ /^Z/ { print $1 }' || true; }

# Ends the server on SOCKET and waits until it and everything on its
# terminals is gone, so that nothing of one case still writes $WORK/status or
# reads wrapper.sh while the next runs. False, with the sessions noted in
# LEFT_SESSIONS, when something outlives it by 10 seconds.
LEFT_SESSIONS=""
end_terminals() {
  local sessions
  # The server and each pane's process lead sessions of their own.
  sessions=$(tmx list-panes -a -F '#{pid},#{pane_pid}' 2>/dev/null | tr '\n' ',') || true
  [ -n "$sessions" ] || return 0
  tmx kill-server >/dev/null 2>&1 || true
  for _ in $(seq 1 100); do
    [ -z "$(running_in "$sessions")" ] && return 0
    sleep 0.1
  done
  LEFT_SESSIONS+=$sessions
  return 1
}
cleanup() {
  local n
  for ((n = 0; n <= TERMINALS; n++)); do
    SOCKET=$WORK/tmux-$n
    end_terminals || true
  done
  # A session's id is not reused while anything runs in it: what runs in
  # these is ours.
  if [ -n "$LEFT_SESSIONS" ]; then kill -KILL $(running_in "$LEFT_SESSIONS") 2>/dev/null || true; fi
  rm -rf "$WORK"
}
# A fresh terminal for the next case of the same test.
restart() {
  if ! end_terminals; then
    fail_without_screen "still running after its terminal was closed: $(ps -o pid=,args= -s "${LEFT_SESSIONS%,}")"
  fi
  TERMINALS=$((TERMINALS + 1))
  SOCKET=$WORK/tmux-$TERMINALS
  rm -f "$WORK/status" "$WORK/go"
}
trap cleanup EXIT

# A catalogue directory with KARVENT.CFG whose data directory 1 is data/.
# Extra arguments replace the default configuration lines 1 to 4.
make_catalogue() {
  local dir=$1
  local editor=${2:-editor} viewer=${3:-viewer} extract=${4:-unzip -o -qq} store=${5:-zip -q}
  mkdir -p "$dir/data" "$dir/two"
  printf '%s\r\n' "$editor" "$viewer" "$extract" "$store" "" "" "data/" "two/" "" "" "" > "$dir/KARVENT.CFG"
}

# Row 1 of the main screen where the current catalogue is NAME (its data
# directory text): the title, and NAME right-aligned to column 80.
title_row() { printf '%s%52s' "   ***** KARVENT V2.5 ****  " "$1"; }

# Starts karvent in DIR inside a fresh tmux terminal of COLUMNS x ROWS. The
# wrapper prints the lines of EARLIER first, as the shell's earlier output,
# and starts karvent after PREFIX on its command line (e.g. "env COMSPEC=/x"),
# if given; it records the terminal modes before and after and the exit status,
# writes AFTER where the cursor was left, and, once the test has read the
# screen, 30 lines and BOTTOM: a scroll region left behind would keep BOTTOM
# off the last row.
start_karvent() {
  local dir=$1 columns=${2:-80} rows=${3:-25} earlier=${4:-} prefix=${5:-}
  if [ -n "$earlier" ]; then printf '%s\n' "$earlier"; fi > "$WORK/earlier"
  cat > "$WORK/wrapper.sh" <<WRAPPER
cd "$dir"
stty -g > "$WORK/modes.before"
cat "$WORK/earlier"
$prefix "$KARVENT" 2> "$WORK/stderr"
echo \$? > "$WORK/status.tmp"
stty -g > "$WORK/modes.after"
echo AFTER
mv "$WORK/status.tmp" "$WORK/status"
while [ ! -f "$WORK/go" ]; do sleep 0.05; done
for i in \$(seq 1 30); do echo; done
printf BOTTOM
exec sleep 600
WRAPPER
  tmx new-session -d -s e2e -x "$columns" -y "$rows" "bash $WORK/wrapper.sh"
}

screen() { tmx capture-pane -p -t e2e; }
screen_in_colour() { tmx capture-pane -p -e -t e2e; }
row() { screen | sed -n "${1}p"; }

# Where the test stood, innermost first: one "at FILE:LINE in FUNCTION" line
# for each call in the test script on the way to the failure; the helpers of
# this file are left out, as the line that called them is the one to read.
# LINE, when given, is the line that failed where on_error was called (the
# call stack of a trap does not hold it).
where_in_test() {
  local innermost_line=${1:-} frame line function word=at
  for ((frame = 1; frame < ${#BASH_SOURCE[@]}; frame++)); do
    line=${BASH_LINENO[frame - 1]}
    if [ -n "$innermost_line" ] && [ "${FUNCNAME[frame - 1]}" = on_error ]; then line=$innermost_line; fi
    [ "${BASH_SOURCE[frame]}" = "${BASH_SOURCE[0]}" ] && continue
    function=${FUNCNAME[frame]}
    case $function in
      main | source) function="" ;;
      *) function=" in $function" ;;
    esac
    echo "  $word $(basename "${BASH_SOURCE[frame]}"):$line$function"
    word=from
  done
}

# The report of a failure: what failed, where in the test, and the screen,
# where there is one.
fail() {
  report_failure "$*" "" screen
  exit 1
}
# fail, where there is no screen left to show.
fail_without_screen() {
  report_failure "$*" "" ""
  exit 1
}
report_failure() {
  local what=$1 innermost_line=$2 with_screen=$3
  {
    echo "FAIL: $what"
    where_in_test "$innermost_line"
    if [ -n "$with_screen" ]; then
      echo "---- screen ----"
      screen 2>/dev/null | cat -n || echo "  (none: the terminal is gone)"
    fi
  } >&2
}
# A command that fails under set -e ends the test with no word of its own;
# this names it and its line. Only the test's own shell reports: a command
# substitution that fails is reported where its value is used.
on_error() {
  local status=$1 line=$2 command=$3
  if [ "$BASH_SUBSHELL" = 0 ]; then report_failure "[$command] ended with status $status" "$line" screen; fi
}
trap 'on_error $? $LINENO "$BASH_COMMAND"' ERR

# Tenths of a second that a wait for the screen or a file allows: under
# ctest -j on a loaded machine a step that takes a moment alone can take seconds.
PATIENCE=200

# Waits until the screen shows TEXT somewhere.
wait_for() {
  local text=$1
  for _ in $(seq 1 "$PATIENCE"); do
    screen | grep -qF -- "$text" && return 0
    sleep 0.1
  done
  fail "the screen never showed: $text"
}

# Types TEXT and presses Enter.
type_line() {
  tmx send-keys -t e2e -l -- "$1"
  tmx send-keys -t e2e Enter
}
press() { tmx send-keys -t e2e "$@"; }

# Row N, trailing blanks removed, must read TEXT; a screen still being
# drawn gets time to get there.
expect_row() {
  local n=$1 text=$2 actual
  for _ in $(seq 1 "$PATIENCE"); do
    actual=$(row "$n" | sed 's/[[:space:]]*$//')
    [ "$actual" = "$text" ] && return 0
    sleep 0.1
  done
  fail "row $n reads [$actual], expected [$text]"
}

# Waits up to TENTHS tenths of a second (default PATIENCE) for FILE to
# exist; false when it never did.
wait_for_file() {
  local file=$1 tenths=${2:-$PATIENCE}
  for _ in $(seq 1 "$tenths"); do
    [ -e "$file" ] && return 0
    sleep 0.1
  done
  [ -e "$file" ]
}

# Waits for karvent to end and checks its exit status.
expect_exit() {
  local expected=$1
  wait_for_file "$WORK/status" || fail "karvent did not end"
  local status
  status=$(cat "$WORK/status")
  wait_for AFTER
  [ "$status" = "$expected" ] || fail "exit status $status, expected $expected"
}

# The terminal as karvent found it: same modes, whole-screen scrolling.
expect_terminal_restored() {
  cmp -s "$WORK/modes.before" "$WORK/modes.after" || fail "terminal modes changed: $(cat "$WORK/modes.before") -> $(cat "$WORK/modes.after")"
  local last_row
  last_row=$(tmx display-message -p -t e2e '#{pane_height}')
  touch "$WORK/go"
  wait_for BOTTOM
  [ "$(row "$last_row")" = BOTTOM ] || fail "BOTTOM is not on the last row: a scroll region was left behind"
}

# The pid of the karvent running in the test's terminal.
karvent_pid() { pgrep -P "$(tmx display-message -p -t e2e '#{pane_pid}')" -x karvent || fail "karvent is not running"; }

# What still runs on the test's terminal besides its wrapper and karvent:
# "pid command" lines, zombies left out.
other_processes() {
  local tty
  tty=$(tmx display-message -p -t e2e '#{pane_tty}')
  ps -o pid=,stat=,comm= -t "${tty#/dev/}" | awk '$2 !~ /^Z/ && $3 != "bash" && $3 != "karvent" { print $1, $3 }'
}

# keep_bytes FILE, later expect_same_bytes FILE: the file byte for byte as it
# was kept.
keep_bytes() { cp "$1" "$WORK/kept.$(basename "$1")"; }
expect_same_bytes() {
  cmp -s "$1" "$WORK/kept.$(basename "$1")" || fail "$1 is not byte for byte as it was"
}

# Starts karvent in DIR in a fresh 80 x 25 terminal that the test takes away
# with hang_up. Its wrapper outlives the hang-up to record the exit status
# (a trap, not an ignore, so karvent itself starts with SIGHUP at its
# default); it touches no terminal, as there is none left to touch.
start_karvent_to_hang_up() {
  local dir=$1
  rm -f "$WORK/status" "$WORK/hung-up"
  cat > "$WORK/wrapper.sh" <<WRAPPER
trap 'touch "$WORK/hung-up"' HUP
cd "$dir"
"$KARVENT" 2> "$WORK/stderr"
echo \$? > "$WORK/status.tmp"
mv "$WORK/status.tmp" "$WORK/status"
WRAPPER
  tmx new-session -d -s e2e -x 80 -y 25 "bash $WORK/wrapper.sh"
}

# Closes the terminal under karvent, as closing its window does.
hang_up() {
  HUNG_UP_KARVENT=$(karvent_pid)
  tmx kill-pane -t e2e
}

# After hang_up: karvent must end, with exit status EXPECTED, within 10 seconds.
expect_exit_after_hang_up() {
  local expected=$1
  if ! wait_for_file "$WORK/status" 100; then
    # Not left spinning on a terminal that is gone; its wrapper then ends too.
    kill -KILL "$HUNG_UP_KARVENT" 2>/dev/null || true
    wait_for_file "$WORK/status" 20 || true
    fail_without_screen "karvent did not end after the hang-up"
  fi
  [ -f "$WORK/hung-up" ] || fail_without_screen "the terminal was not hung up"
  local status
  status=$(cat "$WORK/status")
  [ "$status" = "$expected" ] || fail_without_screen "exit status $status after the hang-up, expected $expected"
}
