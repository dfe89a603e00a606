#!/usr/bin/env bash
# The real programs in a real 80x25 terminal (tmux): the drawn menu with its
# glyphs and colours, typing and editing the answer, an answer up to the last
# column, "Redo from start", X and Ctrl+C, --help, TERM=dumb, the key prompt's
# cursor, and the terminal's settings after every end.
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

# An answer that ends on the last column leaves the wrap pending: '1' and 38
# blanks from (22, 42) end with the cursor at (23, 1), and 199 characters (to
# (24, 80)) scroll the window once, at Enter.
cursor_at() { tmux_pane display -p '#{cursor_y},#{cursor_x}'; }
d=$(fresh_dir)
menu12 >"$d/selbox1.dat"
start "$d" selbox1
tmux_keys 1
tmux_keys -l "$(printf '%38s' '')"
tmux_keys Enter
ends "$d" "39-character answer"
expect_eq "39-character answer: hand-off" "$(bytes_of "$d/control.bat")" "$(bytes 'echo 1\r\n')"
expect_eq "39-character answer: cursor at (23, 1)" "$(cursor_at)" "22,0"
expect_eq "39-character answer: no scroll" "$(tmux_screen | sed -n 2p)" \
    "                   ║    APPLICATIONS  DUDI  1     ║"

d=$(fresh_dir)
menu12 >"$d/selbox1.dat"
start "$d" selbox1
tmux_keys 2
tmux_keys -l "$(printf '%198s' '')"
cursor_is() { [ "$(cursor_at)" = "$1" ]; }
wait_until "the cursor on (24, 80) after 199 characters" cursor_is "23,79"
expect_eq "199 characters typed: no scroll yet" "$(tmux_screen | sed -n 1p)" \
    "                   ╔══════════════════════════════╗"
tmux_keys Enter
ends "$d" "199-character answer"
expect_eq "199-character answer: hand-off" "$(bytes_of "$d/control.bat")" "$(bytes 'echo 2\r\n')"
expect_eq "199-character answer: one scroll" "$(tmux_screen | sed -n 1p)" \
    "                   ║    APPLICATIONS  DUDI  1     ║"
expect_eq "199-character answer: the answer row one up" "$(tmux_screen | sed -n 21p)" \
    "     ║ Enter your selection please ... ? 2"
expect_eq "199-character answer: cursor at (24, 1)" "$(cursor_at)" "23,0"

# --help and --version as the only argument: the text, exit code 0, and no
# file touched, also where no definition file is.
for option in --help --version; do
    d=$(fresh_dir)
    mkdir "$d/b"
    tmux_command "$d" "DUDI_DRIVE_B='$d/b' '$DUDI_BUILD/selbox1' $option"
    ends "$d" "$option"
    expect_eq "$option: the version" "$(tmux_screen | grep -c '^selbox1 (Dudi selector) [0-9]')" 1
    expect_eq "$option: the usage" "$(tmux_screen | grep -c '^Usage: selbox1 ')" \
        "$([ "$option" = --help ] && echo 1 || echo 0)"
    expect_eq "$option: no control.bat" "$(bytes_of "$d/control.bat")" "<absent>"
    expect_eq "$option: no error hand-off" "$(ls "$d/b")" ""
done

# recorded FILE COMMAND: the shell COMMAND on a terminal of its own inside
# this one, of the same size, every byte it writes kept in FILE too (as
# script(1) does, whose options differ from system to system).
cat >"$SCRATCH/record.py" <<'PY'
import fcntl, os, pty, select, sys, termios, tty
log, command = open(sys.argv[1], "wb"), sys.argv[2]
size = fcntl.ioctl(0, termios.TIOCGWINSZ, b"\0" * 8)
pid, master = pty.fork()
if pid == 0:
    fcntl.ioctl(0, termios.TIOCSWINSZ, size)
    os.execvp("sh", ["sh", "-c", command])
settings = termios.tcgetattr(0)
tty.setraw(0)
try:
    while True:
        ready = select.select([master, 0], [], [])[0]
        if 0 in ready:
            os.write(master, os.read(0, 1024))
        if master in ready:
            try:
                data = os.read(master, 65536)
            except OSError:
                break
            if not data:
                break
            log.write(data)
            os.write(1, data)
finally:
    termios.tcsetattr(0, termios.TCSAFLUSH, settings)
    log.close()
status = os.waitpid(pid, 0)[1]
sys.exit(os.WEXITSTATUS(status) if os.WIFEXITED(status) else 128 + os.WTERMSIG(status))
PY
recorded() { echo "PYTHONCOERCECLOCALE=0 python3 '$SCRATCH/record.py' '$1' \"$2\""; }

# TERM=dumb: the menu as lines of text, with no escape sequence; the answer
# works. The raw bytes are taken between tmux and the program.
d=$(fresh_dir)
menu12 >"$d/selbox1.dat"
mkdir "$d/b"
tmux_command "$d" "$(recorded .raw "env TERM=dumb DUDI_DRIVE_B='$d/b' '$DUDI_BUILD/selbox1'")"
wait_for_screen "Type X to EXIT"
tmux_keys 3 Enter
ends "$d" "TERM=dumb"
expect_eq "TERM=dumb: no escape sequence" "$(LC_ALL=C grep -c $'\e' "$d/.raw")" 0
expect_eq "TERM=dumb: each line at column 1" "$(tmux_screen | grep -c '^║ Type X to EXIT ║$')" 1
expect_eq "TERM=dumb: the answer works" "$(bytes_of "$d/control.bat")" "$(bytes 'echo 3\r\n')"

# The key prompt after the refusal of more than 32 selections shows the cursor.
d=$(fresh_dir)
for i in $(seq 1 33); do printf '***Item %d\r\n' "$i"; done >"$d/selbox1.dat"
mkdir "$d/b"
tmux_start "$d" selbox1 "DUDI_DRIVE_B=$d/b"
wait_for_key_prompt "$(program_pid "$d")"
expect_eq "key prompt: the cursor shown" "$(tmux_pane display -p '#{cursor_flag}')" 1
tmux_keys q
ends "$d" "key prompt after STOP"

# An 8-bit locale: the glyphs in its character set, never a byte from 80h to
# 9Fh. KOI8-R has the menu's double box lines; the locale need not be
# installed (its name decides when the C library cannot load it). The raw
# bytes are taken between tmux and the program.
c1_bytes() { od -An -v -tx1 "$1" | tr ' ' '\n' | grep -c '^[89][0-9a-f]$'; }
d=$(fresh_dir)
menu12 >"$d/selbox1.dat"
mkdir "$d/b"
tmux_command "$d" "$(recorded .raw "env LC_ALL= LC_CTYPE= LANG=ru_RU.KOI8-R DUDI_DRIVE_B='$d/b' '$DUDI_BUILD/selbox1'")"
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
