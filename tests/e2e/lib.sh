# SPDX-License-Identifier: MIT
# Shared by the end-to-end tests: the real karvent in a real terminal (tmux),
# typed at with send-keys and read with capture-pane.
#
# usage in a test:  source lib.sh "$@"   (arguments: karvent, karvent-cmd and,
# for a script made of cases, the one case to run; see run_cases)
set -eEuo pipefail

KARVENT=$(realpath "$1")
KARVENT_CMD=$(realpath "$2")
ONE_CASE=${3:-}
# How the last wait that did not succeed ended, for fail.
GAVE_UP=""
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
# The same with the lines the terminal wrapped at column 80 joined again, as
# the shell wrote them (its job lines name the program by its whole path),
# without the blanks that -J keeps at their ends.
screen_joined() { tmx capture-pane -p -J -t e2e | sed 's/ *$//'; }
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

# The report of a failure: what failed, how the last wait ended, where in
# the test, and the screen, where there is one.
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
  touch "$WORK/failed"
  {
    echo "FAIL: $what"
    if [ -n "$GAVE_UP" ]; then echo "  (the last wait $GAVE_UP)"; fi
    where_in_test "$innermost_line"
    if [ -n "$with_screen" ]; then
      echo "---- screen ----"
      screen 2>/dev/null | cat -n || echo "  (none: the terminal is gone)"
    fi
  } >&2
}
# A command that fails under set -e ends the test with no word of its own;
# this names it and its line. Only the test's own shell reports (a command
# substitution that fails is reported where its value is used), and only
# what no report came before: a fail in a command substitution has said it.
on_error() {
  local status=$1 line=$2 command=$3
  if [ "$BASH_SUBSHELL" = 0 ] && [ ! -e "$WORK/failed" ]; then
    report_failure "[$command] ended with status $status" "$line" screen
  fi
}
trap 'on_error $? $LINENO "$BASH_COMMAND"' ERR

# Tenths of a second that a wait for the screen or a file allows: under
# ctest -j on a loaded machine a step that takes a moment alone can take seconds.
PATIENCE=200
# A wait gives up sooner once nothing can change what it waits for: when for
# this long every process on the test's terminals has waited for input (or
# been stopped) without using the processor, and no cell has changed.
GIVE_UP_AFTER_MS=1500

# The test's panes, one "id pid cursor start-command" line each; empty when
# it has no terminal.
panes() { tmx list-panes -a -F '#{pane_id} #{pane_pid} #{cursor_x},#{cursor_y} #{pane_start_command}' 2>/dev/null || true; }

# One line per process on the test's terminals, zombies left out: "pid
# parent state cpu-ticks wait-channel command role", the role "pane" for a
# pane's own process, "wrapper" for the one start_karvent starts, and "-"
# for the others; from the lines of panes. The processes are found down the
# tree from each pane's process (no fork, as this runs every tenth of a
# second), or, with "whole-sessions", as all the processes of the panes'
# sessions, which takes in those that left the tree.
terminal_processes() {
  local panes=$1 whole_sessions=${2:-} id pane_pid cursor start_command
  local pane_pids=" " wrappers=" " sessions="" pids=()
  while read -r id pane_pid cursor start_command; do
    [ -n "$pane_pid" ] || continue
    pane_pids+="$pane_pid "
    sessions+=$pane_pid,
    pids+=("$pane_pid")
    if [[ $start_command == *"$WORK/wrapper.sh"* ]]; then wrappers+="$pane_pid "; fi
  done <<<"$panes"
  if [ -n "$whole_sessions" ] && [ -n "$sessions" ]; then
    read -ra pids <<<"$(ps -o pid= -s "${sessions%,}" 2>/dev/null | tr '\n' ' ' || true)"
  fi
  local pid stat comm fields wchan role children child task next=()
  while ((${#pids[@]} > 0)); do
    next=()
    for pid in "${pids[@]}"; do
      stat=""
      read -r stat 2>/dev/null <"/proc/$pid/stat" || continue
      if [ -z "$whole_sessions" ]; then
        for task in /proc/"$pid"/task/*; do
          children=""
          read -r children 2>/dev/null <"$task/children" || true  # it has no line end
          for child in $children; do next+=("$child"); done
        done
      fi
      comm=${stat#*(}
      comm=${comm%)*}
      read -ra fields <<<"${stat##*) }"
      [ "${fields[0]}" = Z ] && continue
      wchan=""
      read -r wchan 2>/dev/null <"/proc/$pid/wchan" || true  # it has no line end
      role=-
      if [[ $wrappers == *" $pid "* && $comm == bash ]]; then
        role=wrapper
      elif [[ $pane_pids == *" $pid "* ]]; then
        role=pane
      fi
      echo "$pid ${fields[1]} ${fields[0]} $((fields[11] + fields[12])) ${wchan:-?} $comm $role"
    done
    pids=("${next[@]}")
  done
}

# Reads terminal_processes' lines. When none of the processes can change
# their terminals before the test acts, prints what of them must stay as it
# is while the test waits (pid, state, processor time, wait channel); else
# fails. A process can change nothing when it is stopped, is a pane's own
# final sleep, or is karvent or a shell waiting in a poll or read of its
# terminal: karvent with no child (a child of karvent is a tool at work), a
# shell waiting for its children, too, when they all can change nothing.
# Anything else may still draw, however long it takes: an editor, zip,
# karvent-cmd, a command of the shell. The wrapper of start_karvent, once
# karvent has ended (WRAPPER_DONE), only waits for the test to touch
# $WORK/go, polling with sleep; it and its sleeps are passed over then.
nothing_can_draw() {
  awk -v wrapper_done="$1" '
    {
      state[$1] = $3; wchan[$1] = $5; comm[$1] = $6; role[$1] = $7
      parent[$1] = $2; children[$2] = children[$2] " " $1; line[$1] = $1 " " $3 " " $4 " " $5
    }
    function polls(pid) {
      return state[pid] ~ /^S/ && wchan[pid] ~ /^(poll_schedule_timeout|do_sys_poll|do_select|core_sys_select|wait_woken|n_tty_read)/
    }
    function passed_over(pid) {
      return wrapper_done && (role[pid] == "wrapper" || (role[parent[pid]] == "wrapper" && comm[pid] == "sleep"))
    }
    function waits(pid,   list, n, i) {
      if (passed_over(pid) || state[pid] ~ /^[Tt]/) return 1
      if (role[pid] == "pane" && comm[pid] == "sleep") return state[pid] ~ /^S/
      if (comm[pid] == "karvent") return polls(pid) && children[pid] == ""
      if (comm[pid] != "bash" && comm[pid] != "sh" && comm[pid] != "dash") return 0
      if (!polls(pid) && !(state[pid] ~ /^S/ && wchan[pid] == "do_wait")) return 0
      n = split(children[pid], list, " ")
      for (i = 1; i <= n; i++) if (!waits(list[i])) return 0
      return 1
    }
    END {
      if (NR == 0) exit 1
      for (pid in state) if (!waits(pid)) exit 1
      for (pid in state) if (!passed_over(pid)) print line[pid] | "sort"
    }'
}

# What the test's terminals show and what runs on them, when nothing there
# can change them before the test acts; empty while something may, or when
# the test has no terminal. With "whole-sessions", the processes are looked
# for in the whole of the panes' sessions.
still_terminals() {
  local panes processes id rest wrapper_done=""
  [ -f "$WORK/status" ] && [ ! -f "$WORK/go" ] && wrapper_done=1
  panes=$(panes)
  processes=$(terminal_processes "$panes" "${1:-}")
  [ -n "$processes" ] || return 0
  nothing_can_draw "$wrapper_done" <<<"$processes" || return 0
  while read -r id rest; do
    echo "$id $rest"
    tmx capture-pane -p -e -t "$id" 2>/dev/null || true
  done <<<"$panes"
}

# Why nothing can change the terminals, from terminal_processes' lines.
why_still() {
  if awk '$6 == "karvent" && $3 ~ /^[Tt]/ { found = 1 } END { exit !found }' <<<"$1"; then
    echo "karvent is stopped"
  elif awk '$6 == "karvent" { found = 1 } END { exit !found }' <<<"$1"; then
    echo "karvent waits for typed input, with no tool running"
  elif [ -f "$WORK/status" ]; then
    echo "karvent has ended, with exit status $(cat "$WORK/status")"
  elif awk '$6 ~ /^(ba|da)?sh$/ && $5 != "do_wait" { found = 1 } END { exit !found }' <<<"$1"; then
    echo "karvent is not running, and the shell waits for typed input"
  else
    echo "karvent is not running, nor anything else that could draw"
  fi
}

# A span of MICROSECONDS as seconds with one decimal: "1.5 s".
in_seconds() { echo "$(($1 / 1000000)).$(($1 / 100000 % 10)) s"; }

# Tries CONDITION (a command and its arguments) every tenth of a second
# until it holds. False when it does not within TENTHS tries (-n, default
# PATIENCE), or as soon as nothing can make it hold any more: nothing has
# changed on the test's terminals for GIVE_UP_AFTER_MS while every process
# on them waited for input, or (-s, for a condition on the screen) the
# test's terminal is gone. GAVE_UP then tells which.
wait_until() {
  local tries=$PATIENCE on_screen=""
  while :; do
    case $1 in
      -n) tries=$2; shift 2 ;;
      -s) on_screen=1; shift ;;
      *) break ;;
    esac
  done
  local started still="" still_since=0 try now look
  # Microseconds; EPOCHREALTIME's decimal point is the locale's.
  started=${EPOCHREALTIME//[!0-9]/}
  GAVE_UP=""
  for ((try = 1; ; try++)); do
    "$@" && return 0
    now=${EPOCHREALTIME//[!0-9]/}
    if ((try >= tries)); then
      GAVE_UP="gave up after $(in_seconds $((now - started)))"
      return 1
    fi
    if [ -n "$on_screen" ] && ! tmx has-session -t e2e 2>/dev/null; then
      GAVE_UP="gave up: the terminal is gone"
      return 1
    fi
    # Most waits are over within a few tries; the look at the terminals
    # (some 20 ms) is spared them.
    if ((try > 2)); then look=$(still_terminals); else look=""; fi
    if [ -z "$look" ] || [ "$look" != "$still" ]; then
      still=$look
      still_since=$now
    elif ((now - still_since >= GIVE_UP_AFTER_MS * 1000)) && [ "$(still_terminals whole-sessions)" = "$look" ]; then
      "$@" && return 0
      GAVE_UP="gave up after $(in_seconds $((now - started))): no cell changed for $(in_seconds $((now - still_since)))"
      GAVE_UP+=" and nothing could change one any more ($(why_still "$(terminal_processes "$(panes)")"))"
      return 1
    fi
    sleep 0.1
  done
}

# Waits until the screen shows TEXT somewhere.
screen_shows() { screen | grep -qF -- "$1"; }
wait_for() {
  wait_until -s screen_shows "$1" || fail "the screen never showed: $1"
}

# Types TEXT and presses Enter.
type_line() {
  tmx send-keys -t e2e -l -- "$1"
  tmx send-keys -t e2e Enter
}
press() { tmx send-keys -t e2e "$@"; }

# Row N, trailing blanks removed, must read TEXT; a screen still being
# drawn gets time to get there.
row_reads() {
  ROW_READ=$(row "$1" | sed 's/[[:space:]]*$//')
  [ "$ROW_READ" = "$2" ]
}
expect_row() {
  wait_until -s row_reads "$1" "$2" || fail "row $1 reads [$ROW_READ], expected [$2]"
}

# Waits up to TENTHS tenths of a second (default PATIENCE) for FILE to
# exist; false when it never did.
wait_for_file() {
  wait_until -n "${2:-$PATIENCE}" test -e "$1"
}

# Waits for karvent to end and checks its exit status.
expect_exit() {
  local expected=$1
  wait_for_file "$WORK/status" || fail "karvent did not end (exit status $expected expected)"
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
karvent_pid() {
  local pane_pid
  pane_pid=$(tmx display-message -p -t e2e '#{pane_pid}' 2>/dev/null) || fail "karvent is not running: the terminal is gone"
  pgrep -P "$pane_pid" -x karvent || fail "karvent is not running"
}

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

# A script made of cases defines each as a function case_NAME (at the start
# of a line: the build registers every case as a test of its own, so that
# ctest runs them side by side) and ends with run_cases, which runs the case
# the third argument names, or else all of them in the order they are
# written, each in a fresh terminal.
run_cases() {
  local name names
  names=$(sed -nE 's/^case_([a-z0-9_]+)\(\).*/\1/p' "$0")
  [ -n "$names" ] || fail_without_screen "$0 defines no case_NAME function"
  if [ -n "$ONE_CASE" ]; then
    grep -qx -- "$ONE_CASE" <<<"$names" || fail_without_screen "$0 has no case $ONE_CASE; its cases: ${names//$'\n'/ }"
    names=$ONE_CASE
  fi
  for name in $names; do
    restart
    "case_$name"
  done
  echo "PASS"
}
