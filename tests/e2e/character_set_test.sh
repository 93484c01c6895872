#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Code page 437 inside, UTF-8 at the terminal: an index written on a PC shows
# its accents, a control byte shows as its glyph and never reaches the
# terminal raw, and a typed "é" is one character of a description; a letter
# the code page lacks becomes its nearest.
source "$(dirname "$0")/lib.sh" "$@"

make_catalogue "$WORK/cat"
# Record 1: "Caf" + code page 437 é; record 2: an escape byte and a bell.
printf 'YCaf\x82 cr\x8ame%20s' '' > "$WORK/cat/data/KARVENT.KEY"
printf 'Ya\x1b[2Jb\x07%23s' '' >> "$WORK/cat/data/KARVENT.KEY"
[ "$(stat -c %s "$WORK/cat/data/KARVENT.KEY")" = 62 ] || fail "the fixture index is not two records"

start_karvent "$WORK/cat"
wait_for "COLOR MONITOR? Y/N ?"
type_line n
wait_for "Command:"
# Row N must begin with TEXT (the right column follows).
row_starts() { [[ "$(row "$1")" == "$2"* ]]; }
expect_row_start() {
  wait_until -s row_starts "$1" "$2" || fail "row $1 does not begin with [$2]"
}

expect_row_start 3 "   1  Café crème      "
expect_row_start 4 "   2  a←[2Jb•      "

# DU on entry N, its new description typed as TEXT.
new_description() {
  type_line du
  wait_for "File #: ?"
  type_line "$1"
  wait_for "Update the description? Y/N or QUIT ?"
  type_line y
  wait_for "ENTER New description"
  type_line "$2"
}

new_description 2 "Crêpes à la crème, again"
wait_for "Command:"
expect_row_start 4 "   2  Crêpes à la crème, again      "
expected=$(printf 'YCr\x88pes \x85 la cr\x8ame, again%6s' '')
[ "$(tail -c 31 "$WORK/cat/data/KARVENT.KEY")" = "$expected" ] || fail "record 2 is not the typed text in code page 437"

# A letter code page 437 lacks becomes its nearest, and the message line
# says so, once.
new_description 1 "Œufs – 5 €"
wait_for "   Descriptions hold code page 437 letters only; others were changed. ENTER?"
type_line ""
wait_for "Command:"
expect_row_start 3 "   1  OEufs - 5 EUR      "
new_description 1 "l’été"
wait_for "Command:"
expect_row_start 3 "   1  l'été      "

type_line q
expect_exit 0
echo "PASS"
