# Helpers shared by the end-to-end tests (lib.sh) and the Windows programs'
# run under Wine (tests/windows/smoke_test.sh): checks that name what went
# wrong, the bytes of files, and commands run in a tmux terminal.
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

# Runs COMMAND in a new terminal of WIDTH columns and 25 rows, each on a
# tmux server of its own; the pane stays open after the command ends.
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

tmux_keys() { tmux -L "$TMUX_SOCKET" send-keys -t e2e "$@"; }
tmux_screen() { tmux -L "$TMUX_SOCKET" capture-pane -p -t e2e; }
tmux_screen_colours() { tmux -L "$TMUX_SOCKET" capture-pane -p -e -t e2e; }

# Waits until the screen shows TEXT (a fixed string); fails after WAIT_SECONDS.
wait_for_screen() {
    local i
    for i in $(seq 1 $((WAIT_SECONDS * 20))); do
        if tmux_screen | grep -qF -- "$1"; then
            return 0
        fi
        sleep 0.05
    done
    fail "screen never showed '$1'"
    tmux_screen >&2
    return 1
}

# Waits until the program in DIR has ended (DIR/.exit is there); fails after
# WAIT_SECONDS, showing the terminal's screen if there is one.
wait_for_exit() {
    local i
    for i in $(seq 1 $((WAIT_SECONDS * 20))); do
        if [ -f "$1/.exit" ]; then
            return 0
        fi
        sleep 0.05
    done
    fail "program in $1 did not end"
    tmux_screen >&2 2>/dev/null
    return 1
}

finish() {
    echo "$((checks - failures)) passed, $failures failed"
    [ "$failures" -eq 0 ]
}
