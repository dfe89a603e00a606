#!/usr/bin/env bash
# dudimenu, the shell runner, in a real 80x25 terminal (tmux) with
# examples/posix/selbox1.dat and small definition files: a selection's shell
# commands run and the menu comes back, X ends with 0, Ctrl+C with 130; every
# failure is explained on standard error and nothing is run after it, nor
# after a selector that died of a signal; an LF-only file and an unusable
# drive B are refused before the first run; --print hands the lines over
# while the menu stays on the terminal.
source "$(dirname "$0")/lib.sh"

# menu DIR [ARGUMENTS...]: dudimenu in DIR, its standard error in DIR/.err,
# its exit status in DIR/.exit. Environment as NAME=VALUE in MENU_ENV.
MENU_ENV=
menu() {
    local dir=$1
    shift
    tmux_command "$dir" "env $MENU_ENV '$DUDI_BUILD/dudimenu' $* 2>.err"
}

status_of() {
    wait_for_exit "$1" || return
    cat "$1/.exit"
}

# The process id of the process named NAME below process PARENT, at any depth.
descendant() {
    local child found
    for child in $(pgrep -P "$1"); do
        if [ "$(cat "/proc/$child/comm" 2>/dev/null)" = "$2" ]; then
            echo "$child"
            return 0
        fi
        found=$(descendant "$child" "$2") && { echo "$found"; return 0; }
    done
    return 1
}
# The selector below the terminal's shell.
selector_pid() { descendant "$(tmux_pane display -p '#{pane_pid}')" selbox1; }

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
wait_for_screen_gone "Press Enter for the menu."
wait_for_screen "Type X to EXIT"
tmux_keys x Enter
expect_eq "X: status" "$(status_of "$d")" 0
expect_eq "X: hand-off file" "$(bytes_of "$d/control.bat")" "$(bytes 'CLS\r\n')"
expect_eq "X: screen cleared" "$(tmux_screen | grep -c 'EXIT')" 0
expect_eq "X: nothing on standard error" "$(cat "$d/.err")" ""

# Ctrl+C at the menu: "*Break*", a key, and the loop ends with 130.
d=$(fresh_dir)
printf '***Mark\r\ntouch ran\r\n' >"$d/selbox1.dat"
menu "$d"
wait_for_screen "Type X to EXIT"
tmux_keys C-c
wait_for_key_prompt "$(selector_pid)"
tmux_keys q
expect_eq "Ctrl+C: status" "$(status_of "$d")" 130
expect_eq "Ctrl+C: said" "$(cat "$d/.err")" "dudimenu: the menu was broken off (Ctrl+C)."

# Failures: the explanation from the error table, status 1, nothing run.
# No definition file here: error 53 at 60, with the file and the directory.
d=$(fresh_dir)
menu "$d"
expect_eq "53: status" "$(status_of "$d")" 1
expect_eq "53: explanation" "$(cat "$d/.err")" \
    "dudimenu: selbox1 failed with error 53 (File not found) at statement 60.
  Usual cause: the definition file is not in the working directory (60).
  What to do: start the program where the file is; check its name.
  selbox1 looked for its definition file selbox1.dat (in any letter case) in $d."
expect_eq "53: no hand-off file" "$(bytes_of "$d/control.bat")" "<absent>"

# A directory where control.bat should be: 75 at 320, with where it goes.
d=$(fresh_dir)
printf '***Mark\r\ntouch ran\r\n' >"$d/selbox1.dat"
mkdir "$d/control.bat"
menu "$d"
expect_eq "320: status" "$(status_of "$d")" 1
expect_eq "320: explanation" "$(sed -n '1p;4p' "$d/.err")" \
    "dudimenu: selbox1 failed with error 75 (Path/File access error) at statement 320.
  selbox1 creates its hand-off file control.bat in $d."

# A failure after the menu appeared (colour 99 at 790): control.bat is empty,
# and the selection before it is never run.
d=$(fresh_dir)
printf '***Mark\r\ntouch ran\r\n***#99#Broken\r\n' >"$d/selbox1.dat"
menu "$d"
expect_eq "790: status" "$(status_of "$d")" 1
expect_eq "790: first line" "$(head -1 "$d/.err")" \
    "dudimenu: selbox1 failed with error 5 (Illegal function call) at statement 790."
expect_eq "790: nothing ran" "$(test -e "$d/ran" && echo ran)" ""

# Drive B named but unusable: a failure would show on the screen only, so
# dudimenu refuses before the first run.
d=$(fresh_dir)
printf '***Mark\r\ntouch ran\r\n' >"$d/selbox1.dat"
MENU_ENV="DUDI_DRIVE_B='$d/none'" menu "$d"
expect_eq "drive B: status" "$(status_of "$d")" 1
expect_eq "drive B: names error 71" "$(grep -c "error 71 (Disk not ready)" "$d/.err")" 1
expect_eq "drive B: selector not started" "$(bytes_of "$d/control.bat")" "<absent>"

# Drive B that fails during the run (a stand-in selector takes its write
# permission and leaves control.bat empty, as a failure reported on the
# screen does): recognised, nothing run.
d=$(fresh_dir)
mkdir "$d/bin" "$d/b"
printf '#!/bin/sh\nchmod u-w "$DUDI_DRIVE_B"\n: >control.bat\n' >"$d/bin/selbox1"
chmod +x "$d/bin/selbox1"
printf '***Mark\r\ntouch ran\r\n' >"$d/selbox1.dat"
MENU_ENV="DUDI_BIN='$d/bin' DUDI_DRIVE_B='$d/b'" menu "$d"
expect_eq "screen-only failure: status" "$(status_of "$d")" 1
expect_eq "screen-only failure: recognised" \
    "$(grep -c "could not write the error hand-off file on drive B .*error 70 (Permission denied), so a failure was reported on the screen only" "$d/.err")" 1
chmod u+w "$d/b"

# An LF-only definition file: refused with its remedy before the first run.
d=$(fresh_dir)
printf '***Mark\ntouch ran\n' >"$d/selbox1.dat"
menu "$d"
expect_eq "LF: status" "$(status_of "$d")" 1
expect_eq "LF: remedy" "$(cat "$d/.err")" \
    "dudimenu: selbox1.dat has LF line ends, which selbox1 reads as one line; convert it: dudicheck --fix selbox1.dat.new selbox1.dat && mv selbox1.dat.new selbox1.dat"
expect_eq "LF: selector not started" "$(bytes_of "$d/control.bat")" "<absent>"

# A selector that dies of a signal: nothing is run, its status is passed on.
# First a stand-in that writes a hand-off file and then kills itself.
d=$(fresh_dir)
mkdir "$d/bin"
printf '#!/bin/sh\nprintf "touch ran\\r\\n" >control.bat\nkill -TERM $$\n' >"$d/bin/selbox1"
chmod +x "$d/bin/selbox1"
printf '***Mark\r\ntouch ran\r\n' >"$d/selbox1.dat"
MENU_ENV="DUDI_BIN='$d/bin'" menu "$d"
expect_eq "SIGTERM: status" "$(status_of "$d")" 143
expect_eq "SIGTERM: nothing ran" "$(test -e "$d/ran" && echo ran)" ""
expect_eq "SIGTERM: said" \
    "$(grep -cx "dudimenu: selbox1 was ended by signal 15; nothing is run." "$d/.err")" 1
# Then the real selector, killed at its prompt.
d=$(fresh_dir)
printf '***Mark\r\ntouch ran\r\n' >"$d/selbox1.dat"
menu "$d"
wait_for_screen "Type X to EXIT"
selector=$(selector_pid) || fail "no selbox1 below the pane"
kill -KILL "${selector:-none}"
expect_eq "SIGKILL: status" "$(status_of "$d")" 137
expect_eq "SIGKILL: nothing ran" "$(test -e "$d/ran" && echo ran)" ""

# --print: the menu on the terminal, the chosen lines (CR stripped) to the
# command substitution.
d=$(fresh_dir)
printf '***Two lines\r\necho one\r\necho two\r\n' >"$d/selbox1.dat"
tmux_command "$d" "lines=\$('$DUDI_BUILD/dudimenu' --print 2>.err); status=\$?; printf '%s' \"\$lines\" >.lines; (exit \$status)"
wait_for_screen "Type X to EXIT"
tmux_keys 1 Enter
expect_eq "--print: status" "$(status_of "$d")" 0
expect_eq "--print: lines" "$(cat "$d/.lines")" "echo one
echo two"

# --once: one menu, the lines run, their status.
d=$(fresh_dir)
printf '***Fails\r\ntouch ran\r\nexit 7\r\n' >"$d/selbox1.dat"
menu "$d" --once
wait_for_screen "Type X to EXIT"
tmux_keys 1 Enter
expect_eq "--once: status of the lines" "$(status_of "$d")" 7
expect_eq "--once: ran" "$(test -e "$d/ran" && echo ran)" ran

# Usage.
expect_eq "--version" "$("$DUDI_BUILD/dudimenu" --version)" "dudimenu (Dudi selector) 1.0.0"
"$DUDI_BUILD/dudimenu" --no-such >/dev/null 2>&1
expect_eq "usage error" "$?" 2

finish
