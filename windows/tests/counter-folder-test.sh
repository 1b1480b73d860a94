#!/bin/sh
# The copyable counter folder end to end under Wine, on a virtual X display, as an operator uses
# it: in a copy of the folder, kxcard.exe issues a card and puts it on the simulated reader;
# KXNetPayTerminal.exe reads it through LibaryDir\KXD101.dll (F10) and pays 12.50 typed on the
# keyboard (F5), and the card then holds exactly 1250 cents less; KXNetInfoTerminal.exe reads the
# member; closing each window writes the settings file back byte for byte. Without
# LibaryDir\KXD103.dll, a terminal names that library on stderr and in a box, and exits 1.
# Usage: counter-folder-test.sh WINE_RUN PREFIX BITS COUNTER_FOLDER [SCREENSHOT_FOLDER]
# With SCREENSHOT_FOLDER, pictures of the terminals go there (wine-*.png).
set -u
self=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
if [ "${1:-}" = --on-display ]; then
    on_display=1
    shift
fi
wine_run=$1 prefix=$2 bits=$3 counter=$4 screenshots=${5:-}

fail() {
    echo "FAIL: $*"
    exit 1
}
run() {
    "$wine_run" "$bits" "$prefix" "$@"
}

if [ -z "${on_display:-}" ]; then
    for tool in xvfb-run xdotool import; do
        command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup.sh installs it)"
    done
    exec xvfb-run -a -s "-screen 0 1280x800x24" sh "$self" --on-display "$wine_run" "$prefix" \
        "$bits" "$counter" "$screenshots"
fi

# From here on, on the virtual display. The prefix's Wine server and desktop start here, with
# the display: a desktop started without one would keep every later window off it.
WINEPREFIX=$prefix wineserver -k 2>/dev/null
scratch=$(mktemp -d)
trap 'WINEPREFIX=$prefix wineserver -k 2>/dev/null; rm -rf "$scratch"' EXIT
cp -r "$counter/." "$scratch/"
cd "$scratch" || exit 1
# Where 32-bit code cannot run, wine-run.sh says why and the test is skipped (77).
run kxcard.exe issue demo.mfd --name "Chen Xiaomei" --cer-no 330106199003071234 \
    --sex 2 --phone 13857112345 --birthday 1990-03-07 --balance 500.00 --points 1280 \
    --serial 5A3C9E01 >/dev/null
status=$?
[ "$status" -eq 77 ] && exit 77
[ "$status" -eq 0 ] || fail "kxcard.exe issue exited $status"
run kxcard.exe place demo.mfd >/dev/null || fail "kxcard.exe place failed"
cp DataBase/KXConF.ini settings-before.ini

# The first visible window whose class (Wine: the program file) or title matches, waited for up
# to 60 s. Not with xdotool's --sync: a search exits at once with BadWindow when a window it has
# listed is gone before it reads it, as Wine's start-up windows are, and that ended the wait
# after a few seconds with no window found.
find_window() {  # find_window --classname|--name PATTERN
    deadline=$(($(date +%s) + 60))
    while [ "$(date +%s)" -lt "$deadline" ]; do
        found=$(xdotool search --onlyvisible "$1" "$2" 2>/dev/null | head -n 1)
        [ -n "$found" ] && echo "$found" && return 0
        sleep 0.2
    done
}
window_of() {
    find_window --classname "$1"
}
window_named() {
    find_window --name "$1"
}
balance_cents() {
    run kxcard.exe decode demo.mfd | sed -n 's/.*"StoreMoney":\([0-9]*\).*/\1/p'
}
snap() {  # snap NAME WINDOW: the screen where WINDOW is, boxes over it included
    [ -n "$screenshots" ] || return 0
    eval "$(xdotool getwindowgeometry --shell "$2")"
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$screenshots/wine-$1.png"
}
# Closes a terminal with its close button (top right of the 1028 x 734 picture) and waits for it.
close_terminal() {
    xdotool mousemove --window "$1" 1011 11 click 1
    wait "$2" || fail "$3 exited $? when closed"
    cmp -s DataBase/KXConF.ini settings-before.ini ||
        fail "$3 did not write the settings file back byte for byte"
}

# Starts a terminal, waits for its window and reads the card with F10: sets window and pid.
start_and_read() {
    run "$1" &
    pid=$!
    window=$(window_of "$(printf '%s' "$1" | tr '[:upper:]' '[:lower:]')")
    [ -n "$window" ] || fail "$1 showed no window"
    xdotool windowfocus --sync "$window"
    xdotool key F10
    sleep 2
}

before=$(balance_cents)
[ "$before" = 50000 ] || fail "the issued card holds '$before' cents, not 50000"

start_and_read KXNetPayTerminal.exe
xdotool mousemove --window "$window" 331 395 click 1 type 12.50
xdotool key F5
box=$(window_named '提示')
[ -n "$box" ] || fail "KXNetPayTerminal.exe showed no box after F5"
snap KXNetPayTerminal "$window"
xdotool windowfocus --sync "$box" key Return
sleep 1
close_terminal "$window" "$pid" KXNetPayTerminal.exe
after=$(balance_cents)
[ "$after" = 48750 ] || fail "after paying 12.50 the card holds '$after' cents, not 48750"

start_and_read KXNetInfoTerminal.exe
snap KXNetInfoTerminal "$window"
close_terminal "$window" "$pid" KXNetInfoTerminal.exe
# The journal the Windows programs wrote tells what the information terminal read.
run kxaudit.exe cards --format csv | grep -q 'KXNetInfoTerminal,read ccOk,487.50' ||
    fail "the journal holds no good read of 487.50 by KXNetInfoTerminal.exe"

start_and_read KXNetIncTerminal.exe
snap KXNetIncTerminal "$window"
close_terminal "$window" "$pid" KXNetIncTerminal.exe

mv LibaryDir/KXD103.dll KXD103.dll.away
run KXNetPayTerminal.exe 2>missing.txt &
pay=$!
# The error box is captioned with the program's title.
box=$(window_named '^澜禾会员消费终端$')
[ -n "$box" ] || fail "KXNetPayTerminal.exe without KXD103.dll showed no box"
snap missing-library "$box"
xdotool windowfocus --sync "$box" key Return
wait "$pay"
status=$?
[ "$status" -eq 1 ] || fail "without KXD103.dll KXNetPayTerminal.exe exited $status, not 1"
grep -q 'KXD103.dll' missing.txt || fail "stderr did not name KXD103.dll: $(cat missing.txt)"
echo "counter folder: paid 12.50 (50000 -> 48750 cents), read, settings kept, missing library named"
