#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A tool that fails in a real terminal: what it printed stays on the screen,
# under the message line that says what failed and where the text is, until
# Enter is pressed; only then is the main screen drawn again. The index is
# kept, and the typed text parked in the data directory. (The harness sends karvent's standard error to a
# file, so the tools here say everything on standard output.)
source "$(dirname "$0")/lib.sh" "$@"

CAT=$WORK/cat
INDEX=$CAT/data/KARVENT.KEY
COMMAND_PROMPT="Command: D,U,N,E,V,DU,C,M,S,I,X,K,DIR,SET,O,H,Q  ?"
TITLE=$(title_row data/)
STORED_MESSAGE="   Storing 12 failed; your text is kept in data/UNSTORED/12."

# SET's index: 999 inactive entries.
write_index() {
  local n
  for ((n = 1; n <= 999; n++)); do printf 'N%-30s' '...... Not used'; done > "$INDEX"
}

# The screen stays as it is, row 21 still asking, for a second.
expect_still_waiting() {
  local message=$1 tool_words=$2
  sleep 1
  expect_row 21 "$message ENTER?"
  screen | grep -qF -- "$tool_words" || fail "the tool's own words are gone from the screen: $tool_words"
  [ "$(row 1 | sed 's/[[:space:]]*$//')" != "$TITLE" ] || fail "the main screen came back before Enter"
}

expect_main_screen() {
  wait_for "$COMMAND_PROMPT"
  expect_row 1 "$TITLE"
  screen | grep -qF -- "$1" && fail "the message is still on the screen after the redraw"
  return 0
}

# Starts the catalogue on $CAT and asks E for entry 12.
start_and_edit_12() {
  start_karvent "$CAT"
  wait_for "COLOR MONITOR? Y/N ?"
  type_line n
  wait_for "$COMMAND_PROMPT"
  type_line e
  wait_for " File #: ?"
  type_line 12
}

# ---- A store that fails: its own words stay until Enter ----------------------

case_a_store_that_fails() {
  rm -rf "$CAT"
  make_catalogue "$CAT" "sh -c 'echo the new words >> \"\$0\"'" "true" "unzip -o -qq" \
    "sh -c 'echo STORE SAYS: the disk is full; exit 1' store"
  write_index
  keep_bytes "$INDEX"

  start_and_edit_12
  wait_for "Update the description? Y/N or QUIT ?"
  type_line y
  wait_for "ENTER New description"
  type_line "Roses"

  wait_for "$STORED_MESSAGE"
  expect_still_waiting "$STORED_MESSAGE" "STORE SAYS: the disk is full"
  type_line ""
  expect_main_screen "STORE SAYS"
  expect_row 14 "  12  ...... Not used                       30  ...... Not used"
  expect_same_bytes "$INDEX"
  grep -qx "the new words" "$CAT/data/UNSTORED/12" || fail "the typed text is not parked in data/UNSTORED/12"

  type_line q
  expect_exit 0
  expect_terminal_restored
}

# ---- A damaged archive: unzip's words are read before the editor starts -------

case_a_damaged_archive() {
  rm -rf "$CAT"
  make_catalogue "$CAT" "sh -c 'touch EDITOR-RAN; echo the new words >> \"\$0\"'" "true" \
    "sh -c 'exec unzip -o -qq \"\$@\" 2>&1' unzip" "sh -c 'exec zip -q \"\$@\" 2>&1' zip"
  write_index
  printf 'Y%-30s' 'Garden plan' | dd of="$INDEX" bs=31 seek=11 conv=notrunc 2>/dev/null
  echo "no zip archive at all" > "$CAT/data/KARDATA.zip"
  keep_bytes "$INDEX"

  start_and_edit_12

  # Its text cannot be kept as a version either: asked first.
  local version_question="No version of 12 can be kept (extract failed). Replace it anyway? Y/N?"
  wait_for "$version_question"
  expect_row 21 "$version_question"
  type_line "y"

  local extract_question="   Extracting 12 failed. Edit an empty text instead? Y/N?"
  wait_for "$extract_question"
  sleep 1
  expect_row 21 "$extract_question"
  screen | grep -qF -- "End-of-central-directory signature not found" || fail "unzip's words are gone from the screen"
  [ -e "$CAT/EDITOR-RAN" ] && fail "the editor started before the answer"
  type_line "y"
  # The editor ran; zip cannot update the damaged archive either.
  wait_for "$STORED_MESSAGE"
  [ -e "$CAT/EDITOR-RAN" ] || fail "the editor did not run after Enter"
  expect_still_waiting "$STORED_MESSAGE" "Zip file structure invalid"
  type_line ""
  expect_main_screen "Zip file structure invalid"
  expect_same_bytes "$INDEX"
  grep -qx "the new words" "$CAT/data/UNSTORED/12" || fail "the typed text is not parked in data/UNSTORED/12"

  type_line q
  expect_exit 0
  expect_terminal_restored
}

run_cases
