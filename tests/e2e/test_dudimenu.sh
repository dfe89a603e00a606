#!/usr/bin/env bash
# dudimenu, the shell runner, in a real 80x25 terminal (tmux) with
# examples/posix/selbox1.dat and small definition files: a selection's shell
# commands run and the menu comes back, a failing command's status stays on
# the screen until Enter, X ends with 0, Ctrl+C with 130; every failure is
# explained on a line of its own with the causes that fit, and nothing is run
# after it, nor after a selector that died of a signal (whose terminal is
# given back); an LF-only file (with a recipe that goes through) and a drive
# B the selector cannot use are refused before the first run; --print hands
# the lines over, and fails when they cannot be written.
source "$(dirname "$0")/lib.sh"

# menu DIR [ARGUMENTS...]: dudimenu in DIR, its standard error in DIR/.err
# (MENU_ERR=- leaves it on the terminal), its exit status in DIR/.exit.
# Environment as NAME=VALUE in MENU_ENV.
MENU_ENV=
MENU_ERR=.err
menu() {
    local dir=$1 err=
    shift
    [ "$MENU_ERR" = - ] || err="2>$MENU_ERR"
    tmux_command "$dir" "env $MENU_ENV '$DUDI_BUILD/dudimenu' $* $err"
}

status_of() {
    wait_for_exit "$1" || return
    cat "$1/.exit"
}

# The process id of the process named NAME below process PARENT, at any depth.
descendant() {
    local child found
    for child in $(ps -A -o pid= -o ppid= | awk -v parent="$1" '$2 == parent { print $1 }'); do
        if [ "$(ps -o comm= -p "$child" | sed 's|.*/||; s/ *$//')" = "$2" ]; then
            echo "$child"
            return 0
        fi
        found=$(descendant "$child" "$2") && { echo "$found"; return 0; }
    done
    return 1
}
# The process named NAME (selbox1 unless given) below the terminal's shell.
pane_process() { descendant "$(tmux_pane display -p '#{pane_pid}')" "${1:-selbox1}"; }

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

# Commands that fail: their status stays on the screen, with their own
# message, until Enter brings the menu back.
d=$(fresh_dir)
printf '***Works\r\ntrue\r\n***Fails\r\nnosuchcommand\r\n' >"$d/selbox1.dat"
MENU_ERR=- menu "$d"
wait_for_screen "Type X to EXIT"
tmux_keys 2 Enter
wait_for_screen "dudimenu: the commands of selection 2 ended with status 127. They were:"
wait_for_screen "Press Enter for the menu."
expect_eq "failing command: its own message, in the selection's terms" \
    "$(tmux_screen | grep -c '^selection 2: 1: nosuchcommand: not found')" 1
expect_eq "failing command: its line named" "$(tmux_screen | grep -c '^  1: nosuchcommand$')" 1
expect_eq "failing command: no temporary file named" "$(tmux_screen | grep -c 'selection\.sh')" 0
# Given the time a redraw takes, the menu would be back by now.
sleep 0.5
expect_eq "failing command: no menu before Enter" "$(tmux_screen | grep -c 'Type X to EXIT')" 0
tmux_keys Enter
wait_for_screen "Type X to EXIT"
tmux_keys x Enter
expect_eq "failing command: X ends with 0" "$(status_of "$d")" 0

# Ctrl+C at the menu: "*Break*", a key, and the loop ends with 130.
d=$(fresh_dir)
printf '***Mark\r\ntouch ran\r\n' >"$d/selbox1.dat"
menu "$d"
wait_for_screen "Type X to EXIT"
tmux_keys C-c
wait_for_key_prompt "$(pane_process)"
tmux_keys q
expect_eq "Ctrl+C: status" "$(status_of "$d")" 130
expect_eq "Ctrl+C: said" "$(cat "$d/.err")" "dudimenu: the menu was broken off (Ctrl+C)."

# A heading without command lines ends the loop as Ctrl+C does: said before
# the menu (until Enter) and when it ends, with how to make a heading that
# does not.
d=$(fresh_dir)
printf '***Mark\r\ntouch ran\r\n***Heading only\r\n' >"$d/selbox1.dat"
MENU_ERR=- menu "$d"
wait_for_screen "Press Enter for the menu."
expect_eq "heading: said before the menu" \
    "$(tmux_screen | grep -c '^dudimenu: in selbox1.dat, these selections have no command lines: 2 (line 3)\.$')" 1
expect_eq "heading: what it does" "$(tmux_screen | grep -c 'empty, as Ctrl+C does, and so ends this loop')" 1
tmux_keys Enter
wait_for_screen "Type X to EXIT"
tmux_keys x Enter
expect_eq "heading: X ends with 0" "$(status_of "$d")" 0
menu "$d"
wait_for_screen "Type X to EXIT"
tmux_keys 2 Enter
expect_eq "heading: status" "$(status_of "$d")" 130
expect_eq "heading: named" "$(grep -c 'without command lines was chosen: 2 (line 3)\.$' "$d/.err")" 1
expect_eq "heading: the way out" "$(grep -c 'a line with : alone' "$d/.err")" 1

# Failures: the explanation, status 1, nothing run. No definition file in a
# directory whose name has a backslash and an escape byte: error 53 at 60,
# with the file and the directory, its name as it is but for the control byte.
d=$(fresh_dir)
name=$'a\\tb\e[31m'
mkdir "$d/$name"
menu "$d/$name"
expect_eq "53: status" "$(status_of "$d/$name")" 1
expect_eq "53: explanation" "$(cat "$d/$name/.err")" \
    "dudimenu: selbox1 failed with error 53 (File not found) at statement 60.
  Usual cause: the definition file is not in the working directory.
  What to do: start the program where the file is; check its name.
  selbox1 looked for its definition file selbox1.dat (in any letter case) in $d/a\\tb\\x1b[31m."
expect_eq "53: no hand-off file" "$(bytes_of "$d/$name/control.bat")" "<absent>"

# A directory where control.bat should be: 75 at 320, with where it goes.
d=$(fresh_dir)
printf '***Mark\r\ntouch ran\r\n' >"$d/selbox1.dat"
mkdir "$d/control.bat"
menu "$d"
expect_eq "320: status" "$(status_of "$d")" 1
expect_eq "320: explanation" "$(sed -n '1p;4p' "$d/.err")" \
    "dudimenu: selbox1 failed with error 75 (Path/File access error) at statement 320.
  selbox1 creates its hand-off file control.bat in $d."

# A failure after the menu appeared (colour 99 at 790), its explanation on the
# terminal: on a line of its own below the half-drawn menu, the file's line
# named, only the colour's remedy, wrapped between words. control.bat is
# empty, and the selection before it is never run.
d=$(fresh_dir)
printf '***Mark\r\ntouch ran\r\n***#99#Broken\r\nx\r\n' >"$d/selbox1.dat"
MENU_ERR=- menu "$d"
expect_eq "790: status" "$(status_of "$d")" 1
screen=$(tmux_screen)
expect_eq "790: on a line of its own" \
    "$(grep -c '^dudimenu: selbox1 failed with error 5 (Illegal function call) at' <<<"$screen")" 1
expect_eq "790: the line named" "$(grep -c '^  selbox1.dat:3: error: colour 99 of selection 2' <<<"$screen")" 1
expect_eq "790: the colour's remedy alone" "$(grep -c 'shorten the line' <<<"$screen")" 0
expect_eq "790: no line filled to the edge" "$(grep -c '^.\{80\}' <<<"$screen")" 0
expect_eq "790: nothing ran" "$(test -e "$d/ran" && echo ran)" ""

# Drive B that the selector cannot use: a failure would show on the screen
# only, so dudimenu refuses before the first run, with the number the
# selector gives and the causes of that case alone. A link is its target.
d=$(fresh_dir)
printf '***Mark\r\ntouch ran\r\n' >"$d/selbox1.dat"
mkdir "$d/ro" "$d/disk"
chmod a-w "$d/ro"
ln -s ro "$d/to-ro"
full=
if mount -t tmpfs -o size=8k tmpfs "$d/disk" 2>/dev/null; then
    head -c 64k /dev/zero >"$d/disk/fill" 2>/dev/null
    full="$d/disk|61 (Disk full) at statement 960"
fi
while IFS='|' read -r drive said; do
    [ -n "$said" ] || continue
    (cd "$d" && DUDI_DRIVE_B=$drive "$DUDI_BUILD/dudimenu" </dev/null >/dev/null 2>"$d/.err")
    expect_eq "drive B '$drive': status" "$?" 1
    expect_eq "drive B '$drive': said" "$(grep -c "error $said\.$" "$d/.err")" 1
    expect_eq "drive B '$drive': no advice for drive C" "$(grep -c 'working directory' "$d/.err")" 0
    expect_eq "drive B '$drive': selector not started" "$(bytes_of "$d/control.bat")" "<absent>"
done <<EOF
|68 (Device unavailable) at statement 870
$d/none|71 (Disk not ready) at statement 870
to-ro|70 (Permission denied) at statement 870
$full
EOF

# Drive B that stops taking the error hand-off file while the menu waits: the
# selector's failure, shown on the screen only, is recognised, nothing run.
d=$(fresh_dir)
mkdir "$d/b"
printf '***Mark\r\ntouch ran\r\n' >"$d/selbox1.dat"
MENU_ENV="DUDI_DRIVE_B='$d/b'" menu "$d"
wait_for_screen "Type X to EXIT"
chmod a-w "$d/b"
tmux_keys 40000 Enter
wait_for_key_prompt "$(pane_process)"
tmux_keys q
expect_eq "screen-only failure: status" "$(status_of "$d")" 1
expect_eq "screen-only failure: recognised" \
    "$(grep -c "no longer takes the error hand-off file, so selbox1 reported its failure on the screen only; nothing is run: error 70 (Permission denied)" "$d/.err")" 1
expect_eq "screen-only failure: nothing ran" "$(test -e "$d/ran" && echo ran)" ""
chmod u+w "$d/b"

# A definition file the selector reads as other than its text (LF line ends
# alone, a UTF-8 title), as dudicheck judges it: refused with its recipe,
# which names dudicheck by the path dudimenu found it at and goes through
# without it on PATH, and then the menu runs.
d=$(fresh_dir)
printf '***Caf\303\251\r\ntouch ran\r\n' >"$d/selbox1.dat"
(cd "$d" && "$DUDI_BUILD/dudimenu" </dev/null 2>"$d/.err")
expect_eq "UTF-8 title: refused" "$?:$(grep -c 'error: the title of selection 1 is UTF-8 text' "$d/.err")" 1:1
d=$(fresh_dir)
printf '***Mark with a title longer than thirty characters\ntouch ran\n' >"$d/selbox1.dat"
menu "$d"
expect_eq "LF: status" "$(status_of "$d")" 1
expect_eq "LF: said" "$(sed -n 1p "$d/.err")" "dudimenu: selbox1 reads selbox1.dat as something other than its text:"
expect_eq "LF: dudicheck's error" "$(grep -c '^  selbox1.dat:1: error: file lines 1 to 2 are one line' "$d/.err")" 1
expect_eq "LF: remedy" "$(sed -n '$p' "$d/.err")" \
    "  What to do: convert it: $DUDI_BUILD/dudicheck --fix selbox1.dat.new selbox1.dat && mv selbox1.dat.new selbox1.dat"
expect_eq "LF: selector not started" "$(bytes_of "$d/control.bat")" "<absent>"
recipe=$(sed -n 's/.*What to do: convert it: //p' "$d/.err")
(cd "$d" && sh -c "$recipe" >/dev/null)
expect_eq "LF: the recipe goes through" "$?:$(ls "$d")" "0:selbox1.dat"
if [ ! -e "$d/selbox1.dat.new" ]; then
    menu "$d"
    wait_for_screen "Type X to EXIT"
    tmux_keys 1 Enter
    wait_until "the converted menu's selection run" test -e "$d/ran"
    wait_for_screen "Type X to EXIT"
    tmux_keys x Enter
    expect_eq "LF: converted menu ends with X" "$(status_of "$d")" 0
fi

# A selector that dies of a signal: nothing is run, its status is passed on.
# First a stand-in that writes a hand-off file and then kills itself.
d=$(fresh_dir)
mkdir "$d/bin"
printf '#!/bin/sh\n[ -e selbox1.dat ] || exec "%s" "$@"\nprintf "touch ran\\r\\n" >control.bat\nkill -TERM $$\n' \
    "$DUDI_BUILD/selbox1" >"$d/bin/selbox1"
chmod +x "$d/bin/selbox1"
printf '***Mark\r\ntouch ran\r\n' >"$d/selbox1.dat"
MENU_ENV="DUDI_BIN='$d/bin'" menu "$d"
expect_eq "SIGTERM: status" "$(status_of "$d")" 143
expect_eq "SIGTERM: nothing ran" "$(test -e "$d/ran" && echo ran)" ""
expect_eq "SIGTERM: said" \
    "$(grep -cx "dudimenu: selbox1 was ended by signal 15; nothing is run." "$d/.err")" 1
# Then the real selector, killed at its prompt: the terminal given back.
d=$(fresh_dir)
printf '***Mark\r\ntouch ran\r\n' >"$d/selbox1.dat"
menu "$d"
wait_for_screen "Type X to EXIT"
selector=$(pane_process) || fail "no selbox1 below the pane"
kill -KILL "${selector:-none}"
expect_eq "SIGKILL: status" "$(status_of "$d")" 137
expect_eq "SIGKILL: nothing ran" "$(test -e "$d/ran" && echo ran)" ""
expect_eq "SIGKILL: terminal given back" "$(cat "$d/.stty-after")" "$(cat "$d/.stty-before")"

# Signals to dudimenu and the selector at once (as the terminal sends them):
# dudimenu removes its temporary directory and dies of the signal too.
for signal in INT:130 QUIT:131; do
    d=$(fresh_dir)
    mkdir "$d/tmp"
    printf '***Mark\r\ntouch ran\r\n' >"$d/selbox1.dat"
    MENU_ENV="TMPDIR='$d/tmp'" menu "$d"
    wait_for_screen "Type X to EXIT"
    kill -"${signal%:*}" "$(pane_process dudimenu)" "$(pane_process)"
    # SIGINT at the prompt is the break: its key prompt takes a key.
    [ "${signal%:*}" = INT ] && wait_for_key_prompt "$(pane_process)" && tmux_keys q
    expect_eq "SIG${signal%:*}: status" "$(status_of "$d")" "${signal#*:}"
    expect_eq "SIG${signal%:*}: temporary directory removed" "$(ls -A "$d/tmp")" ""
done

# --print: the menu on the terminal, the chosen lines (CR stripped) to the
# command substitution; an output that takes no lines (closed, full, its
# reader gone) is a failure.
d=$(fresh_dir)
printf '***Two lines\r\necho one\r\necho two\r\n' >"$d/selbox1.dat"
tmux_command "$d" "lines=\$('$DUDI_BUILD/dudimenu' --print 2>.err); status=\$?; printf '%s' \"\$lines\" >.lines; (exit \$status)"
wait_for_screen "Type X to EXIT"
tmux_keys 1 Enter
expect_eq "--print: status" "$(status_of "$d")" 0
expect_eq "--print: lines" "$(cat "$d/.lines")" "echo one
echo two"
while IFS='|' read -r what output; do
    [ "$what" != "a full disk" ] || have_full_device "--print to a full disk" || continue
    d=$(fresh_dir)
    printf '***Two lines\r\necho one\r\necho two\r\n' >"$d/selbox1.dat"
    tmux_command "$d" "{ '$DUDI_BUILD/dudimenu' --print 2>.err $output; echo \$? >.print-status; } | sleep 0"
    wait_for_screen "Type X to EXIT"
    tmux_keys 1 Enter
    wait_for_exit "$d"
    expect_eq "--print to $what: status" "$(cat "$d/.print-status")" 1
    expect_eq "--print to $what: said" \
        "$(grep -c 'dudimenu: the chosen lines could not be written to standard output' "$d/.err")" 1
done <<'EOF'
a closed output|>&-
a full disk|>/dev/full
a reader gone|
EOF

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

# Only a hand-off file this run of the selector made is run: stand-ins for
# the selector that leave one older than the run, one with a second name, a
# link, or none (which names where it was looked for). Nothing is run.
d=$(fresh_dir)
mkdir "$d/bin" "$d/work"
printf '***Mark\r\ntouch ran\r\n' >"$d/work/selbox1.dat"
printf 'touch ran\r\n' >"$d/other"
while IFS='|' read -r how said; do
    printf '#!/bin/sh\n[ -e selbox1.dat ] || exec "%s" "$@"\n%s\n' "$DUDI_BUILD/selbox1" "$how" >"$d/bin/selbox1"
    chmod +x "$d/bin/selbox1"
    (cd "$d/work" && DUDI_BIN="$d/bin" "$DUDI_BUILD/dudimenu" </dev/null >/dev/null 2>"$d/.err")
    expect_eq "not this run's: $how" "$?:$(test -e "$d/work/ran" && echo ran):$(grep -c "$said" "$d/.err")" 1::1
done <<EOF
cp -p ../other control.bat|control.bat is not the hand-off file this run of selbox1 made
ln ../other control.bat|control.bat is not the hand-off file this run of selbox1 made
ln -s ../other control.bat|control.bat is not the hand-off file this run of selbox1 made
:|selbox1 left no hand-off file (control.bat in $d/work): nothing is run.
EOF
rm -f "$d/work/control.bat"

# An earlier control.bat that cannot be removed (a directory the user may not
# write): said, and nothing is run, neither the old list nor a new one.
if command -v setpriv >/dev/null && [ "$(id -u)" = 0 ]; then
    d=$(fresh_dir)
    chmod 755 "$d" && chmod o+x "$SCRATCH"
    printf '***Mark\r\ntouch ran\r\n' >"$d/selbox1.dat"
    printf 'touch old\r\n' >"$d/control.bat"
    chmod 644 "$d/selbox1.dat" && chmod 666 "$d/control.bat"
    (cd "$d" && setpriv --reuid=nobody --regid=nogroup --clear-groups "$DUDI_BUILD/dudimenu" </dev/null >/dev/null 2>"$SCRATCH/.err-nobody")
    expect_eq "earlier control.bat kept: status" "$?" 1
    expect_eq "earlier control.bat kept: said" \
        "$(grep -c '^dudimenu: the earlier ./control.bat cannot be removed (Permission denied)' "$SCRATCH/.err-nobody")" 1
    expect_eq "earlier control.bat kept: nothing run" "$(ls "$d")" "$(printf 'control.bat\nselbox1.dat')"
    expect_eq "earlier control.bat kept: as it was" "$(bytes_of "$d/control.bat")" "$(bytes 'touch old\r\n')"
fi

# DUDI_DRIVE_C: drive C's menu and hand-off file are in its root. The check
# of drive B touches none of drive C's files; the run finds the hand-off
# file there and runs it.
d=$(fresh_dir)
mkdir "$d/c" "$d/here"
printf '***Mark\r\ntouch ran\r\n' >"$d/c/selbox1.dat"
printf 'echo old\r\n' >"$d/c/control.bat"
printf 'echo mine\r\n' >"$d/here/control.bat"
MENU_ENV="DUDI_DRIVE_C='$d/c'" menu "$d/here"
wait_for_screen "Type X to EXIT"
expect_eq "drive C: the menu's hand-off file made anew" "$(bytes_of "$d/c/control.bat")" ""
expect_eq "drive C: the working directory's file untouched" "$(bytes_of "$d/here/control.bat")" "$(bytes 'echo mine\r\n')"
tmux_keys 1 Enter
wait_until "drive C: the selection run" test -e "$d/here/ran"
wait_for_screen "Type X to EXIT"
tmux_keys x Enter
expect_eq "drive C: X ends with 0" "$(status_of "$d/here")" 0
expect_eq "drive C: X in drive C's file" "$(bytes_of "$d/c/control.bat")" "$(bytes 'CLS\r\n')"
# The check alone: the selector in a directory of no definition file.
d=$(fresh_dir)
mkdir "$d/c"
printf '***Mark\r\ntouch ran\r\n' >"$d/c/selbox1.dat"
printf 'echo old\r\n' >"$d/c/control.bat"
(cd "$d" && DUDI_DRIVE_C="$d/c" DUDI_DRIVE_B=/nonexistent "$DUDI_BUILD/dudimenu" </dev/null >/dev/null 2>&1)
expect_eq "drive C: the check touches none of its files" \
    "$?:$(bytes_of "$d/c/control.bat")" "1:$(bytes 'echo old\r\n')"

# The README's table of error numbers is the one dudimenu is built from.
rows=$(sh "$DUDI_SOURCE/src/dudimenu/generate.sh" rows "$DUDI_BUILD/dudimenu-facts.sh" \
    "$DUDI_SOURCE/src/dudimenu/errors.txt")
expect_eq "README's error table as src/dudimenu/errors.txt makes it (cmake --build build --target readme-errors)" \
    "$(sed -n '/^## Error numbers/,/^## /p' "$DUDI_SOURCE/README.md" | grep '^| [0-9]')" "$rows"

# The README's sample error hand-off file is the one the selector writes.
sample=$(sh "$DUDI_SOURCE/src/dudimenu/generate.sh" sample "$DUDI_BUILD/dudimenu-facts.sh")
expect_eq "README's sample error hand-off file as the selector writes it (cmake --build build --target readme-errors)" \
    "$(awk '/^## / { trap = ($0 == "## The error hand-off file") }
            trap && /^    / { print; block = 1; next }
            block { exit }' "$DUDI_SOURCE/README.md")" "$sample"
expect_eq "the sample's number line, blanks and all" "$(printf '%s\n' "$sample" | grep 'error #')" \
    "    REM  error # --->            53 "

finish
