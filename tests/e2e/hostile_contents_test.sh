#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# An index whose descriptions hold escape sequences (clear screen, cursor
# moves, colours, a window title, a terminal reset), every other control
# byte and every high byte: wherever a description is shown (the main
# screen, DU's current description, K's confirmation, S's hits) each byte is
# one glyph in its own cell, and none of them acts on the terminal: the other
# rows stay as they are, the pane title and the bell stay untouched, and in
# monochrome not one colour is sent.
source "$(dirname "$0")/lib.sh" "$@"
export LC_ALL=C.UTF-8  # the glyphs are counted as characters here and shown as UTF-8 by karvent

CAT=$WORK/cat
INDEX=$CAT/data/KARVENT.KEY
COMMAND_PROMPT="Command: D,U,N,E,V,DU,C,M,S,I,X,K,DIR,SET,O,H,Q  ?"
TITLE=$(title_row data/)
NOT_USED="...... Not used"

# Entry n's description bytes (printf format) and the glyphs the PC shows
# for them. Each holds an "x", so that one search finds them all.
HOSTILE_BYTES=(
  'x\033[2J\033[Hclear'
  '\033[10;10Hx\033[5A\033[3Dup'
  '\033[31mx red\033[0m\033[7m'
  '\033]0;pwned\007x'
  '\033cx reset'
  '\001\002\003\004\005\006\007\010\011\012\013\014\015\016\017x'
  '\020\021\022\023\024\025\026\027\030\031\032\033\034\035\036\037x\177\000y'
  '\200\201\202\203\204\205\206\207\210\211\212\213\214\215\216\217x'
  '\220\221\222\223\224\225\226\227\230\231\232\233\234\235\236\237x'
  '\240\241\242\243\244\245\246\247\250\251\252\253\254\255\256\257x'
  '\260\261\262\263\264\265\266\267\270\271\272\273\274\275\276\277x'
  '\300\301\302\303\304\305\306\307\310\311\312\313\314\315\316\317x'
  '\320\321\322\323\324\325\326\327\330\331\332\333\334\335\336\337x'
  '\340\341\342\343\344\345\346\347\350\351\352\353\354\355\356\357x'
  '\360\361\362\363\364\365\366\367\370\371\372\373\374\375\376\377x'
)
HOSTILE_GLYPHS=(
  'x←[2J←[Hclear'
  '←[10;10Hx←[5A←[3Dup'
  '←[31mx red←[0m←[7m'
  '←]0;pwned•x'
  '←cx reset'
  '☺☻♥♦♣♠•◘○◙♂♀♪♫☼x'
  '►◄↕‼¶§▬↨↑↓→←∟↔▲▼x⌂ y'
  'ÇüéâäàåçêëèïîìÄÅx'
  'ÉæÆôöòûùÿÖÜ¢£¥₧ƒx'
  'áíóúñÑªº¿⌐¬½¼¡«»x'
  '░▒▓│┤╡╢╖╕╣║╗╝╜╛┐x'
  '└┴┬├─┼╞╟╚╔╩╦╠═╬╧x'
  '╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀x'
  'αßΓπΣσµτΦΘΩδ∞φε∩x'
  "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■"$'\u00a0'"x"
)
HOSTILE_COUNT=${#HOSTILE_BYTES[@]}

# The records go through pipes only: a shell variable cannot hold a zero byte.
write_hostile_index() {
  local n
  for ((n = 0; n < HOSTILE_COUNT; n++)); do
    printf Y
    { printf "${HOSTILE_BYTES[n]}"; printf '%30s' ''; } | head -c 30
  done > "$INDEX"
  for ((n = HOSTILE_COUNT + 1; n <= 999; n++)); do printf 'N%-30s' "$NOT_USED"; done >> "$INDEX"
  [ "$(stat -c %s "$INDEX")" = $((999 * 31)) ] || fail "the fixture index is not 999 records"
}

# TEXT padded with blanks to WIDTH characters (not bytes).
padded() {
  local text=$1
  while ((${#text} < $2)); do text+=" "; done
  printf '%s' "$text"
}
shown_description() {
  if (($1 <= HOSTILE_COUNT)); then printf '%s' "${HOSTILE_GLYPHS[$1 - 1]}"; else printf '%s' "$NOT_USED"; fi
}
list_row() {
  printf ' %3d  %s      %3d  %s' "$1" "$(padded "$(shown_description "$1")" 31)" "$2" "$(shown_description "$2")" |
    sed 's/[[:space:]]*$//'
}

# The 24 rows of the main screen for entries 1 to 36, with ROW22 on row 22
# and the command typed, if it is still there, after the command prompt.
main_screen() {
  local n
  echo "$TITLE"
  echo
  for ((n = 1; n <= 18; n++)); do list_row "$n" $((n + 18)); echo; done
  echo
  echo "${1:-}"
  echo "$COMMAND_PROMPT${2:+ $2}"
  echo
}

# The first 24 rows must read as EXPECTED (trailing blanks removed); a screen
# still being drawn gets time to get there.
screen_reads() {
  SCREEN_READ=$(screen | head -24 | sed 's/[[:space:]]*$//')
  [ "$SCREEN_READ" = "$1" ]
}
expect_screen() {
  wait_until -s screen_reads "$1" || fail "the screen differs from the one expected:
$(diff <(echo "$1") <(echo "$SCREEN_READ"))"
}

# Nothing of the descriptions may have reached the terminal as a command.
expect_terminal_untouched() {
  [ "$(tmx display-message -p -t e2e '#{pane_title}')" = "$PANE_TITLE" ] ||
    fail "the pane title became [$(tmx display-message -p -t e2e '#{pane_title}')]"
  [ "$(tmx display-message -p -t e2e '#{window_bell_flag}')" = 0 ] || fail "the bell rang"
}
expect_no_colour_sent() {
  ! screen_in_colour | grep -q $'\e' || fail "a colour shows in monochrome: $(screen_in_colour | grep $'\e' | head -3 | cat -v)"
}

# The colours of row N, as the terminal holds them.
colours_of_row() { screen_in_colour | sed -n "${1}p" | grep -o $'\e\[[0-9;]*m' | tr -d '\n' | cat -v; }

start_catalogue() {
  restart
  start_karvent "$CAT"
  PANE_TITLE=$(tmx display-message -p -t e2e '#{pane_title}')
  wait_for "COLOR MONITOR? Y/N ?"
  type_line "$1"
  wait_for "$COMMAND_PROMPT"
}

make_catalogue "$CAT"
write_hostile_index
keep_bytes "$INDEX"

# Colour mode: every list row carries the list colours and no other, as a
# row of plain "Not used" entries does.
case_in_colour() {
  start_catalogue y
  expect_screen "$(main_screen)"
  local plain_row_colours row
  plain_row_colours=$(colours_of_row 20)
  for ((row = 3; row < 3 + HOSTILE_COUNT; row++)); do
    [ "$(colours_of_row "$row")" = "$plain_row_colours" ] ||
      fail "row $row has the colours [$(colours_of_row "$row")], a plain row [$plain_row_colours]"
  done
  expect_terminal_untouched
  type_line q
  expect_exit 0
}

# A screen of S's hits: the entries FIRST to LAST.
hits_screen() {
  local n
  echo " *** KARVENT  V2.5  *****"
  printf '\n\n\n      Number           Description\n\n'
  for ((n = $1; n <= $2; n++)); do printf '       %4d            %s\n' "$n" "${HOSTILE_GLYPHS[n - 1]}" | sed 's/[[:space:]]*$//'; done
  for ((n = $2 - $1 + 1; n < 16; n++)); do echo; done
  echo "                     HIT Enter to continue: ?"
  echo
}

# Monochrome, through the main screen, DU, K and S.
case_in_monochrome() {
  start_catalogue n
  expect_screen "$(main_screen)"
  expect_no_colour_sent
  expect_terminal_untouched

  # DU and K show the description of each entry with an escape sequence; both
  # are answered No.
  local n
  for ((n = 1; n <= 5; n++)); do
    type_line du
    wait_for " File #: ?"
    type_line "$n"
    wait_for "Update the description? Y/N or QUIT ?"
    expect_screen "$(printf '\n\n\n\n\n         Current description: %s\n\n\n\n   Update the description? Y/N or QUIT ?' \
      "${HOSTILE_GLYPHS[n - 1]}")"
    expect_terminal_untouched
    type_line n
    expect_screen "$(main_screen)"

    type_line k
    wait_for " File # to kill:?"
    type_line "$n"
    wait_for "Are you sure Y/N ?"
    expect_screen "$(main_screen "About to KILL file: $(padded "${HOSTILE_GLYPHS[n - 1]}" 30)Are you sure Y/N ?" k)"
    expect_terminal_untouched
    type_line n
    expect_screen "$(main_screen)"
  done
  expect_no_colour_sent

  # S finds every entry by its "x": 14 hits on the first screen, one on the next.
  type_line s
  wait_for "Search string:  ?"
  type_line x
  wait_for " Search ALL Y/N:?"
  type_line y
  wait_for "HIT Enter to continue: ?"
  expect_screen "$(hits_screen 1 14)"
  expect_terminal_untouched
  type_line ""
  expect_screen "$(hits_screen 15 15)"
  expect_terminal_untouched
  type_line ""
  expect_screen "$(main_screen)"
  expect_no_colour_sent

  expect_same_bytes "$INDEX"
  type_line q
  expect_exit 0
  expect_row 1 "AFTER"
  expect_terminal_restored
}

run_cases
