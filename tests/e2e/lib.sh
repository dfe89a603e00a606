# Helpers for the end-to-end tests: a scratch directory per test, the real
# programs run through pipes or in a tmux terminal, and checks that name what
# went wrong (those and the terminal in tmux.sh).
set -uo pipefail

: "${DUDI_BUILD:?set DUDI_BUILD to the build directory}"
: "${DUDI_SOURCE:?set DUDI_SOURCE to the source directory}"

SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/dudi-e2e.XXXXXX")
TMUX_SOCKET="dudi-e2e-$$"
cleanup() {
    tmux -L "$TMUX_SOCKET" kill-server 2>/dev/null || true
    local m
    for m in "$SCRATCH"/run.*/disk; do
        mountpoint -q "$m" 2>/dev/null && umount "$m"
    done
    chmod -R u+w "$SCRATCH" 2>/dev/null || true
    rm -rf "$SCRATCH"
}
trap cleanup EXIT

source "$(dirname "${BASH_SOURCE[0]}")/tmux.sh"

# A fresh directory inside the scratch directory; prints its path.
fresh_dir() {
    local d
    d=$(mktemp -d "$SCRATCH/run.XXXXXX")
    echo "$d"
}

# Starts PROGRAM in DIR inside a new 80x25 terminal; extra environment as
# NAME=VALUE. The program's process id lands in DIR/.pid (a shell writes its
# own id there and execs the program); the rest as tmux_command has it: the
# exit status in DIR/.exit, 128 + N for a program killed by signal N.
tmux_start() {
    local dir=$1 program=$2
    shift 2
    rm -f "$dir/.pid"
    tmux_command "$dir" "sh -c 'echo \$\$ >.pid; exec env $* \"\$0\"' '$DUDI_BUILD/$program'"
}

# Like tmux_start, with the program started as a job-control shell starts
# a job: in a process group of its own that has the terminal, so that a stop
# signal stops it. The parent only waits (through stops too) and never touches
# the terminal's settings: what they are while the program is stopped is the
# program's doing alone.
tmux_start_job() {
    local dir=$1 program=$2
    shift 2
    rm -f "$dir/.pid"
    cat >"$SCRATCH/.job.pl" <<'PERL'
use strict;
use POSIX qw(setpgid tcsetpgrp getpgrp WUNTRACED WIFSTOPPED WIFSIGNALED WTERMSIG WEXITSTATUS _exit);
my ($pidFile, @command) = @ARGV;
$SIG{TTOU} = 'IGNORE';
my $pid = fork() // die "fork: $!";
if ($pid == 0) {
    setpgid(0, 0);
    tcsetpgrp(0, $$);
    $SIG{TTOU} = 'DEFAULT';  # a job-control shell's job: the stop signals at their defaults
    $SIG{TTIN} = 'DEFAULT';
    $SIG{TSTP} = 'DEFAULT';
    exec(@command) or _exit(127);
}
setpgid($pid, $pid);
tcsetpgrp(0, $pid);
open(my $out, '>', $pidFile) or die; print $out "$pid\n"; close($out);
while (waitpid($pid, WUNTRACED) == $pid && WIFSTOPPED(${^CHILD_ERROR_NATIVE})) {}
my $status = ${^CHILD_ERROR_NATIVE};
tcsetpgrp(0, getpgrp());
exit(WIFSIGNALED($status) ? 128 + WTERMSIG($status) : WEXITSTATUS($status));
PERL
    tmux_command "$dir" "env $* perl '$SCRATCH/.job.pl' .pid '$DUDI_BUILD/$program'"
}

# piped_start DIR [WORKDIR]: SELBOX1 started in WORKDIR (DIR if not given) with
# drive B in DIR/b, its standard input the FIFO DIR/in (held open on
# descriptor 3), its output in DIR/out; sets pid. Returns once the menu is out.
piped_start() {
    local dir=$1 work=${2:-$1}
    mkfifo "$dir/in"
    (cd "$work" && DUDI_DRIVE_B="$dir/b" exec "$DUDI_BUILD/selbox1" <"$dir/in" >"$dir/out") &
    pid=$!
    exec 3>"$dir/in"
    wait_for_file "$dir/out" "Type X to EXIT"
}

# A definition file of two selections.
small_menu() { printf '***First\r\necho 1\r\n***Second\r\necho 2\r\n'; }

# Two selections of 15 long lines each (about 27 KB apiece): more than fifty
# write-outs each.
long_menu() {
    local s i
    for s in 1 2; do
        printf '***Selection %d\r\n' "$s"
        for i in $(seq 1 15); do printf 'echo %d-%02d %01780d\r\n' "$s" "$i" 0; done
    done
}
# two_runs_at_once WORK FIFOS [RUNNER...]: two runs of SELBOX1 in WORK (drive
# B in FIFOS/b, standard input the FIFOs FIFOS/in1 and FIFOS/in2, which it
# makes), started by RUNNER if given; once both wait at the prompt, answered
# 1 and 2 at the same moment. Returns when both have ended.
two_runs_at_once() {
    local work=$1 fifos=$2 s
    shift 2
    [ -p "$fifos/in1" ] || mkfifo "$fifos/in1" "$fifos/in2"
    local pids=()
    for s in 1 2; do
        (cd "$work" && DUDI_DRIVE_B="$fifos/b" exec "$@" "$DUDI_BUILD/selbox1" \
            <"$fifos/in$s" >/dev/null) &
        pids+=($!)
    done
    exec 4>"$fifos/in1" 5>"$fifos/in2"
    WAIT_POLL=0.005 wait_for_key_wait "${pids[0]}"
    WAIT_POLL=0.005 wait_for_key_wait "${pids[1]}"
    printf '1\r' >&4
    printf '2\r' >&5
    exec 4>&- 5>&-
    wait "${pids[@]}"
}
# list_of SELECTION: the hand-off file of that selection of long_menu.
list_of() {
    local i
    for i in $(seq 1 15); do printf 'echo %d-%02d %01780d\r\n' "$1" "$i" 0; done
}

# fatal_report FILE: the fatal report line in FILE, without its address.
fatal_report() { tr -d '\r' <"$1" | grep -a ' in line ' | sed 's/ at address .*//'; }

# --- Process states: what the program is doing, seen from outside.

# The process id recorded in DIR/.pid; waits for it up to WAIT_SECONDS. Without
# one it prints "none", which kill refuses (0 would signal the test's own group).
program_pid() {
    if wait_until "a process id in $1/.pid" test -s "$1/.pid"; then
        cat "$1/.pid"
        return 0
    fi
    echo none
    return 1
}

# The state letter of process PID (R, S, T, ...), or "gone".
process_state() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || { echo gone; return; }
    stat=${stat##*) }
    echo "${stat%% *}"
}

state_is() { case " $2 " in *" $(process_state "$1") "*) return 0 ;; esac; return 1; }

# Waits until process PID is in one of STATES (letters, or "gone"); fails after WAIT_SECONDS.
wait_for_state() {
    wait_until "process $1 reaching state '$2'" state_is "$1" "$2" && return 0
    echo "  (it is $(process_state "$1"))" >&2
    return 1
}

# wchan_reached PID PATTERN: PID waits in a kernel function matching PATTERN,
# or sleeps where the kernel does not say in which (wchan_hidden is set then).
wchan_reached() {
    local wchan
    wchan=$(cat "/proc/$1/wchan" 2>/dev/null) || return 1
    if [ "$wchan" = 0 ] && [ "$(process_state "$1")" = S ]; then
        wchan_hidden=1
        return 0
    fi
    grep -qE "$2" <<<"$wchan"
}

# Waits until process PID waits in a kernel function matching PATTERN (an
# extended regular expression; /proc/PID/wchan). A kernel that does not tell
# leaves nothing to watch: there the wait is half a second once the process
# sleeps, the one fixed pause left.
wait_for_wchan() {
    wchan_hidden=0
    if ! wait_until "process $1 waiting in '$2'" wchan_reached "$1" "$2"; then
        echo "  (it waits in '$(cat "/proc/$1/wchan" 2>/dev/null)')" >&2
        return 1
    fi
    [ "$wchan_hidden" = 1 ] && sleep 0.5
    return 0
}

# Waits until process PID waits for a key, in poll on its input (a terminal or
# a FIFO); at a key prompt that is after the pause that throws keys away.
wait_for_key_wait() { wait_for_wchan "$1" 'poll|select'; }

# Waits for the key prompt of a fatal report or a break end, and for the
# program whose process id is PID to wait for the key: a key typed earlier,
# in the prompt's pause, would be thrown away.
wait_for_key_prompt() {
    wait_for_screen "Hit any key to return to system" && wait_for_key_wait "$1"
}

# The terminal device of the tmux pane, for `stty -g -F` and for writing to it.
tmux_tty() { tmux_pane display -p '#{pane_tty}'; }
