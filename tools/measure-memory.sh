#!/usr/bin/env bash
# Peak memory of SELBOX1 against the size of its definition file.
#
#   tools/measure-memory.sh [BUILD-DIR] [SIZE...]
#
# For each size (bytes, or with K, M or G; by default 1K 1M 10M 100M) a
# definition file of one selection whose command lines run on far past the 15
# that are kept; the program loads it, draws the menu and waits at the prompt,
# where its peak resident set size (VmHWM: the load is behind it) is read from
# /proc; then it is answered X. Prints one line per size: the size as given
# and the peak in KiB. The program keeps at most one line of the file at a
# time, so the peak does not grow with the file.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
[ $# -gt 0 ] || set -- 1K 1M 10M 100M
program="$build/selbox1"
[ -x "$program" ] || { echo "no $program: build first" >&2; exit 1; }
program=$(cd "$(dirname "$program")" && pwd)/selbox1

work=$(mktemp -d "${TMPDIR:-/tmp}/dudi-memory.XXXXXX")
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

bytes_of_size() {
    numfmt --from=iec "$1"
}

echo "# definition file size, peak resident set size (KiB)"
for size in "$@"; do
    run="$work/run"
    rm -rf "$run"
    mkdir "$run"
    {
        printf '***A long selection\r\n'
        head -c "$(($(bytes_of_size "$size") - 21))" \
            < <(yes $'echo one of many command lines of the only selection\r')
    } >"$run/selbox1.dat"
    mkfifo "$run/in"
    (cd "$run" && exec "$program" <"$run/in" >"$run/out") &
    pid=$!
    exec 3>"$run/in"
    peak=
    for _ in $(seq 1 1200); do
        if grep -q "Type X to EXIT" "$run/out" 2>/dev/null; then
            peak=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")
            break
        fi
        sleep 0.05
    done
    printf 'X\r' >&3
    exec 3>&-
    wait "$pid" || true
    pid=
    if [ -z "$peak" ] || [ "$(cat "$run/control.bat" 2>/dev/null)" != $'CLS\r' ]; then
        echo "the run on $size did not reach the prompt and end" >&2
        exit 1
    fi
    echo "$size $peak"
done
