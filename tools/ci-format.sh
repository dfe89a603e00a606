#!/usr/bin/env bash
# CI: every C++ source and header is as clang-format lays it out with the
# project's .clang-format; prints what differs. `clang-format -i FILE` fixes one.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib/ci.sh
command -v clang-format >/dev/null || need clang-format
mapfile -t files < <(find src tests bench -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
if clang-format --dry-run --Werror "${files[@]}"; then
    echo "ci-format: ${#files[@]} files as .clang-format has them ($(clang-format --version))"
else
    echo "ci-format: not as .clang-format has them (above); clang-format -i FILE fixes one" >&2
    exit 1
fi
