#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fatal errors met as users meet them, in a real terminal: an interpreter
# that cannot start (COMSPEC a missing file, a directory, /dev/null) both for
# error 53 and for error 5, a configuration that never ends, a data
# directory that cannot be written, and data directories holding blanks and
# shell characters. Each ends with its own exit status, its advice on the
# screen and the terminal modes as they were.
source "$(dirname "$0")/lib.sh" "$@"

NOT_RUN="The index test was not run: the command interpreter cannot be started."

# A catalogue whose data directory 1 is the text DIRECTORY.
catalogue_with_directory() {
  local dir=$1 directory=$2
  mkdir -p "$dir"
  printf '%s\r\n' true true 'unzip -o -qq' 'zip -q' '' '' "$directory" '' '' '' '' > "$dir/KARVENT.CFG"
}

start_and_quit_colour_prompt() {
  wait_for "COLOR MONITOR? Y/N ?"
  type_line n
  wait_for "Command:"
}

finish() {
  expect_terminal_restored
}

# ---- COMSPEC names a program that cannot start ---------------------------

mkdir -p "$WORK/d"  # a directory, not a program; a short path keeps the advice on its row
INTERPRETERS_THAT_CANNOT_START=(/nonexistent "$WORK/d" /dev/null)

# Error 53: no configuration; the index test cannot run either.
case_no_interpreter_and_no_configuration() {
  local comspec
  for comspec in "${INTERPRETERS_THAT_CANNOT_START[@]}"; do
    restart
    mkdir -p "$WORK/empty"
    start_karvent "$WORK/empty" 80 25 "" "env COMSPEC=$comspec"
    expect_exit 53
    expect_row 5 "The program got an error code of:  53"
    expect_row 10 "$NOT_RUN"
    expect_row 12 "There is no KARVENT.CFG in $WORK/empty."
    finish
  done
}

# Error 5: the first command text cannot be handed over.
case_no_interpreter_for_a_command() {
  local comspec
  for comspec in "${INTERPRETERS_THAT_CANNOT_START[@]}"; do
    restart
    catalogue_with_directory "$WORK/five" ""
    start_karvent "$WORK/five" 80 25 "" "env COMSPEC=$comspec"
    start_and_quit_colour_prompt
    type_line o
    wait_for "DOS Command: ?"
    type_line "DIR"
    expect_exit 5
    expect_row 5 "The program got an error code of:  5"
    expect_row 10 "$NOT_RUN"
    row 12 | grep -qF "Cannot start the interpreter $comspec: " || fail "row 12 does not name $comspec"
    expect_row 13 "Set COMSPEC to an interpreter that runs, or unset it to use karvent-cmd."
    finish
  done
}

# ---- A configuration that never ends --------------------------------------

case_endless_configuration() {
  mkdir -p "$WORK/zero"
  ln -s /dev/zero "$WORK/zero/KARVENT.CFG"
  start_karvent "$WORK/zero" 80 25 "" "env COMSPEC=$KARVENT_CMD"
  expect_exit 14
  expect_row 12 "Line 1 of KARVENT.CFG is over 65536 characters long: not a configuration."
  finish
}

# ---- A data directory that cannot be written ------------------------------

# As a user the permissions bind; CI runs as root, so karvent runs as nobody.
case_data_directory_not_writable() {
  local as_user=""
  catalogue_with_directory "$WORK/locked-out" "data/"
  mkdir -p "$WORK/locked-out/data"
  chmod 755 "$WORK" "$WORK/locked-out"
  chmod 555 "$WORK/locked-out/data"
  [ "$(id -u)" = 0 ] && as_user="setpriv --reuid=65534 --regid=65534 --clear-groups"
  start_karvent "$WORK/locked-out" 80 25 "" "$as_user"
  expect_exit 75
  expect_row 12 "Cannot create data/KARVENT.KEY: Permission denied."
  [ ! -e "$WORK/locked-out/data/KARVENT.KEY" ] || fail "an index was created"
  finish
}

# ---- Data directories with blanks and shell characters ---------------------

# The words after a blank are never run by the shell.
case_data_directory_with_shell_words() {
  catalogue_with_directory "$WORK/hostile" "nosuch touch PWNED;/"
  start_karvent "$WORK/hostile"
  expect_exit 76
  expect_row 12 "No such directory: nosuch touch PWNED;/ (line 7 of KARVENT.CFG)"
  [ ! -e "$WORK/hostile/PWNED" ] && [ ! -e "$WORK/hostile/nosuch" ] || fail "the shell ran part of a data directory"
  finish
}

# A directory with a blank is a catalogue like any other.
case_data_directory_with_a_blank() {
  catalogue_with_directory "$WORK/blank" "my notes/"
  mkdir -p "$WORK/blank/my notes"
  start_karvent "$WORK/blank"
  start_and_quit_colour_prompt
  type_line q
  expect_exit 0
  [ -f "$WORK/blank/my notes/KARVENT.KEY" ] || fail "no index in 'my notes/'"
  finish
}

run_cases
