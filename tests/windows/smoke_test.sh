#!/usr/bin/env bash
# The Windows programs under Wine in a real 80x25 terminal (tmux): the console
# tests of the unit suite, the menu drawn with its glyphs and colours, a
# selection typed with the editing keys, a window of 40 columns, X, Ctrl+C,
# answers up to the last column, /? and --help, a
# missing definition file writing the error hand-off file on drive B:, runs
# through a pipe (one whose reader has gone too), standard handles missing at
# start, two runs ending at once, and the cut of control.bat on a disk that
# takes no new file; dudicheck with a name outside the ANSI code page, its
# preview in a console and the console's mode after it, and the files it makes.
#
# Left out, because Wine's console differs from Windows there: resize events,
# the cursor's size, Ctrl+Break, Ctrl+Z and Ctrl+\, closing the console (Wine's
# console sends no close event when its terminal goes; the unit tests cover
# their handling). Home and End go in as the xterm sequences, which Wine reads.
#
# Needs DUDI_WINDOWS_BUILD (the mingw-w64 build directory) and WINEPREFIX (a
# prefix that wineboot has made; no persistent wineserver running).
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/wine_lib.sh" wine

# start DIR PROGRAM [ARGUMENTS]: runs the Windows program in DIR in a new
# terminal; its exit code lands in DIR/.exit, its standard error in DIR/.stderr.
start() {
    local dir=$1 program=$2
    shift 2
    tmux_command "$dir" "'$WINE' '$DUDI_WINDOWS_BUILD/$program' $* 2>.stderr"
}

# ends DIR NAME: the program ended with exit code 0 and wrote nothing on standard error.
ends() {
    wait_for_exit "$1" || return
    expect_eq "$2: exit code" "$(cat "$1/.exit")" 0
    expect_eq "$2: standard error" "$(cat "$1/.stderr")" ""
}

# A run of the 12-entry menu in a fresh directory `d`, ready for the answer.
menu_run() {
    d=$(fresh_dir)
    menu12 >"$d/selbox1.dat"
    start "$d" selbox1.exe
    wait_for_screen "Type X to EXIT"
}

# The Windows layer's console tests, which need the console a terminal gives.
d=$(fresh_dir)
start "$d" dudi_windows_tests.exe --gtest_filter='WindowsConsoleTest.*' --gtest_output=xml:console.xml
ends "$d" "console tests"
expect_eq "console tests: all ran" "$(grep -c '<testcase' "$d/console.xml" 2>/dev/null)" 4
expect_eq "console tests: none skipped or failed" \
    "$(grep -cE '<skipped|<failure' "$d/console.xml" 2>/dev/null)" 0

# The menu as drawn, glyphs, layout and colours; selection 3.
menu_run
expect_menu12_drawn
tmux_keys 3 Enter
ends "$d" "selection 3"
expect_eq "selection 3 hand-off" "$(bytes_of "$d/control.bat")" "$(bytes 'echo 3\r\n')"

# Editing: '25', Home, Ins, '1' gives '125'; End, Backspace: '12'; Left, Left
# (insert mode off again), Del: '2'.
menu_run
tmux_keys 2 5
tmux_keys -l $'\e[H'
tmux_keys IC 1
tmux_keys -l $'\e[F'
tmux_keys BSpace Left Left DC Enter
ends "$d" "editing keys"
expect_eq "edited answer chose 2" "$(bytes_of "$d/control.bat")" "$(bytes 'echo 2\r\n')"

# Words: '12 34', Ctrl+Left to the '3', Ctrl+End cuts '34'; F1 and Alt+X change nothing.
menu_run
tmux_keys 1 2 Space 3 4 C-Left C-End F1 M-x Enter
ends "$d" "word keys"
expect_eq "'12 ' chose 12" "$(bytes_of "$d/control.bat")" "$(bytes 'echo 12\r\n')"

# A console window of 40 columns: a window onto the left part of the 80-column
# screen, nothing wrapped or scrolled; the answer (typed beyond the window's
# edge) works.
d=$(fresh_dir)
menu12 >"$d/selbox1.dat"
tmux_command "$d" "'$WINE' '$DUDI_WINDOWS_BUILD/selbox1.exe' 2>.stderr" 40
wait_for_screen "Enter your selection please ... ?"
screen=$(tmux_screen)
expect_eq "40 columns: the title's left part on row 2" "$(sed -n 2p <<<"$screen")" \
    "                   ║    APPLICATIONS  DU"
expect_eq "40 columns: the prompt on row 22" "$(sed -n 22p <<<"$screen")" \
    "     ║ Enter your selection please ... ?"
expect_eq "40 columns: the first entry on row 5" "$(sed -n 5p <<<"$screen")" "     1. Item 1"
tmux_keys 5 Enter
ends "$d" "40 columns"
expect_eq "40 columns: selection 5" "$(bytes_of "$d/control.bat")" "$(bytes 'echo 5\r\n')"

# X, after an answer out of range that draws the menu again.
menu_run
tmux_keys 9 9
wait_for_screen "? 99"
tmux_keys Enter
wait_for_screen_gone "? 99"
tmux_keys x Enter
ends "$d" "X after 99"
expect_eq "X hand-off" "$(bytes_of "$d/control.bat")" "$(bytes 'CLS\r\n')"

# Ctrl+C: *Break* after the typed text, the key prompt, control.bat empty, no trap.
menu_run
printf 'old\r\n' >"$d/control.bat"
tmux_keys 1 2
wait_for_screen "? 12"
tmux_keys C-c
wait_for_screen "? 12*Break*"
wait_for_screen "Hit any key to return to system"
# Keys typed during the prompt's pause are thrown away, and under Wine no
# process state shows the pause is over: a key at each look until the program ends.
key_ends_it() { tmux_keys q && test -f "$d/.exit"; }
wait_until "the end after a key at the prompt" key_ends_it
ends "$d" "Ctrl+C"
expect_eq "Ctrl+C leaves control.bat empty" "$(bytes_of "$d/control.bat")" "$(bytes '')"
expect_eq "Ctrl+C writes no error hand-off" "$(ls "$d/b")" ""

# An answer that ends on the last column leaves the wrap pending: '1' and 38
# blanks end with the cursor at (23, 1); 199 characters scroll the window once,
# at Enter.
cursor_at() { tmux_pane display -p '#{cursor_y},#{cursor_x}'; }
menu_run
tmux_keys 1
tmux_keys -l "$(printf '%38s' '')"
tmux_keys Enter
ends "$d" "39-character answer"
expect_eq "39-character answer: selection 1" "$(bytes_of "$d/control.bat")" "$(bytes 'echo 1\r\n')"
expect_eq "39-character answer: cursor at (23, 1)" "$(cursor_at)" "22,0"
menu_run
tmux_keys 2
tmux_keys -l "$(printf '%198s' '')"
tmux_keys Enter
ends "$d" "199-character answer"
expect_eq "199-character answer: selection 2" "$(bytes_of "$d/control.bat")" "$(bytes 'echo 2\r\n')"
expect_eq "199-character answer: one scroll" "$(tmux_screen | sed -n 1p)" \
    "                   ║    APPLICATIONS  DUDI  1     ║"

# /?, --help and --version alone: the text and exit code 0, no file touched
# where no definition file is.
for option in /? --help --version; do
    d=$(fresh_dir)
    start "$d" selbox1.exe "'$option'"
    ends "$d" "$option"
    expect_eq "$option: the version" "$(tmux_screen | grep -c '^selbox1 (Dudi selector) [0-9]')" 1
    expect_eq "$option: no control.bat" "$(bytes_of "$d/control.bat")" "<absent>"
    expect_eq "$option: no error hand-off" "$(ls "$d/b")" ""
done

# A missing definition file: the error hand-off file on drive B:, error 53 at 60;
# UTLBOX names it in upper case.
d=$(fresh_dir)
start "$d" selbox1.exe
ends "$d" "missing selbox1.dat"
expect_eq "error hand-off on drive B" "$(bytes_of "$d/b/control.bat")" "$(trap_file 53 60)"
expect_eq "no hand-off file" "$(bytes_of "$d/control.bat")" "<absent>"
d=$(fresh_dir)
start "$d" utlbox.exe
ends "$d" "missing UTLBOX.DAT"
expect_eq "UTLBOX's error hand-off file" "$(ls "$d/b")" "CONTROL.BAT"

# Through a pipe: each byte a key, the menu as text with CR LF line ends.
d=$(fresh_dir)
menu12 >"$d/selbox1.dat"
(cd "$d" && printf '7\r' | "$WINE" "$DUDI_WINDOWS_BUILD/selbox1.exe" >out 2>err)
expect_eq "pipe: exit code" "$?" 0
expect_eq "pipe: selection 7" "$(bytes_of "$d/control.bat")" "$(bytes 'echo 7\r\n')"
expect_eq "pipe: the title as text" "$(grep -c $'APPLICATIONS  DUDI  1     ║\r$' "$d/out")" 1
expect_eq "pipe: standard error" "$(cat "$d/err")" ""

# Through a pipe whose reader has gone before the first write: the text is
# lost, the run goes on and ends as usual.
d=$(fresh_dir)
menu12 >"$d/selbox1.dat"
(cd "$d" && printf '7\r' | "$WINE" "$DUDI_WINDOWS_BUILD/selbox1.exe" 2>err; echo $? >.exit) | :
expect_eq "reader gone: exit code" "$(cat "$d/.exit")" 0
expect_eq "reader gone: selection 7" "$(bytes_of "$d/control.bat")" "$(bytes 'echo 7\r\n')"
expect_eq "reader gone: standard error" "$(cat "$d/err")" ""

# Standard handles missing at start, given by a launcher (built here with the
# cross compiler) as null, INVALID_HANDLE_VALUE, a number that is no open
# handle, or null in a process without a console. A missing input is at its
# end: 62 at 600; a missing output or error takes the text silently.
LAUNCHER="$SCRATCH/launcher.exe"
x86_64-w64-mingw32-g++-posix -municode -O2 -Wall -Wextra -Werror -static -o "$LAUNCHER" \
    "$(dirname "${BASH_SOURCE[0]}")/closed_handles_launcher.cpp"
expect_eq "launcher built" "$?" 0
# missing_handles WHICH VALUE INPUT: selbox1.exe started by the launcher in a
# fresh directory `d` with INPUT on its standard input; output in d/out.
missing_handles() {
    d=$(fresh_dir)
    menu12 >"$d/selbox1.dat"
    (cd "$d" && printf "$3" | "$WINE" "$LAUNCHER" "$1" "$2" "$DUDI_WINDOWS_BUILD/selbox1.exe" \
        >out 2>err)
    expect_eq "missing $1 ($2): exit code" "$?" 0
    expect_eq "missing $1 ($2): standard error" "$(cat "$d/err")" ""
}
for value in null invalid stale detached; do
    missing_handles i "$value" '3\r'
    expect_eq "missing i ($value): 62 at 600" "$(bytes_of "$d/b/control.bat")" "$(trap_file 62 600)"
    expect_eq "missing i ($value): the menu shown" "$(grep -c 'Type X to EXIT' "$d/out")" 1
    missing_handles oe "$value" '3\r'
    expect_eq "missing oe ($value): selection 3" "$(bytes_of "$d/control.bat")" "$(bytes 'echo 3\r\n')"
    expect_eq "missing oe ($value): no error hand-off" "$(ls "$d/b")" ""
    expect_eq "missing oe ($value): nothing written" "$(bytes_of "$d/out")" "$(bytes '')"
done
missing_handles ioe null ''
expect_eq "missing ioe: 62 at 600" "$(bytes_of "$d/b/control.bat")" "$(trap_file 62 600)"

# Two runs ending at once in one directory: one list whole each time (a move
# onto the name that the other run is moving its list onto is refused for a
# moment under Wine, and tried again), no staging file left.
d=$(fresh_dir)
menu12 >"$d/selbox1.dat"
mkfifo "$d/in1" "$d/in2"
bad=0
for race in $(seq 1 30); do
    race_round "$d" "$d"
    case "$(bytes_of "$d/control.bat")" in
        "$(bytes 'echo 1\r\n')" | "$(bytes 'echo 2\r\n')") ;;
        *) bad=$((bad + 1)) ;;
    esac
done
expect_eq "30 races: one list whole each time" "$bad" 0
expect_eq "races: no error hand-off file" "$(ls -A "$d/b")" ""
expect_eq "races: no staging file left" "$(ls -A "$d" | grep -c '^\.control')" 0

# The cut of control.bat (a break) when the disk has no new file left after
# the opening (a tmpfs of 16 inodes, filled once the menu is up): the old list
# goes all the same, the file is emptied where it stands.
d=$(fresh_dir)
mkdir "$d/disk"
if mount -t tmpfs -o size=256k,nr_inodes=16 tmpfs "$d/disk" 2>/dev/null; then
    printf '***First\r\necho 1\r\n' >"$d/disk/selbox1.dat"
    printf 'old\r\n' >"$d/disk/control.bat"
    mkfifo "$d/in"
    (cd "$d/disk" && exec "$WINE" "$DUDI_WINDOWS_BUILD/selbox1.exe" <"$d/in" >"$d/out" 2>"$d/err") &
    pid=$!
    exec 3>"$d/in"
    wait_for_file "$d/out" "Type X to EXIT"
    for i in $(seq 1 40); do (: >"$d/disk/f$i") 2>/dev/null || break; done
    printf '1\003' >&3
    exec 3>&-
    wait "$pid"
    expect_eq "cut on a full disk: exit code" "$?" 0
    expect_eq "cut on a full disk: *Break*" "$(grep -c '? 1\*Break\*' "$d/out")" 1
    expect_eq "cut on a full disk: nothing reported" "$(grep -ac 'Disk full' "$d/out")" 0
    expect_eq "cut on a full disk: control.bat empty" "$(bytes_of "$d/disk/control.bat")" "$(bytes '')"
    expect_eq "cut on a full disk: standard error" "$(cat "$d/err")" ""
    umount "$d/disk"
else
    echo "SKIP: the cut on a full disk needs to mount a tmpfs"
fi

# dudicheck.exe: a name outside the ANSI code page opens (the arguments are
# taken as UTF-16), and is written as UTF-8 into a pipe.
d=$(fresh_dir)
printf '***#14#First\r\necho 1\r\n' >"$d/日本.dat"
(cd "$d" && "$WINE" "$DUDI_WINDOWS_BUILD/dudicheck.exe" 日本.dat >out 2>err)
expect_eq "dudicheck 日本.dat: exit code" "$?" 0
expect_eq "dudicheck 日本.dat: the report" "$(head -1 "$d/out")" \
    '日本.dat: as SELBOX1 reads it (selbox1.dat, menu "APPLICATIONS  DUDI  1")'
expect_eq "dudicheck 日本.dat: standard error" "$(cat "$d/err")" ""
# The files it makes: never the definition file, under any of its names.
ln -s 日本.dat "$d/link.svg"
ln "$d/日本.dat" "$d/hard.svg"
before=$(md5sum <"$d/日本.dat")
for out in 日本.dat link.svg hard.svg; do
    (cd "$d" && "$WINE" "$DUDI_WINDOWS_BUILD/dudicheck.exe" --preview --svg "$out" 日本.dat >/dev/null 2>err)
    expect_eq "dudicheck --svg $out: exit code" "$?" 2
    expect_eq "dudicheck --svg $out: said" "$(cat "$d/err")" \
        "dudicheck: $out: the definition file itself: the output goes to another file"
done
expect_eq "dudicheck: the definition file untouched" "$(md5sum <"$d/日本.dat")" "$before"
(cd "$d" && "$WINE" "$DUDI_WINDOWS_BUILD/dudicheck.exe" --preview --svg menu.svg 日本.dat >/dev/null)
expect_eq "dudicheck --svg menu.svg" "$?:$(head -c 5 "$d/menu.svg")" "0:<svg "

# The preview in a console: one row a line, in the console's own colours (no
# escape sequence shown, as Wine's console would show it), and the console's
# mode as it was before (console_mode.exe, built here, prints it).
CONSOLE_MODE="$SCRATCH/console_mode.exe"
x86_64-w64-mingw32-g++-posix -O2 -Wall -Wextra -Werror -static -o "$CONSOLE_MODE" \
    "$(dirname "${BASH_SOURCE[0]}")/console_mode.cpp"
d=$(fresh_dir)
menu12 >"$d/selbox1.dat"
cp "$CONSOLE_MODE" "$DUDI_WINDOWS_BUILD/dudicheck.exe" "$d/"
tmux_command "$d" "'$WINE' cmd /c 'console_mode.exe >before & dudicheck.exe --preview selbox1.dat & console_mode.exe >after' 2>.stderr"
ends "$d" "dudicheck --preview in a console"
expect_eq "dudicheck --preview: the console's mode given back" "$(cat "$d/after")" "$(cat "$d/before")"
history=$(tmux_pane capture-pane -p -S -100)
first=$(grep -n '╔' <<<"$history" | head -1 | cut -d: -f1)
picture=$(sed -n "${first:-1},\$p" <<<"$history")
expect_eq "preview row 1" "$(sed -n 1p <<<"$picture")" "                   ╔══════════════════════════════╗"
expect_eq "preview row 2" "$(sed -n 2p <<<"$picture")" "                   ║    APPLICATIONS  DUDI  1     ║"
expect_eq "preview row 15" "$(sed -n 15p <<<"$picture")" "$(printf '%-44s%s' '     6. Item 6' '12. Item 12')"
expect_eq "preview row 22" "$(sed -n 22p <<<"$picture" | grep -c '║ Type X to EXIT ║$')" 1
expect_eq "preview: the findings after row 25" "$(sed -n 26p <<<"$picture")" "No problems found."
expect_eq "preview: no escape sequence shown" "$(grep -c '\[0;' <<<"$history")" 0
colours=$(tmux_pane capture-pane -p -e -S -100 | sed -n "${first:-1},\$p")
expect_eq "preview: the title in yellow" "$(sed -n 2p <<<"$colours" | grep -cE $'\e\\[93m *APPLICATIONS')" 1

finish
