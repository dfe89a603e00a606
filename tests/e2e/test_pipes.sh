#!/usr/bin/env bash
# The real programs with standard input and output redirected: every byte of
# input is a key, the reports go to standard output, and the files hold
# exactly what they must after every kind of end.
source "$(dirname "$0")/lib.sh"

ex="$DUDI_SOURCE/examples"

# X, a selection, and ignored arguments, in every build.
for build in selbox1 selbox2 utlbox; do
    handoff=control.bat
    [ $build = utlbox ] && handoff=CONTROL.BAT
    d=$(fresh_dir)
    cp "$ex"/*.dat "$ex"/*.DAT "$d"/
    (cd "$d" && printf 'X\r' | "$DUDI_BUILD/$build" ignored arguments >"$d/out" 2>"$d/err")
    expect_eq "$build exit code after X" "$?" 0
    expect_eq "$build hand-off after X" "$(bytes_of "$d/$handoff")" "$(bytes 'CLS\r\n')"
    expect_eq "$build writes nothing on standard error" "$(cat "$d/err")" ""
done

d=$(fresh_dir)
cp "$ex/selbox1.dat" "$d/"
printf 'an earlier, longer hand-off file\r\n' >"$d/control.bat"
(cd "$d" && printf '9\r0\r3\r' | "$DUDI_BUILD/selbox1" >"$d/out")
expect_eq "refused answers, then selection 3" "$(bytes_of "$d/control.bat")" \
    "$(bytes 'cd \\accounts\r\nledger /m\r\ncd \\\r\n')"
expect_eq "the menu went out three times as text" "$(grep -c 'APPLICATIONS  DUDI  1' "$d/out")" 3

# A missing definition file: the 189 bytes of the error hand-off file, nothing else touched.
d=$(fresh_dir)
printf 'kept\r\n' >"$d/control.bat"
mkdir -p "$d/driveb"
(cd "$d" && DUDI_DRIVE_B="$d/driveb" "$DUDI_BUILD/selbox2" </dev/null >"$d/out")
expect_eq "error hand-off on drive B" "$(bytes_of "$d/driveb/control.bat")" "$(trap_file 53 60)"
expect_eq "its size" "$(wc -c <"$d/driveb/control.bat" | tr -d " ")" 189
expect_eq "control.bat untouched" "$(bytes_of "$d/control.bat")" "$(bytes 'kept\r\n')"
expect_eq "nothing on standard output" "$(cat "$d/out")" ""

d=$(fresh_dir)
(cd "$d" && "$DUDI_BUILD/utlbox" </dev/null >/dev/null)
expect_eq "utlbox error hand-off (the working directory is drive B)" \
    "$(bytes_of "$d/CONTROL.BAT")" "$(trap_file 53 60 upper)"

# Standard input that ends before an answer: 62 at 600, control.bat cut to nothing.
d=$(fresh_dir)
cp "$ex/selbox1.dat" "$d/"
printf 'old content\r\n' >"$d/control.bat"
mkdir "$d/b"
(cd "$d" && printf '12' | DUDI_DRIVE_B="$d/b" "$DUDI_BUILD/selbox1" >/dev/null)
expect_eq "end of input: control.bat empty" "$(bytes_of "$d/control.bat")" "$(bytes '')"
expect_eq "end of input: error 62 at 600" "$(bytes_of "$d/b/control.bat")" "$(trap_file 62 600)"

# A read-only hand-off file keeps its content: 75 at 320.
d=$(fresh_dir)
cp "$ex/selbox1.dat" "$d/"
mkdir "$d/b"
printf 'precious\r\n' >"$d/control.bat"
chmod a-w "$d/control.bat"
(cd "$d" && printf 'X\r' | DUDI_DRIVE_B="$d/b" "$DUDI_BUILD/selbox1" >/dev/null)
expect_eq "read-only control.bat kept" "$(bytes_of "$d/control.bat")" "$(bytes 'precious\r\n')"
expect_eq "read-only control.bat: 75 at 320" "$(bytes_of "$d/b/control.bat")" "$(trap_file 75 320)"

# Answers that fail: 6 and 13 at 630.
for answer in 40000 1E5 2.5% %; do
    d=$(fresh_dir)
    cp "$ex/selbox1.dat" "$d/"
    mkdir "$d/b"
    (cd "$d" && printf '%s\r' "$answer" | DUDI_DRIVE_B="$d/b" "$DUDI_BUILD/selbox1" >/dev/null)
    number=6
    case $answer in *%) number=13 ;; esac
    expect_eq "answer $answer" "$(bytes_of "$d/b/control.bat")" "$(trap_file $number 630)"
    expect_eq "answer $answer leaves control.bat empty" "$(bytes_of "$d/control.bat")" "$(bytes '')"
done

# Failures inside the trap: the fatal report on standard output, no key prompt, exit 0.
report_case() { # NAME DRIVE_B_VALUE EXPECTED_PREFIX
    local d
    d=$(fresh_dir)
    (cd "$d" && DUDI_DRIVE_B="$2" "$DUDI_BUILD/selbox1" </dev/null >"$d/out")
    expect_eq "$1: exit code" "$?" 0
    local out
    out=$(cat "$d/out")
    expect_eq "$1: report" "${out:0:${#3}}" "$3"
    expect_eq "$1: no key prompt" "$(grep -c 'Hit any key' "$d/out")" 0
}
report_case "no drive B" "" $'\r\nDevice unavailable in line 870 of module SELBOX1  at address '
report_case "drive B not ready" "/nonexistent/drive" $'\r\nDisk not ready in line 870 of module SELBOX1  at address '
d=$(fresh_dir)
mkdir "$d/b"
printf 'old\r\n' >"$d/b/CONTROL.BAT"
chmod a-w "$d/b/CONTROL.BAT"
(cd "$d" && DUDI_DRIVE_B="$d/b" "$DUDI_BUILD/selbox1" </dev/null >"$d/out")
expected=$'\r\nPath/File access error in line 870 of module SELBOX1  at address '
expect_eq "read-only error hand-off file" "$(head -c ${#expected} "$d/out")" "$expected"
expect_eq "read-only error hand-off file kept" "$(bytes_of "$d/b/CONTROL.BAT")" "$(bytes 'old\r\n')"

# More than 32 selections: the refusal and the stop, control.bat left empty.
d=$(fresh_dir)
for i in $(seq 1 33); do printf '***Item %d\r\necho %d\r\n' "$i" "$i"; done >"$d/selbox1.dat"
printf 'old\r\n' >"$d/control.bat"
(cd "$d" && "$DUDI_BUILD/selbox1" </dev/null >"$d/out")
expect_eq "stop at 500" "$(grep -ac 'STOP in line 500 of module SELBOX1  at address ' "$d/out")" 1
expect_eq "stop leaves control.bat empty" "$(bytes_of "$d/control.bat")" "$(bytes '')"
expect_eq "stop writes no error hand-off" "$(ls "$d")" "$(printf 'control.bat\nout\nselbox1.dat')"

finish
