#!/bin/sh
# menu.sh: keeps a Dudi menu going on a POSIX system: the menu, then the
# commands of the chosen selection, then the menu again, until X.
#
#   menu.sh [selbox1|selbox2|utlbox]        (selbox1 when none is given)
#
# Run it in the directory that holds the build's definition file (selbox1.dat,
# selbox2.dat or UTLBOX.DAT) whose command lines are shell commands, such as
# posix/selbox1.dat beside this script. The program is taken from the
# directory DUDI_BIN when that is set, else from PATH.
#
# After each run the hand-off file (control.bat) is run by sh with its CR
# bytes stripped, on a cleared screen and in a shell of its own, so a "cd"
# there does not move the menu. The loop ends when the hand-off file holds CLS (the answer X), and
# when it is empty (Ctrl+C at the menu, or a menu of more than 32 selections).
# When the program failed, it has written the error hand-off file on drive B
# instead: its remarks are shown and the loop ends. Drive B is the directory
# DUDI_DRIVE_B; when that is unset, a directory of this script's own.
#
# Exit status: 0 after X or an empty hand-off file, 1 after a failure, 2 for
# a usage error.
set -u

build=${1:-selbox1}
case $build in
    selbox1 | selbox2 | utlbox) ;;
    *)
        echo "usage: menu.sh [selbox1|selbox2|utlbox]" >&2
        exit 2
        ;;
esac
program=$build
if [ -n "${DUDI_BIN:-}" ]; then
    program=$DUDI_BIN/$build
fi
if ! command -v "$program" >/dev/null 2>&1; then
    echo "menu.sh: $program not found (install it, or set DUDI_BIN to its directory)" >&2
    exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/dudi-menu.XXXXXX") || exit 2
trap 'rm -rf "$work"' EXIT
# Ctrl+C during a selection's commands ends them, not the menu.
trap ':' INT
if [ -z "${DUDI_DRIVE_B+set}" ]; then
    DUDI_DRIVE_B=$work/b
    mkdir "$DUDI_DRIVE_B"
fi
export DUDI_DRIVE_B

# The file named control.bat in DIR, whatever its letter case; empty if none.
control_file() {
    for f in "$1"/[cC][oO][nN][tT][rR][oO][lL].[bB][aA][tT]; do
        if [ -f "$f" ]; then
            echo "$f"
            return
        fi
    done
}

clear_screen() {
    if [ -t 1 ]; then
        printf '\033[H\033[2J'
    fi
}

while :; do
    rm -f ./[cC][oO][nN][tT][rR][oO][lL].[bB][aA][tT]
    if [ -n "$DUDI_DRIVE_B" ]; then
        rm -f "$DUDI_DRIVE_B"/[cC][oO][nN][tT][rR][oO][lL].[bB][aA][tT]
    fi

    "$program"

    # The error hand-off file: remark lines with the error number and line.
    failed=
    if [ -n "$DUDI_DRIVE_B" ]; then
        failed=$(control_file "$DUDI_DRIVE_B")
    fi
    if [ -n "$failed" ] && tr -d '\r' <"$failed" | grep -q '^REM  error # --->'; then
        clear_screen
        tr -d '\r' <"$failed" | sed -n 's/^REM \{0,1\}//p'
        number=$(tr -d '\r' <"$failed" | sed -n 's/^REM  error # ---> *\([0-9]*\).*/\1/p')
        line=$(tr -d '\r' <"$failed" | sed -n 's/^REM  error line ---> *\([0-9]*\).*/\1/p')
        echo "menu.sh: $build failed with error $number at line $line (see man selbox1)" >&2
        exit 1
    fi

    handoff=$(control_file .)
    if [ -z "$handoff" ]; then
        echo "menu.sh: $build left no hand-off file" >&2
        exit 1
    fi
    tr -d '\r' <"$handoff" >"$work/selection.sh"
    if [ ! -s "$work/selection.sh" ]; then
        echo "menu.sh: the hand-off file is empty (the menu was broken off or refused)"
        exit 0
    fi
    if [ "$(cat "$work/selection.sh")" = CLS ]; then
        clear_screen
        exit 0
    fi
    clear_screen
    sh "$work/selection.sh"
done
