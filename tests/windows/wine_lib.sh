# What the tests under Wine share, sourced with a name for their scratch
# directory and tmux servers: the build and prefix they need, Wine's program
# and drive B's link in the prefix, a scratch directory removed at the end
# (with drive B's link, the tmux servers and any disk mounted in it), and the
# terminal helpers of the end-to-end tests with Wine's slower waits.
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
