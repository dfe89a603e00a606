#!/bin/sh
# generate.sh README IN OUT VERSION: writes the dudimenu script OUT from IN,
# with the rows of README's "Error numbers" table (backquotes dropped) in
# place of the line @DUDI_ERROR_TABLE@ and VERSION in place of @DUDI_VERSION@.
# The README's table is the one place the explanations are kept.
set -eu
readme=$1 in=$2 out=$3 version=$4
table=$(awk '
    /^## / { inside = ($0 == "## Error numbers") }
    inside && /^\| [0-9]+ \|/ { gsub(/`/, ""); print }' "$readme")
if [ -z "$table" ]; then
    echo "generate.sh: no rows of \"## Error numbers\" in $readme" >&2
    exit 1
fi
printf '%s\n' "$table" >"$out.table"
awk -v version="$version" -v tablefile="$out.table" '
    $0 == "@DUDI_ERROR_TABLE@" { while ((getline row < tablefile) > 0) print row; next }
    { gsub(/@DUDI_VERSION@/, version); print }' "$in" >"$out.tmp"
rm -f "$out.table"
chmod 755 "$out.tmp"
mv "$out.tmp" "$out"
