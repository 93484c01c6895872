#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Start-up, the colour prompt, SET, paging, H, DIR and Q in a real terminal.
source "$(dirname "$0")/lib.sh" "$@"

make_catalogue "$WORK/cat"
start_karvent "$WORK/cat"

wait_for "COLOR MONITOR? Y/N ?"
expect_row 5 "    *************************************************************"
expect_row 9 "    *   Uses:   lists, recipes, sports, research, notes etc.    *"
expect_row 21 "      COLOR MONITOR? Y/N ?"
screen_in_colour | sed -n 5p | grep -q $'\e\[3' && fail "the banner is drawn in colour"
type_line y

wait_for "Command: D,U,N,E,V,DU,C,M,S,I,X,K,DIR,SET,O,H,Q  ?"
expect_row 1 "$(title_row data/)"
expect_row 3 "   1                                        19"
expect_row 23 "Command: D,U,N,E,V,DU,C,M,S,I,X,K,DIR,SET,O,H,Q  ?"
screen_in_colour | sed -n 1p | grep -q $'\e\[33m' || fail "the title line is not brown (ANSI 33)"

type_line set
wait_for "DO you want to initialize the index file Y/N ?"
type_line y
wait_for "Are you SURE    Y/N ?"
type_line y
wait_for "...... Not used"
expect_row 3 "   1  ...... Not used                       19  ...... Not used"
expect_row 20 "  18  ...... Not used                       36  ...... Not used"
[ "$(stat -c %s "$WORK/cat/data/KARVENT.KEY")" = 30969 ] || fail "the index is not 999 x 31 bytes"
[ "$(od -An -c "$WORK/cat/data/KILL.FIL" | tr -s ' ')" = " . . . \r \n" ] || fail "KILL.FIL is not ...CR LF"

type_line d
wait_for "  37  ...... Not used"
type_line N
wait_for "ENTER #: ?"
type_line 999
wait_for "999  ...... Not used"
expect_row 3 " 999  ...... Not used"
expect_row 4 ""
type_line u
wait_for " 963  ...... Not used"

type_line h
wait_for "HELP SCREEN"
expect_row 3 "  D .......   Move 'down' one display screen"
expect_row 23 "                        HIT Enter to continue ?"
type_line ""
wait_for "Command:"

type_line Dir
wait_for "The available subdirectories are:"
expect_row 14 " 1.......... data/"
expect_row 15 " 2.......... two/"
expect_row 23 "Enter the number of the desired directory: OR (Q) to quit ?"
type_line 2
wait_for "Command:"
expect_row 3 " 963                                       981"  # an empty index in two/, the same first number
expect_row 1 "$(title_row two/)"
[ -f "$WORK/cat/two/KARVENT.KEY" ] || fail "DIR did not open an index in two/"

type_line q
expect_exit 0
expect_row 1 "AFTER"  # the screen was cleared at the end
expect_terminal_restored
echo "PASS"
