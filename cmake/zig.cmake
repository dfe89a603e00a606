# Building with Zig's C and C++ compilers (clang with its own libc++ and the C
# libraries of many systems) for another system, named by Zig's target
# (DUDI_ZIG_TARGET): x86_64-macos and aarch64-macos, where a Mac's own
# compiler is not at hand (the programs are compiled and linked, nothing
# runs), or x86_64-linux-musl, whose programs and tests run on an x86-64
# Linux machine as they stand:
#
#   cmake -S . -B build-macos -DCMAKE_TOOLCHAIN_FILE=cmake/zig.cmake \
#       -DDUDI_ZIG_TARGET=aarch64-macos [-DDUDI_ZIG=/path/to/zig]
#   cmake --build build-macos -j --target selbox1 selbox2 utlbox dudicheck
#
# Zig 0.11 is what this is tried with (tools/ci-zig.sh installs it).
if(NOT DUDI_ZIG_TARGET)
    message(FATAL_ERROR "cmake/zig.cmake: name the target with -DDUDI_ZIG_TARGET=..."
                        " (x86_64-macos, aarch64-macos, x86_64-linux-musl)")
endif()
if(NOT DUDI_ZIG)
    find_program(DUDI_ZIG zig REQUIRED)
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DUDI_ZIG_TARGET DUDI_ZIG)

string(REGEX MATCH "^[^-]+" DUDI_ZIG_CPU ${DUDI_ZIG_TARGET})
if(DUDI_ZIG_TARGET MATCHES "-macos")
    set(CMAKE_SYSTEM_NAME Darwin)
    set(CMAKE_SYSTEM_PROCESSOR ${DUDI_ZIG_CPU})
    # CMake asks for the Mac's tool that rewrites the paths of shared
    # libraries in a program; nothing here is installed, and no program
    # refers to a library of this project's.
    set(CMAKE_INSTALL_NAME_TOOL true)
elseif(NOT DUDI_ZIG_CPU STREQUAL CMAKE_HOST_SYSTEM_PROCESSOR OR NOT CMAKE_HOST_SYSTEM_NAME
       STREQUAL Linux)
    # Another machine's Linux: a cross build (its tests need an emulator).
    set(CMAKE_SYSTEM_NAME Linux)
    set(CMAKE_SYSTEM_PROCESSOR ${DUDI_ZIG_CPU})
endif()
# (A Linux target of this machine is no cross build: its programs run here.)

set(CMAKE_C_COMPILER ${DUDI_ZIG} cc -target ${DUDI_ZIG_TARGET})
set(CMAKE_CXX_COMPILER ${DUDI_ZIG} c++ -target ${DUDI_ZIG_TARGET})
# Zig's own archiver and index (LLVM's), which know every object format.
foreach(language C CXX)
    set(CMAKE_${language}_ARCHIVE_CREATE "${DUDI_ZIG} ar qc <TARGET> <LINK_FLAGS> <OBJECTS>")
    set(CMAKE_${language}_ARCHIVE_APPEND "${DUDI_ZIG} ar q <TARGET> <LINK_FLAGS> <OBJECTS>")
    set(CMAKE_${language}_ARCHIVE_FINISH "${DUDI_ZIG} ranlib <TARGET>")
endforeach()
