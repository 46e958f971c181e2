#!/usr/bin/env bash
# Downloads one large file from a local server with the runtime's HTTP client (FetchTool) and
# with the curl command, and prints throughput, peak memory and frame delay side by side:
#   bench/download-bench.sh [MIB]     (default 256)
# Builds what it needs in build-bench (Release). Each download runs three times; the best counts.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
mib=${1:-256}
runs=3

targets=(FetchTool)
if [[ -f $root/bench/tools/Sha256Tool.cpp ]]; then
    targets+=(Sha256Tool)
fi
work=$(mktemp -d)
server_pid=
cleanup() {
    if [[ -n $server_pid ]]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
    if [[ -n ${shm:-} ]]; then
        rm -f "$shm"
    fi
}
trap cleanup EXIT

if ! { cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTULVARO_BUILD_TESTS=OFF &&
    cmake --build "$build" --target "${targets[@]}"; } >"$work/build.log" 2>&1; then
    tail -n 30 "$work/build.log" >&2
    exit 1
fi

file=$work/content.bin
head -c $((mib * 1024 * 1024)) /dev/urandom >"$file"
bytes=$(stat -c %s "$file")

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server --bind 127.0.0.1 --directory "$work" "$port" >/dev/null 2>&1 &
server_pid=$!
url=http://127.0.0.1:$port/content.bin
for _ in $(seq 100); do
    if curl -s -o /dev/null --head "$url"; then
        break
    fi
    sleep 0.1
done

min() { awk -v a="$1" -v b="${2:-$1}" 'BEGIN { print (a < b ? a : b) }'; }
max() { awk -v a="$1" -v b="${2:-$1}" 'BEGIN { print (a > b ? a : b) }'; }

# FetchTool keeps the body in memory; curl is timed writing to /dev/null and, where there is a
# tmpfs, into memory as well, which pays the same page faults as our buffer does.
shm=
if [[ -d /dev/shm && -w /dev/shm ]]; then
    shm=$(mktemp /dev/shm/download-bench.XXXXXX)
fi
best_ours= best_curl= best_curl_shm= rss_kib= frame_delay=
for _ in $(seq "$runs"); do
    read -r _ got _ seconds _ rss _ status _ _ _ delay < <("$build/bench/FetchTool" "$url")
    if [[ $got != "$bytes" || $status != 200 ]]; then
        echo "FetchTool received $got bytes (status $status), expected $bytes" >&2
        exit 1
    fi
    best_ours=$(min "$seconds" "$best_ours")
    rss_kib=$(max "$rss" "$rss_kib")
    frame_delay=$(max "$delay" "$frame_delay")

    best_curl=$(min "$(curl -s -o /dev/null -w '%{time_total}' "$url")" "$best_curl")
    if [[ -n $shm ]]; then
        best_curl_shm=$(min "$(curl -s -o "$shm" -w '%{time_total}' "$url")" "$best_curl_shm")
        rm -f "$shm"
    fi
done

awk -v bytes="$bytes" -v ours="$best_ours" -v theirs="$best_curl" -v shm="$best_curl_shm" -v rss="$rss_kib" \
    -v delay="$frame_delay" 'BEGIN {
    mib = bytes / 1048576
    printf "file                    %.0f MiB\n", mib
    printf "FetchTool (to memory)   %8.1f MiB/s  (%.3f s)\n", mib / ours, ours
    printf "curl -o /dev/null       %8.1f MiB/s  (%.3f s)\n", mib / theirs, theirs
    printf "throughput ratio        %8.3f  (FetchTool / curl, higher is better)\n", theirs / ours
    if (shm != "") {
        printf "curl -o /dev/shm        %8.1f MiB/s  (%.3f s)\n", mib / shm, shm
        printf "throughput ratio (mem)  %8.3f  (FetchTool / curl into memory)\n", shm / ours
    }
    printf "peak RSS                %8.1f MiB\n", rss / 1024
    printf "memory ratio            %8.3f  (peak RSS / file size, whole process)\n", rss * 1024 / bytes
    printf "longest frame delay     %8.1f ms  (loop kept busy by one step of the download)\n", delay
}'

# ---- SHA-256: the runtime's digest against openssl dgst, once bench/tools/Sha256Tool.cpp exists ----
sha_tool=$build/bench/Sha256Tool
if [[ -x $sha_tool ]]; then
    read -r _ our_digest _ our_seconds _ < <("$sha_tool" "$file")
    start=$(date +%s.%N)
    openssl_digest=$(openssl dgst -sha256 -r "$file" | cut -d' ' -f1)
    end=$(date +%s.%N)
    if [[ $our_digest != "$openssl_digest" ]]; then
        echo "SHA-256 differs: ours $our_digest, openssl $openssl_digest" >&2
        exit 1
    fi
    awk -v ours="$our_seconds" -v theirs="$(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }')" 'BEGIN {
        printf "SHA-256 ratio           %8.3f  (openssl dgst time / ours, higher is better; digests match)\n", theirs / ours
    }'
fi
# ---- end of SHA-256 ----
