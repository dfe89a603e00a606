#!/usr/bin/env bash
# CI, after the main tests: everything built and every test run, unit and
# end-to-end, with DUDI_PORTABLE_POSIX=ON, so that the POSIX.1-2008 paths
# that other systems take in place of Linux's own calls run here on every
# submission.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib/ci.sh
started=$SECONDS
need cmake make g++ libgtest-dev tmux
DUDI_TEST_BUILD=${DUDI_PORTABLE_BUILD:-build-ci-portable} DUDI_TEST_OPTIONS=-DDUDI_PORTABLE_POSIX=ON \
    tools/test.sh
echo "ci-portable: $((SECONDS - started)) s"
