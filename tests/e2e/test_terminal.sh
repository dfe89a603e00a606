#!/usr/bin/env bash
# The real programs in a real 80x25 terminal (tmux): the drawn menu with its
# glyphs and colours, typing and editing the answer, "Redo from start", X and
# Ctrl+C, and the terminal's settings after every end.
source "$(dirname "$0")/lib.sh"

# start DIR BUILD: a fresh run on the 12-entry menu with drive B in DIR/b.
start() {
    mkdir -p "$1/b"
    tmux_start "$1" "$2" "DUDI_DRIVE_B=$1/b"
    wait_for_screen "Type X to EXIT"
}

# ends DIR NAME: the program ended with exit code 0 and the terminal as it was.
ends() {
    wait_for_exit "$1" || return
    expect_eq "$2: exit code" "$(cat "$1/.exit")" 0
    expect_eq "$2: terminal settings restored" "$(cat "$1/.stty-after")" "$(cat "$1/.stty-before")"
}

# The menu as drawn, glyphs and layout.
d=$(fresh_dir)
menu12 >"$d/selbox1.dat"
start "$d" selbox1
expect_menu12_drawn
screen=$(tmux_screen)
expect_eq "row 3" "$(sed -n 3p <<<"$screen")" "                   ╚══════════════════════════════╝"
expect_eq "row 21" "$(sed -n 21p <<<"$screen")" "     ╔═══════════════════════════════════════╗   ╔════════════════╗"
expect_eq "row 23" "$(sed -n 23p <<<"$screen")" "     ╚═══════════════════════════════════════╝   ╚════════════════╝"
tmux_keys 3 Enter
ends "$d" "selection 3"
expect_eq "selection 3 hand-off" "$(bytes_of "$d/control.bat")" "$(bytes 'echo 3\r\n')"

# X, after a wrong answer that draws the menu again.
d=$(fresh_dir)
menu12 >"$d/selbox1.dat"
start "$d" selbox1
tmux_keys 9 9
wait_for_screen "? 99"
tmux_keys Enter
wait_for_screen_gone "? 99"
wait_for_screen "Type X to EXIT"
tmux_keys x Enter
ends "$d" "X after 99"
expect_eq "X hand-off" "$(bytes_of "$d/control.bat")" "$(bytes 'CLS\r\n')"

# Editing: '25', Home, Ins, '1' gives '125'; End, Backspace: '12'; Left, Left
# (insert mode off again), Del: '2'.
d=$(fresh_dir)
menu12 >"$d/selbox1.dat"
start "$d" selbox1
tmux_keys 2 5 Home IC 1 End BSpace Left Left DC Enter
ends "$d" "editing keys"
expect_eq "edited answer chose 2" "$(bytes_of "$d/control.bat")" "$(bytes 'echo 2\r\n')"

# "Redo from start", then Esc clears what was typed (taken as a key of its own
# once nothing follows it), then a valid answer.
d=$(fresh_dir)
menu12 >"$d/selbox1.dat"
start "$d" selbox1
tmux_keys 1 , 2 Enter
wait_for_screen "Redo from start"
tmux_keys 7
wait_for_screen "? 7"
tmux_keys Escape
wait_for_screen_gone "? 7"
tmux_keys 1 1 Enter
ends "$d" "redo from start"
expect_eq "answer after redo" "$(bytes_of "$d/control.bat")" "$(bytes 'echo 11\r\n')"

# Ctrl+C: *Break* after the typed text, the key prompt, control.bat empty, no trap.
d=$(fresh_dir)
menu12 >"$d/selbox1.dat"
printf 'old\r\n' >"$d/control.bat"
start "$d" selbox1
tmux_keys 1 2 C-c
wait_for_screen "? 12*Break*"
wait_for_key_prompt "$(program_pid "$d")"
tmux_keys q
ends "$d" "Ctrl+C"
expect_eq "Ctrl+C leaves control.bat empty" "$(bytes_of "$d/control.bat")" "$(bytes '')"
expect_eq "Ctrl+C writes no error hand-off" "$(ls "$d/b")" ""

# An 8-bit locale: the glyphs in its character set, never a byte from 80h to
# 9Fh. KOI8-R has the menu's double box lines; the locale need not be
# installed (its name decides when the C library cannot load it). The raw
# bytes are taken by script(1) between tmux and the program.
c1_bytes() { od -An -v -tx1 "$1" | tr ' ' '\n' | grep -c '^[89][0-9a-f]$'; }
d=$(fresh_dir)
menu12 >"$d/selbox1.dat"
mkdir "$d/b"
tmux_command "$d" "env LC_ALL= LC_CTYPE= LANG=ru_RU.KOI8-R DUDI_DRIVE_B='$d/b' script -qfec '$DUDI_BUILD/selbox1' .raw"
wait_for_screen "Type X to EXIT"
tmux_keys 3 Enter
ends "$d" "KOI8-R terminal"
expect_eq "KOI8-R: the top of the title box" "$(LC_ALL=C grep -c $'\xa5\xa0\xa0\xa0\xa0' "$d/.raw")" 1
expect_eq "KOI8-R: no byte from 80h to 9Fh" "$(c1_bytes "$d/.raw")" 0
expect_eq "KOI8-R: no UTF-8 box" "$(LC_ALL=C grep -c $'\xe2\x95' "$d/.raw")" 0
expect_eq "KOI8-R: the answer works" "$(bytes_of "$d/control.bat")" "$(bytes 'echo 3\r\n')"

# The stream display (standard output a file) follows the locale the same way:
# Latin-1 has no box drawing, so the box is drawn in ASCII stand-ins.
d=$(fresh_dir)
menu12 >"$d/selbox1.dat"
(cd "$d" && env LC_ALL= LC_CTYPE= LANG=de_DE.ISO-8859-1 "$DUDI_BUILD/selbox1" </dev/null >"$d/latin1")
(cd "$d" && env LC_ALL=C.UTF-8 "$DUDI_BUILD/selbox1" </dev/null >"$d/utf8")
expect_eq "Latin-1 stream: box in stand-ins" "$(grep -c '^+==============================+$' "$d/latin1")" 1
expect_eq "Latin-1 stream: no byte from 80h to 9Fh" "$(c1_bytes "$d/latin1")" 0
expect_eq "UTF-8 stream: box glyphs" "$(grep -c '^╔══════════════════════════════╗$' "$d/utf8")" 1

finish
