#!/usr/bin/env bash
# CI: the Debian package. Builds it with CPack from the release build, checks
# its fields and files, and then uses it as a new user would: installed with
# dpkg (in CI only, which runs as root on a throwaway machine; it is removed
# again at the end), or else unpacked into a scratch directory. The installed
# programs run, their manual pages render, a definition file is checked,
# previewed and run.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${DUDI_PACKAGE_BUILD:-build-ci}
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DDUDI_WERROR=ON >/dev/null
fi
cmake --build "$build" -j "${DUDI_JOBS:-$(nproc)}" >"${TMPDIR:-/tmp}/dudi-package-build.log" 2>&1 ||
    { cat "${TMPDIR:-/tmp}/dudi-package-build.log" >&2; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/dudi-package.XXXXXX")
installed=no
cleanup() {
    if [ "$installed" = yes ]; then
        dpkg -r dudi >/dev/null || echo "ci-package: dpkg -r dudi failed" >&2
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT

passed=0
failed=0
check() {  # check NAME COMMAND...: the command must succeed
    local name=$1
    shift
    if "$@" >"$scratch/check.out" 2>&1; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL: $name" >&2
        sed 's/^/  /' "$scratch/check.out" >&2
    fi
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/package" >"$scratch/cpack.log"
deb=$(ls "$scratch/package"/dudi_*.deb)
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"
dpkg-deb -f "$deb" Package Version Architecture Installed-Size
check "package has the programs" sh -c "dpkg-deb -c '$deb' | grep -q ' ./usr/bin/dudicheck$'"
check "package has the pages" sh -c "dpkg-deb -c '$deb' | grep -q ' ./usr/share/man/man5/dudi.5.gz$'"
check "package depends on nothing" test -z "$(dpkg-deb -f "$deb" Depends)"
check "package has lintian's override" sh -c "dpkg-deb -c '$deb' | grep -q ' ./usr/share/lintian/overrides/dudi$'"

# lintian: no error, and no warning (the overrides it honours are in
# packaging/lintian-overrides, each with its reason).
if ! command -v lintian >/dev/null; then
    apt-get update -q >/dev/null
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q lintian >/dev/null
fi
lintian_status=0
lintian --fail-on error,warning "$deb" >"$scratch/lintian.out" 2>&1 || lintian_status=$?
sed 's/^/  lintian: /' "$scratch/lintian.out"
check "lintian finds no error or warning" test "$lintian_status" = 0

if [ "${CI:-}" = true ] && [ "$(id -u)" = 0 ] && ! dpkg -s dudi >/dev/null 2>&1; then
    dpkg -i "$deb" >/dev/null
    installed=yes
    prefix=/usr
    man_path=()
    echo "installed with dpkg -i"
else
    dpkg-deb -x "$deb" "$scratch/root"
    prefix=$scratch/root/usr
    man_path=(-M "$prefix/share/man")
    echo "unpacked into $scratch/root (dpkg -i only in CI)"
fi
bin=$prefix/bin
examples=$prefix/share/doc/dudi/examples

# shows PATTERN COMMAND...: the command's output, whatever its status, has a
# line that matches.
shows() {
    local pattern=$1 output
    shift
    output=$("$@" 2>&1) || true
    grep -q -- "$pattern" <<<"$output"
}
page() { MANWIDTH=80 man "${man_path[@]}" "$@"; }

check "dudicheck --version" shows '^dudicheck (Dudi selector) 1.0.0$' "$bin/dudicheck" --version
if command -v man >/dev/null; then
    check "man dudicheck" shows '^EXIT STATUS' page dudicheck
    check "man utlbox (a .so page)" shows '^ERROR NUMBERS' page utlbox
    check "man 5 dudi" shows '^THE HAND-OFF FILE' page 5 dudi
    check "man dudimenu" shows '^EXIT STATUS' page dudimenu
fi

# A new definition file: checked, previewed, fixed, run.
work=$scratch/work
mkdir "$work"
printf '***#14#Say hello\r\necho hello\r\n***#40#Broken colour\r\necho broken\r\n' >"$work/selbox1.dat"
check "dudicheck finds the colour" shows '^selbox1.dat:3: error: colour 40' \
    sh -c "cd '$work' && '$bin/dudicheck' selbox1.dat"
set +e
"$bin/dudicheck" "$work/selbox1.dat" >/dev/null
status=$?
set -e
check "dudicheck exit status 1" test "$status" = 1
sed -i 's/#40#/#12#/' "$work/selbox1.dat"
check "dudicheck clean after the fix" "$bin/dudicheck" "$work/selbox1.dat"
check "preview" shows 'Say hello' "$bin/dudicheck" --preview "$work/selbox1.dat"
check "svg picture" sh -c "'$bin/dudicheck' --preview --svg '$work/menu.svg' '$work/selbox1.dat' && grep -q '<svg ' '$work/menu.svg'"
check "selbox1 hands off selection 1" sh -c "cd '$work' && printf '1\r' | '$bin/selbox1' >/dev/null && test \"\$(tr -d '\r' <control.bat)\" = 'echo hello'"
check "the hand-off file runs" sh -c "cd '$work' && tr -d '\r' <control.bat | sh | grep -qx hello"
check "examples are clean" sh -c "for f in selbox1.dat selbox2.dat UTLBOX.DAT posix/selbox1.dat; do '$bin/dudicheck' '$examples/'\$f >/dev/null || exit 1; done"
check "dudimenu runs a selection" sh -c "cd '$work' && printf '1\\r' | '$bin/dudimenu' --once 2>&1 | grep -qx hello"

# A menu written in UTF-8 with LF line ends, as an editor on a POSIX system
# saves it: refused by dudimenu with its remedy, converted, and run.
mkdir "$work/utf8"
printf '***#14#Caf\xc3\xa9 cr\xc3\xa8me\necho caf\xc3\xa9\n' >"$work/utf8/menu.txt"
cp "$work/utf8/menu.txt" "$work/utf8/selbox1.dat"
check "dudimenu refuses LF line ends, as dudicheck judges them" shows 'are one line to the selector' \
    sh -c "cd '$work/utf8' && '$bin/dudimenu' </dev/null"
check "dudimenu's remedy names the dudicheck beside it" shows "convert it: $bin/dudicheck --fix" \
    sh -c "cd '$work/utf8' && '$bin/dudimenu' </dev/null"
check "dudicheck names the UTF-8 title" shows 'is UTF-8 text' "$bin/dudicheck" "$work/utf8/menu.txt"
check "dudicheck --fix converts it" "$bin/dudicheck" --fix "$work/utf8/selbox1.dat" "$work/utf8/menu.txt"
check "the title in code page 437" test "$(head -c 17 "$work/utf8/selbox1.dat" | od -An -tx1 | tr -d ' \n')" = 2a2a2a23313423436166822063728a6d65
check "the converted menu runs through dudimenu" sh -c \
    "cd '$work/utf8' && printf '1\\r' | '$bin/dudimenu' --once 2>&1 | grep -qx '$(printf 'caf\303\251')'"

# A box-drawing menu whose bytes pair up as UTF-8 (═╗ is CDh BBh): code page
# 437 to dudicheck, and its recipe keeps every glyph.
mkdir "$work/box"
printf '***\315\273 Games\necho box\n' >"$work/box/selbox1.dat"
check "a box-drawing menu through the recipe" sh -c "cd '$work/box' && '$bin/dudicheck' --fix selbox1.dat.new selbox1.dat >/dev/null && mv selbox1.dat.new selbox1.dat && test \"\$(od -An -tx1 selbox1.dat | tr -d ' \n')\" = 2a2a2acdbb2047616d65730d0a6563686f20626f780d0a"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
