#!/bin/sh
# generate.sh script FACTS ERRORS IN OUT VERSION
#     writes the dudimenu script OUT from IN: the shell functions of FACTS
#     (written by dudimenu_facts from the programs' constants) in place of the
#     line @DUDI_FACTS@, the causes of ERRORS (src/dudimenu/errors.txt,
#     backquotes dropped) in place of @DUDI_ERROR_TABLE@, VERSION in place of
#     @DUDI_VERSION@.
# generate.sh rows FACTS ERRORS
#     prints the rows of the README's "Error numbers" table.
# generate.sh sample FACTS
#     prints the README's sample error hand-off file: the lines the selector
#     writes, indented as a block.
# generate.sh readme FACTS ERRORS README
#     puts those rows into README's table in place of the ones it holds, and
#     the sample in place of the first block under "The error hand-off file".
set -eu

# The lines of ERRORS without comments, as NUMBER|STATEMENTS|CAUSE|REMEDY
# with the blanks around the fields taken away.
causes() {
    awk -F'|' '
        /^#/ || NF < 4 { next }
        {
            out = ""
            for (i = 1; i <= 4; i++) {
                f = $i; sub(/^ +/, "", f); sub(/ +$/, "", f)
                out = out (i > 1 ? "|" : "") f
            }
            print out
        }' "$1"
}

# The README rows: one per number, its causes joined, each with its
# statements, and the remedies joined.
rows() {
    # shellcheck disable=SC1090
    . "$1"
    causes "$2" | awk -F'|' '
        function flush() {
            if (number != "") printf "%s|%s|%s\n", number, cause, remedy
        }
        $1 != number { flush(); number = $1; cause = ""; remedy = "" }
        {
            statements = $2; gsub(/-/, " to ", statements)
            cause = cause (cause == "" ? "" : "; ") $3 (statements == "" ? "" : " (" statements ")")
            remedy = remedy (remedy == "" ? "" : "; ") $4
        }
        END { flush() }' |
        while IFS='|' read -r number cause remedy; do
            printf '| %s | %s | %s | %s |\n' "$number" "$(error_message "$number")" "$cause" "$remedy"
        done
}

# The sample block: the error hand-off file as the selector writes it.
sample() {
    # shellcheck disable=SC1090
    . "$1"
    error_sample | sed 's/^/    /'
}

mode=$1
shift
case $mode in
    script)
        facts=$1 errors=$2 in=$3 out=$4 version=$5
        causes "$errors" | tr -d '`' >"$out.table"
        awk -v version="$version" -v factsfile="$facts" -v tablefile="$out.table" '
            $0 == "@DUDI_FACTS@" { while ((getline line < factsfile) > 0) print line; next }
            $0 == "@DUDI_ERROR_TABLE@" { while ((getline line < tablefile) > 0) print line; next }
            { gsub(/@DUDI_VERSION@/, version); print }' "$in" >"$out.tmp"
        rm -f "$out.table"
        chmod 755 "$out.tmp"
        mv "$out.tmp" "$out"
        ;;
    rows)
        rows "$1" "$2"
        ;;
    sample)
        sample "$1"
        ;;
    readme)
        readme=$3
        rows "$1" "$2" >"$readme.rows"
        sample "$1" >"$readme.sample"
        awk -v rowsfile="$readme.rows" -v samplefile="$readme.sample" '
            /^## / { inside = ($0 == "## Error numbers"); trap = ($0 == "## The error hand-off file") }
            inside && /^\| [0-9]+ \|/ {
                if (!done) { while ((getline line < rowsfile) > 0) print line; done = 1 }
                next
            }
            trap && !sampled && /^    / { block = 1; next }
            block && !/^    / {
                while ((getline line < samplefile) > 0) print line
                block = 0; sampled = 1
            }
            { print }' "$readme" >"$readme.tmp"
        rm -f "$readme.rows" "$readme.sample"
        mv "$readme.tmp" "$readme"
        ;;
    *)
        echo "generate.sh: no mode '$mode'" >&2
        exit 2
        ;;
esac
