#!/usr/bin/env bash
# The replacement of control.bat by the Windows programs under Wine, beside
# other runs: the opening while another run's move onto the name is under
# way; a run killed while its list is staged; a live run's staging file kept by a run under another wineserver, and
# one that a run of the POSIX build holds (a stand-in that holds it as that
# build does, an open file lock and a record lock), and the other way round,
# a live run's staging file kept by a run of the POSIX build; look-alikes of the
# staging name that the host made (a link, a FIFO); a full disk with an
# earlier control.bat; two runs writing the
# same file in place at once on a disk with no new file left; a second name
# made, and the file moved away, while the menu waits there.
#
# Needs DUDI_WINDOWS_BUILD (the mingw-w64 build directory) and WINEPREFIX (a
# prefix that wineboot has made; no persistent wineserver running).
# DUDI_REPLACEMENT_ROUNDS (30 unless set) is the number of rounds of each race;
# DUDI_POSIX_BUILD (build-ci unless set) the build of the POSIX programs.
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/wine_lib.sh" replacement
# A run that has ended makes a write to its input fail, not the script end.
trap '' PIPE
rounds=${DUDI_REPLACEMENT_ROUNDS:-30}

# piped_run DIR KEYS [EXITDIR]: selbox1.exe in DIR (the current directory)
# with the keys KEYS on a pipe; its exit code in EXITDIR/.exit (DIR unless given).
piped_run() {
    (cd "$1" && printf "$2" | "$WINE" "$DUDI_WINDOWS_BUILD/selbox1.exe" >/dev/null 2>&1
        echo $? >"${3:-$1}/.exit")
}

# An old file: last written two minutes ago, past the moment of its making.
make_old() { touch -d '2 minutes ago' "$@"; }

# The opening of control.bat (statement 320) while another run's close moves
# its list onto the name again and again: never refused.
d=$(fresh_dir)
printf '***First\r\necho 1\r\n' >"$d/selbox1.dat"
MOVER="$SCRATCH/mover.exe"
x86_64-w64-mingw32-g++-posix -municode -O2 -Wall -Wextra -Werror -static -o "$MOVER" \
    "$(dirname "${BASH_SOURCE[0]}")/mover.cpp"
expect_eq "mover built" "$?" 0
(cd "$d" && exec "$WINE" "$MOVER" control.bat stop) &
mover=$!
wait_until "the mover's first move" test -f "$d/control.bat"
refused=0
for round in $(seq 1 "$rounds"); do
    piped_run "$d" '1\r'
    if [ "$(cat "$d/.exit")" != 0 ] || [ -n "$(ls -A "$d/b")" ]; then
        refused=$((refused + 1))
        rm -f "$d/b/"*
    fi
done
touch "$d/stop"
wait "$mover"
expect_eq "the mover moved" "$?" 0
expect_eq "$rounds openings beside a mover: none refused" "$refused" 0
expect_eq "beside a mover: no staging file left" "$(ls -A "$d" | grep -c '^\.control')" 0

# A live run under another wineserver (a second prefix, made as links to the
# first but with registry files of its own) stages its list; a run here
# clears the left-overs beside control.bat and writes its own list. The
# live run's staging file, old as it is, stays, and its list then takes the
# name whole; a dead run's left-over goes.
prefix2="$SCRATCH/prefix2"
cp -al "$WINEPREFIX" "$prefix2"
for f in system.reg user.reg userdef.reg; do
    cp --remove-destination "$WINEPREFIX/$f" "$prefix2/$f"
done
rm -f "$prefix2/dosdevices/b:"
d=$(fresh_dir)
menu12 >"$d/selbox1.dat"
printf 'old\r\n' >"$d/control.bat"
(cd "$d" && DUDI_LIVE_RUN=1 WINEPREFIX="$prefix2" exec "$WINE" \
    "$DUDI_WINDOWS_BUILD/dudi_windows_tests.exe" --gtest_filter='WindowsLiveRun.*' \
    >"$d/live.out" 2>&1) &
live=$!
wait_until "the live run's staging file" test -f "$d/staged"
staged=$(ls -A "$d" | grep '^\.control\.bat\.')
expect_eq "the live run's staging file" "$(wc -l <<<"$staged")" 1
make_old "$d/$staged"
printf 'left\r\n' >"$d/.control.bat.4000000.1"
make_old "$d/.control.bat.4000000.1"
piped_run "$d" '2\r'
expect_eq "beside a live run: exit code" "$(cat "$d/.exit")" 0
expect_eq "beside a live run: its own list" "$(bytes_of "$d/control.bat")" "$(bytes 'echo 2\r\n')"
expect_eq "beside a live run: the live run's staging file kept" "$(test -f "$d/$staged" && echo kept)" kept
expect_eq "beside a live run: a dead run's left-over removed" \
    "$(bytes_of "$d/.control.bat.4000000.1")" "<absent>"
touch "$d/go"
wait "$live"
expect_eq "the live run: exit code" "$?" 0
expect_eq "the live run: its list whole" "$(bytes_of "$d/control.bat")" "$(bytes 'echo held\r\n')"
expect_eq "the live run: nothing staged left" "$(ls -A "$d" | grep -c '^\.control')" 0
WINEPREFIX="$prefix2" wineserver -k 2>/dev/null
WINEPREFIX="$prefix2" wineserver -w 2>/dev/null

# A run killed while its list is staged leaves no staging file: the system
# deletes it as the process goes.
d=$(fresh_dir)
printf 'old\r\n' >"$d/control.bat"
(cd "$d" && DUDI_LIVE_RUN=1 exec "$WINE" "$DUDI_WINDOWS_BUILD/dudi_windows_tests.exe" \
    --gtest_filter='WindowsLiveRun.*' >"$d/live.out" 2>&1) &
live=$!
wait_until "the killed run's staging file" test -f "$d/staged"
kill -KILL "$live"
wait "$live" 2>/dev/null
no_staging() { ! ls -A "$d" | grep -q '^\.control'; }
wait_until "the killed run's staging file gone" no_staging
expect_eq "a killed run: control.bat as it was" "$(bytes_of "$d/control.bat")" "$(bytes 'old\r\n')"

# A live run of the POSIX build on the same folder holds its named staging
# file by an open file lock and a record lock on every byte.
d=$(fresh_dir)
menu12 >"$d/selbox1.dat"
linux_staging="$d/.control.bat.4000001.1"
printf 'echo linux\r\n' >"$linux_staging"
make_old "$linux_staging"
mkfifo "$d/release"
python3 - "$linux_staging" "$d/held" "$d/release" <<'EOF' &
import fcntl, os, sys
fd = os.open(sys.argv[1], os.O_WRONLY)
fcntl.flock(fd, fcntl.LOCK_EX)
fcntl.lockf(fd, fcntl.LOCK_EX)
open(sys.argv[2], "w").close()
open(sys.argv[3]).read()
EOF
holder=$!
wait_until "the POSIX run's hold" test -f "$d/held"
piped_run "$d" '3\r'
expect_eq "beside a POSIX run: exit code" "$(cat "$d/.exit")" 0
expect_eq "beside a POSIX run: its own list" "$(bytes_of "$d/control.bat")" "$(bytes 'echo 3\r\n')"
expect_eq "beside a POSIX run: its staging file kept" "$(bytes_of "$linux_staging")" \
    "$(bytes 'echo linux\r\n')"
: >"$d/release"
wait "$holder"

# The other way round: a run of the POSIX build (DUDI_POSIX_BUILD, build-ci
# unless set: the build the main tests made) clears the left-overs beside a
# live Windows run's staging file, and keeps it.
posix_selbox1="${DUDI_POSIX_BUILD:-build-ci}/selbox1"
if [ -x "$posix_selbox1" ]; then
    posix_selbox1=$(cd "$(dirname "$posix_selbox1")" && pwd)/selbox1
    d=$(fresh_dir)
    menu12 >"$d/selbox1.dat"
    (cd "$d" && DUDI_LIVE_RUN=1 exec "$WINE" "$DUDI_WINDOWS_BUILD/dudi_windows_tests.exe" \
        --gtest_filter='WindowsLiveRun.*' >"$d/live.out" 2>&1) &
    live=$!
    wait_until "the live run's staging file" test -f "$d/staged"
    staged=$(ls -A "$d" | grep '^\.control\.bat\.')
    make_old "$d/$staged"
    printf 'left\r\n' >"$d/.control.bat.4000000.1"
    make_old "$d/.control.bat.4000000.1"
    (cd "$d" && printf '4\r' | "$posix_selbox1" >/dev/null 2>&1)
    expect_eq "POSIX run beside a live one: exit code" "$?" 0
    expect_eq "POSIX run beside a live one: its list" "$(bytes_of "$d/control.bat")" \
        "$(bytes 'echo 4\r\n')"
    expect_eq "POSIX run beside a live one: the live run's staging file kept" \
        "$(test -f "$d/$staged" && echo kept)" kept
    expect_eq "POSIX run beside a live one: a dead run's left-over removed" \
        "$(bytes_of "$d/.control.bat.4000000.1")" "<absent>"
    touch "$d/go"
    wait "$live"
    expect_eq "the live run beside a POSIX run: its list whole" "$(bytes_of "$d/control.bat")" \
        "$(bytes 'echo held\r\n')"
else
    echo "SKIP: no POSIX build at $posix_selbox1 (DUDI_POSIX_BUILD)"
fi

# Look-alikes made by the host, which Wine shows as what they stand for: a
# symbolic link of the staging name form, a FIFO and another user's file
# (where the test may give it one) stay, and the file the link points to is
# never removed; control.bat itself a link is replaced by
# the list, what it points to untouched.
d=$(fresh_dir)
printf '***First\r\necho 1\r\n' >"$d/selbox1.dat"
printf 'victim\r\n' >"$d/victim"
printf 'notes\r\n' >"$d/notes"
ln -s victim "$d/.control.bat.4000009.1"
mkfifo "$d/.control.bat.4000010.1"
ln -s notes "$d/control.bat"
printf 'theirs\r\n' >"$d/.control.bat.4000011.1"
others=$(chown 65534:65534 "$d/.control.bat.4000011.1" 2>/dev/null && echo kept || echo none)
[ "$others" = none ] && rm -f "$d/.control.bat.4000011.1"
make_old "$d/victim" "$d/notes" "$d/.control.bat.4000010.1" "$d/.control.bat.4000011.1" 2>/dev/null
touch -h -d '2 minutes ago' "$d/.control.bat.4000009.1"
piped_run "$d" '1\r'
expect_eq "look-alikes: exit code" "$(cat "$d/.exit")" 0
expect_eq "look-alikes: the link kept" "$(readlink "$d/.control.bat.4000009.1")" victim
expect_eq "look-alikes: what it points to kept" "$(bytes_of "$d/victim")" "$(bytes 'victim\r\n')"
expect_eq "look-alikes: the FIFO kept" "$(test -p "$d/.control.bat.4000010.1" && echo kept)" kept
expect_eq "look-alikes: another user's file" \
    "$(test -f "$d/.control.bat.4000011.1" && echo kept || echo none)" "$others"
expect_eq "look-alikes: control.bat no link now" "$(test -L "$d/control.bat" || echo file)" file
expect_eq "look-alikes: the list" "$(bytes_of "$d/control.bat")" "$(bytes 'echo 1\r\n')"
expect_eq "look-alikes: what control.bat pointed to untouched" "$(bytes_of "$d/notes")" \
    "$(bytes 'notes\r\n')"

# A full disk with an earlier control.bat: the new list is staged while the
# old one still holds its room, so the cut is made first and the list
# written again; X and a short list are written whole, and no error file.
d=$(fresh_dir)
mkdir "$d/disk"
if mount -t tmpfs -o size=16k tmpfs "$d/disk" 2>/dev/null; then
    printf '***First\r\necho 1\r\n' >"$d/disk/selbox1.dat"
    for answer in x 1; do
        list='CLS\r\n'
        [ "$answer" = 1 ] && list='echo 1\r\n'
        head -c 8000 /dev/zero | tr '\0' x >"$d/disk/control.bat"
        rm -f "$d/disk/fill"
        head -c 100000 /dev/zero >"$d/disk/fill" 2>/dev/null
        piped_run "$d/disk" "$answer\r" "$d"
        expect_eq "full disk, answer $answer: exit code" "$(cat "$d/.exit")" 0
        expect_eq "full disk, answer $answer: no error file" "$(ls -A "$d/b")" ""
        expect_eq "full disk, answer $answer: the list" "$(bytes_of "$d/disk/control.bat")" \
            "$(bytes "$list")"
    done
    umount "$d/disk"
else
    echo "SKIP: the full disk needs to mount a tmpfs"
fi

# In place, on a disk with no new file left (a tmpfs of 16 inodes, filled):
# two runs writing control.bat at once leave one run's whole list, and never
# a mix of both; a second name made while the menu waits keeps its content;
# a file moved away while the menu waits is left alone, and the list goes to
# the new file at the name.
d=$(fresh_dir)
mkdir "$d/disk"
if mount -t tmpfs -o size=2m,nr_inodes=16 tmpfs "$d/disk" 2>/dev/null; then
    disk="$d/disk"
    {
        printf '***First\r\n'
        for i in $(seq 1 15); do printf 'echo %01500d\r\n' 1; done
        printf '***Second\r\n'
        for i in $(seq 1 15); do printf 'echo %01500d\r\n' 2; done
    } >"$disk/selbox1.dat"
    list() { for i in $(seq 1 15); do printf 'echo %01500d\r\n' "$1"; done; }
    list 1 >"$d/list1"
    list 2 >"$d/list2"
    printf 'old\r\n' >"$disk/control.bat"
    for i in $(seq 1 40); do (: >"$disk/f$i") 2>/dev/null || break; done
    mkfifo "$d/in1" "$d/in2"
    mixed=0
    for round in $(seq 1 "$rounds"); do
        race_round "$disk" "$d"
        if ! cmp -s "$disk/control.bat" "$d/list1" && ! cmp -s "$disk/control.bat" "$d/list2"; then
            mixed=$((mixed + 1))
        fi
    done
    echo "in place: $mixed of $rounds races mixed"
    expect_eq "$rounds races in place: one whole list each time" "$mixed" 0
    expect_eq "races in place: no error hand-off file" "$(ls -A "$d/b")" ""

    # A second name made while the menu waits: neither name is written.
    printf 'old\r\n' >"$disk/control.bat"
    mkfifo "$d/in"
    rm -f "$d/out"
    (cd "$disk" && exec "$WINE" "$DUDI_WINDOWS_BUILD/selbox1.exe" <"$d/in" >"$d/out" 2>/dev/null) &
    pid=$!
    exec 3>"$d/in"
    wait_for_file "$d/out" "Type X to EXIT"
    rm "$disk/f1" # the second name takes the room of a file here
    ln "$disk/control.bat" "$disk/notes.bat"
    printf '1\r' >&3
    exec 3>&-
    wait "$pid"
    expect_eq "a second name made meanwhile: it keeps its content" \
        "$(bytes_of "$disk/notes.bat")" "$(bytes 'old\r\n')"
    expect_eq "a second name made meanwhile: control.bat keeps it too" \
        "$(bytes_of "$disk/control.bat")" "$(bytes 'old\r\n')"
    rm -f "$disk/notes.bat" "$d/b/"*
    for i in $(seq 41 60); do (: >"$disk/f$i") 2>/dev/null || break; done

    # Moved away while the menu waits, a new control.bat put in its place,
    # and room for one more file: the moved file keeps its content.
    printf 'notes\r\n' >"$disk/control.bat"
    rm -f "$d/out"
    (cd "$disk" && exec "$WINE" "$DUDI_WINDOWS_BUILD/selbox1.exe" <"$d/in" >"$d/out" 2>/dev/null) &
    pid=$!
    exec 3>"$d/in"
    wait_for_file "$d/out" "Type X to EXIT"
    mv "$disk/control.bat" "$disk/notes.bat"
    rm -f "$disk/f2" "$disk/f3" # room for the new file and a staging file
    printf 'new\r\n' >"$disk/control.bat"
    printf '2\r' >&3
    exec 3>&-
    wait "$pid"
    expect_eq "moved away meanwhile: exit code" "$?" 0
    expect_eq "moved away meanwhile: the moved file untouched" \
        "$(bytes_of "$disk/notes.bat")" "$(bytes 'notes\r\n')"
    expect_eq "moved away meanwhile: the list at the name" \
        "$(cmp -s "$disk/control.bat" "$d/list2" && echo whole)" whole
    umount "$disk"
else
    echo "SKIP: writing in place needs to mount a tmpfs"
fi

finish
