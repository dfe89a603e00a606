#!/usr/bin/env bash
# examples/menu.bat under Wine's cmd in a real 80x25 terminal (tmux): the loop
# goes round with examples/windows/selbox1.dat and ends with X; a command line
# with a double quote and a selection of one empty line keep it going, a
# heading alone ends it; the error file is found in drive B's current
# directory, a blank in its name or none; drive B that is the menu's own
# directory is refused. What cmd echoes is looked for in the screen's rows
# joined, since cmd breaks an echoed line at column 80 (a long TMPDIR makes
# long prompts).
#
# Needs DUDI_WINDOWS_BUILD (the mingw-w64 build directory) and WINEPREFIX (a
# prefix that wineboot has made; no persistent wineserver running).
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/wine_lib.sh" menubat
SOURCE=$(cd "$(dirname "$0")/../.." && pwd)

# A fresh directory with menu.bat and SELBOX1, its drive B: in DIR/b (or in
# DIR itself when the argument is "here"); prints its path.
fresh_dir() {
    local d
    d=$(mktemp -d "$SCRATCH/run.XXXXXX")
    cp "$SOURCE/examples/menu.bat" "$DUDI_WINDOWS_BUILD/selbox1.exe" "$d/"
    mkdir -p "$d/b/sub" "$d/b/sub dir"
    if [ "${1:-}" = here ]; then
        ln -sfn "$d" "$DRIVE_B"
    else
        ln -sfn "$d/b" "$DRIVE_B"
    fi
    echo "$d"
}

# cmd_run DIR BATCH: cmd runs BATCH (a line of batch commands) in DIR in a new
# terminal; its exit code lands in DIR/.exit.
cmd_run() {
    printf '@echo off\r\n%s\r\n' "$2" >"$1/run.bat"
    tmux_command "$1" "'$WINE' cmd /c run.bat 2>.stderr"
}

# The menu waiting for an answer, its field empty.
MENU_WAITS="Enter your selection please ... ?     ║"

# The Windows example: the loop goes round (a selection, its pause, the menu
# again), and X ends it.
d=$(fresh_dir)
cp "$SOURCE/examples/windows/selbox1.dat" "$d/"
cmd_run "$d" "call menu.bat"
wait_for_screen "$MENU_WAITS"
tmux_keys 2 Enter
wait_for_screen "Press any key to continue"
tmux_keys Space
wait_for_screen "$MENU_WAITS"
tmux_keys x Enter
wait_for_exit "$d"
expect_eq "example: X ends the loop" "$(cat "$d/.exit" 2>/dev/null)" 0
expect_eq "example: CONTROL.BAT after X" "$(bytes_of "$d/control.bat")" "$(bytes 'CLS\r\n')"

# A double quote and an empty line keep the loop going; a heading alone ends it.
d=$(fresh_dir)
printf '***Quote\r\necho "quoted" >quote.txt\r\n***Empty\r\n\r\n***Heading only\r\n' >"$d/selbox1.dat"
cmd_run "$d" "call menu.bat"
wait_for_screen "$MENU_WAITS"
tmux_keys 1 Enter
wait_until "the quoted line run" test -e "$d/quote.txt"
wait_for_screen "$MENU_WAITS"
tmux_keys 2 Enter
wait_for_screen_gone "$MENU_WAITS"
wait_for_screen "$MENU_WAITS"
expect_eq "quote and empty line: still going" "$(test -e "$d/.exit" && echo ended)" ""
tmux_keys 3 Enter
wait_for_exit "$d"
expect_eq "heading alone: the loop ended" "$(cat "$d/.exit" 2>/dev/null)" 0

# The error file where SELBOX1 writes it: in drive B's current directory.
for sub in sub "sub dir"; do
    d=$(fresh_dir)
    printf '***Mark\r\necho ran>ran.txt\r\n' >"$d/selbox1.dat"
    cmd_run "$d" "cd \"B:\\$sub\""$'\r\n'"call menu.bat"
    wait_for_screen "$MENU_WAITS"
    tmux_keys 40000 Enter
    wait_for_exit "$d"
    expect_eq "error file: written in B:\\$sub" "$(test -e "$d/b/$sub/control.bat" && echo there)" there
    expect_eq "error file in B:\\$sub: shown" \
        "$(tmux_screen | tr -d '\n' | grep -c 'REM *error *# *---> *6[^0-9]')" 1
    expect_eq "error file in B:\\$sub: CONTROL.BAT not called" "$(test -e "$d/ran.txt" && echo ran)" ""
done

# Drive B is the menu's own directory: refused before the first run.
d=$(fresh_dir here)
printf '***Mark\r\necho ran>ran.txt\r\n' >"$d/selbox1.dat"
cmd_run "$d" "call menu.bat"
wait_for_exit "$d"
expect_eq "drive B here: said" "$(tmux_screen | grep -c '^Drive B is this directory')" 1
expect_eq "drive B here: SELBOX1 not started" "$(bytes_of "$d/control.bat")" "<absent>"

finish
