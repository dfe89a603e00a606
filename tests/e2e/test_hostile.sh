#!/usr/bin/env bash
# Hostile definition files against the real program: control sequences,
# C1 codes and broken UTF-8 reach the terminal only as glyphs (every byte the
# program writes is scanned); huge, long-lined, many-headed and random files
# end in a menu or in a numbered failure, never in anything else; and the
# program's peak memory does not grow with the size of the file.
source "$(dirname "$0")/lib.sh"

# scan MODE FILE: "clean" when FILE holds only what the program may send.
# terminal: UTF-8 glyphs, CR, LF, BEL and the presenter's own sequences
# (cursor shown / hidden / shape, home and clear, cursor position and moves,
# SGR with 0, 5, 25, 30-37, 90-97, 40-47). stream: UTF-8 glyphs, CR and LF.
# Otherwise the problems found.
read -r -d '' scanner <<'PERL'
my ($mode, $file) = @ARGV;
open(my $in, '<:raw', $file) or die "$file: $!";
local $/;
my $s = <$in> // '';
my @problems;
if ($mode eq 'terminal') {
    while ($s =~ /\e\[([\d;]*)m/g) {
        for (split /;/, $1) {
            push @problems, "SGR parameter $_" unless /^(0|5|25|3[0-7]|9[0-7]|4[0-7])$/;
        }
    }
    $s =~ s/\e\[(?:\?25[lh]|[024] q|H|2J|\d+(?:;\d+)?H|\d*[ABCD]|[\d;]*m)//g;
}
while ($s =~ /(\e.{0,6})/sg) { push @problems, sprintf("ESC: %vx", $1); }
my $allowed = $mode eq 'terminal' ? "\r\n\a" : "\r\n";
while ($s =~ /([\x00-\x1f\x7f])/g) {
    push @problems, sprintf("control byte %02x", ord $1) if index($allowed, $1) < 0;
}
my $utf8 = qr/[\x00-\x7f]|[\xc2-\xdf][\x80-\xbf]|\xe0[\xa0-\xbf][\x80-\xbf]
  |[\xe1-\xec\xee\xef][\x80-\xbf]{2}|\xed[\x80-\x9f][\x80-\xbf]
  |\xf0[\x90-\xbf][\x80-\xbf]{2}|[\xf1-\xf3][\x80-\xbf]{3}|\xf4[\x80-\x8f][\x80-\xbf]{2}/x;
(my $rest = $s) =~ s/$utf8//g;
push @problems, sprintf("invalid UTF-8 %vx", substr($rest, 0, 8)) if length $rest;
while ($s =~ /\xc2([\x80-\x9f])/g) { push @problems, sprintf("C1 code U+%04X", ord $1); }
my %seen;
@problems = grep { !$seen{$_}++ } @problems;
print @problems ? join("\n", @problems[0 .. ($#problems < 9 ? $#problems : 9)]) : "clean", "\n";
PERL
scan() { perl -e "$scanner" "$1" "$2"; }

# A definition file of eight selections whose titles and command lines are
# control sequences, C1 codes, control characters and broken UTF-8; the last
# selection's one command line holds every byte that a line can hold. The
# control codes of the first title act on the screen as the console's writing
# rules say (07h beeps, 0Ch clears the screen, 1Ch to 1Fh move the cursor);
# the others show as glyphs.
hostile_file() {
    perl -e '
        my @texts = (
            "\x01\x02\x07\x08\x09\x0a\x0b\x0c\x0e\x1b\x1c\x1d\x1e\x1f\x7f C0",
            "\e[2J\e[31mCSI\e[0m",
            "\e]0;pwned\aOSC\e]52;c;aGk=\e\\",
            "\x9b31m\x9d0;x\x9c\x90q\x9cC1",
            "\xc2\x9b2J\xc2\x9d0;y\x07UTF-8 C1",
            "\xff\xfe\xc0\x80\xed\xa0\x80\xe0\x80\x80\xf4\x90\x80\x80 bad",
            "\e[6n\e[?1049h\eP1;2|x\e\\\e(0DSR",
            "A\x01B\x1bC\x7fD\x9bE\xffF",
        );
        my $every = join "", map { chr } grep { $_ != 0x0D && $_ != 0x1A } 1 .. 255;
        for my $i (0 .. $#texts) {
            print "***$texts[$i]\r\n";
            print $i == $#texts ? "$every\r\n" : "$texts[$i]\r\n";
        }'
}
every_byte() { perl -e 'print join("", map { chr } grep { $_ != 0x0D && $_ != 0x1A } 1 .. 255), "\r\n"'; }

# captured_run DIR COMMAND: the shell COMMAND in DIR in a new terminal whose
# every output byte lands in DIR/output. The command starts once the capture
# runs (it waits for DIR/.go); after it, the terminal's shell writes a mark
# that the capture holds once all before it is in.
captured_run() {
    tmux_command "$1" "while [ ! -e .go ]; do sleep 0.02; done; $2; status=\$?; printf '\\n%s\\n' 'end of the capture'; (exit \$status)"
    tmux_pane pipe-pane -O "cat >'$1/output'"
    touch "$1/.go"
}
# The capture of DIR without the mark, once the mark is in.
capture_of() {
    wait_for_file "$1/output" "end of the capture" || return
    LC_ALL=C sed '/end of the capture/,$d' "$1/output" >"$1/output.run"
    echo "$1/output.run"
}

# In a terminal: what the program writes is captured from the pane.
d=$(fresh_dir)
mkdir "$d/b"
hostile_file >"$d/selbox1.dat"
captured_run "$d" "DUDI_DRIVE_B='$d/b' '$DUDI_BUILD/selbox1'"
wait_for_screen "Type X to EXIT"
screen=$(tmux_screen)
expect_eq "hostile titles: ESC shows as its glyph" "$(grep -c '2\. ←\[2J←\[31mCSI←\[0m' <<<"$screen")" 1
expect_eq "hostile titles: C0, DEL, C1 and FFh show as glyphs" "$(grep -c "8\\. A☺B←C⌂D¢E"$'\xc2\xa0'F <<<"$screen")" 1
tmux_keys 8 Enter
wait_for_exit "$d"
output=$(capture_of "$d")
expect_eq "hostile titles in a terminal: the capture holds the menu" \
    "$(grep -c 'Type X to EXIT' "$output")" 1
expect_eq "hostile titles in a terminal: only glyphs and the presenter's sequences" \
    "$(scan terminal "$output")" clean
expect_eq "hostile titles in a terminal: a BEL for each title with 07h" "$(tr -cd '\a' <"$output" | wc -c)" 3
expect_eq "hostile titles in a terminal: terminal restored" "$(cat "$d/.stty-after")" "$(cat "$d/.stty-before")"
every_byte >"$SCRATCH/every"
expect_eq "hostile command line handed off byte for byte" "$(bytes_of "$d/control.bat")" \
    "$(bytes_of "$SCRATCH/every")"
expect_eq "hostile titles: no error hand-off file" "$(ls -A "$d/b")" ""

# Through pipes: the menu as text, nothing but glyphs and line ends.
d=$(fresh_dir)
mkdir "$d/b"
hostile_file >"$d/selbox1.dat"
(cd "$d" && printf '8\r' | DUDI_DRIVE_B="$d/b" "$DUDI_BUILD/selbox1" >"$d/out")
expect_eq "hostile titles through a pipe: only glyphs and line ends" "$(scan stream "$d/out")" clean
expect_eq "hostile titles through a pipe: the titles are there" "$(grep -c "8\\. A☺B←C⌂D¢E"$'\xc2\xa0'F "$d/out")" 1
expect_eq "hostile command line through a pipe" "$(bytes_of "$d/control.bat")" \
    "$(bytes_of "$SCRATCH/every")"

# runs NAME FILE-MAKER ANSWER: a run through pipes on the file FILE-MAKER writes.
runs() {
    d=$(fresh_dir)
    mkdir "$d/b"
    "$2" >"$d/selbox1.dat"
    printf '%s\r' "$3" >"$d/in"
    (cd "$d" && DUDI_DRIVE_B="$d/b" with_timeout 120 "$DUDI_BUILD/selbox1" <"$d/in" >"$d/out")
    status=$?
    expect_eq "$1: exit code" "$status" 0
    expect_eq "$1: output only glyphs and line ends" "$(scan stream "$d/out")" clean
}

# 100 MB: one selection whose lines past the 15th are read and dropped.
big_file() {
    printf '***Big\r\n'
    head -c 100M < <(yes $'echo one of many command lines\r')
}
runs "100 MB definition file" big_file 1
expect_eq "100 MB: the selection's first 15 lines handed off" "$(bytes_of "$d/control.bat")" \
    "$(for i in $(seq 1 15); do printf 'echo one of many command lines\r\n'; done >"$d/expected" &&
        bytes_of "$d/expected")"
expect_eq "100 MB: no error hand-off file" "$(ls -A "$d/b")" ""

# A line of 1 MB: longer than a line can be (32,766 bytes), 5 at 110.
long_line() {
    printf '***One\r\n'
    head -c 1M /dev/zero | tr '\0' 'x'
    printf '\r\n'
}
runs "a 1 MB line" long_line X
expect_eq "a 1 MB line: 5 at 110" "$(bytes_of "$d/b/control.bat")" "$(trap_file 5 110)"
expect_eq "a 1 MB line: control.bat not opened" "$(bytes_of "$d/control.bat")" "<absent>"

# Lines that do not fit into what is left of the string space: 14 at 110.
space_eater() {
    printf '***One\r\n'
    for n in 20000 20000 20001; do head -c $n /dev/zero | tr '\0' 'x' && printf '\r\n'; done
}
runs "the string space used up" space_eater X
expect_eq "the string space used up: 14 at 110" "$(bytes_of "$d/b/control.bat")" "$(trap_file 14 110)"

# 10,000 header lines: the refusal on the screen and STOP at 500.
many_headers() { for i in $(seq 1 10000); do printf '***Item %d\r\n' "$i"; done; }
runs "10,000 header lines" many_headers X
expect_eq "10,000 header lines: the refusal" "$(grep -c 'TOO MANY DUDI SELECTIONS IN DUDI.DAT' "$d/out")" 1
expect_eq "10,000 header lines: STOP at 500" \
    "$(grep -ac 'STOP in line 500 of module SELBOX1  at address 1A2F:0331' "$d/out")" 1
expect_eq "10,000 header lines: control.bat empty" "$(bytes_of "$d/control.bat")" "$(bytes '')"
expect_eq "10,000 header lines: no error hand-off file" "$(ls -A "$d/b")" ""

# Random binary, each seed two ways: as it comes (it ends at its first 1Ah),
# and without 1Ah bytes with a header line every 2 KiB, so that random titles
# and colour codes are drawn. Whatever the bytes, the run ends as X does, in
# the error trap, or in the refusal's STOP.
outcome() {
    if [ -e "$d/b/control.bat" ]; then
        tr -d '\r' <"$d/b/control.bat" | grep -qE '^REM  error # ---> +[0-9]+ $' && echo trap || echo "odd trap"
    elif grep -q 'STOP in line 500' "$d/out"; then
        echo stop
    elif [ "$(bytes_of "$d/control.bat")" = "$(bytes 'CLS\r\n')" ]; then
        echo X
    else
        echo "other: $(bytes_of "$d/control.bat" | head -c 80)"
    fi
}
endings=()
for seed in 1 2 3 4 5 6; do
    random_raw() { perl -e 'srand(shift); print pack("C*", map { int rand 256 } 1 .. 1 << 20)' "$seed"; }
    random_headed() {
        perl -e 'srand(shift); for (1 .. 16) {
                     my $b = pack("C*", map { int rand 256 } 1 .. 2048); $b =~ tr/\x1a//d;
                     print "\r\n***", $b }' "$seed"
    }
    for kind in raw headed; do
        runs "random binary ($kind, seed $seed)" "random_$kind" X
        ending=$(outcome)
        case $ending in
            X | trap | stop) endings+=("$kind/$seed:$ending") ;;
            *) fail "random binary ($kind, seed $seed): ended as $ending" ;;
        esac
    done
done
echo "random binary ended as: ${endings[*]}"

# Random titles in a terminal: the capture scanned as above.
d=$(fresh_dir)
mkdir "$d/b"
seed=7
random_headed >"$d/selbox1.dat"
captured_run "$d" "DUDI_DRIVE_B='$d/b' '$DUDI_BUILD/selbox1'"
wait_for_screen "Type X to EXIT"
tmux_keys X Enter
wait_for_exit "$d"
output=$(capture_of "$d")
expect_eq "random titles in a terminal: the capture holds the menu" \
    "$(grep -c 'Type X to EXIT' "$output")" 1
expect_eq "random titles in a terminal: only glyphs and the presenter's sequences" \
    "$(scan terminal "$output")" clean

# Peak memory: the same for 1 KB and 100 MB. (A sanitizer's allocator keeps
# freed memory in quarantine, so there the figure says nothing.)
if grep -q '^DUDI_SANITIZE:BOOL=ON' "$DUDI_BUILD/CMakeCache.txt" 2>/dev/null; then
    echo "SKIP: peak memory in a sanitizer build"
else
    memory=$("$DUDI_SOURCE/tools/measure-memory.sh" "$DUDI_BUILD" 1K 100M)
    small=$(awk '$1 == "1K" { print $2 }' <<<"$memory")
    large=$(awk '$1 == "100M" { print $2 }' <<<"$memory")
    echo "peak RSS: 1 KB file ${small:-?} KiB, 100 MB file ${large:-?} KiB"
    expect_eq "peak memory does not grow with the file" \
        "$([ -n "$small" ] && [ -n "$large" ] && [ "$large" -le $((small + 256)) ] && echo flat)" flat
fi

finish
