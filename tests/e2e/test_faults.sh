#!/usr/bin/env bash
# Faults of the machine under the real program: a drive that goes away while
# the menu waits, directories where files are expected, and a disk that is
# full before the hand-off file is even created or only until its old content
# is cut. (The disk filling during the write-out is in test_trap.sh, a
# read-only hand-off file in test_pipes.sh.)
source "$(dirname "$0")/lib.sh"

# Drive B is there when the menu comes up and gone when the answer fails
# (40000: 6 at 630): the trap finds the drive not ready, 71 at 870.
d=$(fresh_dir)
mkdir "$d/b"
small_menu >"$d/selbox1.dat"
printf 'old\r\n' >"$d/control.bat"
piped_start "$d"
rmdir "$d/b"
printf '40000\r' >&3
wait "$pid"
expect_eq "drive B gone before the trap: exit code" "$?" 0
exec 3>&-
expect_eq "drive B gone before the trap: 71 at 870" "$(fatal_report "$d/out")" \
    "Disk not ready in line 870 of module SELBOX1 "
expect_eq "drive B gone before the trap: control.bat cut" "$(bytes_of "$d/control.bat")" "$(bytes '')"

# The same in a terminal: the report, the key prompt, the terminal as it was.
d=$(fresh_dir)
mkdir "$d/b"
small_menu >"$d/selbox1.dat"
tmux_start "$d" selbox1 "DUDI_DRIVE_B=$d/b"
pid=$(program_pid "$d")
wait_for_screen "Type X to EXIT"
rmdir "$d/b"
tmux_keys 4 0 0 0 0 Enter
wait_for_screen "Disk not ready in line 870 of module SELBOX1  at address "
wait_for_key_prompt "$pid"
tmux_keys q
wait_for_exit "$d"
expect_eq "drive B gone, in a terminal: exit code" "$(cat "$d/.exit")" 0
expect_eq "drive B gone, in a terminal: terminal restored" \
    "$(cat "$d/.stty-after")" "$(cat "$d/.stty-before")"
expect_eq "drive B gone, in a terminal: control.bat empty" "$(bytes_of "$d/control.bat")" "$(bytes '')"

# Directories where files are expected.
d=$(fresh_dir)
mkdir "$d/b" "$d/selbox1.dat"
(cd "$d" && printf 'X\r' | DUDI_DRIVE_B="$d/b" "$DUDI_BUILD/selbox1" >/dev/null)
expect_eq "definition file a directory: 75 at 60" "$(bytes_of "$d/b/control.bat")" "$(trap_file 75 60)"
expect_eq "definition file a directory: control.bat not made" "$(bytes_of "$d/control.bat")" "<absent>"

d=$(fresh_dir)
mkdir "$d/b" "$d/control.bat"
small_menu >"$d/selbox1.dat"
(cd "$d" && printf 'X\r' | DUDI_DRIVE_B="$d/b" "$DUDI_BUILD/selbox1" >/dev/null)
expect_eq "control.bat a directory: 75 at 320" "$(bytes_of "$d/b/control.bat")" "$(trap_file 75 320)"
expect_eq "control.bat a directory: still a directory" "$([ -d "$d/control.bat" ] && echo dir)" dir

d=$(fresh_dir)
mkdir -p "$d/b/control.bat"
(cd "$d" && DUDI_DRIVE_B="$d/b" "$DUDI_BUILD/selbox1" </dev/null >"$d/out")
expect_eq "b:control.bat a directory (after 53 at 60): fatal 75 at 870" "$(fatal_report "$d/out")" \
    "Path/File access error in line 870 of module SELBOX1 "

# A disk that cannot take another file: a tmpfs whose every inode is used, so
# that control.bat cannot be created (67 at 320); an old control.bat there
# with one name is written where it stands, one with a second name is never
# written in place (67 at 320, both names kept). And a full disk on which the
# old control.bat's blocks are all that is left, freed by the cut before the
# first write-out, so that the answer is written.
d=$(fresh_dir)
mkdir "$d/disk" "$d/b"
if mount -t tmpfs -o size=256k,nr_inodes=8 tmpfs "$d/disk" 2>/dev/null; then
    small_menu >"$d/disk/selbox1.dat"
    printf 'old\r\n' >"$d/disk/control.bat"
    ln "$d/disk/control.bat" "$d/disk/keep.bat"
    for i in $(seq 1 20); do (: >"$d/disk/f$i") 2>/dev/null || break; done
    (cd "$d/disk" && printf 'X\r' | DUDI_DRIVE_B="$d/b" "$DUDI_BUILD/selbox1" >/dev/null)
    expect_eq "no inode left, control.bat with two names: 67 at 320" \
        "$(bytes_of "$d/b/control.bat")" "$(trap_file 67 320)"
    expect_eq "no inode left, control.bat with two names: kept" \
        "$(bytes_of "$d/disk/control.bat")$(bytes_of "$d/disk/keep.bat")" "$(bytes 'old\r\n')$(bytes 'old\r\n')"
    rm "$d/b/control.bat" "$d/disk/keep.bat"
    (cd "$d/disk" && printf 'X\r' | DUDI_DRIVE_B="$d/b" "$DUDI_BUILD/selbox1" >/dev/null)
    expect_eq "no inode left, control.bat with one name: no error" "$(ls -A "$d/b")" ""
    expect_eq "no inode left, control.bat with one name: written in place" \
        "$(bytes_of "$d/disk/control.bat")" "$(bytes 'CLS\r\n')"
    rm "$d/disk/control.bat"
    for i in $(seq 1 20); do (: >"$d/disk/g$i") 2>/dev/null || break; done
    (cd "$d/disk" && printf 'X\r' | DUDI_DRIVE_B="$d/b" "$DUDI_BUILD/selbox1" >/dev/null)
    expect_eq "no inode left: 67 at 320" "$(bytes_of "$d/b/control.bat")" "$(trap_file 67 320)"
    umount "$d/disk"

    d=$(fresh_dir)
    mkdir "$d/disk" "$d/b"
    mount -t tmpfs -o size=64k tmpfs "$d/disk"
    {
        printf '***Long\r\n'
        for i in $(seq 1 15); do printf 'echo this is line %02d of a long selection\r\n' "$i"; done
    } >"$d/disk/selbox1.dat"
    head -c 16384 /dev/zero | tr '\0' 'o' >"$d/disk/control.bat"
    dd if=/dev/zero of="$d/disk/fill" bs=4096 2>/dev/null
    (cd "$d/disk" && printf '1\r' | DUDI_DRIVE_B="$d/b" "$DUDI_BUILD/selbox1" >/dev/null)
    expect_eq "full disk but an old control.bat: no error" "$(ls -A "$d/b")" ""
    expect_eq "full disk but an old control.bat: the selection written" \
        "$(head -c 40 "$d/disk/control.bat")" "echo this is line 01 of a long selection"
    expect_eq "full disk but an old control.bat: its size" "$(file_size "$d/disk/control.bat")" $((15 * 42))
    umount "$d/disk"
else
    echo "SKIP: full-disk cases need to mount a tmpfs (root in a namespace that allows mounts)"
fi

finish
