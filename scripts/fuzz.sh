#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (under AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each one for a while over a copy of its corpus, so the
# checked-in corpus stays as it is.
# Usage: scripts/fuzz.sh [seconds per target, default 10] [target names, default all]
# Finds are left in build-fuzz/findings/<Name>/; the script fails when a target fails.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-10}
shift || true
case "$seconds" in
'' | *[!0-9]*)
    echo "usage: scripts/fuzz.sh [seconds] [target...]" >&2
    exit 2
    ;;
esac

bash scripts/deps.sh test
build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZOKT_LIBFUZZER=ON -DZOKT_BUILD_APP=OFF -DZOKT_BUILD_BENCH=OFF >/dev/null

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
    for source in fuzz/Fuzz*.cpp; do
        name=$(basename "$source" .cpp)
        names+=("${name#Fuzz}")
    done
fi
targets=()
for name in "${names[@]}"; do
    targets+=("Fuzz$name")
done
cmake --build "$build" --parallel "${ZOKT_JOBS:-6}" --target "${targets[@]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=()
for name in "${names[@]}"; do
    corpus="$work/$name"
    mkdir -p "$corpus"
    if [ -d "fuzz/corpus/$name" ]; then
        cp -R "fuzz/corpus/$name/." "$corpus/"
    fi
    findings="$build/findings/$name"
    mkdir -p "$findings"
    echo "== $name: $seconds s"
    if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$build/fuzz/Fuzz$name" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$findings/" "$corpus" >"$findings/log.txt" 2>&1; then
        failed+=("$name")
        tail -n 40 "$findings/log.txt"
    else
        grep -E "^(stat::number_of_executed_units|Done)" "$findings/log.txt" || true
    fi
done

if [ ${#failed[@]} -ne 0 ]; then
    echo "fuzz targets that failed: ${failed[*]} (inputs in $build/findings/)" >&2
    exit 1
fi
echo "all fuzz targets ran ${seconds} s without a finding"
