#!/usr/bin/env bash
# CI, after the main tests: the builds for 32-bit ARM (armhf, where long
# double is double) and for 64-bit ARM (aarch64, where it is IEEE quad),
# cross-compiled with Debian's compilers (cmake/linux-cross.cmake, warnings
# as errors), their unit tests run under qemu-user. The end-to-end tests are
# not run: they start the programs as this machine's own.
#
# DUDI_CROSS_TARGETS names other targets of Debian's cross compilers (the
# big-endian one: s390x-linux-gnu).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib/ci.sh
jobs=${DUDI_JOBS:-$(nproc)}
started=$SECONDS
read -r -a targets <<<"${DUDI_CROSS_TARGETS:-arm-linux-gnueabihf aarch64-linux-gnu}"
packages=(cmake make qemu-user googletest)
for target in "${targets[@]}"; do
    packages+=("g++-$target")
done
part install need "${packages[@]}"

cross() { # TARGET
    local build=build-ci-$1
    cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/linux-cross.cmake -DDUDI_CROSS="$1" \
        -DCMAKE_BUILD_TYPE=Release -DDUDI_WERROR=ON >/dev/null
    cmake --build "$build" -j "$jobs"
    ctest --test-dir "$build" --output-on-failure -j "$jobs"
}
for target in "${targets[@]}"; do
    part "$target" cross "$target"
done
ci_done ci-cross "$started"
