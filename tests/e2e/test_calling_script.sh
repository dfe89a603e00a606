#!/usr/bin/env bash
# The POSIX calling script examples/menu.sh with examples/posix/selbox1.dat in
# a real 80x25 terminal (tmux): a selection's shell commands run and the menu
# comes back, X ends the loop; Ctrl+C at the menu ends it too; a failure shows
# the error hand-off file's remarks.
source "$(dirname "$0")/lib.sh"

# menu DIR [NAME=VALUE...]: menu.sh in DIR; its exit status lands in DIR/.exit.
menu() {
    local dir=$1
    shift
    rm -f "$dir/.exit"
    tmux_run 80 "cd '$dir' && env DUDI_BIN='$DUDI_BUILD' $* sh '$DUDI_SOURCE/examples/menu.sh' selbox1; echo \$? >.exit.tmp; mv .exit.tmp .exit"
}

# Waits until the screen no longer shows TEXT; fails after 10 s.
wait_for_gone() {
    for _ in $(seq 1 200); do
        if ! tmux_screen | grep -qF -- "$1"; then
            return 0
        fi
        sleep 0.05
    done
    fail "screen still shows '$1'"
    tmux_screen >&2
    return 1
}

status_of() {
    wait_for_exit "$1" || return
    cat "$1/.exit"
}

# A selection, back to the menu, then X.
d=$(fresh_dir)
cp "$DUDI_SOURCE/examples/posix/selbox1.dat" "$d/"
menu "$d"
wait_for_screen "Type X to EXIT"
expect_eq "first entry" "$(tmux_screen | sed -n 5p)" "                    1. Files in this directory"
tmux_keys 1 Enter
# "ls -l" ran: with its CR left on, it would have failed on an option "\r".
wait_for_screen "Press Enter for the menu."
expect_eq "listing shows the definition file" "$(tmux_screen | grep -c ' selbox1.dat$')" 1
expect_eq "no complaint from ls" "$(tmux_screen | grep -c 'invalid option')" 0
tmux_keys Enter
wait_for_gone "Press Enter for the menu."
wait_for_screen "Type X to EXIT"
tmux_keys x Enter
expect_eq "X: status" "$(status_of "$d")" 0
expect_eq "X: hand-off file" "$(bytes_of "$d/control.bat")" "$(bytes 'CLS\r\n')"
expect_eq "X: screen cleared" "$(tmux_screen | grep -c 'EXIT')" 0

# Ctrl+C at the menu: "*Break*", a key, and the empty hand-off file ends the loop.
d=$(fresh_dir)
cp "$DUDI_SOURCE/examples/posix/selbox1.dat" "$d/"
menu "$d"
wait_for_screen "Type X to EXIT"
tmux_keys C-c
wait_for_screen "Hit any key to return to system"
sleep 0.2  # keys typed during the prompt's pause are thrown away
tmux_keys q
expect_eq "Ctrl+C: status" "$(status_of "$d")" 0
wait_for_screen "the hand-off file is empty"

# A failure: no definition file here, so error 53 at line 60; the remarks of
# the error hand-off file (drive B in its own directory) are shown.
d=$(fresh_dir)
mkdir "$d/b"
menu "$d" "DUDI_DRIVE_B='$d/b'"
expect_eq "failure: status" "$(status_of "$d")" 1
screen=$(tmux_screen)
expect_eq "failure: first remark" "$(sed -n 1p <<<"$screen")" \
    "An error occuring in DUDI.EXE caused the user batch file"
expect_eq "failure: error number" "$(grep -c '^ error # ---> *53$' <<<"$screen")" 1
expect_eq "failure: error line" "$(grep -c '^ error line ---> *60$' <<<"$screen")" 1
expect_eq "failure: summary" "$(grep -c 'menu.sh: selbox1 failed with error 53 at line 60' <<<"$screen")" 1
expect_eq "failure: file on drive B" "$(head -c 9 "$d/b/control.bat" | tr -d '\r')" "echo on"
expect_eq "failure: no hand-off file" "$(bytes_of "$d/control.bat")" "<absent>"

# A failure after the menu appeared (colour 99 at line 790), with drive B left
# to menu.sh.
d=$(fresh_dir)
printf '***Fine\r\necho fine\r\n***#99#Broken\r\n' >"$d/selbox1.dat"
menu "$d"
expect_eq "colour 99: status" "$(status_of "$d")" 1
expect_eq "colour 99: summary" \
    "$(tmux_screen | grep -c 'menu.sh: selbox1 failed with error 5 at line 790')" 1

finish
