#!/usr/bin/env bash
# Starts one build (selbox1 by default) on its bundled example definition file
# in a scratch directory, then shows what the hand-off file received.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-selbox1}
scratch="$root/scratch/$build"
mkdir -p "$scratch"
case $build in
    selbox1) cp "$root/examples/selbox1.dat" "$scratch/" ;;
    selbox2) cp "$root/examples/selbox2.dat" "$scratch/" ;;
    utlbox) cp "$root/examples/UTLBOX.DAT" "$scratch/" ;;
    *) echo "usage: $0 [selbox1|selbox2|utlbox]" >&2; exit 2 ;;
esac
cd "$scratch"
"$root/build/$build"
echo
for f in control.bat CONTROL.BAT; do
    if [ -f "$f" ]; then
        echo "--- $scratch/$f:"
        tr -d '\r' <"$f"
    fi
done
