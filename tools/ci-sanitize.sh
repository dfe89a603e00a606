#!/usr/bin/env bash
# CI, after the main tests: the whole test suite, unit and end-to-end, built
# with AddressSanitizer and UndefinedBehaviorSanitizer (g++), then a short
# run of every fuzz target (clang with libFuzzer). Any sanitizer report, from
# a test or from a program an end-to-end test starts, fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
started=$SECONDS

scratch=$(mktemp -d "${TMPDIR:-/tmp}/dudi-ci-sanitize.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# clang and its libFuzzer runtime.
fuzzer_links() {
    printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
        >"$scratch/probe.cpp"
    command -v clang++ >/dev/null &&
        clang++ -fsanitize=fuzzer,address,undefined "$scratch/probe.cpp" -o "$scratch/probe" 2>/dev/null
}
if ! fuzzer_links; then
    apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q clang libclang-rt-dev
    fuzzer_links || { echo "clang++ -fsanitize=fuzzer does not link" >&2; exit 1; }
fi

echo "--- the test suite with AddressSanitizer and UndefinedBehaviorSanitizer"
sanitize=build-ci-sanitize
cmake -S . -B "$sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDUDI_WERROR=ON -DDUDI_SANITIZE=ON \
    -DDUDI_FUZZ=OFF >/dev/null
cmake --build "$sanitize" -j "$jobs"
# Reports go to files, so that one from a program behind a pipe or in tmux is seen too.
mkdir -p "$scratch/reports"
status=0
ASAN_OPTIONS="log_path=$scratch/reports/asan:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1" \
    UBSAN_OPTIONS="log_path=$scratch/reports/ubsan:print_stacktrace=1:halt_on_error=1" \
    ctest --test-dir "$sanitize" --output-on-failure -j "$jobs" || status=$?
if compgen -G "$scratch/reports/*" >/dev/null; then
    echo "sanitizer reports:" >&2
    for report in "$scratch"/reports/*; do
        echo "=== $report" >&2
        cat "$report" >&2
    done
    status=1
fi
[ "$status" -eq 0 ] || exit "$status"

echo "--- fuzz targets, short runs"
fuzz=build-ci-fuzz
cmake -S . -B "$fuzz" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release -DDUDI_WERROR=ON \
    -DDUDI_TESTS=OFF -DDUDI_FUZZ=ON >/dev/null
cmake --build "$fuzz" -j "$jobs" --target dudi_fuzzers
ctest --test-dir "$fuzz" -L fuzz --output-on-failure -j "$jobs"

echo "ci-sanitize: $((SECONDS - started)) s"
