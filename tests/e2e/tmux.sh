# Helpers shared by the end-to-end tests (lib.sh) and the Windows programs'
# run under Wine (tests/windows/smoke_test.sh): checks that name what went
# wrong, the bytes of files and of the error hand-off file, the 12-entry menu,
# commands run in a tmux terminal, and waits for a state (a screen text, a
# file's content, the program's end) that fail naming what never came. No
# test pauses for a fixed time where a state can be waited for.
#
# The script that sources this sets SCRATCH, a directory of its own that it
# removes at the end, and TMUX_SOCKET, the name of its tmux servers: each
# terminal gets a server of its own named after it, and TMUX_SOCKET names the
# latest, which the script kills at the end. WAIT_SECONDS (10 if unset) is how
# long a wait lasts before it fails.

failures=0
checks=0
tmux_base=$TMUX_SOCKET
: "${WAIT_SECONDS:=10}"

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# expect_eq NAME ACTUAL EXPECTED
expect_eq() {
    checks=$((checks + 1))
    if [ "$2" != "$3" ]; then
        fail "$1"
        echo "  expected: $(printf '%s' "$3" | od -An -c | head -5)" >&2
        echo "  actual:   $(printf '%s' "$2" | od -An -c | head -5)" >&2
    fi
}

# The bytes of a file as printable text (CR and LF shown), or <absent>.
bytes_of() {
    if [ -e "$1" ]; then
        od -An -c "$1" | tr -s ' ' | tr -d '\n'
    else
        echo "<absent>"
    fi
}

# printf-style bytes as the same printable text, for comparing with bytes_of.
bytes() {
    local f="$SCRATCH/.bytes"
    printf "$@" >"$f"
    bytes_of "$f"
}

# The error hand-off file of error NUMBER at statement LINE, as bytes; "upper"
# as the third argument for the builds that write its first lines in capitals.
trap_file() { # NUMBER LINE [upper]
    local echo="echo on" clear=cls
    [ "${3:-}" = upper ] && echo="ECHO ON" clear=CLS
    bytes "%s\r\n%s\r\nREM An error occuring in DUDI.EXE caused the user batch file\r\nREM to terminate.  Please retry. \r\nREM\r\nREM  error # --->            %s \r\nREM  error line --->         %s \r\nREM\r\n" "$echo" "$clear" "$1" "$2"
}

# A definition file of 12 selections, each in a colour of its own.
menu12() {
    local i
    for i in $(seq 1 12); do printf '***#%d#Item %d\r\necho %d\r\n' "$((i % 16))" "$i" "$i"; done
}

# The 12-entry menu as drawn in the terminal: the frame, the first and last
# rows of both columns, the prompt, and the colours.
expect_menu12_drawn() {
    local screen colours
    screen=$(tmux_screen)
    expect_eq "row 1" "$(sed -n 1p <<<"$screen")" "                   ╔══════════════════════════════╗"
    expect_eq "row 2" "$(sed -n 2p <<<"$screen")" "                   ║    APPLICATIONS  DUDI  1     ║"
    expect_eq "row 5" "$(sed -n 5p <<<"$screen")" "$(printf '%-44s%s' '     1. Item 1' ' 7. Item 7')"
    expect_eq "row 15" "$(sed -n 15p <<<"$screen")" "$(printf '%-44s%s' '     6. Item 6' '12. Item 12')"
    expect_eq "row 22" "$(sed -n 22p <<<"$screen")" "     ║ Enter your selection please ... ?     ║   ║ Type X to EXIT ║"
    colours=$(tmux_screen_colours)
    expect_eq "frame in light red" "$(sed -n 2p <<<"$colours" | grep -c $'\e\\[91m║')" 1
    expect_eq "title in yellow" "$(sed -n 2p <<<"$colours" | grep -cE $'\e\\[93m *APPLICATIONS  DUDI  1')" 1
    expect_eq "answer field black on brown" "$(sed -n 22p <<<"$colours" | grep -c $'\e\\[30m\e\\[43m? ')" 1
    expect_eq "entry 12 in light red" "$(sed -n 15p <<<"$colours" | grep -c $'\e\\[91m12. Item 12')" 1
}

# wait_until WHAT COMMAND...: runs COMMAND every WAIT_POLL seconds (0.05
# unless set) until it succeeds; fails naming WHAT once WAIT_SECONDS have
# passed (by the clock, however slow each try is on a busy machine).
wait_until() {
    local what=$1 deadline=$((SECONDS + WAIT_SECONDS + 1))
    shift
    until "$@"; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            fail "$what did not happen within $WAIT_SECONDS s"
            return 1
        fi
        sleep "${WAIT_POLL:-0.05}"
    done
}

# Runs COMMAND in a new terminal of WIDTH columns and 25 rows, each on a
# tmux server of its own; the pane stays open after the command ends (the
# sleep only keeps it there, nothing waits for it).
tmux_session=0
tmux_run() {
    local width=$1 command=$2
    # One just killed may still hold its socket: the next has a name of its own.
    tmux -L "$TMUX_SOCKET" kill-server 2>/dev/null || true
    tmux_session=$((tmux_session + 1))
    TMUX_SOCKET="$tmux_base-$tmux_session"
    printf 'set -g status off\nset -g escape-time 50\n' >"$SCRATCH/.tmux.conf"
    tmux -L "$TMUX_SOCKET" -f "$SCRATCH/.tmux.conf" new-session -d -x "$width" -y 25 -s e2e \
        "$command; sleep 60"
}

# tmux_command DIR COMMAND [WIDTH]: the shell COMMAND run in DIR in a new
# terminal (80 columns unless WIDTH). Its exit status lands in DIR/.exit, the
# terminal's settings before and after it in DIR/.stty-before and DIR/.stty-after.
tmux_command() {
    local dir=$1 command=$2 width=${3:-80}
    rm -f "$dir/.exit"
    tmux_run "$width" "cd '$dir' && stty -g >.stty-before && $command; echo \$? >.exit.tmp; stty -g >.stty-after; mv .exit.tmp .exit"
}

# tmux_pane COMMAND [ARGUMENTS...]: the tmux COMMAND for the latest terminal's pane.
tmux_pane() {
    local command=$1
    shift
    tmux -L "$TMUX_SOCKET" "$command" -t e2e "$@"
}

# Ends the latest terminal (its server) and waits until the process in its
# pane is gone, so that it no longer holds its working directory.
tmux_end() {
    local pane
    pane=$(tmux_pane display -p '#{pane_pid}')
    tmux -L "$TMUX_SOCKET" kill-server
    wait_until "the end of the terminal's process $pane" process_gone "$pane"
}
# process_gone PID: no such process, or one that has ended (a zombie).
process_gone() {
    local stat
    stat=$(ps -o stat= -p "$1" 2>/dev/null)
    stat=${stat//[[:space:]]/}
    [ -z "$stat" ] || [ "${stat:0:1}" = Z ]
}
tmux_keys() { tmux_pane send-keys "$@"; }
tmux_screen() { tmux_pane capture-pane -p; }
tmux_screen_colours() { tmux_pane capture-pane -p -e; }

screen_shows() { tmux_screen | grep -qF -- "$1"; }
screen_lacks() { ! screen_shows "$1"; }

# Waits until the screen shows TEXT (a fixed string); fails after WAIT_SECONDS.
wait_for_screen() {
    wait_until "the screen showing '$1'" screen_shows "$1" && return 0
    tmux_screen >&2
    return 1
}

# Waits until the screen no longer shows TEXT; fails after WAIT_SECONDS.
wait_for_screen_gone() {
    wait_until "the screen losing '$1'" screen_lacks "$1" && return 0
    tmux_screen >&2
    return 1
}

file_holds() { grep -qF -- "$2" "$1" 2>/dev/null; }

# Waits until FILE holds TEXT (a fixed string); fails after WAIT_SECONDS.
wait_for_file() {
    wait_until "$1 holding '$2'" file_holds "$1" "$2"
}

# Waits until the program in DIR has ended (DIR/.exit is there); fails after
# WAIT_SECONDS, showing the terminal's screen if there is one.
wait_for_exit() {
    wait_until "the end of the program in $1" test -f "$1/.exit" && return 0
    tmux_screen >&2 2>/dev/null
    return 1
}

finish() {
    echo "$((checks - failures)) passed, $failures failed"
    [ "$failures" -eq 0 ]
}
