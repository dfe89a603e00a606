# Cross-compiling for 64-bit Windows with mingw-w64 (Debian's
# g++-mingw-w64-x86-64-posix). Every program is linked statically:
# selbox1.exe, selbox2.exe, utlbox.exe and dudicheck.exe need nothing beside
# them, and the test programs run under Wine with no runtime DLL on its path.
# The tests run under Wine:
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
#   cmake --build build-windows -j && ctest --test-dir build-windows
#
# Wine starts no debugger on a crash (winedbg.exe disabled), so a crashing
# test fails instead of passing by chance, and prints no diagnostics.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Wine maps the system's shared data at its fixed address, 7FFE0000h, as a
# process starts. The kernel puts the heap of Wine's loader at a random place
# in the gigabyte above the loader (7D000000h), and in about one start in
# 8,000 the heap covers that address: the process ends with status 1 before
# the program runs ("failed to map the shared user data", and with
# WINEDEBUG=-all nothing at all). The tests start with the address space laid
# out the same every time (setarch -R: the heap right after the loader) where
# the system allows it, and so does every Wine process of tools/ci-windows.sh.
execute_process(COMMAND setarch x86_64 -R true RESULT_VARIABLE DUDI_SETARCH_STATUS
                OUTPUT_QUIET ERROR_QUIET)
if(DUDI_SETARCH_STATUS EQUAL 0)
    set(DUDI_WINE_START setarch x86_64 -R)
else()
    set(DUDI_WINE_START)
    message(WARNING "setarch -R does not run here: now and then a test's Wine process may fail "
                    "to start (\"failed to map the shared user data\")")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${DUDI_WINE_START} env WINEDEBUG=-all
                                  WINEDLLOVERRIDES=winedbg.exe=d /usr/lib/wine/wine64)
