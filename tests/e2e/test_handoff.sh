#!/usr/bin/env bash
# The hand-off file against a hostile machine: a run killed outright, two runs
# ending at once, a file-size limit, a full disk under the cut, links and
# pipes named control.bat, a directory the user may not write to, and working
# directories that cannot be had or hold a backslash. Whatever happens, the
# caller finds the old file (nothing accepted yet), the complete list, or an
# empty file; never a part of one.
source "$(dirname "$0")/lib.sh"

run_dir() { # a fresh directory with the long menu, drive B and an old control.bat
    local d
    d=$(fresh_dir)
    mkdir "$d/b"
    long_menu >"$d/selbox1.dat"
    printf 'old\r\n' >"$d/control.bat"
    echo "$d"
}

# Killed outright at random moments around the write-out: the old file (killed
# before the answer was taken), the whole list, or an empty file. The answer
# goes in through a FIFO, and the kill follows it after a random pause of up
# to 4 ms, about as long as a whole run.
d=$(run_dir)
list_of 1 >"$d/.list1"
printf 'old\r\n' >"$d/.old"
: >"$d/.empty"
mkfifo "$d/in"
declare -A seen=()
bad=0
for run in $(seq 1 100); do
    printf 'old\r\n' >"$d/control.bat"
    (cd "$d" && DUDI_DRIVE_B="$d/b" exec "$DUDI_BUILD/selbox1" <in >/dev/null) &
    pid=$!
    perl -e 'open(my $f, ">", $ARGV[0]) or die; syswrite($f, "1\r");
             select(undef, undef, undef, rand(0.004)); kill "KILL", $ARGV[1]' "$d/in" "$pid"
    wait "$pid" 2>/dev/null
    if cmp -s "$d/control.bat" "$d/.list1"; then
        seen[whole]=$((${seen[whole]:-0} + 1))
    elif cmp -s "$d/control.bat" "$d/.empty"; then
        seen[empty]=$((${seen[empty]:-0} + 1))
    elif cmp -s "$d/control.bat" "$d/.old"; then
        seen[old]=$((${seen[old]:-0} + 1))
    else
        bad=$((bad + 1))
    fi
done
expect_eq "SIGKILL, 100 runs: never a part of a list" "$bad" 0
echo "SIGKILL, 100 runs: whole ${seen[whole]:-0}, empty ${seen[empty]:-0}, old ${seen[old]:-0}, cut $bad"
expect_eq "SIGKILL: no error hand-off file" "$(ls -A "$d/b")" ""
left=$(ls -A "$d" | grep -c '^\.control\.bat\.')
echo "SIGKILL, 100 runs: $left staging files left"
(cd "$d" && printf 'X\r' | DUDI_DRIVE_B="$d/b" "$DUDI_BUILD/selbox1" >/dev/null)
expect_eq "SIGKILL: the next run leaves no staging file of the killed ones" \
    "$(ls -A "$d" | grep -c '^\.control\.bat\.')" 0

# Two runs ending at the same moment in one directory: one list whole. Both
# wait at the prompt (reading their FIFOs); their answers go in together.
d=$(run_dir)
list_of 1 >"$d/.list1"
list_of 2 >"$d/.list2"
bad=0
for race in $(seq 1 200); do
    two_runs_at_once "$d" "$d"
    if ! cmp -s "$d/control.bat" "$d/.list1" && ! cmp -s "$d/control.bat" "$d/.list2"; then
        bad=$((bad + 1))
    fi
done
expect_eq "200 races: one run's list whole each time" "$bad" 0
echo "200 races: $bad mixed or cut"
expect_eq "races: no staging file left" "$(ls -A "$d" | grep -c '^\.control\.bat\.')" 0
expect_eq "races: no error hand-off file" "$(ls -A "$d/b")" ""

# A file-size limit: the write-out fails with 61 and the run goes on.
d=$(run_dir)
(cd "$d" && ulimit -f 4 && printf '1\r' | DUDI_DRIVE_B="$d/b" "$DUDI_BUILD/selbox1" >/dev/null)
expect_eq "ulimit -f: exit code" "$?" 0
expect_eq "ulimit -f: 61 at 680" "$(bytes_of "$d/b/control.bat")" "$(trap_file 61 680)"
expect_eq "ulimit -f: control.bat empty" "$(bytes_of "$d/control.bat")" "$(bytes '')"
expect_eq "ulimit -f: no staging file left" "$(ls -A "$d" | grep -c '^\.control\.bat\.')" 0

# Links: a symbolic link is replaced by the file, its target untouched; the
# mode of a plain file is kept.
d=$(run_dir)
printf 'target\r\n' >"$d/outside"
rm "$d/control.bat"
ln -s "$d/outside" "$d/control.bat"
(cd "$d" && printf 'X\r' | DUDI_DRIVE_B="$d/b" "$DUDI_BUILD/selbox1" >/dev/null)
expect_eq "symbolic link: replaced by a plain file" "$([ -L "$d/control.bat" ] || echo plain)" plain
expect_eq "symbolic link: the list" "$(bytes_of "$d/control.bat")" "$(bytes 'CLS\r\n')"
expect_eq "symbolic link: the target untouched" "$(bytes_of "$d/outside")" "$(bytes 'target\r\n')"
d=$(run_dir)
chmod 0604 "$d/control.bat"
(cd "$d" && printf 'X\r' | DUDI_DRIVE_B="$d/b" "$DUDI_BUILD/selbox1" >/dev/null)
expect_eq "mode kept" "$(stat -c %a "$d/control.bat")" 604

# A FIFO named control.bat: refused at once (75 at 320), never waited on.
d=$(run_dir)
rm "$d/control.bat"
mkfifo "$d/control.bat"
(cd "$d" && printf 'X\r' | DUDI_DRIVE_B="$d/b" timeout 10 "$DUDI_BUILD/selbox1" >/dev/null)
expect_eq "FIFO: exit code (no timeout)" "$?" 0
expect_eq "FIFO: 75 at 320" "$(bytes_of "$d/b/control.bat")" "$(trap_file 75 320)"
expect_eq "FIFO: still a FIFO" "$([ -p "$d/control.bat" ] && echo fifo)" fifo

# A working directory the user may not write to, and a control.bat there that
# the user may write: written where it stands. With a second name it is never
# written in place: 75 at 320, both names kept; and the same when the
# directory turns read-only while the menu waits: 75 at 621.
d=$(run_dir)
chmod 0755 "$SCRATCH" "$d"
chmod 0777 "$d/b"
chmod 0666 "$d/control.bat"
as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
if as_nobody true 2>/dev/null; then
    (cd "$d" && printf 'X\r' | DUDI_DRIVE_B="$d/b" as_nobody "$DUDI_BUILD/selbox1" >/dev/null)
    expect_eq "directory not writable: no error" "$(ls -A "$d/b")" ""
    expect_eq "directory not writable: control.bat written in place" \
        "$(bytes_of "$d/control.bat")" "$(bytes 'CLS\r\n')"
    expect_eq "directory not writable: nothing beside it" "$(ls -A "$d" | grep -c '^\.control')" 0

    printf 'old\r\n' >"$d/control.bat"
    ln "$d/control.bat" "$d/keep.bat"
    (cd "$d" && printf 'X\r' | DUDI_DRIVE_B="$d/b" as_nobody "$DUDI_BUILD/selbox1" >/dev/null)
    expect_eq "directory not writable, two names: 75 at 320" "$(bytes_of "$d/b/control.bat")" "$(trap_file 75 320)"
    expect_eq "directory not writable, two names: both kept" \
        "$(bytes_of "$d/control.bat") $(bytes_of "$d/keep.bat")" "$(bytes 'old\r\n') $(bytes 'old\r\n')"

    rm "$d/b/control.bat"
    chmod 0777 "$d"
    mkfifo "$d/in"
    (cd "$d" && DUDI_DRIVE_B="$d/b" exec setpriv --reuid=65534 --regid=65534 --clear-groups \
        "$DUDI_BUILD/selbox1" <"$d/in" >/dev/null) &
    pid=$!
    exec 3>"$d/in"
    wait_for_key_wait "$pid"
    chmod 0755 "$d"
    printf 'X\r' >&3
    wait "$pid"
    exec 3>&-
    expect_eq "directory turned read-only, two names: 75 at 621" \
        "$(bytes_of "$d/b/control.bat")" "$(trap_file 75 621)"
    expect_eq "directory turned read-only, two names: both kept" \
        "$(bytes_of "$d/control.bat") $(bytes_of "$d/keep.bat")" "$(bytes 'old\r\n') $(bytes 'old\r\n')"
else
    echo "SKIP: the not-writable directory needs setpriv to run as another user"
fi

# The directory fills up after the opening (no inode left for the new file
# that the cut makes): the cut at the break end empties control.bat where it
# stands, so the old list is never left for the caller, and there is nothing
# to report. (A close that fails at an end with a report is shown on the
# screen: the unit tests make that failure.)
# cut_disk DIR: DIR/b, and DIR/disk a small tmpfs of 16 inodes holding a menu
# of one selection and an old control.bat; fails where it cannot be mounted.
cut_disk() {
    mkdir "$1/disk" "$1/b"
    mount -t tmpfs -o size=256k,nr_inodes=16 tmpfs "$1/disk" 2>/dev/null || return
    printf '***First\r\necho 1\r\n' >"$1/disk/selbox1.dat"
    printf 'old\r\n' >"$1/disk/control.bat"
}
# Takes the last inodes of DIR/disk.
use_up_inodes() { for i in $(seq 1 40); do (: >"$1/disk/f$i") 2>/dev/null || break; done; }
d=$(fresh_dir)
if cut_disk "$d"; then
    piped_start "$d" "$d/disk"
    use_up_inodes "$d"
    printf '1\003' >&3
    wait "$pid"
    expect_eq "cut without a new inode at the break end: exit code" "$?" 0
    exec 3>&-
    expect_eq "cut without a new inode at the break end: nothing to report after *Break*" \
        "$(tr -d '\r' <"$d/out" | grep -a -c 'Disk full')" 0
    expect_eq "cut without a new inode at the break end: control.bat empty" \
        "$(bytes_of "$d/disk/control.bat")" "$(bytes '')"
    umount "$d/disk"
else
    echo "SKIP: the failed cut needs to mount a tmpfs (root in a namespace that allows mounts)"
fi

# The same in a terminal: the key prompt right after *Break*, control.bat
# empty, the terminal as it was. The files the terminal's
# shell writes at the end are made before the disk is filled.
d=$(fresh_dir)
if cut_disk "$d"; then
    tmux_start "$d/disk" selbox1 "DUDI_DRIVE_B=$d/b"
    pid=$(program_pid "$d/disk")
    wait_for_screen "Type X to EXIT"
    touch "$d/disk/.stty-after" "$d/disk/.exit.tmp"
    use_up_inodes "$d"
    tmux_keys 1 C-c
    wait_for_key_prompt "$pid"
    screen=$(tmux_screen | grep -A3 '? 1\*Break\*')
    expect_eq "cut without a new inode at the break end, in a terminal: the key prompt" \
        "$(sed -n 2p <<<"$screen" | grep -o '^Hit any key to return to system')" \
        "Hit any key to return to system"
    tmux_keys q
    wait_for_exit "$d/disk"
    expect_eq "cut without a new inode at the break end, in a terminal: exit code" "$(cat "$d/disk/.exit")" 0
    expect_eq "cut without a new inode at the break end, in a terminal: terminal restored" \
        "$(cat "$d/disk/.stty-after")" "$(cat "$d/disk/.stty-before")"
    expect_eq "cut without a new inode at the break end, in a terminal: control.bat empty" \
        "$(bytes_of "$d/disk/control.bat")" "$(bytes '')"
    tmux_end
    umount "$d/disk"
fi

# A private list stays private: control.bat at 0600 under umask 022 and 000,
# while another user tries again and again to open every file in the
# directory, to read the list or to write into it. It never can, and the list
# keeps its mode.
d=$(run_dir)
chmod 0755 "$SCRATCH"
chmod 0777 "$d"
printf '***Secret\r\necho secret\r\n' >"$d/selbox1.dat"
if setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null; then
    for mask in 022 000; do
        printf 'old\r\n' >"$d/control.bat"
        chmod 0600 "$d/control.bat"
        rm -f "$d/.spied"
        setpriv --reuid=65534 --regid=65534 --clear-groups perl -e '
            my ($dir, $flag) = @ARGV; my $seen = 0;
            while (!-e $flag) {
                opendir(my $h, $dir) or next;
                for my $name (readdir $h) {
                    next if $name eq "selbox1.dat" || $name =~ /^\.\.?$/;
                    if (open(my $f, "<", "$dir/$name")) { local $/; my $c = <$f>; $seen++ if defined $c && $c =~ /secret/ }
                    if (open(my $g, "+<", "$dir/$name")) { $seen++ }
                }
            }
            open(my $o, ">", "$flag.count") or die; print $o $seen;' "$d" "$d/.stop" &
        spy=$!
        for run in $(seq 1 100); do
            (cd "$d" && umask "$mask" && printf '1\r' | DUDI_DRIVE_B="$d/b" "$DUDI_BUILD/selbox1" >/dev/null)
        done
        touch "$d/.stop"
        wait "$spy"
        expect_eq "0600 list, umask $mask, 100 runs: never opened by another user" "$(cat "$d/.stop.count")" 0
        expect_eq "0600 list, umask $mask: its mode kept" "$(stat -c %a "$d/control.bat")" 600
        expect_eq "0600 list, umask $mask: the list" "$(bytes_of "$d/control.bat")" "$(bytes 'echo secret\r\n')"
        rm -f "$d/.stop" "$d/.stop.count"
    done
else
    echo "SKIP: the private list needs setpriv to run another user"
fi

# The working directory renamed while the definition file (a FIFO) is read,
# and another directory put in its place: the run stays in the directory it
# started in.
d=$(fresh_dir)
mkdir "$d/b" "$d/w" "$d/elsewhere"
mkfifo "$d/w/selbox1.dat"
printf 'X\r' >"$d/answer"
(cd "$d/w" && DUDI_DRIVE_B="$d/b" exec "$DUDI_BUILD/selbox1" <"$d/answer" >/dev/null) &
pid=$!
wait_for_wchan "$pid" 'fifo|pipe|partner'
mv "$d/w" "$d/moved"
ln -s "$d/elsewhere" "$d/w"
printf '***First\r\necho 1\r\n' >"$d/moved/selbox1.dat"
wait "$pid"
expect_eq "working directory renamed: the list where the run started" "$(bytes_of "$d/moved/control.bat")" \
    "$(bytes 'CLS\r\n')"
expect_eq "working directory renamed: nothing in the other directory" "$(ls -A "$d/elsewhere")" ""

# control.bat with a second name, and its directory fills up while the menu
# waits (no inode left for the replacement): never written in place, 61 at
# 700, both names keep the earlier list.
d=$(fresh_dir)
if cut_disk "$d"; then
    ln "$d/disk/control.bat" "$d/disk/keep.bat"
    piped_start "$d" "$d/disk"
    use_up_inodes "$d"
    printf '1\r' >&3
    wait "$pid"
    exec 3>&-
    expect_eq "two names, the directory filled: 61 at 700" "$(bytes_of "$d/b/control.bat")" "$(trap_file 61 700)"
    expect_eq "two names, the directory filled: both kept" \
        "$(bytes_of "$d/disk/control.bat") $(bytes_of "$d/disk/keep.bat")" "$(bytes 'old\r\n') $(bytes 'old\r\n')"
    umount "$d/disk"
fi

# Working directories: removed before the start, deeper than the host's
# paths: no current directory (68 at 60), and nothing read or written at the root.
root_had=$(ls -A / | tr '\n' ' ')
d=$(fresh_dir)
mkdir "$d/b" "$d/gone"
(cd "$d/gone" && rmdir "$d/gone" && printf 'X\r' | DUDI_DRIVE_B="$d/b" "$DUDI_BUILD/selbox1" >/dev/null)
expect_eq "removed working directory: 68 at 60" "$(bytes_of "$d/b/control.bat")" "$(trap_file 68 60)"
d=$(fresh_dir)
mkdir "$d/b"
(
    cd "$d" || exit
    name=$(printf 'd%.0s' $(seq 1 200))
    for i in $(seq 1 25); do mkdir "$name" && cd "$name" || exit; done
    printf '***First\r\necho 1\r\n' >selbox1.dat
    printf 'X\r' | DUDI_DRIVE_B="$d/b" "$DUDI_BUILD/selbox1" >/dev/null
)
expect_eq "working directory beyond PATH_MAX: 68 at 60" "$(bytes_of "$d/b/control.bat")" "$(trap_file 68 60)"
expect_eq "nothing made at the root" "$(ls -A / | tr '\n' ' ')" "$root_had"

# A drive whose path is too long for the host: 64 (here for drive B, in the
# trap: the fatal report at 870).
d=$(fresh_dir)
(cd "$d" && DUDI_DRIVE_B="/$(printf 'x%.0s' $(seq 1 5000))" "$DUDI_BUILD/selbox1" </dev/null >"$d/out")
expect_eq "a drive path too long: 64" \
    "$(fatal_report "$d/out")" \
    "Bad file name in line 870 of module SELBOX1 "

# A backslash in a host directory's name is part of that name.
d=$(fresh_dir)
mkdir -p "$d/b" "$d/a\\b" "$d/a/b"
printf '***Right\r\necho right\r\n' >"$d/a\\b/selbox1.dat"
printf '***Wrong\r\necho wrong\r\n' >"$d/a/b/selbox1.dat"
(cd "$d/a\\b" && printf '1\r' | DUDI_DRIVE_B="$d/b" "$DUDI_BUILD/selbox1" >/dev/null)
expect_eq "a\\b: its own definition file and hand-off file" "$(bytes_of "$d/a\\b/control.bat")" \
    "$(bytes 'echo right\r\n')"
expect_eq "a\\b: a/b untouched" "$(bytes_of "$d/a/b/control.bat")" "<absent>"

# Without /proc (a namespace that hides it), the unnamed staging file cannot
# be named for its rename: the run knows it before the first byte and stages
# the list in a named file, for root and for a user without privilege alike.
# The list is whole, keeps its mode, and nothing is left beside it.
# (A sanitized build reads its options and checks for leaks through /proc.)
if grep -qa __asan_init "$DUDI_BUILD/selbox1"; then
    echo "SKIP: a sanitized build needs /proc"
elif unshare -m true 2>/dev/null && command -v setpriv >/dev/null; then
    chmod 711 "$SCRATCH"
    for who in root nobody; do
        d=$(fresh_dir)
        chmod 755 "$d"
        long_menu >"$d/selbox1.dat"
        printf 'old\r\n' >"$d/control.bat"
        chmod 600 "$d/control.bat"
        as=()
        if [ "$who" = nobody ]; then
            chown -R 65534:65534 "$d"
            as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
        fi
        unshare -m sh -c 'mount -t tmpfs none /proc && cd "$1" && shift &&
            printf "1\r" | "$@" >/dev/null' sh "$d" "${as[@]}" "$DUDI_BUILD/selbox1"
        expect_eq "no /proc, $who: exit code" "$?" 0
        list_of 1 >"$d.list"
        expect_eq "no /proc, $who: the list whole" \
            "$(cmp -s "$d/control.bat" "$d.list" && echo whole)" whole
        expect_eq "no /proc, $who: the mode kept" "$(stat -c %a "$d/control.bat")" 600
        expect_eq "no /proc, $who: nothing left beside it" "$(ls -A "$d" | grep -c '^\.control')" 0
    done
else
    echo "SKIP: hiding /proc needs a mount namespace (root) and setpriv"
fi

finish
