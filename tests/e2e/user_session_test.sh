#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# One user's session in a real terminal, with real zip, unzip and a scripted
# editor and viewer: SET, E (new entry, then again), V, C, M, K, S and Q.
# After each command the screen, the index bytes, the archive members and the
# working directory are checked, so a fault in any step of a shell command
# sequence shows up where it happens.
source "$(dirname "$0")/lib.sh" "$@"

CAT=$WORK/cat
INDEX=$CAT/data/KARVENT.KEY
ARCHIVE=$CAT/data/KARDATA.zip
COMMAND_PROMPT="Command: D,U,N,E,V,DU,C,M,S,I,X,K,DIR,SET,O,H,Q  ?"
TITLE=$(title_row data/)
NOT_USED="...... Not used"
DESCRIPTION="Garden tools"

# The editor appends a line to the working copy, so each edit shows in the
# member; the viewer shows the working copy and waits for Enter.
make_catalogue "$CAT" "sh -c 'echo edited >> \"\$0\"'" "sh -c 'cat \"\$0\"; read line'"

# The main screen is back once the command line holds the bare prompt again
# and the prompt line is empty; every shell command of the sequence has run
# by then. Only called after a command's own screen has been seen, so the
# previous main screen cannot be mistaken for the new one.
main_screen_shown() {
  [ "$(row 23 | sed 's/[[:space:]]*$//')" = "$COMMAND_PROMPT" ] && [ -z "$(row 22 | tr -d ' ')" ] &&
    [ "$(row 1 | sed 's/[[:space:]]*$//')" = "$TITLE" ]
}
wait_for_main_screen() {
  wait_until -s main_screen_shown || fail "the main screen did not come back"
}

# A list page row: the left entry from column 2, the right one from column 44.
list_row() {
  printf ' %3d  %-30s       %3d  %-30s' "$1" "$2" "$3" "$4" | sed 's/[[:space:]]*$//'
}

record() { dd if="$INDEX" bs=31 skip=$(($1 - 1)) count=1 2>/dev/null; }
expect_record() {
  local n=$1 expected
  expected=$(printf '%s%-30s' "$2" "$3")
  [ "$(record "$n")" = "$expected" ] || fail "index record $n reads [$(record "$n")], expected [$expected]"
}

# FORMAT is a printf format, so that CR LF of the kill file can be written.
expect_member() {
  local n=$1 format=$2
  cmp -s <(unzip -p "$ARCHIVE" "$n") <(printf "$format") ||
    fail "member $n holds [$(unzip -p "$ARCHIVE" "$n" | od -An -c)], expected [$(printf "$format" | od -An -c)]"
}
expect_members() {
  local actual
  actual=$(unzip -Z1 "$ARCHIVE" | sort -n | tr '\n' ' ')
  [ "$actual" = "$* " ] || fail "the archive holds members [$actual], expected [$* ]"
}

# No working copy (12, 12.*, ...) and no archiver scratch file left behind;
# the versions of the texts replaced are the catalogue's own.
expect_no_leftovers() {
  local files data_files
  files=$(ls -A "$CAT" | tr '\n' ' ')
  [ "$files" = "KARVENT.CFG KARVENT.LCK data two " ] || fail "the working directory holds [$files]"
  data_files=$(ls -A "$CAT/data" | grep -vx VERSIONS | tr '\n' ' ')
  [ "$data_files" = "${1:-KARDATA.zip KARVENT.KEY KILL.FIL} " ] || fail "data/ holds [$data_files]"
}

start_karvent "$CAT"
wait_for "COLOR MONITOR? Y/N ?"
type_line n

# SET: a fresh index of 999 inactive entries and the kill file.
wait_for "$COMMAND_PROMPT"
type_line set
wait_for "DO you want to initialize the index file Y/N ?"
type_line y
wait_for "Are you SURE    Y/N ?"
type_line y
wait_for_main_screen
expect_row 14 "$(list_row 12 "$NOT_USED" 30 "$NOT_USED")"
expect_no_leftovers "KARVENT.KEY KILL.FIL"

# E on an entry never used: the description dialogue, then the editor makes
# the text and the store form creates the archive.
type_line e
wait_for " File #: ?"
type_line 12
wait_for "Update the description? Y/N or QUIT ?"
expect_row 6 "         Current description: $NOT_USED"
expect_row 10 "   Update the description? Y/N or QUIT ?"
type_line y
wait_for "       .............................."
expect_row 13 "             ENTER New description"
expect_row 15 "       .............................."
type_line "$DESCRIPTION"
wait_for_main_screen
expect_row 14 "$(list_row 12 "$DESCRIPTION" 30 "$NOT_USED")"
expect_record 12 Y "$DESCRIPTION"
expect_members 12
expect_member 12 'edited\n'
expect_no_leftovers

# E on a described entry: no dialogue, no record write; the editor works on
# the extracted member, so the text grows by a line.
cp "$INDEX" "$WORK/index.before"
type_line e
wait_for " File #: ?"
type_line 12
wait_for_main_screen
cmp -s "$INDEX" "$WORK/index.before" || fail "E on a described entry changed the index"
expect_member 12 'edited\nedited\n'
expect_no_leftovers

# V: the working notice, the viewer's output below it from row 5, the working
# copy in the working directory while it runs; nothing is written.
type_line v
wait_for " File #: ?"
type_line 12
wait_for "Working........"
expect_row 2 "        Working........"
expect_row 5 "edited"
expect_row 6 "edited"
cmp -s "$CAT/12" <(printf 'edited\nedited\n') || fail "the working copy 12 is not the member's text while V runs"
type_line ""
wait_for_main_screen
cmp -s "$INDEX" "$WORK/index.before" || fail "V changed the index"
expect_member 12 'edited\nedited\n'
expect_no_leftovers

# C 12 to 30: the target gets the description and the text, the source keeps both.
type_line c
wait_for " File FROM: ?"
type_line 12
wait_for " To: ?"
type_line 30
wait_for_main_screen
expect_row 14 "$(list_row 12 "$DESCRIPTION" 30 "$DESCRIPTION")"
expect_record 12 Y "$DESCRIPTION"
expect_record 30 Y "$DESCRIPTION"
expect_members 12 30
expect_member 12 'edited\nedited\n'
expect_member 30 'edited\nedited\n'
expect_no_leftovers

# M 30 to 35: the text moves, the source is blanked with the kill file's text.
type_line m
wait_for " File FROM: ?"
type_line 30
wait_for " To: ?"
expect_row 22 "(0 to exit)  File FROM: ? 30  To: ?"
type_line 35
wait_for_main_screen
expect_row 14 "$(list_row 12 "$DESCRIPTION" 30 "$NOT_USED")"
expect_row 19 "$(list_row 17 "$NOT_USED" 35 "$DESCRIPTION")"
expect_record 30 N "$NOT_USED"
expect_record 35 Y "$DESCRIPTION"
expect_members 12 30 35
expect_member 30 '...\r\n'
expect_member 35 'edited\nedited\n'
expect_no_leftovers

# K 12: the confirmation names the description; the member is blanked.
type_line k
wait_for " File # to kill:?"  # the "? " covers the label's two trailing blanks
type_line 12
wait_for "Are you sure Y/N ?"
expect_row 22 "About to KILL file: $(printf '%-30s' "$DESCRIPTION")Are you sure Y/N ?"
type_line y
wait_for_main_screen
expect_row 14 "$(list_row 12 "$NOT_USED" 30 "$NOT_USED")"
expect_record 12 N "$NOT_USED"
expect_members 12 30 35
expect_member 12 '...\r\n'
expect_member 35 'edited\nedited\n'
expect_no_leftovers

# The whole index: only 35 is active, every other record as SET left it.
awk -v active=35 -v description="$DESCRIPTION" -v not_used="$NOT_USED" 'BEGIN {
  for (n = 1; n <= 999; n++)
    if (n == active) printf "Y%-30s", description; else printf "N%-30s", not_used
}' > "$WORK/index.expected"
cmp "$INDEX" "$WORK/index.expected" >&2 || fail "the index differs from the session's result"

# S: a small-letter search over all entries finds the one entry left.
type_line s
wait_for "Search string:  ?"
type_line garden
wait_for " Search ALL Y/N:?"
type_line y
wait_for "HIT Enter to continue: ?"
expect_row 1 " *** KARVENT  V2.5  *****"
expect_row 5 "      Number           Description"
expect_row 7 "         35            $DESCRIPTION"
expect_row 8 ""
expect_row 23 "                     HIT Enter to continue: ?"
type_line ""
wait_for_main_screen
cmp -s "$INDEX" "$WORK/index.expected" || fail "S changed the index"

type_line q
expect_exit 0
expect_row 1 "AFTER"
expect_terminal_restored
expect_no_leftovers
echo "PASS"
