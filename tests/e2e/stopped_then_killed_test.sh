#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A stopped catalogue asked to end: Ctrl+Z, then `kill %1` (SIGTERM, then
# SIGCONT), SIGTERM or SIGHUP from outside, or the terminal closed. It ends at
# once as SIGTERM at a prompt does: it does not stop again on terminal output,
# its index lock is free for the next start, no job is left, and the terminal
# is as the shell had it. And a tool that leaves terminal modes set (cursor
# hidden, keypad, mouse, bracketed paste, no autowrap, origin and insert
# mode) has them put back when it returns and at the end.
#
# Each case has a tmux server of its own (lib.sh's restart).
source "$(dirname "$0")/lib.sh" "$@"

COMMAND_PROMPT="Command: D,U,N,E,V,DU,C,M,S,I,X,K,DIR,SET,O,H,Q  ?"

# A fresh terminal for the case NAME, on a server of its own.
new_case() { restart; }

# The terminal modes tmux keeps for the pane, and whether it shows the
# alternate screen.
FLAGS='#{cursor_flag} #{keypad_cursor_flag} #{keypad_flag} #{mouse_any_flag} #{mouse_standard_flag}'
FLAGS+=' #{mouse_button_flag} #{mouse_all_flag} #{mouse_utf8_flag} #{mouse_sgr_flag} #{wrap_flag}'
FLAGS+=' #{insert_flag} #{origin_flag} #{alternate_on}'
pane_flags() { tmx display-message -p -t e2e "$FLAGS"; }
expect_flags() {
  local expected=$1 when=$2 actual
  actual=$(pane_flags)
  [ "$actual" = "$expected" ] || fail "terminal modes $when: [$actual], expected [$expected] ($FLAGS)"
}

# A catalogue with entry 1 described and its text stored.
make_stored_catalogue() {
  local dir=$1
  shift
  make_catalogue "$dir" "$@"
  printf 'Y%-30s' "Entry one" > "$dir/data/KARVENT.KEY"
  for ((n = 2; n <= 999; n++)); do printf 'N%-30s' '...... Not used'; done >> "$dir/data/KARVENT.KEY"
  mkdir -p "$WORK/texts"
  printf 'first text\r\n' > "$WORK/texts/1"
  (cd "$WORK/texts" && zip -q "$dir/data/KARDATA.zip" 1)
}

# An interactive bash in a fresh terminal, in DIR, the catalogue started from
# it as a job and at its command prompt. Notes the terminal's modes and pane
# flags as the shell had them, after SETUP (a command, if given).
start_catalogue_in_bash() {
  local dir=$1 setup=${2:-true}
  tmx new-session -d -s e2e -x 80 -y 25 "bash --norc --noprofile -i"
  type_line "cd '$dir' && PS1='$ ' && $setup && stty -g > '$WORK/modes.before' && clear"
  wait_for_file "$WORK/modes.before" || fail "the shell did not start"
  SHELL_FLAGS=$(pane_flags)
  type_line "'$KARVENT'"  # alone: bash would go on with the rest of a list at Ctrl+Z
  wait_for "COLOR MONITOR? Y/N ?"
  type_line n
  wait_for "$COMMAND_PROMPT"
  CATALOGUE=$(karvent_pid)
}

state_of() { ps -o stat= -p "$1" 2>/dev/null | tr -d ' ' || true; }

# Ctrl+Z: the job stops, and the shell has its screen back.
stop_it() {
  press C-z
  wait_for "Stopped"
  for _ in $(seq 1 50); do [[ $(state_of "$CATALOGUE") == T* ]] && return 0; sleep 0.1; done
  fail "the catalogue is not stopped: [$(state_of "$CATALOGUE")]"
}

# The catalogue's process must have ended within 5 seconds (gone, or a
# zombie its shell has yet to reap), not stopped again.
expect_gone() {
  local state
  for _ in $(seq 1 50); do
    state=$(state_of "$CATALOGUE")
    [ -z "$state" ] || [[ $state == Z* ]] && return 0
    sleep 0.1
  done
  fail "the catalogue did not end: state [$(state_of "$CATALOGUE")]"
}

# The shell reports the job done (exit status 0), then lists no job; its
# terminal modes and pane flags are as they were before the catalogue (with
# "but-the-screen", the alternate screen apart).
expect_shell_as_before() {
  local but=${1:-}
  # The shell tells of the job's end at its next command once it has reaped
  # it. bash can miss the SIGCHLD of a job it continued with kill %1 and
  # leave it a zombie it still lists as Stopped; a SIGCHLD of its own makes
  # it look again, and the status it reports is the catalogue's own.
  local tries shell_pid
  shell_pid=$(tmx display-message -p -t e2e '#{pane_pid}')
  for tries in $(seq 1 20); do
    [[ $(state_of "$CATALOGUE") == Z* ]] && kill -CHLD "$shell_pid"
    type_line "jobs"
    for _ in $(seq 1 10); do screen | grep -qE '^\[1\]\+ +Done ' && break 2; sleep 0.1; done
  done
  screen | grep -qE '^\[1\]\+ +Done ' || fail "the shell did not report the job Done (exit status 0) after $tries tries"
  rm -f "$WORK/modes.after" "$WORK/jobs"
  type_line "jobs > '$WORK/jobs'; stty -g > '$WORK/m' && mv '$WORK/m' '$WORK/modes.after'"
  wait_for_file "$WORK/modes.after" || fail "the shell did not run the command"
  [ ! -s "$WORK/jobs" ] || fail "jobs left: $(cat "$WORK/jobs")"
  cmp -s "$WORK/modes.before" "$WORK/modes.after" ||
    fail "terminal modes changed: $(cat "$WORK/modes.before") -> $(cat "$WORK/modes.after")"
  if [ "$but" = but-the-screen ]; then
    local flags
    flags=$(pane_flags)
    [ "${flags% *}" = "${SHELL_FLAGS% *}" ] ||
      fail "terminal modes in the shell after the catalogue ended: [$flags], expected [$SHELL_FLAGS] ($FLAGS)"
  else
    expect_flags "$SHELL_FLAGS" "in the shell after the catalogue ended"
  fi
}

# The index is free: a second catalogue starts at once, with no error 70,
# and ends with Q and status 0.
expect_second_start_works() {
  rm -f "$WORK/status2"
  type_line "clear; '$KARVENT'; echo \"status \$?\" > '$WORK/status2'"
  wait_for "COLOR MONITOR? Y/N ?"
  screen | grep -qF "error code" && fail "the second start failed"
  type_line n
  wait_for "$COMMAND_PROMPT"
  type_line q
  wait_for_file "$WORK/status2" || fail "the second catalogue did not end"
  [ "$(cat "$WORK/status2")" = "status 0" ] || fail "the second catalogue ended with $(cat "$WORK/status2")"
}

# ---- Ctrl+Z at the prompt, then an ending -------------------------------------
stop_then_end() {
  local ending=$1 dir=$WORK/$1 signal
  new_case "$ending"
  make_stored_catalogue "$dir"
  start_catalogue_in_bash "$dir"
  stop_it
  case $ending in
    kill-percent-one) type_line "kill %1" ;;
    kill-hup-percent-one) type_line "kill -HUP %1" ;;
    sigterm-then-sigcont | sighup-then-sigcont)
      signal=TERM
      [ "$ending" = sighup-then-sigcont ] && signal=HUP
      kill -"$signal" "$CATALOGUE"
      sleep 0.5
      [[ $(state_of "$CATALOGUE") == T* ]] || fail "the catalogue ran on SIG$signal while stopped"
      kill -CONT "$CATALOGUE" ;;
  esac
  expect_gone
  screen | grep -qF "Stopped (tty output)" && fail "the catalogue stopped again on terminal output"
  expect_shell_as_before
  expect_second_start_works
}
case_stopped_then_killed_from_its_shell() {
  stop_then_end kill-percent-one
  stop_then_end kill-hup-percent-one
}
case_stopped_then_signalled_and_continued() {
  stop_then_end sigterm-then-sigcont
  stop_then_end sighup-then-sigcont
}

# ---- Ctrl+Z while the editor runs, then kill %1 -------------------------------
# The whole job stops (the catalogue by the default action, as its child
# runs); kill %1 ends the editor, and the catalogue goes on with its sequence
# (the store and the deletes) in the background, then ends. Neither it nor its
# children write to the terminal there: not a line on the shell's screen, and
# with `stty tostop` no child stops on it and leaves the catalogue waiting.
# The catalogue's alternate screen stays on: stopped with its child, it never
# gave the terminal back, and from the background it may not.
stop_the_editor_then_kill() {
  local setup=$1 name dir after_kill
  name=editor-kill-percent-one$([ "$setup" = true ] || echo -tostop)
  dir=$WORK/$name
  cat > "$WORK/slow-editor.sh" <<EDITOR
echo edited >> "\$1"
touch "$WORK/editing"
exec sleep 30
EDITOR
  new_case "$name"
  rm -f "$WORK/editing"
  make_stored_catalogue "$dir" "sh $WORK/slow-editor.sh"
  start_catalogue_in_bash "$dir" "$setup"
  type_line e
  wait_for " File #: ?"
  type_line 1
  wait_for_file "$WORK/editing" || fail "the editor did not start"
  stop_it
  type_line "kill %1"
  expect_gone
  screen | grep -qF "Stopped (tty output)" && fail "the catalogue stopped again on terminal output"
  [ "$(unzip -p "$dir/data/KARDATA.zip" 1 | tr -d '\r')" = "$(printf 'first text\nedited')" ] ||
    fail "the edit was not stored: the sequence was cut short"
  [ ! -e "$dir/1" ] || fail "the working copy is left: the sequence was cut short"
  after_kill=$(screen_joined | sed -n '/^\$ kill %1/,$p' | grep -v '^$' | grep -vE '^\[1\]\+ +Stopped |^\$ kill %1$|^\$$' || true)
  [ -z "$after_kill" ] || fail "written on the shell's screen from the background: [$after_kill]"
  expect_shell_as_before but-the-screen
  expect_second_start_works
}
case_stopped_in_the_editor_then_killed() {
  stop_the_editor_then_kill true
  stop_the_editor_then_kill "stty tostop"
}

# ---- SIGTERM to the catalogue alone while its editor runs ----------------------
# Nothing stops: the catalogue notes the request and waits for the editor,
# which goes on; once it is quit the sequence stores the edit and deletes the
# working copy, and only then does the catalogue end, with 0, the terminal as
# it was found.
case_sigterm_while_the_editor_runs() {
  local dir=$WORK/sigterm-during-editor
  rm -f "$WORK/editing" "$WORK/edit-now"
  cat > "$WORK/waiting-editor.sh" <<EDITOR
touch "$WORK/editing"
while [ ! -f "$WORK/edit-now" ]; do sleep 0.05; done
echo edited >> "\$1"
EDITOR
  make_stored_catalogue "$dir" "sh $WORK/waiting-editor.sh"
  start_karvent "$dir"
  wait_for "COLOR MONITOR? Y/N ?"
  type_line n
  wait_for "$COMMAND_PROMPT"
  type_line e
  wait_for " File #: ?"
  type_line 1
  wait_for_file "$WORK/editing" || fail "the editor did not start"
  kill -TERM "$(karvent_pid)"
  sleep 0.5
  [ -f "$WORK/status" ] && fail "the catalogue ended while its editor ran"
  touch "$WORK/edit-now"
  expect_exit 0
  [ "$(unzip -p "$dir/data/KARDATA.zip" 1 | tr -d '\r')" = "$(printf 'first text\nedited')" ] ||
    fail "the edit was not stored: the sequence was cut short"
  [ ! -e "$dir/1" ] || fail "the working copy is left: the sequence was cut short"
  expect_row 1 AFTER
  expect_terminal_restored
}

# ---- The terminal closed while the catalogue is stopped -----------------------
# bash, hung up, passes SIGHUP and SIGCONT to its stopped job.
case_terminal_closed_while_stopped() {
  local dir=$WORK/hang-up
  make_stored_catalogue "$dir"
  start_catalogue_in_bash "$dir"
  stop_it
  tmx kill-server
  expect_gone
  # The index is free for a catalogue in another terminal.
  new_case hang-up-second
  start_karvent "$dir"
  wait_for "COLOR MONITOR? Y/N ?"
  type_line n
  wait_for "$COMMAND_PROMPT"
  type_line q
  expect_exit 0
  expect_terminal_restored
}

# ---- A tool that leaves terminal modes set ------------------------------------
# The editor hides the cursor, sets application cursor keys and keypad, every
# mouse mode, bracketed paste, turns autowrap off, origin and insert mode on,
# and returns. After it, the catalogue's screen is drawn as before and every
# mode is as the terminal had it; the same after Q, and a paste then comes in
# without brackets.
all_cells() { tmx capture-pane -p -e -N -t e2e; }
stored_and_drawn_again() {
  unzip -p "$1/data/KARDATA.zip" 1 2>/dev/null | grep -q edited && [ "$(all_cells)" = "$SHOWN" ]
}
case_tool_leaves_modes_set() {
  local dir=$WORK/tool-modes
  cat > "$WORK/modes-editor.sh" <<'EDITOR'
printf '\033[?25l\033[?1h\033=\033[?1000h\033[?1002h\033[?1003h\033[?1005h\033[?1006h\033[?2004h'
printf '\033[?7l\033[?6h\033[4h'
echo edited >> "$1"
EDITOR
  make_stored_catalogue "$dir" "sh $WORK/modes-editor.sh"
  cat > "$WORK/modes-wrapper.sh" <<WRAPPER
cd "$dir"
stty -g > "$WORK/modes.before"
"$KARVENT" 2> "$WORK/stderr"
echo \$? > "$WORK/status.tmp"
stty -g > "$WORK/modes.after"
echo AFTER
mv "$WORK/status.tmp" "$WORK/status"
IFS= read -r line
printf '%s' "\$line" | od -An -tx1 | tr -d ' \n' > "$WORK/pasted.tmp"
mv "$WORK/pasted.tmp" "$WORK/pasted"
exec sleep 600
WRAPPER
  tmx new-session -d -s e2e -x 80 -y 25 "bash $WORK/modes-wrapper.sh"
  wait_for "COLOR MONITOR? Y/N ?"
  AT_START=$(pane_flags)
  [ "$AT_START" = "1 0 0 0 0 0 0 0 0 1 0 0 1" ] || fail "the terminal started with modes [$AT_START]"
  type_line y
  wait_for "$COMMAND_PROMPT"
  # A command that does nothing: the main screen as every command leaves it.
  type_line zz
  sleep 0.5
  SHOWN=$(all_cells)
  type_line e
  wait_for " File #: ?"
  type_line 1
  wait_until -s -n 50 stored_and_drawn_again "$dir" || true
  unzip -p "$dir/data/KARDATA.zip" 1 | grep -q edited || fail "the edit was not stored"
  if [ "$(all_cells)" != "$SHOWN" ]; then
    diff <(echo "$SHOWN") <(all_cells) | cat -v | head -20 >&2 || true
    fail "the main screen after the tool is not drawn as before it"
  fi
  expect_flags "$AT_START" "after the tool returned"
  # Q, pasted: with bracketed paste still on it would come as ESC [ 200 ~ q ESC [ 201 ~.
  tmx set-buffer -b karvent-q q
  tmx paste-buffer -p -d -b karvent-q -t e2e
  press Enter
  expect_exit 0
  expect_row 1 AFTER
  cmp -s "$WORK/modes.before" "$WORK/modes.after" || fail "terminal modes changed after Q"
  expect_flags "1 0 0 0 0 0 0 0 0 1 0 0 0" "after Q"
  tmx set-buffer -b karvent-xyz xyz
  tmx paste-buffer -p -d -b karvent-xyz -t e2e
  press Enter
  wait_for_file "$WORK/pasted" || fail "the wrapper did not read the pasted line"
  [ "$(cat "$WORK/pasted")" = 78797a ] || fail "the paste after Q came as [$(cat "$WORK/pasted")], not xyz"
  touch "$WORK/go"
}

run_cases
