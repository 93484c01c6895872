#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A first-time user's terminal: the catalogue that --init made starts, its
# title row names the catalogue shown, the shell's own screen is there again
# while the catalogue is stopped and after Q, and a fatal error's text stays
# readable on it after the end.
source "$(dirname "$0")/lib.sh" "$@"

CAT=$WORK/cat
COMMAND_PROMPT="Command: D,U,N,E,V,DU,C,M,S,I,X,K,DIR,SET,O,H,Q  ?"
NOT_USED_ROW="   1  ...... Not used                       19  ...... Not used"

mkdir -p "$CAT"
(cd "$CAT" && "$KARVENT" --init > "$WORK/init.out" 2>&1) || fail_without_screen "--init failed: $(cat "$WORK/init.out")"

# The screen must not show TEXT (after what it shows has settled).
expect_not_shown() {
  sleep 0.3
  screen | grep -qF -- "$1" && fail "the screen shows: $1"
  return 0
}

# ---- As a job of an interactive shell: Ctrl+Z, fg and Q ----------------------

tmx new-session -d -s e2e -x 80 -y 25 "bash --norc --noprofile -i"
type_line "cd '$CAT' && PS1='$ ' && clear && echo 'EARLIER OUTPUT one' && echo 'EARLIER OUTPUT two'"
# The typed line shows the same words; only the new prompt under the output
# says the line has run. Keys typed before then are echoed between its output.
expect_row 1 "EARLIER OUTPUT one"
expect_row 2 "EARLIER OUTPUT two"
expect_row 3 '$'
type_line "'$KARVENT'"  # alone: bash would go on with the rest of a list at Ctrl+Z
wait_for "COLOR MONITOR? Y/N ?"
expect_not_shown "EARLIER OUTPUT"
type_line n
wait_for "$COMMAND_PROMPT"
expect_row 1 "$(title_row notes/)"
expect_row 3 "$NOT_USED_ROW"

type_line dir
wait_for "The available subdirectories are:"
expect_row 15 " 2.......... recipes/"
type_line 2
wait_for "$COMMAND_PROMPT"
expect_row 1 "$(title_row recipes/)"
expect_row 3 "$NOT_USED_ROW"

# Stopped, the shell shows its own screen, with nothing of the catalogue's.
press C-z
wait_for "Stopped"
expect_row 1 "EARLIER OUTPUT one"
expect_row 2 "EARLIER OUTPUT two"
expect_not_shown "$COMMAND_PROMPT"
type_line fg
wait_for "$COMMAND_PROMPT"
expect_row 1 "$(title_row recipes/)"
expect_row 3 "$NOT_USED_ROW"
expect_not_shown "EARLIER OUTPUT"

type_line q
type_line "echo \"ENDED WITH \$?\""
wait_for "ENDED WITH 0"
expect_row 1 "EARLIER OUTPUT one"
expect_row 2 "EARLIER OUTPUT two"
expect_not_shown "KARVENT V2.5"

# ---- A fatal error while the catalogue runs -----------------------------------

# Data directory 5 goes away under the running catalogue; choosing it is
# fatal. The error's text is written on the shell's screen, where it stays.
restart
start_karvent "$CAT" 80 25 "EARLIER OUTPUT"
wait_for "COLOR MONITOR? Y/N ?"
type_line n
wait_for "$COMMAND_PROMPT"
rm -rf "$CAT/attic"
type_line dir
wait_for "The available subdirectories are:"
type_line 5
expect_exit 76
expect_row 1 ""
expect_row 5 "The program got an error code of:  76"
expect_row 6 "CHECK your karvent.cfg file to make sure all the paths etc"
expect_row 7 "are correct"
expect_row 10 "attic/KARVENT.KEY .......WAS NOT FOUND"
row 12 | grep -qF "attic/" || fail "row 12 does not name the missing directory"
after_row=$(screen | grep -n '^AFTER$' | cut -d: -f1)
[ -n "$after_row" ] && [ "$after_row" -gt 12 ] || fail "the shell goes on at row [$after_row], over the error's text"
expect_not_shown "The available subdirectories are:"
expect_terminal_restored
echo "PASS"
