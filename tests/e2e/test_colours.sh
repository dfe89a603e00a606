#!/usr/bin/env bash
# The menu's colours in a real terminal (tmux): the PC's own in direct colour
# where COLORTERM says the terminal takes it, the terminal's sixteen where it
# does not or where DUDI_COLOURS keeps them.
source "$(dirname "$0")/lib.sh"

# Black on brown at the prompt, the title in yellow: in the PC's colours, or
# as the terminal's colours 30 on 43 and 93 (blanks carry no foreground).
pc_field=$'\e[38;2;0;0;0m\e[48;2;170;85;0m? '
pc_title=$'\e[38;2;255;255;85mAPPLICATIONS'
ansi_field=$'\e[30m\e[43m? '
ansi_title=$'\e[93mAPPLICATIONS'
while IFS='|' read -r name environment colours <&3; do
    d=$(fresh_dir)
    menu12 >"$d/selbox1.dat"
    mkdir -p "$d/b"
    # shellcheck disable=SC2086
    tmux_start "$d" selbox1 "DUDI_DRIVE_B=$d/b" $environment
    wait_for_screen "Type X to EXIT"
    field=${colours}_field title=${colours}_title
    screen=$(tmux_screen_colours)
    expect_eq "$name: the answer field" "$(sed -n 22p <<<"$screen" | grep -cF -- "${!field}")" 1
    expect_eq "$name: the title" "$(sed -n 2p <<<"$screen" | tr -d ' ' | grep -cF -- "${!title}")" 1
    tmux_keys x Enter
    wait_for_exit "$d"
    expect_eq "$name: exit code" "$(cat "$d/.exit")" 0
done 3<<'CASES'
COLORTERM=truecolor|COLORTERM=truecolor|pc
COLORTERM=24bit|COLORTERM=24bit|pc
DUDI_COLOURS=pc alone|DUDI_COLOURS=pc|pc
DUDI_COLOURS=terminal|COLORTERM=truecolor DUDI_COLOURS=terminal|ansi
neither|COLORTERM=|ansi
CASES

finish
