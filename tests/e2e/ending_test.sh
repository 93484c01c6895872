#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every way out leaves the terminal as it was: end of input, Ctrl+C, SIGTERM,
# and the fatal error exit, whose text stays on the screen.
source "$(dirname "$0")/lib.sh" "$@"

run_case() {
  local how=$1
  restart
  make_catalogue "$WORK/$how"
  start_karvent "$WORK/$how"
  wait_for "COLOR MONITOR? Y/N ?"
  type_line n
  wait_for "Command:"
  case $how in
    ctrl-d) press C-d ;;
    ctrl-c) press C-c ;;
    sigterm) kill -TERM "$(pgrep -P "$(tmx display-message -p -t e2e '#{pane_pid}')" -x karvent)" ;;
  esac
  expect_exit 0
  expect_row 1 "AFTER"
  expect_terminal_restored
}

run_case ctrl-d
run_case ctrl-c
run_case sigterm

# No configuration file: the error screen stays, the exit status says 53.
restart
mkdir -p "$WORK/empty"
start_karvent "$WORK/empty"
expect_exit 53
expect_row 5 "The program got an error code of:  53"
expect_row 6 "CHECK your karvent.cfg file to make sure all the paths etc"
expect_row 7 "are correct"
expect_row 10 "KARVENT.KEY .......WAS NOT FOUND"
expect_row 12 "There is no KARVENT.CFG in $WORK/empty."
expect_row 13 "Make one with  karvent --init,  or convert a DOS one with  karvent --from-dos."
expect_row 14 "AFTER"  # the shell goes on below the text, not over it
expect_terminal_restored

# A terminal too small is refused with the sizes named; 80 x 24 is enough.
restart
start_karvent "$WORK/empty" 70 20
expect_exit 1
grep -q "at least 80 columns and 24 rows; this one has 70 columns and 20 rows" "$WORK/stderr" ||
  fail "no clear message for a small terminal: $(cat "$WORK/stderr")"

restart
make_catalogue "$WORK/small"
start_karvent "$WORK/small" 80 24
wait_for "COLOR MONITOR? Y/N ?"
type_line n
wait_for "Command:"
expect_row 23 "Command: D,U,N,E,V,DU,C,M,S,I,X,K,DIR,SET,O,H,Q  ?"
expect_row 1 "$(title_row data/)"
type_line q
expect_exit 0
echo "PASS"
