#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The catalogue as a job of an interactive shell: Ctrl+Z gives the shell its
# terminal back as it was, `fg` brings the screen back exactly as it stood
# (a half-typed line is the terminal's own and Ctrl+R reprints it), a window
# resize repaints it, and Ctrl+Z while the editor runs stops both together.
source "$(dirname "$0")/lib.sh" "$@"

CAT=$WORK/cat
COMMAND_PROMPT="Command: D,U,N,E,V,DU,C,M,S,I,X,K,DIR,SET,O,H,Q  ?"
# The editor notes that it started, waits for a file the test writes, then edits.
cat > "$WORK/editor.sh" <<EDITOR
touch "$WORK/editing"
while [ ! -f "$WORK/edit-now" ]; do sleep 0.05; done
echo edited >> "\$1"
EDITOR
make_catalogue "$CAT" "sh $WORK/editor.sh"
for n in 1 2 3; do printf 'Y%-30s' "Entry $n of the catalogue"; done > "$CAT/data/KARVENT.KEY"
printf 'first text\r\n' > "$WORK/1" && (cd "$WORK" && zip -q "$CAT/data/KARDATA.zip" 1)

tmx new-session -d -s e2e -x 80 -y 25 "bash --norc --noprofile -i"
type_line "cd '$CAT' && PS1='$ ' && stty -g > '$WORK/modes.before' && clear"
type_line "'$KARVENT'"  # alone: bash would go on with the rest of a list at Ctrl+Z
wait_for "COLOR MONITOR? Y/N ?"
type_line y
wait_for "$COMMAND_PROMPT"
# Every cell with its colours, trailing blanks included.
all_cells() { tmx capture-pane -p -e -N -t e2e; }
# All cells once two looks 0.3 seconds apart agree: on a loaded machine a
# fixed pause after the prompt can end before the last bytes are drawn.
settled_cells() {
  local before now
  now=$(all_cells)
  for _ in $(seq 1 "$PATIENCE"); do
    sleep 0.3
    before=$now
    now=$(all_cells)
    [ "$now" = "$before" ] && break
  done
  printf '%s' "$now"
}
SHOWN=$(settled_cells)

# Waits until the screen, colours included, is SHOWN again.
shown_again() { [ "$(all_cells)" = "$SHOWN" ]; }
expect_screen_as_it_stood() {
  wait_until -s shown_again && return 0
  diff <(echo "$SHOWN") <(all_cells) | cat -v | head -20 >&2 || true
  fail "the screen did not come back as it stood ($1)"
}

# Ctrl+Z with "DI" half typed: the shell has its modes and its whole screen.
tmx send-keys -t e2e -l "DI"
press C-z
wait_for "Stopped"
type_line "stty -g > '$WORK/m' && mv '$WORK/m' '$WORK/modes.stopped'; for i in \$(seq 1 30); do echo; done; echo BOTTOM"
wait_for BOTTOM
wait_for_file "$WORK/modes.stopped" || fail "the shell did not run the command"
cmp -s "$WORK/modes.before" "$WORK/modes.stopped" || fail "the shell got other modes: $(cat "$WORK/modes.stopped")"
expect_row 24 BOTTOM  # a scroll region left behind would hold BOTTOM off row 24

# The terminal dropped the half-typed line at Ctrl+Z; the next line is read whole.
type_line fg
expect_screen_as_it_stood "after fg"
type_line DIR
wait_for "The available subdirectories are:"
type_line q
wait_for "$COMMAND_PROMPT"
SHOWN=$(settled_cells)

# Something outside the program scribbles on the terminal while "DI" is half
# typed; a resize repaints the screen, and Ctrl+R reprints the half line.
tmx send-keys -t e2e -l "DI"
printf '\033[2J\033[31mscribbled' > "$(tmx display-message -p -t e2e '#{pane_tty}')"
wait_for scribbled
tmx resize-window -t e2e -x 90 -y 30
sleep 0.3
tmx resize-window -t e2e -x 80 -y 25
expect_screen_as_it_stood "after a resize"
press C-r
expect_row 24 "DI"
type_line R
wait_for "The available subdirectories are:"
type_line q
wait_for "$COMMAND_PROMPT"

# Ctrl+Z while the editor runs stops the editor and the catalogue together;
# fg continues both, and the edit is stored.
type_line e
wait_for " File #: ?"
type_line 1
wait_for_file "$WORK/editing" || fail "the editor did not start"
press C-z
wait_for "Stopped"
touch "$WORK/edit-now"
sleep 0.3
[ -n "$(cd "$CAT" && ls 1 2>/dev/null)" ] || fail "the working copy is gone while the job is stopped"
type_line fg
wait_for "$COMMAND_PROMPT"
edit_stored() { unzip -p "$CAT/data/KARDATA.zip" 1 2>/dev/null | grep -q edited; }
wait_until edit_stored || fail "the edit was not stored after fg"

type_line q
type_line "echo \"status \$?\" > '$WORK/status'; stty -g > '$WORK/m' && mv '$WORK/m' '$WORK/modes.after'"
wait_for_file "$WORK/modes.after" || fail "the shell did not run the command"
[ "$(cat "$WORK/status" 2>/dev/null)" = "status 0" ] || fail "karvent ended with $(cat "$WORK/status" 2>/dev/null)"
cmp -s "$WORK/modes.before" "$WORK/modes.after" || fail "terminal modes changed after q"
echo "PASS"
