#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# One catalogue per working directory and per data directory: a second
# karvent in the same working directory, or on the same index from another
# one, ends with error 70 naming the first, which goes on working; DIR to an
# index that another karvent holds says so and stays.
source "$(dirname "$0")/lib.sh" "$@"

CAT=$WORK/cat
make_catalogue "$CAT" "sh -c 'echo edited >> \"\$0\"'"
for ((n = 1; n <= 999; n++)); do printf 'N%-30s' '...... Not used'; done > "$CAT/data/KARVENT.KEY"

# The second catalogue runs in a terminal of its own, beside the test's. Its
# status is moved into place whole, so that it is never read half written.
start_second() {
  local dir=$1
  rm -f "$WORK/second.status"
  tmx new-session -d -s second -x 80 -y 25 \
    "cd '$dir' && '$KARVENT'; echo \$? > '$WORK/second.tmp'; mv '$WORK/second.tmp' '$WORK/second.status'; exec sleep 600"
}
second_screen() { tmx capture-pane -p -t second; }
second_row() { second_screen | sed -n "${1}p" | sed 's/[[:space:]]*$//'; }
# Row N of the second terminal must come to read TEXT: the program's last
# output can still be on its way to the terminal when its status is there.
second_row_reads() { [ "$(second_row "$1")" = "$2" ]; }
expect_second_row() {
  wait_until second_row_reads "$1" "$2" || fail "second: row $1 reads [$(second_row "$1")], expected [$2]"
}

start_karvent "$CAT"
wait_for "COLOR MONITOR? Y/N ?"
type_line n
wait_for "Command:"
first=$(karvent_pid)

# Started in DIR, the second catalogue ends with 70 and row 12 reads LINE.
expect_second_refused() {
  local dir=$1 line=$2
  start_second "$dir"
  wait_for_file "$WORK/second.status" || fail "the second catalogue did not end"
  [ "$(cat "$WORK/second.status")" = 70 ] || fail "the second catalogue ended with $(cat "$WORK/second.status"), not 70"
  expect_second_row 5 "The program got an error code of:  70"
  expect_second_row 12 "$line"
  tmx kill-session -t second
}

# PATH then ENDING on one row: PATH shortened from the front to fit 80 columns.
fitted() {
  local path=$1 ending=$2 room=$((80 - ${#2}))
  if [ "${#path}" -gt "$room" ]; then path="...${path: -$((room - 3))}"; fi
  printf '%s%s' "$path" "$ending"
}

# The same working directory: its working copies would be the first's.
expect_second_refused "$CAT" "$(fitted "$(realpath "$CAT")/KARVENT.LCK" " is held by another karvent, process $first.")"
# Another working directory on the same data directory.
BESIDE=$WORK/beside
mkdir -p "$BESIDE"
printf '%s\r\n' true true 'unzip -o -qq' 'zip -q' '' '' ../cat/data/ '' '' '' '' > "$BESIDE/KARVENT.CFG"
expect_second_refused "$BESIDE" "../cat/data/KARVENT.KEY is in use by another karvent (process $first)."

# The first goes on: a new entry is described and stored.
type_line e
wait_for "File #: ?"
type_line 5
wait_for "Update the description? Y/N or QUIT ?"
type_line y
wait_for "ENTER New description"
type_line "Written while locked"
wait_for "Command:"
screen | grep -qF "5  Written while locked" || fail "entry 5 is not listed"
[ "$(unzip -p "$CAT/data/KARDATA.zip" 5)" = edited ] || fail "entry 5 was not stored"

# DIR to a data directory whose index another catalogue holds.
OTHER=$WORK/other
mkdir -p "$OTHER"
printf '%s\r\n' true true 'unzip -o -qq' 'zip -q' '' '' "$CAT/two/" '' '' '' '' > "$OTHER/KARVENT.CFG"
start_second "$OTHER"
second_shows() { second_screen | grep -qF -- "$1"; }
wait_until second_shows "COLOR MONITOR" || fail "second: the screen never showed: COLOR MONITOR"
holder=$(pgrep -P "$(tmx display-message -p -t second '#{pane_pid}')" -x karvent) || fail "the second catalogue is not running"
type_line dir
wait_for "Enter the number of the desired directory"
type_line 2
wait_for "is in use by another karvent"
expect_row 21 "   two/KARVENT.KEY is in use by another karvent (process $holder). ENTER?"
type_line ""
wait_for "Command:"
screen | grep -qF "5  Written while locked" || fail "DIR left data/"
type_line q
expect_exit 0
expect_terminal_restored
tmx kill-session -t second 2>/dev/null || true
echo "PASS"
