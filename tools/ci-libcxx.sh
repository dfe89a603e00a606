#!/usr/bin/env bash
# CI, after the main tests: everything built and every test run, unit and
# end-to-end, with clang and LLVM's C++ library (libc++, Debian's
# libc++-dev) in place of GNU's. GoogleTest is built from its sources for it.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib/ci.sh
started=$SECONDS
need cmake make clang libc++-dev libc++abi-dev googletest tmux
DUDI_TEST_BUILD=${DUDI_LIBCXX_BUILD:-build-ci-libcxx} DUDI_TEST_OPTIONS="-DCMAKE_CXX_COMPILER=clang++
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_FLAGS=-stdlib=libc++ -DDUDI_FUZZ=OFF" tools/test.sh
echo "ci-libcxx: $((SECONDS - started)) s"
