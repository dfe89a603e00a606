#!/usr/bin/env bash
# CI, after the main tests: the whole test suite, unit and end-to-end, built
# with clang and LLVM's C++ library (libc++, Debian's libc++-dev) in place of
# GNU's, warnings as errors. GoogleTest is built from its sources for it.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib/ci.sh
jobs=${DUDI_JOBS:-$(nproc)}
started=$SECONDS
need cmake make clang libc++-dev libc++abi-dev googletest tmux
build=${DUDI_LIBCXX_BUILD:-build-ci-libcxx}
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_FLAGS=-stdlib=libc++ -DCMAKE_BUILD_TYPE=Release -DDUDI_WERROR=ON -DDUDI_FUZZ=OFF \
    >/dev/null
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
echo "ci-libcxx: $((SECONDS - started)) s"
