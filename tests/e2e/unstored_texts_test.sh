#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A text whose store failed, in a real terminal with real zip and unzip: it
# is parked in its data directory's UNSTORED/ and the message names it; the
# next run finds it there, V shows the stored text, and E asks and stores
# it; after DIR the other catalogue's entry 12 is its own; a stray file
# already there is parked for no entry before it could be written over, and
# never offered; a member stored as a link is never written through;
# SIGTERM while the editor runs lets the store end,
# and the message stays on the normal screen after the program has gone.
source "$(dirname "$0")/lib.sh" "$@"

# Every start of the catalogue gets a tmux server of its own (lib.sh's
# restart), so that no case can meet what an earlier one left behind.

CAT=$WORK/cat
COMMAND_PROMPT="Command: D,U,N,E,V,DU,C,M,S,I,X,K,DIR,SET,O,H,Q  ?"
TYPING_EDITOR="sh -c 'echo the new words >> \"\$0\"'"
FAILING_STORE="sh -c 'echo STORE SAYS NO; exit 1' store"
PARKED_MESSAGE="   Storing 12 failed; your text is kept in data/UNSTORED/12."

# Both catalogues after SET, entry 12 described in each, with its own text.
make_two_catalogues() {
  make_catalogue "$CAT" "$1" "true" "unzip -o -qq" "$2"
  local dir
  for dir in data two; do
    awk -v d="$dir" 'BEGIN { for (n = 1; n <= 999; n++) if (n == 12) printf "Y%-30s", "Plan of " d; else printf "N%-30s", "...... Not used" }' \
      > "$CAT/$dir/KARVENT.KEY"
    printf '%s text\n' "$dir" > "$CAT/12"
    (cd "$CAT" && zip -q "$dir/KARDATA" 12 && rm 12)
  done
}
set_tools() {
  printf '%s\r\n' "$1" "true" "unzip -o -qq" "$2" "" "" "data/" "two/" "" "" "" > "$CAT/KARVENT.CFG"
}
member() { unzip -p "$CAT/$1/KARDATA.zip" "$2"; }
# Once entry 12 is stored, no text of it is parked and no working copy is left.
expect_nothing_parked_or_left() {
  [ ! -e "$CAT/data/UNSTORED/12" ] || fail "the stored text is still parked"
  [ ! -e "$CAT/12" ] || fail "a working copy was left behind"
}

start() {
  restart
  start_karvent "$CAT"
  wait_for "COLOR MONITOR? Y/N ?"
  type_line n
  wait_for "$COMMAND_PROMPT"
}
edit_12() {
  type_line e
  wait_for " File #: ?"
  type_line 12
}

# ---- A failed store, Q, and a new run that stores the parked text ----------
case_a_failed_store_then_a_new_run() {
  rm -rf "$CAT"
  make_two_catalogues "$TYPING_EDITOR" "$FAILING_STORE"
  start
  edit_12
  wait_for "$PARKED_MESSAGE ENTER?"
  [ -e "$CAT/12" ] && fail "the text was left in the working directory"
  type_line ""
  wait_for "$COMMAND_PROMPT"
  type_line q
  expect_exit 0
  [ "$(cat "$CAT/data/UNSTORED/12")" = "$(printf 'data text\nthe new words')" ] || fail "the parked text is not the edited one"

  set_tools "$TYPING_EDITOR" "zip -q"
  start
  type_line v
  wait_for " File #: ?"
  type_line 12
  wait_for "$COMMAND_PROMPT"
  edit_12
  wait_for "12: a text not yet stored (failed store, "
  expect_row 22 "   The stored text is the one it started from."
  type_line Y
  wait_for "$COMMAND_PROMPT"
  type_line q
  expect_exit 0
  expect_terminal_restored
  [ "$(member data 12)" = "$(printf 'data text\nthe new words\nthe new words')" ] || fail "E did not store the parked text"
  expect_nothing_parked_or_left
}

# ---- DIR to the other catalogue: its entry 12 is its own --------------------
case_dir_to_the_other_catalogue() {
  rm -rf "$CAT"
  make_two_catalogues "$TYPING_EDITOR" "$FAILING_STORE"
  start
  edit_12
  wait_for "$PARKED_MESSAGE ENTER?"
  type_line ""
  wait_for "$COMMAND_PROMPT"
  set_tools "$TYPING_EDITOR" "zip -q"  # read only at start: the store still fails here
  type_line dir
  wait_for "Enter the number of the desired directory"
  type_line 2
  wait_for "$COMMAND_PROMPT"
  edit_12
  wait_for "   Storing 12 failed; your text is kept in two/UNSTORED/12. ENTER?"
  type_line ""
  wait_for "$COMMAND_PROMPT"
  type_line q
  expect_exit 0
  [ "$(member two 12)" = "two text" ] || fail "the other catalogue's member changed"
  [ "$(cat "$CAT/two/UNSTORED/12")" = "$(printf 'two text\nthe new words')" ] || fail "the other catalogue did not edit its own text"
  [ "$(cat "$CAT/data/UNSTORED/12")" = "$(printf 'data text\nthe new words')" ] || fail "the first catalogue's parked text changed"
}

# ---- A stray file there is parked for no entry; the stored text is edited ---
case_a_stray_file_in_the_way() {
  rm -rf "$CAT"
  make_two_catalogues "$TYPING_EDITOR" "zip -q"
  printf 'a stray file\n' > "$CAT/12"
  start
  edit_12
  wait_for "   The file 12 here was moved to data/UNSTORED/12. ENTER?"
  [ "$(cat "$CAT/data/UNSTORED/12")" = "a stray file" ] || fail "the file in the way was not parked as it was"
  type_line ""
  wait_for "$COMMAND_PROMPT"
  edit_12
  wait_for "$COMMAND_PROMPT"
  if screen | grep -qF "a text not yet stored"; then fail "a file found in the way was offered as a text"; fi
  type_line q
  expect_exit 0
  [ "$(member data 12)" = "$(printf 'data text\nthe new words\nthe new words')" ] || fail "the stored text was not the one edited"
  [ "$(cat "$CAT/data/UNSTORED/12")" = "a stray file" ] || fail "the stray file is not kept"
  [ ! -e "$CAT/12" ] || fail "a working copy was left behind"
}

# ---- A member stored as a symbolic link is never written through ----------
case_a_member_stored_as_a_link() {
  rm -rf "$CAT"
  make_two_catalogues "$TYPING_EDITOR" "zip -q"
  printf 'outside\n' > "$WORK/outside"
  (cd "$CAT" && ln -s "$WORK/outside" 12 && zip -q --symlinks data/KARDATA 12 && rm 12)
  keep_bytes "$CAT/data/KARDATA.zip"
  start
  edit_12
  wait_for "   The extracted 12 is not a plain file; it was removed, nothing run. ENTER?"
  type_line ""
  wait_for "$COMMAND_PROMPT"
  type_line q
  expect_exit 0
  [ "$(cat "$WORK/outside")" = "outside" ] || fail "the file the link names was written"
  [ -e "$CAT/12" ] || [ -L "$CAT/12" ] && fail "the extracted link was left in the working directory"
  expect_same_bytes "$CAT/data/KARDATA.zip"
}

# ---- SIGTERM while the editor runs, then a store that fails -----------------
case_sigterm_while_the_editor_runs() {
  rm -rf "$CAT"
  make_two_catalogues "sh -c 'touch EDITING; while [ ! -f GO ]; do sleep 0.1; done; echo the new words >> \"\$0\"'" \
    "$FAILING_STORE"
  start
  edit_12
  wait_for_file "$CAT/EDITING" || fail "the editor did not start"
  kill -TERM "$(karvent_pid)"
  sleep 0.3
  touch "$CAT/GO"
  expect_exit 0
  # The message stands on the normal screen, above the shell's next line.
  wait_for "$PARKED_MESSAGE"
  screen | grep -qF "COLOR MONITOR" && fail "the catalogue's screen was left on the terminal"
  [ "$(cat "$CAT/data/UNSTORED/12")" = "$(printf 'data text\nthe new words')" ] || fail "the text was not parked"
  [ "$(member data 12)" = "data text" ] || fail "the archived text changed"
  expect_terminal_restored
}

run_cases
