#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Signals and end of input in the middle of a command, not only at the
# Command: prompt: Ctrl+C, Ctrl+D, Ctrl+\, SIGTERM and SIGHUP at the prompts of E, C
# and SET, and the terminal hung up under the program, end it as Q does and
# write nothing. Ctrl+C and Ctrl+\ while the editor runs stop the editor
# alone: the edit's sequence goes on and the catalogue stays.
source "$(dirname "$0")/lib.sh" "$@"

COMMAND_PROMPT="Command: D,U,N,E,V,DU,C,M,S,I,X,K,DIR,SET,O,H,Q  ?"
TITLE=$(title_row data/)

# A catalogue as SET leaves it, with entry 12 described and its text stored.
make_described_catalogue() {
  local dir=$1
  shift
  make_catalogue "$dir" "$@"
  awk 'BEGIN { for (n = 1; n <= 999; n++) if (n == 12) printf "Y%-30s", "Garden tools"; else printf "N%-30s", "...... Not used" }' \
    > "$dir/data/KARVENT.KEY"
  printf 'first\n' > "$dir/12"
  (cd "$dir" && zip -q data/KARDATA 12 && rm 12)
  keep_bytes "$dir/data/KARVENT.KEY"
}

# Nothing the commands work on is left in the working directory.
expect_no_working_copies() {
  local files
  files=$(ls -A "$1" | tr '\n' ' ')
  [ "$files" = "KARVENT.CFG KARVENT.LCK data two " ] || fail "the working directory holds [$files]"
}

# From the start, through the command that leads to PROMPT, to that prompt.
reach() {
  wait_for "COLOR MONITOR? Y/N ?"
  type_line n
  wait_for "$COMMAND_PROMPT"
  go_to "$1"
}
go_to() {
  case $1 in
    e-number)
      type_line e
      wait_for " File #: ?" ;;
    e-new-description)
      type_line e
      wait_for " File #: ?"
      type_line 5
      wait_for "Update the description? Y/N or QUIT ?"
      type_line y
      wait_for "ENTER New description" ;;
    c-target)
      type_line c
      wait_for " File FROM: ?"
      type_line 12
      wait_for " To: ?" ;;
    set-sure)
      type_line set
      wait_for "DO you want to initialize the index file Y/N ?"
      type_line y
      wait_for "Are you SURE    Y/N ?" ;;
    set-sure-y-typed)  # a reply typed without its Enter is no reply
      go_to set-sure
      tmx send-keys -t e2e -l y
      wait_for "Are you SURE    Y/N ? y" ;;
  esac
}

end_by() {
  case $1 in
    ctrl-c) press C-c ;;
    ctrl-d) press C-d ;;
    ctrl-backslash) press 'C-\' ;;
    sigterm) kill -TERM "$(karvent_pid)" ;;
    sighup) kill -HUP "$(karvent_pid)" ;;
  esac
}

# The program ends as Q ends it: exit status 0, the screen cleared, the
# terminal as it was found, the index byte for byte as it was.
end_at() {
  local prompt=$1 way=$2 dir=$WORK/$1-$2
  restart
  make_described_catalogue "$dir"
  start_karvent "$dir"
  reach "$prompt"
  end_by "$way"
  expect_exit 0
  expect_row 1 "AFTER"
  expect_terminal_restored
  expect_same_bytes "$dir/data/KARVENT.KEY"
  expect_no_working_copies "$dir"
}
end_every_way_at() {
  local way
  for way in ctrl-c ctrl-d ctrl-backslash sigterm sighup; do end_at "$1" "$way"; done
}

case_at_e_number() { end_every_way_at e-number; }
case_at_e_new_description() { end_every_way_at e-new-description; }
case_at_c_target() { end_every_way_at c-target; }
case_at_set_sure() { end_every_way_at set-sure; }
case_at_set_sure_with_y_typed() {
  end_at set-sure-y-typed ctrl-c
  end_at set-sure-y-typed sigterm
}

# The terminal goes away (its window closed): karvent ends with 0 and has
# written nothing.
case_hang_up() {
  local prompt dir
  for prompt in e-number e-new-description; do
    restart
    dir=$WORK/$prompt-hang-up
    make_described_catalogue "$dir"
    start_karvent_to_hang_up "$dir"
    reach "$prompt"
    hang_up
    expect_exit_after_hang_up 0
    expect_same_bytes "$dir/data/KARVENT.KEY"
    expect_no_working_copies "$dir"
  done
}

# The main screen is back, and karvent did not end on KEY meanwhile.
main_screen_back_after() {
  [ -f "$WORK/status" ] && fail "karvent ended on $1 while the editor ran"
  row_reads 1 "$TITLE"
}

# KEY (NAME) while the editor runs E 12: the editor has added a line to the
# working copy and waits; the key stops it, the store and the deletes of the
# sequence still run, and the main screen comes back.
stop_the_editor_with() {
  local key=$1 dir=$WORK/editor-$2 editor
  editor="sh -c 'echo edited >> \"\$0\"; touch \"$WORK/editing\"; exec sleep 20'"
  make_described_catalogue "$dir" "$editor"
  rm -f "$WORK/editing"
  start_karvent "$dir"
  reach e-number
  type_line 12
  wait_for_file "$WORK/editing" || fail "the editor did not start"
  press "$key"
  wait_until -s main_screen_back_after "$key" || fail "row 1 reads [$ROW_READ], expected [$TITLE]"
  expect_row 23 "$COMMAND_PROMPT"
  expect_row 3 "   1  ...... Not used                       19  ...... Not used"
  # The key reaches the editor's shells and karvent-cmd at once; the one
  # karvent waits for can end before the others have.
  for _ in $(seq 1 50); do
    [ -z "$(other_processes)" ] && break
    sleep 0.1
  done
  [ -z "$(other_processes)" ] || fail "still running after $key: $(other_processes)"
  [ "$(unzip -p "$dir/data/KARDATA" 12)" = "$(printf 'first\nedited')" ] ||
    fail "member 12 holds [$(unzip -p "$dir/data/KARDATA" 12)] after $key: the store did not run"
  expect_no_working_copies "$dir"
  expect_same_bytes "$dir/data/KARVENT.KEY"
  type_line q
  expect_exit 0
  expect_row 1 "AFTER"
  expect_terminal_restored
}
case_ctrl_c_in_the_editor() { stop_the_editor_with C-c ctrl-c; }
case_ctrl_backslash_in_the_editor() { stop_the_editor_with 'C-\' ctrl-backslash; }

run_cases
