#!/usr/bin/env bash
# Signals sent to the real program at each stage of a run, in a real terminal
# (tmux) and through pipes: SIGTERM and SIGHUP end the run as END does, with the
# hand-off file cut to nothing once it was opened, and then kill the program
# with that signal; SIGINT is the break key; SIGTSTP and SIGCONT give the
# terminal back and take it again; SIGWINCH redraws. After each the terminal's
# settings are exactly those found at start and no error hand-off file is left.
source "$(dirname "$0")/lib.sh"

# A fresh run directory with drive B in it and an earlier run's hand-off file.
setup() {
    local d
    d=$(fresh_dir)
    mkdir "$d/b"
    printf 'old\r\n' >"$d/control.bat"
    echo "$d"
}

# start_at_prompt DIR: SELBOX1 on the small menu, drive B in DIR/b, run up to
# its prompt; sets pid.
start_at_prompt() {
    small_menu >"$1/selbox1.dat"
    tmux_start "$1" selbox1 "DUDI_DRIVE_B=$1/b"
    pid=$(program_pid "$1")
    wait_for_screen "Type X to EXIT"
}

# ended DIR NAME EXIT CONTROL: the run ended with shell status EXIT, the
# terminal as it was, control.bat holding CONTROL (printf bytes), drive B empty.
ended() {
    wait_for_exit "$1" || return
    expect_eq "$2: exit status" "$(cat "$1/.exit")" "$3"
    expect_eq "$2: terminal settings restored" "$(cat "$1/.stty-after")" "$(cat "$1/.stty-before")"
    expect_eq "$2: control.bat" "$(bytes_of "$1/control.bat")" "$(bytes "$4")"
    expect_eq "$2: no error hand-off file" "$(ls -A "$1/b")" ""
}

status_of() { # SIGNAL: the shell's status for a program killed by it
    echo $((128 + $(kill -l "$1")))
}

# Before drawing: the definition file is a FIFO that the test writes half of,
# so that the program waits in the middle of loading it (statements 90 to 110).
# Every signal that ends a program ends it there, those it otherwise takes
# where it waits for a key and a SIGINT sent with kill included: the terminal
# given back, control.bat as it was, nothing drawn.
for signal in TERM HUP INT USR1 USR2 ALRM VTALRM; do
    d=$(setup)
    mkfifo "$d/selbox1.dat"
    tmux_start "$d" selbox1 "DUDI_DRIVE_B=$d/b"
    pid=$(program_pid "$d")
    exec 3>"$d/selbox1.dat"
    printf '***First\r\necho 1\r\n' >&3
    wait_for_wchan "$pid" 'pipe_read|pipe_wait|poll'
    kill -s "$signal" "$pid"
    wait_for_exit "$d"
    exec 3>&-
    ended "$d" "SIG$signal while loading" "$(status_of "$signal")" 'old\r\n'
    expect_eq "SIG$signal while loading: nothing drawn" "$(tmux_screen | grep -c '[║═]')" 0
done

# A timeout on a run whose definition file never ends: the alarm ends it at
# once, however long the file would take.
now_ms() { python3 -c 'import time; print(int(time.time() * 1000))'; }
if timeout --foreground --preserve-status 1 true 2>/dev/null; then
    d=$(setup)
    mkfifo "$d/selbox1.dat"
    started=$(now_ms)
    tmux_command "$d" "timeout --foreground --preserve-status -s ALRM 1 \
        env DUDI_DRIVE_B='$d/b' '$DUDI_BUILD/selbox1'"
    exec 3>"$d/selbox1.dat"
    printf '***First\r\n' >&3
    ended "$d" "timeout -s ALRM while loading" "$(status_of ALRM)" 'old\r\n'
    took=$(($(now_ms) - started))
    exec 3>&-
    expect_eq "timeout -s ALRM while loading: ended within a second of the alarm" \
        "$([ "$took" -lt 2000 ] && echo yes || echo "no: $took ms")" yes
else
    echo "SKIP: no timeout with --foreground and --preserve-status here"
fi

# At the prompt.
for signal in TERM HUP INT; do
    d=$(setup)
    start_at_prompt "$d"
    tmux_keys 1
    wait_for_screen "Enter your selection please ... ? 1"
    kill -s "$signal" "$pid"
    if [ "$signal" = INT ]; then
        wait_for_screen "? 1*Break*"
        wait_for_key_prompt "$pid"
        tmux_keys q
        ended "$d" "SIGINT at the prompt" 0 ''
    else
        ended "$d" "SIG$signal at the prompt" "$(status_of "$signal")" ''
        screen=$(tmux_screen)
        expect_eq "SIG$signal at the prompt: the menu left standing" \
            "$(grep -c 'Enter your selection please ... ? 1' <<<"$screen")" 1
        expect_eq "SIG$signal at the prompt: no break, no key prompt" \
            "$(grep -c 'Break\|Hit any key' <<<"$screen")" 0
    fi
done

# The terminal really hangs up at the prompt: the kernel's SIGHUP.
d=$(setup)
start_at_prompt "$d"
tmux_end
wait_for_state "$pid" gone
expect_eq "hang-up at the prompt: control.bat" "$(bytes_of "$d/control.bat")" "$(bytes '')"
expect_eq "hang-up at the prompt: no error hand-off file" "$(ls -A "$d/b")" ""

# At the prompt through pipes: standard input a FIFO the test keeps open.
for signal in TERM HUP INT; do
    d=$(setup)
    small_menu >"$d/selbox1.dat"
    piped_start "$d"
    kill -s "$signal" "$pid"
    wait "$pid" 2>/dev/null
    status=$?
    exec 3>&-
    if [ "$signal" = INT ]; then
        expect_eq "SIGINT at a piped prompt: exit status" "$status" 0
        expect_eq "SIGINT at a piped prompt: *Break*" "$(grep -c '? \*Break\*$' "$d/out")" 1
    else
        expect_eq "SIG$signal at a piped prompt: exit status" "$status" "$(status_of "$signal")"
    fi
    expect_eq "SIG$signal at a piped prompt: control.bat" "$(bytes_of "$d/control.bat")" "$(bytes '')"
    expect_eq "SIG$signal at a piped prompt: no error hand-off file" "$(ls -A "$d/b")" ""
done

# At the key prompt of a fatal report: 6 at 630 sends the trap to drive B,
# which does not exist (68 at 870). SIGTERM and SIGHUP end it at once, SIGINT
# ends it as a key does.
for signal in TERM HUP INT; do
    d=$(setup)
    small_menu >"$d/selbox1.dat"
    tmux_start "$d" selbox1 "DUDI_DRIVE_B="
    pid=$(program_pid "$d")
    wait_for_screen "Type X to EXIT"
    tmux_keys 4 0 0 0 0 Enter
    wait_for_screen "Device unavailable in line 870 of module SELBOX1"
    wait_for_key_prompt "$pid"
    kill -s "$signal" "$pid"
    expected=$(status_of "$signal")
    [ "$signal" = INT ] && expected=0
    ended "$d" "SIG$signal at the key prompt" "$expected" ''
done

# SIGINT at the key prompt of the break end, after a Ctrl+C.
d=$(setup)
start_at_prompt "$d"
tmux_keys C-c
wait_for_key_prompt "$pid"
kill -s TERM "$pid"
ended "$d" "SIGTERM at the break's key prompt" "$(status_of TERM)" ''

# SIGTSTP, and SIGTTIN and SIGTTOU sent by kill, then SIGCONT: the terminal's
# own settings while stopped, raw mode and the whole screen back on continuing
# (a scribble on the screen while it was stopped is gone), and the run goes on.
for signal in TSTP TTIN TTOU; do
    d=$(setup)
    small_menu >"$d/selbox1.dat"
    tmux_start_job "$d" selbox1 "DUDI_DRIVE_B=$d/b"
    pid=$(program_pid "$d")
    wait_for_screen "Type X to EXIT"
    tty=$(tmux_tty)
    raw=$(stty -g <"$tty")
    expect_eq "SIG$signal: raw mode before" "$([ "$raw" != "$(cat "$d/.stty-before")" ] && echo raw)" raw
    kill -s "$signal" "$pid"
    wait_for_state "$pid" T
    expect_eq "SIG$signal: stopped with the terminal's own settings" "$(stty -g <"$tty")" \
        "$(cat "$d/.stty-before")"
    printf '\033[2J\033[HSCRIBBLE' >"$tty"
    wait_for_screen SCRIBBLE
    kill -s CONT "$pid"
    wait_for_screen "Type X to EXIT"
    settings_are() { [ "$(stty -g <"$tty")" = "$raw" ]; }
    wait_until "SIG$signal: raw mode again after SIGCONT" settings_are
    expect_eq "SIG$signal, continued: raw mode again" "$(stty -g <"$tty")" "$raw"
    expect_eq "SIG$signal, continued: the scribble is gone" "$(tmux_screen | grep -c SCRIBBLE)" 0
    expect_eq "SIG$signal, continued: the menu whole" \
        "$(tmux_screen | grep -c 'APPLICATIONS  DUDI  1\|1. First\|2. Second')" 3
    tmux_keys 2 Enter
    ended "$d" "SIG$signal: after a stop and a continue" 0 'echo 2\r\n'
done

# SIGWINCH: a resize redraws the whole screen.
d=$(setup)
start_at_prompt "$d"
printf '\033[2J\033[HSCRIBBLE' >"$(tmux_tty)"
wait_for_screen SCRIBBLE
tmux_pane resize-window -x 100 -y 30
wait_for_screen "Type X to EXIT"
expect_eq "resized: the scribble is gone" "$(tmux_screen | grep -c SCRIBBLE)" 0
expect_eq "resized: the menu whole" "$(tmux_screen | grep -c 'APPLICATIONS  DUDI  1\|1. First\|2. Second')" 3
tmux_keys x Enter
ended "$d" "after a resize" 0 'CLS\r\n'

# Every other signal whose default action ends the process gives the terminal
# back before the process dies of it.
for signal in USR1 USR2 ALRM VTALRM PROF XCPU SYS TRAP ILL PWR STKFLT IO RTMIN+3; do
    d=$(setup)
    start_at_prompt "$d"
    kill -s "$signal" "$pid"
    wait_for_exit "$d" || continue
    expect_eq "SIG$signal: exit status" "$(cat "$d/.exit")" "$(status_of "$signal")"
    expect_eq "SIG$signal: terminal restored" "$(cat "$d/.stty-after")" "$(cat "$d/.stty-before")"
done

# Signals the parent left ignored stay ignored: SIGUSR1 (which the program
# takes where it waits) and SIGHUP (which has a handler) change nothing, and
# the run goes on to its answer.
d=$(setup)
small_menu >"$d/selbox1.dat"
mkfifo "$d/in"
(cd "$d" && trap '' USR1 HUP && DUDI_DRIVE_B="$d/b" exec "$DUDI_BUILD/selbox1" <"$d/in" >"$d/out") &
pid=$!
exec 3>"$d/in"
wait_for_file "$d/out" "Type X to EXIT"
kill -s USR1 "$pid"
kill -s HUP "$pid"
printf '2\r' >&3
exec 3>&-
wait "$pid" 2>/dev/null
expect_eq "ignored SIGUSR1 and SIGHUP: exit status" "$?" 0
expect_eq "ignored SIGUSR1 and SIGHUP: control.bat" "$(bytes_of "$d/control.bat")" "$(bytes 'echo 2\r\n')"

# A terminal nobody reads: the program's output stalls once the terminal's
# buffer is full (resizes make it redraw again and again). SIGTERM still ends
# the run at once: the pending output is dropped, control.bat cut to nothing,
# the settings given back, and the program dies of the signal. What the
# terminal held unread was dropped too, so that the reset of colours and
# cursor is the last thing it receives.
d=$(setup)
small_menu >"$d/selbox1.dat"
python3 - "$d" "$DUDI_BUILD/selbox1" >"$d/stalled" <<'PY'
import fcntl, os, pty, select, signal, struct, subprocess, sys, termios, time
directory, program = sys.argv[1], sys.argv[2]
pid, master = pty.fork()
if pid == 0:
    os.chdir(directory)
    os.environ["DUDI_DRIVE_B"] = directory + "/b"
    os.execv(program, [program])
before = termios.tcgetattr(master)
def queued():
    return struct.unpack("i", fcntl.ioctl(master, termios.FIONREAD, b"\0\0\0\0"))[0]
def resize(times):
    for i in range(times):  # each resize redraws the whole screen
        fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 25 + i % 2, 80, 0, 0))
        time.sleep(0.002)  # the pace of the resizes, not a wait for anything
def ps(field):  # as ps tells it: "wchan", the kernel function it waits in; "stat"
    run = subprocess.run(["ps", "-o", field + "=", "-p", str(pid)], capture_output=True, text=True)
    return run.stdout.strip()
def wchan():
    return ps("wchan")
def waits_for_key():  # in poll; where the kernel does not say, a sleep and lib.sh's fixed pause
    waits = wchan()
    if os.uname().sysname == "Linux" and waits not in ("-", "0"):
        return "poll" in waits
    if not ps("stat").startswith("S"):
        return False
    time.sleep(0.5)
    return True
def wait_for(what, done):  # a state within 10 s, or the reason it never came
    deadline = time.monotonic() + 10
    while not done():
        if time.monotonic() > deadline:
            print(f"never {what} (waits in '{wchan()}')")
            return False
        time.sleep(0.01)
    return True
# At the prompt: the menu read from the terminal (nothing else drains it, so
# the output can stall later), then the program waiting for a key.
shown = b""
def prompt_shown():
    global shown
    if select.select([master], [], [], 0.01)[0]:
        shown += os.read(master, 65536)
    return b"Type X to EXIT" in shown
wait_for("at the prompt", prompt_shown) and wait_for("waiting for a key", waits_for_key)
resize(1000)  # far more than the terminal holds
full = queued()
resize(20)
# Nothing shows that the program has given up writing more (stalled, it waits
# in poll as at the prompt): a quiet tenth of a second is the measure.
time.sleep(0.1)
print("stalled" if full > 0 and queued() == full else "never stalled")
start = time.monotonic()
os.kill(pid, signal.SIGTERM)
deadline = start + 5
status = None
while time.monotonic() < deadline:
    done, status = os.waitpid(pid, os.WNOHANG)
    if done:
        break
    time.sleep(0.01)
else:
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    status = None
took = time.monotonic() - start
rest = b""
while select.select([master], [], [], 0)[0]:
    try:
        chunk = os.read(master, 65536)
    except OSError:
        break
    if not chunk:
        break
    rest += chunk
print("reset received last" if rest.endswith(b"\x1b[0m\x1b[?25h\x1b[0 q") else "no reset at the end")
print("signal", os.WTERMSIG(status) if status is not None and os.WIFSIGNALED(status) else "none")
print("within a second" if took < 1 else f"took {took:.1f} s")
print("settings restored" if termios.tcgetattr(master) == before else "settings changed")
PY
expect_eq "stalled terminal: SIGTERM honoured" "$(cat "$d/stalled")" \
    "$(printf 'stalled\nreset received last\nsignal 15\nwithin a second\nsettings restored')"
expect_eq "stalled terminal: control.bat" "$(bytes_of "$d/control.bat")" "$(bytes '')"
expect_eq "stalled terminal: no error hand-off file" "$(ls -A "$d/b")" ""

finish
