#!/usr/bin/env bash
# CI, after the main tests: the whole test suite, unit and end-to-end, built
# with DUDI_PORTABLE_POSIX=ON, so that the POSIX.1-2008 paths that other
# systems take instead of Linux's own calls run here on every submission.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib/ci.sh
jobs=${DUDI_JOBS:-$(nproc)}
started=$SECONDS
need cmake make g++ libgtest-dev tmux
build=${DUDI_PORTABLE_BUILD:-build-ci-portable}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DDUDI_WERROR=ON -DDUDI_PORTABLE_POSIX=ON >/dev/null
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
echo "ci-portable: $((SECONDS - started)) s"
