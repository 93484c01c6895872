#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A window made smaller than 80 x 24 while the catalogue runs: at a prompt
# the screen gives way to a one-line notice with the size needed, and the
# main screen comes back as it stood once the window is large enough again;
# a tool that is running keeps the terminal meanwhile, and the notice comes
# at the prompt after it.
source "$(dirname "$0")/lib.sh" "$@"

CAT=$WORK/cat
COMMAND_PROMPT="Command: D,U,N,E,V,DU,C,M,S,I,X,K,DIR,SET,O,H,Q  ?"
NOTICE="karvent needs a window of 80 x 24; this one is 60 x 20"
# The editor says that it runs, then waits for a file the test writes.
cat > "$WORK/editor.sh" <<EDITOR
echo "THE EDITOR RUNS"
touch "$WORK/editing"
while [ ! -f "$WORK/edit-now" ]; do sleep 0.05; done
echo edited >> "\$1"
EDITOR
make_catalogue "$CAT" "sh $WORK/editor.sh"
printf 'Y%-30s' "Entry 1 of the catalogue" > "$CAT/data/KARVENT.KEY"
printf 'first text\r\n' > "$WORK/1" && (cd "$WORK" && zip -q "$CAT/data/KARDATA.zip" 1)

expect_main_screen() {
  expect_row 1 "$(title_row data/)"
  expect_row 3 "   1  Entry 1 of the catalogue              19"
  expect_row 23 "$COMMAND_PROMPT"
}

# At the command prompt: the notice, then the screen again.
restart
start_karvent "$CAT"
wait_for "COLOR MONITOR? Y/N ?"
type_line n
wait_for "$COMMAND_PROMPT"
tmx resize-window -t e2e -x 60 -y 20
wait_for "$NOTICE"
[ "$(screen | grep -c .)" = 1 ] || fail "more than the notice is shown"
tmx resize-window -t e2e -x 80 -y 25
expect_main_screen
type_line q
expect_exit 0
expect_terminal_restored

# While the editor runs it has the terminal; the notice comes at the prompt
# after it, and the screen once the window is large again.
restart
start_karvent "$CAT"
wait_for "COLOR MONITOR? Y/N ?"
type_line n
wait_for "$COMMAND_PROMPT"
type_line e
wait_for "File #:"
type_line 1
wait_for_file "$WORK/editing" || fail "the editor did not start"
tmx resize-window -t e2e -x 60 -y 20
sleep 0.5
screen | grep -qF "$NOTICE" && fail "the notice was drawn over the running editor"
wait_for "THE EDITOR RUNS"
touch "$WORK/edit-now"
wait_for "$NOTICE"
tmx resize-window -t e2e -x 80 -y 25
expect_main_screen
type_line q
expect_exit 0
expect_terminal_restored
