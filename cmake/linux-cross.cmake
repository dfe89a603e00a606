# Cross-compiling for another Linux machine with one of Debian's cross
# compilers (g++-arm-linux-gnueabihf, g++-aarch64-linux-gnu,
# g++-s390x-linux-gnu, ...), named by its target (DUDI_CROSS). The unit tests
# run under qemu-user (CTest's emulator), the target's shared libraries taken
# from Debian's cross tree:
#
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/linux-cross.cmake \
#       -DDUDI_CROSS=arm-linux-gnueabihf
#   cmake --build build-armhf -j && ctest --test-dir build-armhf
#
# GoogleTest is built from the sources the system ships (CMakeLists.txt).
if(NOT DUDI_CROSS)
    message(FATAL_ERROR "cmake/linux-cross.cmake: name the target with -DDUDI_CROSS=..."
                        " (arm-linux-gnueabihf, aarch64-linux-gnu, s390x-linux-gnu)")
endif()
# The trial builds CMake makes read this file again: they get the target too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DUDI_CROSS)

string(REGEX REPLACE "-.*" "" DUDI_CROSS_CPU ${DUDI_CROSS})
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${DUDI_CROSS_CPU})

set(CMAKE_C_COMPILER ${DUDI_CROSS}-gcc)
set(CMAKE_CXX_COMPILER ${DUDI_CROSS}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${DUDI_CROSS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# qemu-user names the 32-bit ARM machines "arm" (armhf, armel) and the rest
# as the compiler's target does.
if(DUDI_CROSS_CPU MATCHES "^arm")
    set(DUDI_QEMU qemu-arm)
else()
    set(DUDI_QEMU qemu-${DUDI_CROSS_CPU})
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${DUDI_QEMU} -L /usr/${DUDI_CROSS})
