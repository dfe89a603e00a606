# What the tests under Wine share, sourced with a name for their scratch
# directory and tmux servers: the build and prefix they need, Wine's program
# and drive B's link in the prefix, a scratch directory removed at the end
# (with drive B's link, the tmux servers and any disk mounted in it), the
# terminal helpers of the end-to-end tests with Wine's slower waits, a fresh
# run directory with its drive B, and a round of two runs ending at once.
: "${DUDI_WINDOWS_BUILD:?set DUDI_WINDOWS_BUILD to the mingw-w64 build directory}"
: "${WINEPREFIX:?set WINEPREFIX to the prefix to run in}"
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES=winedbg.exe=d
unset DISPLAY
WINE=/usr/lib/wine/wine64
DRIVE_B="$WINEPREFIX/dosdevices/b:"

SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/dudi-$1.XXXXXX")
TMUX_SOCKET="dudi-$1-$$"
cleanup() {
    tmux -L "$TMUX_SOCKET" kill-server 2>/dev/null || true
    umount "$SCRATCH"/run.*/disk 2>/dev/null
    rm -f "$DRIVE_B"
    rm -rf "$SCRATCH"
}
trap cleanup EXIT

# Wine starts slowly: twice the waits of the end-to-end tests.
WAIT_SECONDS=20
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/tmux.sh"

# A fresh directory with its own drive B: (DIR/b); prints its path.
fresh_dir() {
    local d
    d=$(mktemp -d "$SCRATCH/run.XXXXXX")
    mkdir "$d/b"
    ln -sfn "$d/b" "$DRIVE_B"
    echo "$d"
}

# race_round RUNDIR DIR: two runs of selbox1.exe in RUNDIR at once, their
# inputs the FIFOs DIR/in1 and DIR/in2 (made by the caller), their outputs
# DIR/out1 and DIR/out2; once both menus are up, the first is answered 1 and
# the second 2 at the same moment, and both are waited for.
race_round() {
    local run=$1 dir=$2 s pids=()
    rm -f "$dir/out1" "$dir/out2"
    for s in 1 2; do
        (cd "$run" && exec "$WINE" "$DUDI_WINDOWS_BUILD/selbox1.exe" <"$dir/in$s" >"$dir/out$s" 2>/dev/null) &
        pids+=($!)
    done
    exec 4>"$dir/in1" 5>"$dir/in2"
    wait_for_file "$dir/out1" "Type X to EXIT"
    wait_for_file "$dir/out2" "Type X to EXIT"
    printf '1\r' >&4
    printf '2\r' >&5
    exec 4>&- 5>&-
    wait "${pids[@]}"
}
