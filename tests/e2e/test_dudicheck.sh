#!/usr/bin/env bash
# dudicheck on any input: a FIFO, an endless device and a file too large end
# with a clear error and status 2 at once; a file name full of escape codes
# reaches neither the terminal nor the SVG picture as control characters;
# --fix writes the copy and leaves the original as it was. The files it makes
# are never the definition file, never written through a link or into a FIFO,
# and replace the old file in one step; the preview is in colour on a
# terminal only; warnings leave the status 0, so the recipe dudimenu prints
# goes through, and a box-drawing menu keeps its glyphs through it.
source "$(dirname "$0")/lib.sh"

check=$DUDI_BUILD/dudicheck
d=$(fresh_dir)

# status_and_error COMMAND...: "STATUS: first line of standard error", within 10 s.
status_and_error() {
    local status
    with_timeout 10 "$@" >/dev/null 2>"$d/.err"
    status=$?
    echo "$status: $(head -1 "$d/.err")"
}

mkfifo "$d/pipe.dat"
expect_eq "FIFO" "$(status_and_error "$check" "$d/pipe.dat")" \
    "2: dudicheck: $d/pipe.dat: a FIFO (named pipe), not a file: dudicheck reads regular files only"
expect_eq "endless device" "$(status_and_error "$check" /dev/zero)" \
    "2: dudicheck: /dev/zero: a character device, not a file: dudicheck reads regular files only"
head -c 1048577 /dev/zero >"$d/large.dat"
expect_eq "too large" "$(status_and_error "$check" "$d/large.dat")" \
    "2: dudicheck: $d/large.dat: larger than 1048576 bytes, more than any definition file holds (the selector keeps about 60,000 bytes of text)"
# A file as large as taken, all line ends: checked within bounded memory
# (not in a sanitizer build, whose shadow memory needs more address space).
head -c 1048576 /dev/zero | tr '\0' '\r' >"$d/lines.dat"
if grep -q '^DUDI_SANITIZE:BOOL=ON' "$DUDI_BUILD/CMakeCache.txt" 2>/dev/null; then
    "$check" "$d/lines.dat" >/dev/null 2>&1
    expect_eq "a million lines" "$?" 0
else
    (ulimit -v 400000 && "$check" "$d/lines.dat" >/dev/null 2>&1)
    expect_eq "a million lines in 400 MB" "$?" 0
fi
for input in "$d/pipe.dat" /dev/zero "$d/large.dat" "$d/lines.dat"; do
    [ "$input" = "$d/pipe.dat" ] && continue
    with_timeout 10 "$check" --preview "$input" >/dev/null 2>&1
    case $? in 0 | 1 | 2) ;; *) fail "--preview $input: status outside 0 to 2" ;; esac
done

# A reader that has gone before the first write: a failed write (2), not a
# death by SIGPIPE (left as a shell leaves it, whatever the test's caller did).
perl -e 'pipe(my $reader, my $writer) or die; close($reader); open(STDOUT, ">&", $writer) or die;
         $SIG{PIPE} = "DEFAULT"; exec @ARGV' "$check" --preview "$DUDI_SOURCE/examples/selbox1.dat" 2>/dev/null
expect_eq "reader gone" "$?" 2

# A name with escape codes: \xNN on the terminal, well-formed XML in the picture.
name=$'evil\e]0;owned\a\e[2J.dat'
printf '***A\r\necho a\r\n' >"$d/$name"
"$check" "$d/$name" >"$d/report" 2>&1
expect_eq "report without control characters" "$(tr -d '\n' <"$d/report" | tr -d -c '\000-\037\177' | wc -c)" 0
expect_eq "name shown escaped" "$(grep -c 'evil\\x1B\]0;owned\\x07\\x1B\[2J.dat' "$d/report")" 2
"$check" --preview --svg "$d/menu.svg" "$d/$name" >/dev/null 2>&1
expect_eq "SVG well-formed" "$(python3 -c 'import sys, xml.dom.minidom as m; m.parse(sys.argv[1]); print("yes")' "$d/menu.svg" 2>&1)" yes
"$check" "$d/nothing"$'\e[31m' >/dev/null 2>"$d/err"
expect_eq "missing file named escaped" "$(tr -d '\n' <"$d/err" | tr -d -c '\000-\037\177' | wc -c)" 0

# --fix: a UTF-8 file with LF line ends; the original is left as it was.
printf '***#14#Caf\xc3\xa9\necho caf\xc3\xa9\n' >"$d/utf8.txt"
cp "$d/utf8.txt" "$d/utf8.orig"
"$check" --fix "$d/selbox1.dat" "$d/utf8.txt" >"$d/fix.out" 2>&1
expect_eq "--fix status" "$?" 0
expect_eq "--fix copy" "$(bytes_of "$d/selbox1.dat")" "$(bytes '***#14#Caf\202\r\necho caf\303\251\r\n')"
expect_eq "--fix original unchanged" "$(cmp -s "$d/utf8.txt" "$d/utf8.orig" && echo same)" same
expect_eq "--fix said" "$(head -1 "$d/fix.out")" \
    "$d/utf8.txt: wrote $d/selbox1.dat (2 line ends made CR LF, 1 character of UTF-8 made code page 437)"
# The UTF-8 title is named with what the screen shows: a broken menu.
printf '***#14#Caf\xc3\xa9\r\n' >"$d/title.dat"
"$check" "$d/title.dat" >"$d/report" 2>&1
expect_eq "UTF-8 title: status" "$?" 1
expect_eq "UTF-8 title error" "$(grep -c 'error: .*shows each byte as a glyph of code page 437, "Caf├⌐"' "$d/report")" 1

# The recipe dudimenu prints: a copy with a warning (a title cut to 30
# characters) is usable, so the mv runs; the LF file itself is broken (1).
# Nothing tells the user to put the copy where the recipe's mv puts it.
d=$(fresh_dir)
printf '***A title of thirty-one letters\necho a\n' >"$d/selbox1.dat"
"$check" "$d/selbox1.dat" >/dev/null
expect_eq "LF alone: broken" "$?" 1
(cd "$d" && "$check" --fix selbox1.dat.new selbox1.dat >"$d/.out" && mv selbox1.dat.new selbox1.dat)
expect_eq "recipe: status" "$?" 0
expect_eq "recipe: the file fixed" "$(bytes_of "$d/selbox1.dat")" \
    "$(bytes '***A title of thirty-one letters\r\necho a\r\n')"
expect_eq "recipe: no copy left" "$(ls "$d")" selbox1.dat
expect_eq "recipe: no note to move it" "$(grep -c 'put the file there' "$d/.out")" 0
# A box-drawing menu with LF line ends whose bytes pair up as UTF-8 (═╗, ─┐):
# code page 437, so the recipe keeps every glyph.
printf '***\315\273 \333\333\262\261\260 Games\necho a\n***\304\277\necho b\n' >"$d/selbox1.dat"
(cd "$d" && "$check" --fix selbox1.dat.new selbox1.dat >"$d/.out" && mv selbox1.dat.new selbox1.dat)
expect_eq "box art recipe: status" "$?" 0
expect_eq "box art recipe: the glyphs kept" "$(bytes_of "$d/selbox1.dat")" \
    "$(bytes '***\315\273 \333\333\262\261\260 Games\r\necho a\r\n***\304\277\r\necho b\r\n')"
expect_eq "box art recipe: said" "$(head -1 "$d/.out")" "selbox1.dat: wrote selbox1.dat.new (4 line ends made CR LF)"

# Output files: the definition file under any name, links, a FIFO, a device.
menu=$d/selbox1.dat
# sums FILE...: a checksum of each file's bytes, or "FILE absent".
sums() { for f in "$@"; do [ -e "$f" ] && md5sum <"$f" || echo "$f absent"; done; }
ln -s selbox1.dat "$d/link.svg"
ln "$menu" "$d/hard.svg"
ln -s gone.svg "$d/dangling.svg"
mkfifo "$d/fifo.svg"
before=$(sums "$menu")
for out in "$menu" "$d/link.svg" "$d/hard.svg"; do
    expect_eq "--svg $(basename "$out")" "$(status_and_error "$check" --preview --svg "$out" "$menu")" \
        "2: dudicheck: $out: the definition file itself: the output goes to another file"
    expect_eq "--fix $(basename "$out")" "$(status_and_error "$check" --fix "$out" "$menu")" \
        "2: dudicheck: $out: the definition file itself: the output goes to another file"
done
expect_eq "the definition file untouched" "$(sums "$menu")" "$before"
expect_eq "the link left a link" "$(readlink "$d/link.svg")" selbox1.dat
expect_eq "--svg through a dangling link" \
    "$(status_and_error "$check" --preview --svg "$d/dangling.svg" "$menu")" \
    "2: dudicheck: $d/dangling.svg: a symbolic link: dudicheck writes no file through a link (name its target)"
expect_eq "nothing made at the link's target" "$(sums "$d/gone.svg")" "$d/gone.svg absent"
expect_eq "--svg into a FIFO, at once" "$(status_and_error "$check" --preview --svg "$d/fifo.svg" "$menu")" \
    "2: dudicheck: $d/fifo.svg: a FIFO (named pipe), not a file: dudicheck writes regular files only"
expect_eq "--fix into a device" "$(status_and_error "$check" --fix /dev/null "$menu")" \
    "2: dudicheck: /dev/null: a character device, not a file: dudicheck writes regular files only"

# A replaced file keeps its permissions; a new one gets those of a new file,
# not the private ones it is written with.
printf 'old' >"$d/kept.svg"
chmod 640 "$d/kept.svg"
"$check" --preview --svg "$d/kept.svg" "$menu" >/dev/null
expect_eq "replaced: permissions kept" "$(file_mode "$d/kept.svg")" 640
expect_eq "replaced: the picture" "$(head -c 5 "$d/kept.svg")" "<svg "
(umask 022 && "$check" --fix "$d/new.dat" "$menu" >/dev/null)
expect_eq "new: permissions of a new file" "$(file_mode "$d/new.dat")" 644
# One that may not be written is not replaced (root writes anything: run as nobody).
if command -v setpriv >/dev/null && [ "$(id -u)" = 0 ]; then
    mkdir "$d/shared" && chmod 777 "$d/shared" && chmod o+x "$d" "$SCRATCH"
    printf 'kept' >"$d/shared/locked.svg" && chmod 444 "$d/shared/locked.svg"
    chmod o+r "$menu"
    expect_eq "write-protected: refused" \
        "$(status_and_error setpriv --reuid=nobody --regid=nogroup --clear-groups "$check" --preview --svg "$d/shared/locked.svg" "$menu")" \
        "2: dudicheck: $d/shared/locked.svg: Permission denied"
    expect_eq "write-protected: kept" "$(cat "$d/shared/locked.svg")" kept
fi

# A full disk: the write fails, the old file is as it was, no new file is left.
mkdir "$d/disk"
if mount -t tmpfs -o size=64k tmpfs "$d/disk" 2>/dev/null; then
    printf 'old picture' >"$d/disk/menu.svg"
    head -c 60000 /dev/zero >"$d/disk/filler" 2>/dev/null
    expect_eq "full disk: --svg" "$(status_and_error "$check" --preview --svg "$d/disk/menu.svg" "$menu")" \
        "2: dudicheck: $d/disk/menu.svg: No space left on device"
    expect_eq "full disk: the old picture" "$(cat "$d/disk/menu.svg")" "old picture"
    expect_eq "full disk: no new file left" "$(ls -A "$d/disk")" "$(printf 'filler\nmenu.svg')"
    umount "$d/disk"
else
    echo "SKIP: the full disk needs to mount a tmpfs (root in a namespace that allows mounts)"
fi

# The preview's colours: on a terminal, not into a pipe or a file unless asked,
# not for TERM=dumb.
escapes() { tr -d -c '\033' | wc -c; }
expect_eq "into a pipe: plain" "$("$check" --preview "$menu" | escapes)" 0
expect_eq "into a pipe, --color=always" "$("$check" --preview --color=always "$menu" | escapes)" \
    "$("$check" --preview --color "$menu" | escapes)"
[ "$("$check" --preview --color=always "$menu" | escapes)" -gt 0 ] || fail "--color=always: no colour"
# on_terminal TERM [OPTION]: the escape bytes of a preview on a terminal.
on_terminal() {
    TERM=$1 sh -c "$(script_command /dev/null "'$check' --preview ${2:-} '$menu'")" | escapes
}
if script_command /dev/null true >/dev/null; then
    [ "$(on_terminal xterm)" -gt 0 ] || fail "on a terminal: no colour"
    expect_eq "on a terminal, --color=never" "$(on_terminal xterm --color=never)" 0
    expect_eq "on a terminal, TERM=dumb" "$(on_terminal dumb)" 0
fi

# The README's sample report is the program's.
d=$(fresh_dir)
printf '***#14#Word processor\r\nwp\r\n***#40#Address book\r\n' >"$d/selbox1.dat"
expect_eq "README's sample report" "$(cd "$d" && "$check" selbox1.dat)" \
    "$(sed -n '/^    \$ dudicheck selbox1.dat$/,/^    [0-9]* error/p' "$DUDI_SOURCE/README.md" | sed '1d;s/^    //')"

finish
