#!/usr/bin/env bash
# CI, after the main tests: the Windows builds. selbox1.exe, selbox2.exe and
# utlbox.exe and the unit suite cross-compiled with mingw-w64
# (cmake/mingw-w64.cmake, warnings as errors), the unit suite run under Wine
# through CTest's emulator, then the programs in a terminal under Wine
# (tests/windows/smoke_test.sh), control.bat's replacement beside other runs
# (tests/windows/replacement_test.sh) and examples/menu.bat under Wine's cmd
# (tests/windows/menu_bat_test.sh). The cross compiler and Wine come from Debian.
#
# The build and its own Wine prefix are in build-ci-windows/ (DUDI_WINDOWS_BUILD);
# a prefix made once is used again.
#
# Wine's settings: no debugger on a crash (so a crash fails its test), no
# diagnostics; for ctest one persistent wineserver, started before wineboot
# with its standard handles on /dev/null, so that no test waits for a pipe
# that the server's children hold open. It is stopped before the terminal
# runs: their first key stalls on a persistent server that has been idle.
set -euo pipefail
# Every Wine process here starts with the address space laid out the same
# every time, where the system allows it (see cmake/mingw-w64.cmake).
if [ "${DUDI_SAME_LAYOUT:-}" != 1 ] && setarch x86_64 -R true 2>/dev/null; then
    DUDI_SAME_LAYOUT=1 exec setarch x86_64 -R bash "$0" "$@"
fi
cd "$(dirname "$0")/.."
jobs=${DUDI_JOBS:-$(nproc)}
started=$SECONDS

if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null || [ ! -x /usr/lib/wine/wine64 ] ||
    ! command -v wineserver >/dev/null; then
    apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
        g++-mingw-w64-x86-64-posix wine64 wine
fi
installed=$SECONDS

build=${DUDI_WINDOWS_BUILD:-build-ci-windows}
mkdir -p "$build"
build=$(cd "$build" && pwd)
export WINEPREFIX="$build/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES=winedbg.exe=d
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$WINEPREFIX"

trap 'wineserver -k 2>/dev/null || true' EXIT
wineserver -k 2>/dev/null || true # a server still running refuses to start a persistent one
wineserver -w 2>/dev/null || true
wineserver -p </dev/null >/dev/null 2>&1
# Makes the prefix the first time; every time, starts the services with the
# same null handles (started by a test instead, they would keep its pipe).
wineboot --init </dev/null >/dev/null 2>&1
booted=$SECONDS

echo "--- the Windows builds (mingw-w64)"
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
    -DDUDI_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs"
built=$SECONDS

echo "--- the unit suite under Wine"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
tested=$SECONDS

echo "--- the programs under Wine in a terminal"
DUDI_WINDOWS_BUILD="$build" bash tests/windows/smoke_test.sh
DUDI_WINDOWS_BUILD="$build" bash tests/windows/replacement_test.sh
DUDI_WINDOWS_BUILD="$build" bash tests/windows/menu_bat_test.sh

echo "ci-windows: $((SECONDS - started)) s (install $((installed - started)) s," \
    "Wine prefix $((booted - installed)) s, build $((built - booted)) s," \
    "unit suite $((tested - built)) s, terminal runs $((SECONDS - tested)) s)"
