#!/usr/bin/env bash
# Fuzzes the movie container reader for a bounded time and prints libFuzzer's summary.
#   bench/fuzz.sh [SECONDS]     (default 60)
# Builds with clang in build-fuzz; the corpus grows in build-fuzz/swf-corpus across runs.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
seconds=${1:-60}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DTULVARO_FUZZ=ON \
    -DTULVARO_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target SwfReaderFuzz SwfFuzzSeedTool

corpus=$build/swf-corpus
mkdir -p "$corpus"
for compression in none zlib lzma; do
    "$build/bench/fuzz/SwfFuzzSeedTool" write "$corpus/seed-$compression.swf" --frames 3 --label 1:start \
        --label 3:end --label 3:again --class Main --rate 12.5 --compress "$compression" --pad 80
done

# A crash leaves its input in build-fuzz for replay: build-fuzz/bench/fuzz/SwfReaderFuzz FILE
cd "$build"
"$build/bench/fuzz/SwfReaderFuzz" -max_total_time="$seconds" -print_final_stats=1 "$corpus"
