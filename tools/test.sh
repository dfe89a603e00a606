#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test, in a build
# directory of its own (build-test, or DUDI_TEST_BUILD), so that the quick
# start's build/ keeps its settings. DUDI_TEST_OPTIONS adds options of CMake's
# to the first configure of that directory (the CI runs of other compilers
# and of the portable paths use it).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${DUDI_TEST_BUILD:-build-test}
read -r -d "" -a options <<<"${DUDI_TEST_OPTIONS:-}" || true
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DDUDI_WERROR=ON "${options[@]}" >/dev/null
cmake --build "$build" -j "${DUDI_JOBS:-$(nproc)}"
# The benchmark's programs are built too (not run: its figures are no test),
# so that the measure of a whole run cannot fall out of step with the code.
cmake --build "$build" -j "${DUDI_JOBS:-$(nproc)}" --target dudi_bench dudi_floor dudi_job_floor \
    dudi_empty
ctest --test-dir "$build" --output-on-failure -j "${DUDI_JOBS:-$(nproc)}"
