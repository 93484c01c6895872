# Shared by the end-to-end tests: the real karvent in a real terminal (tmux),
# typed at with send-keys and read with capture-pane.
#
# usage in a test:  source lib.sh "$@"   (arguments: karvent, karvent-cmd)
set -euo pipefail

KARVENT=$(realpath "$1")
KARVENT_CMD=$(realpath "$2")
WORK=$(mktemp -d /tmp/karvent-e2e-XXXXXX)
SOCKET="karvent-e2e-$$"
export KARVENT KARVENT_CMD WORK

tmx() { tmux -L "$SOCKET" -f /dev/null "$@"; }
cleanup() {
  tmx kill-server >/dev/null 2>&1 || true
  rm -rf "$WORK"
}
# A fresh terminal for the next case of the same test.
restart() {
  tmx kill-server >/dev/null 2>&1 || true
  rm -f "$WORK/status" "$WORK/go"
}
trap cleanup EXIT

# A catalogue directory with KARVENT.CFG whose data directory 1 is data/.
# Extra arguments replace the default configuration lines 1 to 4.
make_catalogue() {
  local dir=$1
  local editor=${2:-editor} viewer=${3:-viewer} extract=${4:-unzip -o -qq} store=${5:-zip -q}
  mkdir -p "$dir/data" "$dir/two"
  printf '%s\r\n' "$editor" "$viewer" "$extract" "$store" "" "" "data/" "two/" "" "" "" > "$dir/KARVENT.CFG"
}

# Starts karvent in DIR inside a fresh tmux terminal of COLUMNS x ROWS. The
# wrapper records the terminal modes before and after and the exit status,
# writes AFTER where the cursor was left, and, once the test has read the
# screen, 30 lines and BOTTOM: a scroll region left behind would keep BOTTOM
# off the last row.
start_karvent() {
  local dir=$1 columns=${2:-80} rows=${3:-25}
  cat > "$WORK/wrapper.sh" <<WRAPPER
cd "$dir"
stty -g > "$WORK/modes.before"
"$KARVENT" 2> "$WORK/stderr"
echo \$? > "$WORK/status.tmp"
stty -g > "$WORK/modes.after"
echo AFTER
mv "$WORK/status.tmp" "$WORK/status"
while [ ! -f "$WORK/go" ]; do sleep 0.05; done
for i in \$(seq 1 30); do echo; done
printf BOTTOM
exec sleep 600
WRAPPER
  tmx new-session -d -s e2e -x "$columns" -y "$rows" "bash $WORK/wrapper.sh"
}

screen() { tmx capture-pane -p -t e2e; }
screen_in_colour() { tmx capture-pane -p -e -t e2e; }
row() { screen | sed -n "${1}p"; }

fail() {
  echo "FAIL: $*" >&2
  echo "---- screen ----" >&2
  screen | cat -n >&2
  exit 1
}

# Waits until the screen shows TEXT somewhere (up to 10 seconds).
wait_for() {
  local text=$1
  for _ in $(seq 1 100); do
    screen | grep -qF -- "$text" && return 0
    sleep 0.1
  done
  fail "the screen never showed: $text"
}

# Types TEXT and presses Enter.
type_line() {
  tmx send-keys -t e2e -l -- "$1"
  tmx send-keys -t e2e Enter
}
press() { tmx send-keys -t e2e "$@"; }

# Row N, trailing blanks removed, must read TEXT; a screen still being
# drawn gets up to five seconds to get there.
expect_row() {
  local n=$1 text=$2 actual
  for _ in $(seq 1 50); do
    actual=$(row "$n" | sed 's/[[:space:]]*$//')
    [ "$actual" = "$text" ] && return 0
    sleep 0.1
  done
  fail "row $n reads [$actual], expected [$text]"
}

# Waits for karvent to end and checks its exit status.
expect_exit() {
  local expected=$1
  for _ in $(seq 1 100); do
    [ -f "$WORK/status" ] && break
    sleep 0.1
  done
  [ -f "$WORK/status" ] || fail "karvent did not end"
  local status
  status=$(cat "$WORK/status")
  wait_for AFTER
  [ "$status" = "$expected" ] || fail "exit status $status, expected $expected"
}

# The terminal as karvent found it: same modes, whole-screen scrolling.
expect_terminal_restored() {
  cmp -s "$WORK/modes.before" "$WORK/modes.after" || fail "terminal modes changed: $(cat "$WORK/modes.before") -> $(cat "$WORK/modes.after")"
  local last_row
  last_row=$(tmx display-message -p -t e2e '#{pane_height}')
  touch "$WORK/go"
  wait_for BOTTOM
  [ "$(row "$last_row")" = BOTTOM ] || fail "BOTTOM is not on the last row: a scroll region was left behind"
}
