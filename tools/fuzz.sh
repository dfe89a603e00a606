#!/usr/bin/env bash
# The long fuzz run of one target, or of all of them side by side:
#
#   tools/fuzz.sh TARGET SECONDS [JOBS]
#
# TARGET is definition_reader, number, answer, line_editor, key_decoder, screen
# or all. Builds the fuzz targets with clang in build-fuzz/ (DUDI_FUZZ_BUILD
# to change), then runs JOBS processes of each target (default 1) for SECONDS.
# They share a corpus kept in build-fuzz/fuzz/corpus/TARGET between runs and
# seeded from tests/fuzz/corpus/TARGET. Logs go to build-fuzz/fuzz/logs/, an
# input that breaks an invariant or crashes to build-fuzz/fuzz/crashes/.
# Prints the executions of each target; fails when any process found something.
#
# Replay a crash: build-fuzz/fuzz_TARGET build-fuzz/fuzz/crashes/TARGET-crash-...
set -euo pipefail
cd "$(dirname "$0")/.."

targets=(definition_reader number answer line_editor key_decoder screen)
if [ $# -lt 2 ]; then
    echo "usage: $0 TARGET|all SECONDS [JOBS]   (targets: ${targets[*]})" >&2
    exit 2
fi
target=$1
seconds=$2
jobs=${3:-1}
if [ "$target" != all ]; then
    [[ " ${targets[*]} " == *" $target "* ]] || { echo "no fuzz target $target" >&2; exit 2; }
    targets=("$target")
fi

build=${DUDI_FUZZ_BUILD:-build-fuzz}
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release \
    -DDUDI_TESTS=OFF -DDUDI_FUZZ=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target dudi_fuzzers >/dev/null

work=$build/fuzz
mkdir -p "$work/logs" "$work/crashes"
pids=()
for t in "${targets[@]}"; do
    mkdir -p "$work/corpus/$t"
    rm -f "$work/logs/$t".*.log
    for ((j = 1; j <= jobs; j++)); do
        "$build/fuzz_$t" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
            -artifact_prefix="$work/crashes/$t-" "$work/corpus/$t" "tests/fuzz/corpus/$t" \
            >"$work/logs/$t.$j.log" 2>&1 &
        pids+=($!)
    done
done

failed=0
for pid in "${pids[@]}"; do
    wait "$pid" || failed=1
done

printf '%-20s %14s  %s\n' target executions result
for t in "${targets[@]}"; do
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/logs/$t".*.log |
        awk '{ s += $1 } END { print s + 0 }')
    if grep -q -E 'ERROR: libFuzzer|invariant broken|runtime error|ERROR: AddressSanitizer' \
        "$work/logs/$t".*.log; then
        result="FOUND (see $work/logs/$t.*.log)"
    else
        result=clean
    fi
    printf '%-20s %14s  %s\n' "$t" "$runs" "$result"
done
exit "$failed"
