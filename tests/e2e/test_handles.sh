#!/usr/bin/env bash
# The standard handles as the environment leaves them: closed at start, a pipe
# whose reader has gone, a terminal nobody reads, keys typed before the start,
# standard output piped away from the terminal, a definition file that never
# ends loading, and the bytes of a redirected input that the keyboard has no
# key for. Each case checks the hand-off files' bytes.
source "$(dirname "$0")/lib.sh"

ex="$DUDI_SOURCE/examples"
three=$(bytes 'cd \\accounts\r\nledger /m\r\ncd \\\r\n')
one=$(bytes 'cd \\wp\r\nwp\r\ncd \\\r\n')
trap_62=$(trap_file 62 600)

# A run directory with the bundled menu, drive B and an earlier hand-off file.
setup() {
    local d
    d=$(fresh_dir)
    cp "$ex/selbox1.dat" "$d/"
    mkdir "$d/b"
    printf 'old\r\n' >"$d/control.bat"
    echo "$d"
}

# Closed standard input: an input at its end, 62 at 600.
d=$(setup)
(cd "$d" && DUDI_DRIVE_B="$d/b" "$DUDI_BUILD/selbox1" <&- >"$d/out")
expect_eq "stdin closed: exit code" "$?" 0
expect_eq "stdin closed: control.bat empty" "$(bytes_of "$d/control.bat")" "$(bytes '')"
expect_eq "stdin closed: 62 at 600" "$(bytes_of "$d/b/control.bat")" "$trap_62"

# Closed standard output, error, or both: the output is taken silently, and
# none of the program's files takes their place.
for closed in '>&-' '2>&-' '>&- 2>&-'; do
    d=$(setup)
    (cd "$d" && printf '3\r' | eval "DUDI_DRIVE_B='$d/b' '$DUDI_BUILD/selbox1' $closed") >/dev/null
    expect_eq "$closed: exit code" "$?" 0
    expect_eq "$closed: control.bat" "$(bytes_of "$d/control.bat")" "$three"
    expect_eq "$closed: no error hand-off" "$(ls -A "$d/b")" ""
done

# Standard output a pipe whose reader has gone: the output is dropped, the run
# goes on to its end. The reader takes 5 bytes of the menu and ends before the
# answer goes in; SIGPIPE as a shell leaves it, whatever the test's caller did.
d=$(setup)
mkfifo "$d/in" "$d/out"
(cd "$d" && DUDI_DRIVE_B="$d/b" exec perl -e '$SIG{PIPE} = "DEFAULT"; exec @ARGV' \
    "$DUDI_BUILD/selbox1" <"$d/in" >"$d/out") &
pid=$!
exec 3>"$d/in"
head -c 5 "$d/out" >/dev/null
printf '3\r' >&3
exec 3>&-
wait "$pid"
expect_eq "reader gone: exit code" "$?" 0
expect_eq "reader gone: control.bat" "$(bytes_of "$d/control.bat")" "$three"
expect_eq "reader gone: no error hand-off" "$(ls -A "$d/b")" ""

# A redirected input's 1Eh and 1Fh are typed like any other byte, so the
# answer is 1 followed by them (selection 1); a NUL is refused: '3'.
d=$(setup)
(cd "$d" && printf '\0363\r' | DUDI_DRIVE_B="$d/b" "$DUDI_BUILD/selbox1" >/dev/null)
expect_eq "1Eh typed: the answer reads as 0, refused, then the end" \
    "$(bytes_of "$d/b/control.bat")" "$trap_62"
d=$(setup)
(cd "$d" && printf '1\0362\r' | DUDI_DRIVE_B="$d/b" "$DUDI_BUILD/selbox1" >/dev/null)
expect_eq "1 1Eh 2 selects 1" "$(bytes_of "$d/control.bat")" "$one"
d=$(setup)
(cd "$d" && printf '1\0372\r' | DUDI_DRIVE_B="$d/b" "$DUDI_BUILD/selbox1" >/dev/null)
expect_eq "1 1Fh 2 selects 1" "$(bytes_of "$d/control.bat")" "$one"
d=$(setup)
(cd "$d" && printf '\0003\r' | DUDI_DRIVE_B="$d/b" "$DUDI_BUILD/selbox1" >/dev/null)
expect_eq "NUL refused, then 3" "$(bytes_of "$d/control.bat")" "$three"

# Keys typed while the terminal is still in its ordinary mode: '3' and Enter
# before the program starts (it waits for DIR/.go; the terminal echoes the
# keys once it has them). The Enter counts.
d=$(setup)
tmux_command "$d" "touch .ready && while [ ! -e .go ]; do sleep 0.02; done && env DUDI_DRIVE_B='$d/b' '$DUDI_BUILD/selbox1'"
wait_until "the terminal's shell ready" test -e "$d/.ready"
tmux_keys 3 Enter
wait_for_screen 3
touch "$d/.go"
wait_for_exit "$d"
expect_eq "type-ahead: exit code" "$(cat "$d/.exit")" 0
expect_eq "type-ahead: control.bat" "$(bytes_of "$d/control.bat")" "$three"
expect_eq "type-ahead: terminal restored" "$(cat "$d/.stty-after")" "$(cat "$d/.stty-before")"

# Standard output piped away from the terminal (| tee): the terminal's output
# processing is left as it is, so the stream's line ends do not stair-step.
d=$(setup)
tmux_command "$d" "env DUDI_DRIVE_B='$d/b' '$DUDI_BUILD/selbox1' | tee log"
wait_for_screen "Type X to EXIT"
expect_eq "| tee: the first lines start in column 1" \
    "$(tmux_screen | grep -c '^ [1-5]\. ')" 5
expect_eq "| tee: output processing kept" "$(stty -a <"$(tmux_tty)" | grep -o -- '-\?opost')" opost
tmux_keys 3 Enter
wait_for_exit "$d"
expect_eq "| tee: control.bat" "$(bytes_of "$d/control.bat")" "$three"
expect_eq "| tee: terminal restored" "$(cat "$d/.stty-after")" "$(cat "$d/.stty-before")"

# A definition file that never ends loading: a FIFO nobody opens for writing
# (the open waits), and one whose writer stays. Ctrl+C ends the program as it
# ends any command, by SIGINT; the terminal is given back, the earlier
# hand-off file is left as it was.
for writer in none open; do
    d=$(setup)
    rm "$d/selbox1.dat"
    mkfifo "$d/selbox1.dat"
    # A job of its own, as an interactive shell starts it: the Ctrl+C is for it alone.
    tmux_start_job "$d" selbox1 "DUDI_DRIVE_B=$d/b"
    pid=$(program_pid "$d")
    if [ $writer = open ]; then
        exec 3<>"$d/selbox1.dat"
        printf '***First\r\n' >&3
        wait_for_wchan "$pid" 'pipe_read|pipe_wait|poll'
    else
        wait_for_wchan "$pid" 'fifo_open|pipe_wait|wait_for_partner'
    fi
    tmux_keys C-c
    wait_for_exit "$d"
    [ $writer = open ] && exec 3>&-
    expect_eq "loading broken off ($writer writer): status" "$(cat "$d/.exit")" 130
    expect_eq "loading broken off ($writer writer): terminal restored" \
        "$(cat "$d/.stty-after")" "$(cat "$d/.stty-before")"
    expect_eq "loading broken off ($writer writer): control.bat" \
        "$(bytes_of "$d/control.bat")" "$(bytes 'old\r\n')"
    expect_eq "loading broken off ($writer writer): no error hand-off" "$(ls -A "$d/b")" ""
done

# Once the program reads keys, Ctrl+C is a key like any other: here the one
# the key prompt of a fatal report before the menu waits for.
d=$(fresh_dir)
tmux_start_job "$d" selbox1 "DUDI_DRIVE_B="
wait_for_screen "Hit any key to return to system"
tmux_keys C-c
wait_for_exit "$d"
expect_eq "Ctrl+C at the key prompt: status" "$(cat "$d/.exit")" 0
expect_eq "Ctrl+C at the key prompt: terminal restored" \
    "$(cat "$d/.stty-after")" "$(cat "$d/.stty-before")"

# Ctrl+C typed the moment the key prompt shows, in its pause: a key by then,
# thrown away with the others typed in the pause, never the end of the
# process. A terminal of its own, read as soon as the program writes.
d=$(fresh_dir)
python3 - "$d" "$DUDI_BUILD/selbox1" >"$d/race" <<'PY'
import os, pty, select, sys, time
directory, program = sys.argv[1], sys.argv[2]
pid, master = pty.fork()
if pid == 0:
    os.chdir(directory)
    os.environ["DUDI_DRIVE_B"] = ""
    os.execv(program, [program])
def read():  # what the program wrote; nothing once it has ended (EIO)
    try:
        return os.read(master, 65536) if select.select([master], [], [], 0.01)[0] else b""
    except OSError:
        return b""
shown, deadline = b"", time.monotonic() + 10
while b"Hit any key" not in shown and time.monotonic() < deadline:
    shown += read()
os.write(master, b"\x03")
def ended(seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            return status
        read()
    return None
status = ended(0.5)
if status is None:
    os.write(master, b"q")  # the Ctrl+C fell in the pause
    status = ended(5)
if status is None:
    os.kill(pid, 9)
    print("hangs")
elif os.WIFSIGNALED(status):
    print("signal", os.WTERMSIG(status))
else:
    print("exit", os.WEXITSTATUS(status))
PY
expect_eq "Ctrl+C as the key prompt shows: a key" "$(cat "$d/race")" "exit 0"

finish
