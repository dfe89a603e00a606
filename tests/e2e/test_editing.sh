#!/usr/bin/env bash
# Editing the answer in a real terminal (tmux): keys that arrive together are
# shown when they run out, whatever the last of them was; on a dumb terminal
# each change is echoed as it is typed and a refused key beeps; --help and
# --version to a reader that has gone.
source "$(dirname "$0")/lib.sh"

# start DIR [ENVIRONMENT...]: a fresh run of selbox1 on the 12-entry menu.
start() {
    local dir=$1
    shift
    menu12 >"$dir/selbox1.dat"
    mkdir -p "$dir/b"
    tmux_start "$dir" selbox1 "DUDI_DRIVE_B=$dir/b" "$@"
    wait_for_screen "Type X to EXIT"
}

# One write of keys that ends with a key dropped without a beep: the keys
# before it are shown at once, with no key after them. The bytes as hex: 8,
# then Alt+Backspace, Ctrl+Up, keypad 5 (NumLock off) or an unknown sequence.
for dropped in "1b 7f" "1b 5b 31 3b 35 41" "1b 5b 45" "1b 5b 39 39 7e"; do
    d=$(fresh_dir)
    start "$d"
    # shellcheck disable=SC2086
    tmux_keys -H 38 $dropped
    wait_for_screen "? 8 "
    tmux_keys BSpace x Enter
    wait_for_exit "$d"
    expect_eq "8 then $dropped: exit code" "$(cat "$d/.exit")" 0
    expect_eq "8 then $dropped: X" "$(bytes_of "$d/control.bat")" "$(bytes 'CLS\r\n')"
done
# TERM=dumb: what is typed is shown as it is typed, Backspace as BS, blank,
# BS; the 256th character beeps. The raw bytes are taken by script(1) between
# tmux and the program.
d=$(fresh_dir)
menu12 >"$d/selbox1.dat"
mkdir "$d/b"
tmux_command "$d" "env TERM=dumb DUDI_DRIVE_B='$d/b' $(script_command .raw "$DUDI_BUILD/selbox1")"
wait_for_screen "Type X to EXIT"
tmux_keys 1 2
wait_for_screen "? 12"
tmux_keys BSpace
wait_for_file "$d/.raw" $'? 12\b \b'
tmux_keys -l "$(printf 'z%.0s' $(seq 255))"
wait_for_file "$d/.raw" $'z\a'
tmux_keys Enter
wait_for_exit "$d"
expect_eq "TERM=dumb: exit code" "$(cat "$d/.exit")" 0
expect_eq "TERM=dumb: one beep" "$(tr -d -c '\a' <"$d/.raw" | wc -c)" 1
expect_eq "TERM=dumb: the answer works" "$(bytes_of "$d/control.bat")" "$(bytes 'echo 1\r\n')"

# --help and --version to a pipe whose reader has gone end with 0, as every
# other end does (SIGPIPE as a shell leaves it, whatever the test's caller did).
for option in --help --version; do
    perl -e 'pipe(my $reader, my $writer) or die; close($reader); open(STDOUT, ">&", $writer) or die;
             $SIG{PIPE} = "DEFAULT"; exec @ARGV' "$DUDI_BUILD/selbox1" "$option"
    expect_eq "$option, reader gone: exit code" "$?" 0
done

finish
