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

# Starts PROGRAM in DIR inside a new 80x25 terminal; extra environment as NAME=VALUE.
# The program's exit code lands in DIR/.exit, the terminal's settings before
# and after in DIR/.stty-before and DIR/.stty-after.
tmux_start() {
    local dir=$1 program=$2
    shift 2
    rm -f "$dir/.exit"
    tmux_run 80 "cd '$dir' && stty -g >.stty-before && env $* '$DUDI_BUILD/$program'; echo \$? >.exit.tmp; stty -g >.stty-after; mv .exit.tmp .exit"
}

# --- Signals: the program's process id, job control, process states.

# Like tmux_start; the program's process id lands in DIR/.pid (a shell writes
# its own id there and execs the program), and DIR/.exit gets the shell's
# status: 128 + N for a program killed by signal N.
tmux_start_pid() {
    local dir=$1 program=$2
    shift 2
    rm -f "$dir/.exit" "$dir/.pid"
    tmux_run 80 "cd '$dir' && stty -g >.stty-before && sh -c 'echo \$\$ >.pid; exec env $* \"\$0\"' '$DUDI_BUILD/$program'; echo \$? >.exit.tmp; stty -g >.stty-after; mv .exit.tmp .exit"
}

# Like tmux_start_pid, with the program started as a job-control shell starts
# a job: in a process group of its own that has the terminal, so that a stop
# signal stops it. The parent only waits (through stops too) and never touches
# the terminal's settings: what they are while the program is stopped is the
# program's doing alone.
tmux_start_job() {
    local dir=$1 program=$2
    shift 2
    rm -f "$dir/.exit" "$dir/.pid"
    cat >"$SCRATCH/.job.pl" <<'PERL'
use strict;
use POSIX qw(setpgid tcsetpgrp getpgrp WUNTRACED WIFSTOPPED WIFSIGNALED WTERMSIG WEXITSTATUS _exit);
my ($pidFile, @command) = @ARGV;
$SIG{TTOU} = 'IGNORE';
my $pid = fork() // die "fork: $!";
if ($pid == 0) {
    setpgid(0, 0);
    tcsetpgrp(0, $$);
    $SIG{TTOU} = 'DEFAULT';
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
    tmux_run 80 "cd '$dir' && stty -g >.stty-before && env $* perl '$SCRATCH/.job.pl' .pid '$DUDI_BUILD/$program'; echo \$? >.exit.tmp; stty -g >.stty-after; mv .exit.tmp .exit"
}

# The process id recorded in DIR/.pid; waits for it up to 10 s.
program_pid() {
    local i
    for i in $(seq 1 200); do
        if [ -s "$1/.pid" ]; then
            cat "$1/.pid"
            return 0
        fi
        sleep 0.05
    done
    fail "no process id in $1/.pid"
    echo 0
    return 1
}

# The state letter of process PID (R, S, T, ...), or "gone".
process_state() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || { echo gone; return; }
    stat=${stat##*) }
    echo "${stat%% *}"
}

# Waits until process PID is in one of STATES (letters, or "gone"); fails after 10 s.
wait_for_state() {
    local i
    for i in $(seq 1 200); do
        case " $2 " in *" $(process_state "$1") "*) return 0 ;; esac
        sleep 0.05
    done
    fail "process $1 never reached state '$2' (it is $(process_state "$1"))"
    return 1
}

# Waits until process PID waits in a kernel function matching PATTERN (an
# extended regular expression; /proc/PID/wchan). Where the kernel does not
# tell, waits half a second instead.
wait_for_wchan() {
    local i wchan
    for i in $(seq 1 200); do
        wchan=$(cat "/proc/$1/wchan" 2>/dev/null)
        case $wchan in "" | 0) sleep 0.5; return 0 ;; esac
        if grep -qE "$2" <<<"$wchan"; then
            return 0
        fi
        sleep 0.05
    done
    fail "process $1 never waited in '$2' (it waits in '$wchan')"
    return 1
}

# The terminal device of the tmux pane, for `stty -g -F` and for writing to it.
tmux_tty() { tmux -L "$TMUX_SOCKET" display -p -t e2e '#{pane_tty}'; }
