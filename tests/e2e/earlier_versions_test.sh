#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Earlier versions in a real terminal with real zip and unzip: a mistaken
# save is brought back with R and stored again by E, the text it replaced
# kept in turn; a killed text comes back the same way; R is on neither the
# prompt nor the help screen.
source "$(dirname "$0")/lib.sh" "$@"

CAT=$WORK/cat
COMMAND_PROMPT="Command: D,U,N,E,V,DU,C,M,S,I,X,K,DIR,SET,O,H,Q  ?"
# Each edit adds a line no other edit wrote.
EDITOR_ADDING="sh -c 'echo edit \$(date +%s%N) >> \"\$0\"'"

# SET's catalogue with 12 described and its text stored.
make_texts() {
  make_catalogue "$CAT" "$EDITOR_ADDING" "true" "unzip -o -qq" "zip -q"
  awk 'BEGIN { for (n = 1; n <= 999; n++) if (n == 12) printf "Y%-30s", "Garden plan"; else printf "N%-30s", "...... Not used" }' \
    > "$CAT/data/KARVENT.KEY"
  printf '...\r\n' > "$CAT/data/KILL.FIL"
  printf 'twelve\n' > "$CAT/12"
  (cd "$CAT" && zip -q data/KARDATA 12 && rm 12)
}
member() { unzip -p "$CAT/data/KARDATA.zip" "$1"; }
lines_of_12() { [ "$(member 12 | wc -l)" = "$1" ]; }
status_of_12() { [ "$(dd if="$CAT/data/KARVENT.KEY" bs=1 skip=341 count=1 2>/dev/null)" = "$1" ]; }
versions() { (cd "$CAT" && TZ=UTC "$KARVENT" --versions "$1"); }
start() {
  start_karvent "$CAT"
  wait_for "COLOR MONITOR? Y/N ?"
  type_line n
  wait_for "$COMMAND_PROMPT"
}

# R 12, version K picked, its message seen.
bring_back() {
  type_line r
  wait_for " File #: ?"
  type_line 12
  wait_for "Version to bring back:"
  type_line "$1"
  wait_for "Version $1 of 12 is parked; E 12 stores it. ENTER?"
  type_line ""
  wait_for "$COMMAND_PROMPT"
}

# E 12 on the text brought back: offered with its question, and stored.
store_brought_back() {
  type_line e
  wait_for " File #: ?"
  type_line 12
  wait_for "12: a text not yet stored (brought back, "
  type_line y
}

# ---- A mistaken save brought back ------------------------------------------
case_a_mistaken_save_brought_back() {
  make_texts
  start
  type_line e
  wait_for " File #: ?"
  type_line 12
  wait_until lines_of_12 2 || fail "the edit was not stored: $(member 12)"
  wait_for "$COMMAND_PROMPT"
  local mistaken
  mistaken=$(member 12)
  versions 12 | grep -q "^1	[0-9T]*Z	.*	7	twelve$" || fail "--versions does not list the text replaced: $(versions 12)"

  type_line r
  wait_for " File #: ?"
  type_line 12
  wait_for "Version to bring back:"
  row 7 | grep -q "^   1  [0-9-]* [0-9:]*         7  twelve" || fail "row 7 is not version 1: $(row 7)"
  type_line 1
  wait_for "Version 1 of 12 is parked; E 12 stores it. ENTER?"
  type_line ""
  wait_for "$COMMAND_PROMPT"

  store_brought_back
  # The editor adds its line to the text brought back.
  wait_until eval '[ "$(member 12)" != "$mistaken" ]' || fail "the version was not stored: $(member 12)"
  wait_for "$COMMAND_PROMPT"
  [ "$(member 12 | head -1)" = twelve ] && lines_of_12 2 || fail "the version was not stored: $(member 12)"
  [ "$(versions 12 | wc -l)" = 3 ] || fail "the text the version replaced is not kept: $(versions 12)"
  [ -z "$(ls "$CAT/data/UNSTORED")" ] || fail "the text brought back is still parked"

  # R is not on the help screen.
  type_line h
  wait_for "HIT Enter"
  screen | grep -q "^  R " && fail "R is on the help screen"
  type_line ""
  wait_for "$COMMAND_PROMPT"
  type_line q
  expect_exit 0
  expect_terminal_restored
}

# ---- A killed text comes back ----------------------------------------------
case_a_killed_text_comes_back() {
  make_texts
  start
  type_line k
  wait_for " File # to kill:?"
  type_line 12
  wait_for "Are you sure Y/N"
  type_line y
  wait_until status_of_12 N || fail "12 was not killed"
  wait_for "$COMMAND_PROMPT"
  bring_back 1
  store_brought_back
  wait_for "Update the description? Y/N or QUIT"
  type_line y
  wait_for "ENTER New description"
  type_line "Garden plan again"
  wait_until status_of_12 Y || fail "entry 12 is not in use again"
  wait_until lines_of_12 2 || fail "the killed text did not come back: $(member 12)"
  wait_for "$COMMAND_PROMPT"
  [ "$(member 12 | head -1)" = twelve ] || fail "the killed text did not come back: $(member 12)"
  dd if="$CAT/data/KARVENT.KEY" bs=31 skip=11 count=1 2>/dev/null | grep -q "^YGarden plan again" ||
    fail "entry 12 is not in use again"
  type_line q
  expect_exit 0
}

run_cases
