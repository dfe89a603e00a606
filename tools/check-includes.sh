#!/usr/bin/env bash
# Checks that every include runs down the layers: selector/ may include
# console/ and the portable platform/, console/ the portable platform/, the
# portable platform/ itself only, a system layer (platform/posix/,
# platform/windows/) the portable platform/ and itself, and nothing includes
# main/. The core (selector/, console/, the portable platform/), the checker
# on top of it and their tests include no header beside the standard C++
# library's (and GoogleTest's in the tests): no system header. The build
# holds the quoted includes too (the core's include root has no system layer
# in it); this also catches a path relative to the including file, and the
# system headers.
#
#   tools/check-includes.sh [TREE]   TREE: the source tree, by default this one
#
# Prints one line per include that runs the wrong way and exits with 1 if
# there is one. The tests run it (tests/e2e/test_includes.sh), and so does CI.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# room FILE: sets `room` to the room of a file of the tree, empty for a file
# outside the rooms.
room() {
    case $1 in
    src/main/*) room=main ;; # the composition roots, dudicheck's too
    src/selector/*) room=selector ;;
    src/console/*) room=console ;;
    src/platform/posix/*) room=posix ;;
    src/platform/windows/*) room=windows ;;
    src/platform/*) room=platform ;;
    src/checker/*) room=checker ;;
    tests/unit/* | tests/fakes/*) room=core-tests ;;
    tests/posix/*) room=posix-tests ;;
    tests/windows/*) room=windows-tests ;;
    tests/fuzz/*) room=fuzz ;;
    bench/*) room=bench ;;
    *) room= ;;
    esac
}

# The rooms each room may include besides its own.
declare -A reaches=(
    [selector]="console platform"
    [console]="platform"
    [platform]=""
    [posix]="platform"
    [windows]="platform"
    [checker]="selector console platform"
    [main]="checker selector console platform posix windows"
    [core-tests]="checker selector console platform"
    [posix-tests]="core-tests selector console platform posix"
    [windows-tests]="core-tests selector console platform windows"
    [fuzz]="core-tests selector console platform posix"
    [bench]="core-tests selector console platform posix"
)
# The rooms that include no header but the standard library's.
portable=" selector console platform checker core-tests "

standard=" algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat
    charconv chrono cinttypes climits clocale cmath compare complex concepts condition_variable
    coroutine csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar
    cwctype deque exception execution filesystem format forward_list fstream functional future
    initializer_list iomanip ios iosfwd iostream istream iterator latch limits list locale map
    memory memory_resource mutex new numbers numeric optional ostream queue random ranges ratio
    regex scoped_allocator semaphore set shared_mutex source_location span sstream stack
    stdexcept stop_token streambuf string string_view syncstream system_error thread tuple
    type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant vector
    version "
standard=$(echo $standard) # one space between the names
standard=" $standard "

# resolve FILE INCLUDE: sets `target` to the file of the tree a quoted include
# names, as the compiler finds it (beside the including file first, then from
# an include root), empty when it is no file of the tree (a generated header).
resolve() {
    local candidate
    target=
    for candidate in "${1%/*}/$2" "src/$2" "tests/$2" "$2"; do
        if [ -f "$candidate" ]; then
            target=$candidate
            if [[ $target == *..* || $target == *./* ]]; then
                target=$(realpath -ms --relative-to=. "$target")
            fi
            return
        fi
    done
}

wrong=0
complain() {
    echo "$1: $2"
    wrong=1
}

# Every include of the tree as FILE:LINE:DIRECTIVE, in one pass.
while IFS=: read -r file line directive; do
    room "$file"
    from=$room
    [ -n "$from" ] || continue
    if [[ $directive =~ \"([^\"]+)\" ]]; then
        resolve "$file" "${BASH_REMATCH[1]}"
        [ -n "$target" ] || continue
        room "$target"
        to=$room
        if [ "$to" = main ]; then
            complain "$file:$line" "$from includes main/ ($target)"
        elif [ -n "$to" ] && [ "$to" != "$from" ] && [[ " ${reaches[$from]} " != *" $to "* ]]; then
            complain "$file:$line" "$from includes $to ($target)"
        fi
    elif [[ $directive =~ \<([^\>]+)\> ]]; then
        header=${BASH_REMATCH[1]}
        if [[ $portable == *" $from "* ]] && [[ $standard != *" $header "* ]] &&
            ! { [ "$from" = core-tests ] && [[ $header == gtest/* ]]; }; then
            complain "$file:$line" "$from includes the system header <$header>"
        fi
    fi
done < <(find src tests bench -type f \( -name '*.h' -o -name '*.cpp' \) -print0 2>/dev/null |
    sort -z | xargs -0r grep -Hn '^[[:space:]]*#[[:space:]]*include' || true)

exit "$wrong"
