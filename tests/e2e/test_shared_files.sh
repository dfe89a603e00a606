#!/usr/bin/env bash
# The hand-off file in a directory that other runs and other users share:
# two runs writing one file in place, a file moved away or given a second
# name while the menu waits, left-overs that only look like a dead run's,
# a sticky shared directory, a break or an end whose cut fails, a full disk
# with an earlier file, and too few file handles at the start.
source "$(dirname "$0")/lib.sh"

# Rounds of each race (DUDI_RACE_ROUNDS to take more).
rounds=${DUDI_RACE_ROUNDS:-100}
as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
# nobody_start DIR: SELBOX1 as nobody in DIR/w (drive B in DIR/b), its input
# the FIFO DIR/in on descriptor 3, its output in DIR/out; sets pid and
# returns once it waits for the answer.
nobody_start() {
    [ -p "$1/in" ] || mkfifo "$1/in"
    (cd "$1/w" && DUDI_DRIVE_B="$1/b" exec setpriv --reuid=65534 --regid=65534 --clear-groups \
        "$DUDI_BUILD/selbox1" <"$1/in" >"$1/out") &
    pid=$!
    exec 3>"$1/in"
    wait_for_key_wait "$pid"
}
staging_count() { ls -A "$1" | grep -c '^\.control\.bat\.'; }

# in_place_races NAME ROUNDS DIR [RUNNER...]: ROUNDS times two runs in DIR
# (drive B in DIR/../b), answered at the same moment with selections 1 and 2;
# checks that each time the file holds one run's list whole.
in_place_races() {
    local name=$1 rounds=$2 dir=$3 round
    shift 3
    local base
    base=$(dirname "$dir")
    list_of 1 >"$base/.list1"
    list_of 2 >"$base/.list2"
    local mixed=0 one=0 two=0 empty=0
    for round in $(seq 1 "$rounds"); do
        printf 'old\r\n' >"$dir/control.bat"
        two_runs_at_once "$dir" "$base" "$@"
        if cmp -s "$dir/control.bat" "$base/.list1"; then
            one=$((one + 1))
        elif cmp -s "$dir/control.bat" "$base/.list2"; then
            two=$((two + 1))
        elif [ ! -s "$dir/control.bat" ]; then
            empty=$((empty + 1))
        else
            mixed=$((mixed + 1))
        fi
    done
    echo "$name, $rounds races in place: list 1 $one, list 2 $two, empty $empty, mixed $mixed"
    expect_eq "$name, $rounds races in place: never a mixed list" "$mixed" 0
    expect_eq "$name: no error hand-off file" "$(ls -A "$base/b")" ""
    expect_eq "$name: nothing beside it" "$(staging_count "$dir")" 0
}

# no_inode_disk DIR: DIR/b and DIR/disk, a small tmpfs whose inodes are all
# used once it holds the long menu and control.bat; fails where it cannot be
# mounted.
no_inode_disk() {
    mkdir "$1/disk" "$1/b"
    mount -t tmpfs -o size=1m,nr_inodes=8 tmpfs "$1/disk" 2>/dev/null || return
    long_menu >"$1/disk/selbox1.dat"
    printf 'old\r\n' >"$1/disk/control.bat"
    local i
    for i in $(seq 1 20); do (: >"$1/disk/f$i") 2>/dev/null || break; done
}

chmod 0755 "$SCRATCH"
if as_nobody true 2>/dev/null; then
    # A directory the user may not write: written in place, one run at a time.
    d=$(fresh_dir)
    mkdir "$d/w" "$d/b"
    chmod 0755 "$d" "$d/w"
    chmod 0777 "$d/b"
    long_menu >"$d/w/selbox1.dat"
    printf 'old\r\n' >"$d/w/control.bat"
    chmod 0666 "$d/w/control.bat"
    in_place_races "directory not writable" "$rounds" "$d/w" setpriv --reuid=65534 --regid=65534 \
        --clear-groups

    # Moved away while the menu waits, and a new control.bat put in its place:
    # the moved file is never written, the new one keeps its content, and the
    # directory's refusal is the error (75 at 621).
    printf 'old\r\n' >"$d/w/control.bat"
    nobody_start "$d"
    mv "$d/w/control.bat" "$d/w/notes.txt"
    printf 'new\r\n' >"$d/w/control.bat"
    chmod 0666 "$d/w/control.bat"
    printf 'X\r' >&3
    wait "$pid"
    exec 3>&-
    expect_eq "moved while waiting: the moved file untouched" "$(bytes_of "$d/w/notes.txt")" \
        "$(bytes 'old\r\n')"
    expect_eq "moved while waiting: the new file untouched" "$(bytes_of "$d/w/control.bat")" \
        "$(bytes 'new\r\n')"
    expect_eq "moved while waiting: 75 at 621" "$(bytes_of "$d/b/control.bat")" "$(trap_file 75 621)"

    # A second name made while the menu waits: neither name is written.
    rm -f "$d/b/control.bat" "$d/w/notes.txt"
    printf 'old\r\n' >"$d/w/control.bat"
    nobody_start "$d"
    ln "$d/w/control.bat" "$d/w/keep.bat"
    printf '1\r' >&3
    wait "$pid"
    exec 3>&-
    expect_eq "second name while waiting: both names keep the old list" \
        "$(bytes_of "$d/w/control.bat") $(bytes_of "$d/w/keep.bat")" \
        "$(bytes 'old\r\n') $(bytes 'old\r\n')"
    expect_eq "second name while waiting: 75 at 680" "$(bytes_of "$d/b/control.bat")" \
        "$(trap_file 75 680)"

    # Ctrl+C, and a termination request, where the cut cannot be made (the
    # directory turned read-only, the file has two names): the error file
    # says so, and the old list stays under both names.
    for how in break term; do
        rm -f "$d/b/control.bat"
        chmod 0777 "$d/w"
        nobody_start "$d"
        chmod 0755 "$d/w"
        if [ "$how" = break ]; then printf '1\003' >&3; else kill -TERM "$pid"; fi
        wait "$pid"
        exec 3>&-
        expect_eq "$how with a failing cut: the error file" "$(bytes_of "$d/b/control.bat")" \
            "$(trap_file 75 600)"
        expect_eq "$how with a failing cut: both names kept" \
            "$(bytes_of "$d/w/control.bat") $(bytes_of "$d/w/keep.bat")" \
            "$(bytes 'old\r\n') $(bytes 'old\r\n')"
    done
    rm -f "$d/w/keep.bat"

    # A sticky shared directory and another user's control.bat that anyone
    # may write: the rename over it is refused, and the list is written in
    # place; the file stays that user's.
    d=$(fresh_dir)
    mkdir "$d/shared" "$d/b"
    chmod 1777 "$d/shared"
    chmod 0777 "$d/b"
    printf '***First\r\necho 1\r\n' >"$d/shared/selbox1.dat"
    printf 'old\r\n' >"$d/shared/control.bat"
    chown 65534:65534 "$d/shared/control.bat"
    chmod 0666 "$d/shared/control.bat"
    (cd "$d/shared" && printf '1\r' | DUDI_DRIVE_B="$d/b" setpriv --reuid=4242 --regid=4242 \
        --clear-groups "$DUDI_BUILD/selbox1" >/dev/null)
    expect_eq "sticky directory, another user's file: the list" \
        "$(bytes_of "$d/shared/control.bat")" "$(bytes 'echo 1\r\n')"
    expect_eq "sticky directory: no error" "$(ls -A "$d/b")" ""
    expect_eq "sticky directory: the owner kept" "$(stat -c %u "$d/shared/control.bat")" 65534
    expect_eq "sticky directory: nothing beside it" "$(staging_count "$d/shared")" 0
else
    echo "SKIP: the shared directories need setpriv to run other users"
fi

# No inode left: written in place, one run at a time.
d=$(fresh_dir)
if no_inode_disk "$d"; then
    in_place_races "no inode left" "$rounds" "$d/disk"
    umount "$d/disk"
else
    echo "SKIP: no inode left needs to mount a tmpfs"
fi

# Left-overs of the staging form that are not provably a dead run's are kept:
# a user's file, a link, a FIFO, another user's file, and the file a live
# run holds in another process-id space (its number free in this one); a
# dead run's goes.
d=$(fresh_dir)
mkdir "$d/b"
small_menu >"$d/selbox1.dat"
printf 'notes\r\n' >"$d/.control.bat.4000000.notes"
ln -s selbox1.dat "$d/.control.bat.4000001.1"
mkfifo "$d/.control.bat.4000002.1"
printf 'theirs' >"$d/.control.bat.4000003.1"
chown 65534:65534 "$d/.control.bat.4000003.1"
printf 'left' >"$d/.control.bat.4000004.1"
printf 'live' >"$d/.control.bat.4000005.1"
holder=
if unshare -p -f --mount-proc true 2>/dev/null; then
    unshare -p -f --mount-proc flock "$d/.control.bat.4000005.1" sleep 30 &
    holder=$!
    wait_until "the holder in its own process-id space" sh -c \
        "! flock -n '$d/.control.bat.4000005.1' true"
else
    echo "SKIP: a live run in another process-id space needs unshare -p"
fi
(cd "$d" && printf '1\r' | DUDI_DRIVE_B="$d/b" "$DUDI_BUILD/selbox1" >/dev/null)
expect_eq "look-alikes: the list" "$(bytes_of "$d/control.bat")" "$(bytes 'echo 1\r\n')"
expect_eq "look-alikes: kept, the dead run's gone" \
    "$(ls -A "$d" | grep '^\.control\.bat\.' | tr '\n' ' ')" \
    ".control.bat.4000000.notes .control.bat.4000001.1 .control.bat.4000002.1 .control.bat.4000003.1 $([ -n "$holder" ] && echo '.control.bat.4000005.1 ')"
if [ -n "$holder" ]; then
    kill "$holder" 2>/dev/null
    wait "$holder" 2>/dev/null
fi

# A full disk with an earlier file: the cut frees its room, so a list that
# fits it is written whole; the same for the error file.
d=$(fresh_dir)
mkdir "$d/disk" "$d/b"
if mount -t tmpfs -o size=16k tmpfs "$d/disk" 2>/dev/null; then
    printf '***First\r\necho 1\r\n' >"$d/disk/selbox1.dat"
    for answer in X 1; do
        head -c 8000 /dev/zero >"$d/disk/control.bat"
        head -c 100000 /dev/zero >"$d/disk/fill" 2>/dev/null
        (cd "$d/disk" && printf '%s\r' "$answer" | DUDI_DRIVE_B="$d/b" "$DUDI_BUILD/selbox1" >/dev/null)
        rm -f "$d/disk/fill"
        expect_eq "full disk, answer $answer: the list whole" "$(bytes_of "$d/disk/control.bat")" \
            "$(if [ $answer = X ]; then bytes 'CLS\r\n'; else bytes 'echo 1\r\n'; fi)"
        expect_eq "full disk, answer $answer: no error" "$(ls -A "$d/b")" ""
    done
    rm "$d/disk/selbox1.dat" "$d/disk/control.bat"
    head -c 8000 /dev/zero >"$d/disk/control.bat"
    head -c 100000 /dev/zero >"$d/disk/fill" 2>/dev/null
    (cd "$d" && DUDI_DRIVE_B="$d/disk" "$DUDI_BUILD/selbox1" </dev/null >/dev/null)
    expect_eq "full disk, the error file: whole" "$(bytes_of "$d/disk/control.bat")" \
        "$(trap_file 53 60)"
    umount "$d/disk"
else
    echo "SKIP: the full disk needs to mount a tmpfs"
fi

# dudicheck's files go by the same rule: root's --fix over another user's
# file keeps that user's owner and mode; killed while it writes, it leaves
# nothing behind for good (the next run's staging sweeps what a named staging
# file left).
d=$(fresh_dir)
cp "$DUDI_SOURCE/examples/selbox1.dat" "$d/menu.dat"
printf 'old' >"$d/fixed.dat"
chown 65534:65534 "$d/fixed.dat"
chmod 0640 "$d/fixed.dat"
"$DUDI_BUILD/dudicheck" --fix "$d/fixed.dat" "$d/menu.dat" >/dev/null
expect_eq "dudicheck --fix by root over another user's file: owner and mode kept" \
    "$(stat -c '%u %a' "$d/fixed.dat")" "65534 640"
for round in $(seq 1 40); do
    "$DUDI_BUILD/dudicheck" --preview --svg "$d/menu.svg" "$d/menu.dat" >/dev/null &
    perl -e 'select(undef, undef, undef, rand(0.01)); kill $ARGV[1], $ARGV[0]' "$!" \
        "$(if [ $((round % 2)) = 0 ]; then echo TERM; else echo HUP; fi)"
    wait 2>/dev/null
done
"$DUDI_BUILD/dudicheck" --preview --svg "$d/menu.svg" "$d/menu.dat" >/dev/null
expect_eq "dudicheck killed 40 times while it writes: nothing left beside the picture" \
    "$(ls -A "$d" | grep -c '^\.menu\.svg')" 0
expect_eq "dudicheck: the picture whole" "$(tail -c 7 "$d/menu.svg")" "</svg>"
printf 'old picture' >"$d/limited.svg"
(ulimit -f 1 && "$DUDI_BUILD/dudicheck" --preview --svg "$d/limited.svg" "$d/menu.dat" >/dev/null \
    2>"$d/err")
expect_eq "dudicheck past a file-size limit: status" "$?" 2
expect_eq "dudicheck past a file-size limit: said so" "$(cat "$d/err")" \
    "dudicheck: $d/limited.svg: File too large"
expect_eq "dudicheck past a file-size limit: the old file kept, nothing beside it" \
    "$(cat "$d/limited.svg") $(ls -A "$d" | grep -c '^\.limited')" "old picture 0"

# Too few file handles at the start: the directories cannot be opened, and
# the failure says why (67, Too many files), not that a disk is not ready.
# (A sanitized build needs handles of its own to start.)
if grep -qa __asan_init "$DUDI_BUILD/selbox1"; then
    echo "SKIP: a sanitized build cannot start with so few file handles"
else
    d=$(fresh_dir)
    small_menu >"$d/selbox1.dat"
    for n in 4 5 6; do
        (cd "$d" && printf 'X\r' | (ulimit -n "$n" && exec "$DUDI_BUILD/selbox1") >"$d/out" 2>&1)
        expect_eq "ulimit -n $n: Too many files" "$(fatal_report "$d/out" | sed 's/ in line.*//')" \
            "Too many files"
    done
fi

finish
