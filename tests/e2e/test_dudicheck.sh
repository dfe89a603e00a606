#!/usr/bin/env bash
# dudicheck on any input: a FIFO, an endless device and a file too large end
# with a clear error and status 2 at once; a file name full of escape codes
# reaches neither the terminal nor the SVG picture as control characters;
# --fix writes the copy and leaves the original as it was.
source "$(dirname "$0")/lib.sh"

check=$DUDI_BUILD/dudicheck
d=$(fresh_dir)

# status_and_error COMMAND...: "STATUS: first line of standard error", within 10 s.
status_and_error() {
    local status
    timeout 10 "$@" >/dev/null 2>"$d/.err"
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
    expect_eq "a million lines" "$?" 1
else
    (ulimit -v 400000 && "$check" "$d/lines.dat" >/dev/null 2>&1)
    expect_eq "a million lines in 400 MB" "$?" 1
fi
for input in "$d/pipe.dat" /dev/zero "$d/large.dat" "$d/lines.dat"; do
    [ "$input" = "$d/pipe.dat" ] && continue
    timeout 10 "$check" --preview "$input" >/dev/null 2>&1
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
    "$d/utf8.txt: wrote $d/selbox1.dat (2 line ends made CR LF, 1 character converted)"
# The UTF-8 title is named with what the screen shows.
printf '***#14#Caf\xc3\xa9\r\n' >"$d/title.dat"
"$check" "$d/title.dat" >"$d/report" 2>&1
expect_eq "UTF-8 title warning" "$(grep -c 'shows each byte as a glyph of code page 437, "Caf├⌐"' "$d/report")" 1

finish
