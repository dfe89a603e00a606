#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${DUDI_TEST_BUILD:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DDUDI_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
