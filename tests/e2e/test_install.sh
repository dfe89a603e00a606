#!/usr/bin/env bash
# The install tree (cmake --install into a scratch root) and the Debian
# package built from it with CPack: the files in their places, the installed
# programs running, the manual pages rendering, the package's file list (the
# lintian override in the package alone), and the README's way of removing
# what cmake --install put in.
source "$(dirname "$0")/lib.sh"

expected_files="usr/bin/dudicheck
usr/bin/dudimenu
usr/bin/selbox1
usr/bin/selbox2
usr/bin/utlbox
usr/share/doc/dudi/README.md
usr/share/doc/dudi/changelog.gz
usr/share/doc/dudi/copyright
usr/share/doc/dudi/docs/hand-off-file.md
usr/share/doc/dudi/docs/menu.svg
usr/share/doc/dudi/docs/portability.md
usr/share/doc/dudi/docs/signals-and-handles.md
usr/share/doc/dudi/docs/terminal.md
usr/share/doc/dudi/docs/windows.md
usr/share/doc/dudi/examples/UTLBOX.DAT
usr/share/doc/dudi/examples/menu.bat
usr/share/doc/dudi/examples/posix/selbox1.dat
usr/share/doc/dudi/examples/selbox1.dat
usr/share/doc/dudi/examples/selbox2.dat
usr/share/doc/dudi/examples/windows/selbox1.dat
usr/share/man/man1/dudicheck.1.gz
usr/share/man/man1/dudimenu.1.gz
usr/share/man/man1/selbox1.1.gz
usr/share/man/man1/selbox2.1.gz
usr/share/man/man1/utlbox.1.gz
usr/share/man/man5/dudi.5.gz"

root="$SCRATCH/root"
if ! DESTDIR="$root" cmake --install "$DUDI_BUILD" --prefix /usr >"$SCRATCH/install.log" 2>&1; then
    fail "cmake --install"
    cat "$SCRATCH/install.log" >&2
fi
cp "$DUDI_BUILD/install_manifest.txt" "$SCRATCH/manifest"
expect_eq "installed files" "$(cd "$root" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)" \
    "$expected_files"
expect_eq "programs executable" "$(cd "$root/usr/bin" && find . -type f -perm -u+x | wc -l)" 5
for f in examples/selbox1.dat examples/menu.bat README.md docs/menu.svg; do
    expect_eq "$f installed as it is" \
        "$(cmp -s "$DUDI_SOURCE/$f" "$root/usr/share/doc/dudi/$f" && echo same)" same
done

# The installed programs run from their place.
bin="$root/usr/bin"
examples="$root/usr/share/doc/dudi/examples"
expect_eq "dudicheck --version" "$("$bin/dudicheck" --version)" "dudicheck (Dudi selector) 1.0.0"
expect_eq "dudimenu --version" "$("$bin/dudimenu" --version)" "dudimenu (Dudi selector) 1.0.0"
d=$(fresh_dir)
cp "$examples/posix/selbox1.dat" "$d/"
expect_eq "dudimenu finds the installed selector" \
    "$(cd "$d" && printf 'x\r' | "$bin/dudimenu" >/dev/null 2>&1; echo $?)" 0
for f in selbox1.dat selbox2.dat UTLBOX.DAT posix/selbox1.dat; do
    "$bin/dudicheck" "$examples/$f" >"$SCRATCH/report" 2>&1
    expect_eq "dudicheck finds $f clean" "$?" 0
done
printf '***#99#Broken\r\n' >"$SCRATCH/broken.dat"
"$bin/dudicheck" "$SCRATCH/broken.dat" >"$SCRATCH/report" 2>&1
expect_eq "dudicheck finds a problem" "$?" 1
"$bin/dudicheck" --no-such-option >"$SCRATCH/report" 2>&1
expect_eq "dudicheck usage error" "$?" 2
d=$(fresh_dir)
cp "$examples/UTLBOX.DAT" "$d/"
(cd "$d" && printf '3\r' | "$bin/utlbox" >/dev/null 2>&1)
expect_eq "utlbox hands off selection 3" "$(bytes_of "$d/CONTROL.BAT")" "$(bytes 'format a:\r\n')"

# The manual pages render without a warning, the .so pages through man's own lookup.
if command -v man >/dev/null; then
    for page in man1/selbox1.1.gz man1/dudicheck.1.gz man1/dudimenu.1.gz man5/dudi.5.gz; do
        warnings=$(cd "$root/usr/share/man" && MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
        expect_eq "$page renders cleanly" "$warnings" ""
    done
    for name in selbox2 utlbox; do
        expect_eq "man $name shows the selector's page" \
            "$(MANWIDTH=80 man -M "$root/usr/share/man" "$name" 2>/dev/null | head -1 | tr -s ' ')" \
            "SELBOX1(1) User Commands SELBOX1(1)"
    done
    expect_eq "man 5 dudi" "$(MANWIDTH=80 man -M "$root/usr/share/man" 5 dudi 2>/dev/null |
        grep -c '^THE ERROR HAND-OFF FILE$')" 1
else
    echo "note: man is not installed; the pages were not rendered"
fi

# The Debian package of the same tree.
if command -v cpack >/dev/null && command -v dpkg-deb >/dev/null; then
    if cpack -G DEB --config "$DUDI_BUILD/CPackConfig.cmake" -B "$SCRATCH/package" \
        >"$SCRATCH/cpack.log" 2>&1; then
        deb=$(ls "$SCRATCH/package"/dudi_*.deb 2>/dev/null | head -1)
        expect_eq "package built" "$(test -f "$deb" && echo yes)" yes
        expect_eq "package files: those installed and lintian's override" \
            "$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | LC_ALL=C sort)" \
            "$(printf '%s\nusr/share/lintian/overrides/dudi\n' "$expected_files" | LC_ALL=C sort)"
        expect_eq "package name and version" \
            "$(dpkg-deb -f "$deb" Package Version | tr '\n' ' ')" "Package: dudi Version: 1.0.0 "
        expect_eq "package depends on nothing" "$(dpkg-deb -f "$deb" Depends)" ""
    else
        fail "cpack -G DEB"
        cat "$SCRATCH/cpack.log" >&2
    fi
else
    echo "note: cpack or dpkg-deb missing; no package built"
fi

# The README's removal: the files the install manifest lists, then the
# documentation's own directory; nothing is left (the manifest names the
# files without DESTDIR).
removal=$(sed -n '/^## Installing/,/^## /p' "$DUDI_SOURCE/README.md" | grep '^    .*install_manifest.txt')
expect_eq "README: removal by the manifest" "$removal" \
    "    tr '\n' '\0' <build/install_manifest.txt | xargs -0 rm -f --"
sed "s|^|$root|" "$SCRATCH/manifest" | tr '\n' '\0' | xargs -0 rm -f --
rm -r "$root/usr/share/doc/dudi"
expect_eq "removed: no file left" "$(find "$root" -type f)" ""

finish
