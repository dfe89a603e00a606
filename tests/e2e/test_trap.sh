#!/usr/bin/env bash
# The error trap against real files, real terminals and a really full disk:
# the error hand-off file byte for byte, or the fatal report, and what
# control.bat holds afterwards.
source "$(dirname "$0")/lib.sh"

menu() { # COUNT
    for i in $(seq 1 "$1"); do printf '***Item %d\r\necho %d\r\n' "$i" "$i"; done
}

# 13 at 220: a colour code with a type mark and no number.
d=$(fresh_dir)
mkdir "$d/b"
printf '***#%%#Payroll\r\npay\r\n' >"$d/selbox1.dat"
(cd "$d" && DUDI_DRIVE_B="$d/b" "$DUDI_BUILD/selbox1" </dev/null >/dev/null)
expect_eq "13 at 220" "$(bytes_of "$d/b/control.bat")" "$(trap_file 13 220)"
expect_eq "13 at 220 leaves control.bat absent" "$(bytes_of "$d/control.bat")" "<absent>"

# 6 at 170: one header line more than a 16-bit count holds.
d=$(fresh_dir)
mkdir "$d/b"
yes $'***\r' | head -n 32768 >"$d/selbox1.dat"
(cd "$d" && DUDI_DRIVE_B="$d/b" "$DUDI_BUILD/selbox1" </dev/null >"$d/out")
expect_eq "6 at 170" "$(bytes_of "$d/b/control.bat")" "$(trap_file 6 170)"
expect_eq "6 at 170 leaves control.bat absent" "$(bytes_of "$d/control.bat")" "<absent>"
expect_eq "6 at 170 draws nothing" "$(bytes_of "$d/out")" "$(bytes '')"

# 5 at 790 in a real terminal: the menu drawn up to the failing entry.
d=$(fresh_dir)
printf '***First\r\n***#99#Bad\r\n***Third\r\n' >"$d/selbox1.dat"
mkdir "$d/b"
tmux_start "$d" selbox1 "DUDI_DRIVE_B=$d/b"
wait_for_exit "$d"
expect_eq "5 at 790" "$(bytes_of "$d/b/control.bat")" "$(trap_file 5 790)"
expect_eq "5 at 790: first entry drawn" "$(tmux_screen | sed -n 5p)" "                    1. First"
expect_eq "5 at 790: nothing after it" "$(tmux_screen | sed -n '7,23p' | tr -d ' \n')" ""
expect_eq "5 at 790: control.bat empty" "$(bytes_of "$d/control.bat")" "$(bytes '')"
expect_eq "5 at 790: terminal restored" "$(cat "$d/.stty-after")" "$(cat "$d/.stty-before")"

# A terminal narrower than the menu is a window onto its left 40 columns: no
# wrap, no scroll, no error; the answer works and the terminal comes back.
narrow() { # COUNT ANSWER ROW-5
    local d screen
    d=$(fresh_dir)
    menu "$1" >"$d/selbox1.dat"
    mkdir "$d/b"
    tmux_command "$d" "env DUDI_DRIVE_B='$d/b' '$DUDI_BUILD/selbox1'" 40
    wait_for_screen "Enter your selection please ... ?"
    screen=$(tmux_screen)
    expect_eq "narrow, $1 selections: top row" "$(sed -n 1p <<<"$screen")" \
        "                   ╔════════════════════"
    expect_eq "narrow, $1 selections: row 5" "$(sed -n 5p <<<"$screen")" "$3"
    expect_eq "narrow, $1 selections: prompt row cut at 40" "$(sed -n 22p <<<"$screen")" \
        "     ║ Enter your selection please ... ?"
    expect_eq "narrow, $1 selections: nothing wrapped" "$(sed -n 24,25p <<<"$screen" | tr -d ' \n')" ""
    tmux_keys "$2" Enter
    wait_for_exit "$d"
    expect_eq "narrow, $1 selections: exit code" "$(cat "$d/.exit")" 0
    expect_eq "narrow, $1 selections: hand-off" "$(bytes_of "$d/control.bat")" "$(bytes "echo $2\r\n")"
    expect_eq "narrow, $1 selections: no error hand-off" "$(ls "$d/b")" ""
    expect_eq "narrow, $1 selections: terminal restored" "$(cat "$d/.stty-after")" "$(cat "$d/.stty-before")"
}
narrow 3 2 "                    1. Item 1"
narrow 12 11 "     1. Item 1"

# The fatal report in a terminal: with the key prompt when both standard
# handles are the terminal, without it when standard input is not.
d=$(fresh_dir)
tmux_start "$d" selbox1 "DUDI_DRIVE_B="
wait_for_screen "Device unavailable in line 870 of module SELBOX1  at address "
wait_for_key_prompt "$(program_pid "$d")"
tmux_keys Enter
wait_for_exit "$d"
expect_eq "68 at 870 in a terminal: exit code" "$(cat "$d/.exit")" 0
expect_eq "68 at 870: terminal restored" "$(cat "$d/.stty-after")" "$(cat "$d/.stty-before")"

d=$(fresh_dir)
tmux_command "$d" "DUDI_DRIVE_B=/nonexistent '$DUDI_BUILD/selbox1' </dev/null"
wait_for_exit "$d"
expect_eq "71 at 870, input redirected: report" \
    "$(tmux_screen | grep -c 'Disk not ready in line 870 of module SELBOX1  at address ')" 1
expect_eq "71 at 870, input redirected: no key prompt" "$(tmux_screen | grep -c 'Hit any key')" 0

# A write-protected drive C (its root without the write bit) holding an
# earlier list: nothing on it is written; the cut fails where it is made, 70
# at 621, 680 or 700, and the trap writes drive B's file. All three builds.
protected_c() { # BUILD DEFINITION ANSWER LINE
    local d
    d=$(fresh_dir)
    mkdir "$d/c" "$d/b"
    {
        printf '***Short\r\necho short\r\n***Long\r\n'
        for i in $(seq 1 30); do printf 'echo this is line %02d of a long selection\r\n' "$i"; done
    } >"$d/c/$2"
    printf 'old\r\n' >"$d/c/control.bat"
    chmod 0555 "$d/c"
    (cd "$d" && printf '%s\r' "$3" | DUDI_DRIVE_C="$d/c" DUDI_DRIVE_B="$d/b" "$DUDI_BUILD/$1" >"$d/out")
    expect_eq "C write-protected, $1, $3: 70 at $4" "$(cat "$d/b/"* | tr -d '\r' | sed -n 6,7p | tr -s ' ')" \
        "$(printf 'REM error # ---> 70 \nREM error line ---> %s ' "$4")"
    expect_eq "C write-protected, $1, $3: no report" "$(fatal_report "$d/out")" ""
    expect_eq "C write-protected, $1, $3: the earlier list untouched" "$(bytes_of "$d/c/control.bat")" \
        "$(bytes 'old\r\n')"
    chmod 0755 "$d/c"
}
protected_c selbox1 selbox1.dat X 621
protected_c selbox1 selbox1.dat 1 700
protected_c selbox1 selbox1.dat 2 680
protected_c selbox2 selbox2.dat X 621
protected_c utlbox UTLBOX.DAT 1 700

# Drive B write-protected with an earlier error file: the trap opens it, its
# close fails, and the one report says so at 960; the earlier file untouched.
d=$(fresh_dir)
mkdir "$d/b"
printf 'REM earlier\r\n' >"$d/b/control.bat"
chmod 0555 "$d/b"
(cd "$d" && DUDI_DRIVE_B="$d/b" "$DUDI_BUILD/selbox1" </dev/null >"$d/out")
expect_eq "B write-protected: one report, at 960" "$(tr -d '\r' <"$d/out" | grep -av '^$' | sed 's/ at address .*//')" \
    "Permission denied in line 960 of module SELBOX1 "
expect_eq "B write-protected: the earlier error file untouched" "$(bytes_of "$d/b/control.bat")" \
    "$(bytes 'REM earlier\r\n')"
chmod 0755 "$d/b"

# A really full disk: a small tmpfs holding the working directory.
disk_test() { # NAME SELECTION-LINES ANSWER LINE
    local d
    d=$(fresh_dir)
    mkdir "$d/disk" "$d/b"
    if ! mount -t tmpfs -o size=64k tmpfs "$d/disk" 2>/dev/null; then
        echo "SKIP: full-disk cases need to mount a tmpfs (root in a namespace that allows mounts)"
        return 1
    fi
    {
        printf '***Short\r\necho short\r\n***Long\r\n'
        for i in $(seq 1 30); do printf 'echo this is line %02d of a long selection\r\n' "$i"; done
    } >"$d/disk/selbox1.dat"
    dd if=/dev/zero of="$d/disk/fill" bs=4096 2>/dev/null
    (cd "$d/disk" && printf '%s\r' "$3" | DUDI_DRIVE_B="$d/b" "$DUDI_BUILD/selbox1" >/dev/null)
    expect_eq "$1" "$(bytes_of "$d/b/control.bat")" "$(trap_file 61 "$4")"
    expect_eq "$1: control.bat empty, never a part" "$(file_size "$d/disk/control.bat")" 0
    expect_eq "$1: nothing staged left" "$(ls -A "$d/disk" | grep -c '^\.control')" 0
    # The error hand-off file on the same full disk: the fatal report at 960.
    (cd "$d/disk" && printf 'X\r' | "$DUDI_BUILD/selbox1" >"$d/out")
    expect_eq "$1, error file on the full disk" \
        "$(grep -ac 'Disk full in line 960 of module SELBOX1  at address ' "$d/out")" 1
    umount "$d/disk"
}
if disk_test "full disk at 621" "" X 621; then
    disk_test "full disk at 680" "" 2 680
    disk_test "full disk at 700" "" 1 700
fi

finish
