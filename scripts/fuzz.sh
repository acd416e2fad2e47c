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
    -DZOKT_LIBFUZZER=ON -DZOKT_WERROR=ON -DZOKT_BUILD_APP=OFF -DZOKT_BUILD_BENCH=OFF >/dev/null

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
    for source in fuzz/Fuzz*.cpp; do
        name=$(basename "$source" .cpp)
        names+=("${name#Fuzz}")
    done
fi
# The longest input each target is given. Without one libFuzzer takes the largest seed's
# length: the configuration loader's shipped file would make every input up to 99 KB long, and
# the trend exports' small seeds would keep every replaced file under a few hundred bytes.
max_len_of() {
    case "$1" in
    ConfigLoader) echo 8192 ;;       # some fifty control lines; the shipped seed is cut there
    IapParser) echo 4096 ;;          # a run of frames, long-form ones among them
    ProfileFile) echo 16384 ;;       # several profile files, with the long-lines seed whole
    SessionAnswer) echo 1024 ;;      # answers to one request, cut into reads
    SessionRecords) echo 8192 ;;     # dozens of session records of every kind
    TrendExport*) echo 8192 ;;       # a whole replaced archive file: sessions, channels, events
    TrendHeader) echo 1024 ;;        # a header and a short name map
    Workspace) echo 8192 ;;          # a workspace of several profile types
    *) echo 4096 ;;
    esac
}
# Extra options: the trend exports may use their whole length from the first run instead of
# growing it slowly from the seeds' size.
options_of() {
    case "$1" in
    TrendExport*) echo "-len_control=0" ;;
    *) echo "" ;;
    esac
}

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
    max_len=$(max_len_of "$name")
    read -r -a options <<<"$(options_of "$name")"
    echo "== $name: $seconds s, inputs up to $max_len bytes"
    if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$build/fuzz/Fuzz$name" -max_total_time="$seconds" -print_final_stats=1 \
        -max_len="$max_len" ${options[@]+"${options[@]}"} \
        -artifact_prefix="$findings/" "$corpus" >"$findings/log.txt" 2>&1; then
        failed+=("$name")
        tail -n 40 "$findings/log.txt"
    else
        grep -E "^(stat::number_of_executed_units|Done)" "$findings/log.txt" || true
        # The inputs libFuzzer added are named by their SHA-1.
        longest=$(find "$corpus" -type f -regextype posix-extended -regex '.*/[0-9a-f]{40}' \
            -printf '%s\n' | sort -n | tail -n 1)
        echo "longest input found: ${longest:-0} bytes"
    fi
done

if [ ${#failed[@]} -ne 0 ]; then
    echo "fuzz targets that failed: ${failed[*]} (inputs in $build/findings/)" >&2
    exit 1
fi
echo "all fuzz targets ran ${seconds} s without a finding"
