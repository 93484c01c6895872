#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# F in a real terminal with texts stored by the real zip: the question on the
# prompt line, typed UTF-8 with an accented capital finding a small letter,
# the hit rows with their first matching lines, the results prompt and the
# main screen after it; any letter typed and shown as it is, wide ones in
# two columns, and controls as "?"; then a catalogue whose archive is not a
# zip archive.
source "$(dirname "$0")/lib.sh" "$@"

CAT=$WORK/cat
COMMAND_PROMPT="Command: D,U,N,E,V,DU,C,M,S,I,X,K,DIR,SET,O,H,Q  ?"

make_catalogue "$CAT"
awk 'BEGIN { for (n = 1; n <= 999; n++) if (n == 7) printf "Y%-30s", "Breakfast"; else if (n == 12) printf "Y%-30s", "Caf\202 list"; else if (n == 20) printf "Y%-30s", "Letters"; else if (n == 21) printf "Y%-30s", "Wide"; else printf "N%-30s", "...... Not used" }' \
  > "$CAT/data/KARVENT.KEY"
printf 'eggs\r\nToast and marmalade\r\n' > "$CAT/7"
printf 'Un caf\303\251 cr\303\250me\n' > "$CAT/12"
printf 'Привет, œufs BRÛLÉE €\n' > "$CAT/20"
# Wide letters past the room of the line, then a CSI and a bidi override.
printf '日本語の文章を検索します。日本語の文章\nmore \302\2332J \342\200\256wörds\n' > "$CAT/21"
(cd "$CAT" && zip -q data/KARDATA 7 12 20 21 && rm 7 12 20 21)

start() {
  restart
  start_karvent "$CAT"
  wait_for "COLOR MONITOR? Y/N ?"
  type_line n
  wait_for "$COMMAND_PROMPT"
}

start
type_line f
wait_for "Find in texts:"
type_line "CAFÉ"
wait_for "HIT Enter to continue: ?"
expect_row 5 "      Number           Description"
expect_row 7 "         12            Café list                       Un café crème"
expect_row 8 ""
type_line ""
wait_for "$COMMAND_PROMPT"
expect_row 9 "   7  Breakfast                             25  ...... Not used"
type_line F
wait_for "Find in texts:"
type_line "MARMALADE"
wait_for "HIT Enter to continue: ?"
expect_row 7 "          7            Breakfast                       Toast and marmalade"
type_line ""
wait_for "$COMMAND_PROMPT"
type_line q
expect_exit 0
expect_terminal_restored

# ---- Any letter, typed and shown in its own letters -------------------------

start
type_line f
wait_for "Find in texts:"
type_line "ПРИВЕТ"
wait_for "HIT Enter to continue: ?"
expect_row 7 "         20            Letters                         Привет, œufs BRÛLÉE €"
type_line ""
wait_for "$COMMAND_PROMPT"
for word in "brûlée" "Œufs" "€"; do
  type_line F
  wait_for "Find in texts:"
  type_line "$word"
  wait_for "HIT Enter to continue: ?"
  expect_row 7 "         20            Letters                         Привет, œufs BRÛLÉE €"
  type_line ""
  wait_for "$COMMAND_PROMPT"
done
# Two columns a wide letter, the line cut before column 80: nothing wraps
# onto the next row, and no control reaches the terminal.
type_line F
wait_for "Find in texts:"
type_line "文章"
wait_for "HIT Enter to continue: ?"
expect_row 7 "         21            Wide                            日本語の文章を検索し..."
expect_row 8 ""
type_line ""
wait_for "$COMMAND_PROMPT"
type_line F
wait_for "Find in texts:"
type_line "WÖRDS"
wait_for "HIT Enter to continue: ?"
expect_row 7 "         21            Wide                            more ?2J ?wörds"
expect_row 8 ""
type_line ""
wait_for "$COMMAND_PROMPT"
type_line q
expect_exit 0
expect_terminal_restored

# ---- An archive of another archiver ----------------------------------------

rm "$CAT/data/KARDATA.zip"
printf 'not a zip archive' > "$CAT/data/KARDATA.arj"
start
type_line f
wait_for "   Cannot search data/KARDATA.arj: it is not a zip archive. ENTER?"
type_line ""
wait_for "$COMMAND_PROMPT"
type_line q
expect_exit 0
echo "PASS"
