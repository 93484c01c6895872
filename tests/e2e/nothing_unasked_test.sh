#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Nothing is stored over a text unasked, in a real terminal with real zip
# and unzip: KARVENT.CFG saved by rename (as vim saves it) still keeps a
# second catalogue out of the working directory; --show asked during a
# store waits for it, and says so where it takes too long; an export named
# like an entry is never taken for that entry's text.
source "$(dirname "$0")/lib.sh" "$@"

CAT=$WORK/cat
COMMAND_PROMPT="Command: D,U,N,E,V,DU,C,M,S,I,X,K,DIR,SET,O,H,Q  ?"
TYPING_EDITOR="sh -c 'echo the new words >> \"\$0\"'"

# SET's catalogue with 12 and 13 described and their own texts stored.
make_texts() {
  make_catalogue "$CAT" "$TYPING_EDITOR" "true" "unzip -o -qq" "$1"
  awk 'BEGIN { for (n = 1; n <= 999; n++) if (n == 12 || n == 13) printf "Y%-30s", "Text " n; else printf "N%-30s", "...... Not used" }' \
    > "$CAT/data/KARVENT.KEY"
  printf 'twelve\n' > "$CAT/12"
  printf 'thirteen\n' > "$CAT/13"
  (cd "$CAT" && zip -q data/KARDATA 12 13 && rm 12 13)
}
member() { unzip -p "$CAT/data/KARDATA.zip" "$1"; }
start() {
  start_karvent "$CAT"
  wait_for "COLOR MONITOR? Y/N ?"
  type_line n
  wait_for "$COMMAND_PROMPT"
}

# ---- KARVENT.CFG saved by rename: the lock is on a file nothing renames ----
case_a_configuration_saved_by_rename() {
  make_texts "zip -q"
  start
  first=$(karvent_pid)
  cp "$CAT/KARVENT.CFG" "$CAT/KARVENT.CFG.new" && mv "$CAT/KARVENT.CFG.new" "$CAT/KARVENT.CFG"
  tmx new-session -d -s second -x 80 -y 25 \
    "cd '$CAT' && '$KARVENT'; echo \$? > '$WORK/second.tmp'; mv '$WORK/second.tmp' '$WORK/second.status'; exec sleep 600"
  wait_for_file "$WORK/second.status" || fail "the second catalogue did not end"
  [ "$(cat "$WORK/second.status")" = 70 ] || fail "a second catalogue started beside the first: $(cat "$WORK/second.status")"
  tmx capture-pane -p -t second | grep -qF "KARVENT.LCK is held by another karvent, process $first." ||
    fail "the refusal does not name the first: $(tmx capture-pane -p -t second)"
  tmx kill-session -t second
  type_line q
  expect_exit 0
}

# ---- --show during a store waits for it, and names one that takes too long -

# A store that takes SECONDS, so that a reader comes while it runs.
show_during_a_store() {
  local seconds=$1
  rm -rf "$CAT"
  make_texts "sh -c 'sleep $seconds; exec zip -q \"\$0\" \"\$1\"'"
  start
  type_line e
  wait_for " File #: ?"
  type_line 12
  for _ in $(seq 1 "$PATIENCE"); do grep -q '^begun 2$' "$CAT/KARVENT.JNL" 2>/dev/null && break; sleep 0.1; done
  grep -q '^begun 2$' "$CAT/KARVENT.JNL" || fail "the store never began"
  status=0
  shown=$(cd "$CAT" && "$KARVENT" --show 12 2> "$WORK/show.err") || status=$?
  if [ "$seconds" = 1 ]; then
    [ "$status" = 0 ] || fail "--show during a short store ended with $status: $(cat "$WORK/show.err")"
    [ "$shown" = "$(printf 'twelve\nthe new words')" ] || fail "--show did not wait for the store: [$shown]"
  else
    [ "$status" = 75 ] || fail "--show during a long store ended with $status"
    [ "$(cat "$WORK/show.err")" = "karvent: a store is under way in data/; try again in a moment" ] ||
      fail "--show said: $(cat "$WORK/show.err")"
  fi
  wait_for "$COMMAND_PROMPT"
  type_line q
  expect_exit 0
}
case_show_during_a_short_store() { show_during_a_store 1; }
case_show_during_a_long_store() { show_during_a_store 5; }

# ---- An export named like an entry is not that entry's text ----------------
case_an_export_named_like_an_entry() {
  make_texts "zip -q"
  start
  type_line x
  wait_for "Outgoing file NUMBER: ?"
  type_line 12
  wait_for "Name/path of the outgoing file: ?"
  type_line 13
  wait_for_file "$CAT/13" || fail "the export was not written"
  wait_for "$COMMAND_PROMPT"
  for _ in $(seq 1 "$PATIENCE"); do [ -e "$CAT/12" ] || break; sleep 0.1; done  # X's own DEL
  [ "$(cat "$CAT/13")" = twelve ] || fail "the export is not text 12"
  type_line e
  wait_for " File #: ?"
  type_line 13
  wait_for "   The file 13 here was moved to data/UNSTORED/13. ENTER?"
  type_line ""
  wait_for "$COMMAND_PROMPT"
  if screen | grep -qF "a text not yet stored"; then fail "the export was offered as text 13"; fi
  type_line q
  expect_exit 0
  expect_terminal_restored
  [ "$(member 13)" = "$(printf 'thirteen\nthe new words')" ] || fail "text 13 was not the one edited: [$(member 13)]"
  [ "$(cat "$CAT/data/UNSTORED/13")" = twelve ] || fail "the export was not kept"
}

run_cases
