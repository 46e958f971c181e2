#!/usr/bin/env bash
# Downloads movies through the host, side by side with curl, openssl and sync doing the same work
# in sequence, against nginx (Debian's nginx-light) on a free loopback port with sendfile on:
#   bench/download-bench.sh [ROUNDS]     (default 5, at least 5)
#
# It builds build/ the way ./tulvaro.sh run does (the build type of build/, RelWithDebInfo unless
# it was set otherwise), installs nginx-light with apt-get when it is missing, and runs every
# figure once per round, ours and its peer one after the other, the order turning each round:
#   - end to end, 100 MiB, 1 GiB, 6 x 100 MiB and 14 x 100 MiB at once: the host with --trace and
#     the bench's own digests, timed from the tap to the last "* write" line; the peer is
#     `curl -o` (one file) or `curl -Z` (all of them), then `openssl dgst -sha256` and `sync` of
#     the files, in the same folder;
#   - receive, 256 MiB: the runtime's client streaming into a file (bench/tools/FetchTool) until
#     the last byte is in, against `curl -o FILE` into the same folder;
#   - peak RSS of the host (/usr/bin/time) beside curl's, and the host's longest loop turn while a
#     request was under way (--loop-stats);
#   - SHA-256 in-process (bench/tools/Sha256Tool, 16 KiB pieces) against
#     `openssl speed -evp sha256 -bytes 16384`;
#   - the list entry of a six-slot page, 0 and 6 movies stored (build/bench/PageBench).
# Each figure is printed with min/median over the rounds; ratios are taken round by round, so
# that "higher is better" holds for every one of them. The last line reads
#   ratios: e2e=X receive=X rss_mib=X turn_ms=X sha=X
# e2e: the smallest median speed-up over the four end-to-end cases; receive and sha: median
# throughput ratios; rss_mib and turn_ms: the largest peak RSS and the longest turn over all runs.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
rounds=${1:-5}
if ! [[ $rounds =~ ^[0-9]+$ ]] || ((rounds < 5)); then
    echo "usage: $0 [ROUNDS], at least 5" >&2
    exit 2
fi
sudo=""
[[ $(id -u) -eq 0 ]] || sudo=sudo

nginx=$(command -v nginx || true)
[[ -n $nginx || ! -x /usr/sbin/nginx ]] || nginx=/usr/sbin/nginx
if [[ -z $nginx ]]; then
    echo "Installing nginx-light" >&2
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq nginx-light >/dev/null
    nginx=/usr/sbin/nginx
fi

work=$(mktemp -d)
cleanup() {
    if [[ -f $work/nginx.pid ]]; then
        kill "$(cat "$work/nginx.pid")" 2>/dev/null || true
        sleep 0.2
    fi
    rm -rf "$work"
}
trap cleanup EXIT

if ! { cmake -S "$root" -B "$build" -G Ninja -DTULVARO_WERROR=ON &&
    cmake --build "$build" --target tulvaro FetchTool Sha256Tool PageBench; } >"$work/build.log" 2>&1; then
    tail -n 30 "$work/build.log" >&2
    exit 1
fi
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt")
# Left empty, CMakeLists.txt sets its default.
build_type=${build_type:-RelWithDebInfo}

# ---- content: the bench's own movies, laid out as the content server serves them ----
www=$work/www
mkdir -p "$www/m/Tulvaro/High/Aqsa" "$www/g/Tulvaro/High/Aqsa" "$work/device" "$work/peer" "$work/rx"
for i in $(seq -w 1 14); do
    head -c $((100 << 20)) /dev/urandom >"$www/m/Tulvaro/High/Aqsa/Aqsaa_0$i.swf"
done
head -c $((1 << 30)) /dev/urandom >"$www/g/Tulvaro/High/Aqsa/Aqsaa_001.swf"
head -c $((256 << 20)) /dev/urandom >"$www/receive.bin"
echo ok >"$www/probe"
(cd "$www/m/Tulvaro" && sha256sum High/Aqsa/*.swf) >"$work/m.sha256"
(cd "$www/g/Tulvaro" && sha256sum High/Aqsa/*.swf) >"$work/g.sha256"
receive_digest=$(sha256sum "$www/receive.bin" | cut -c1-64)

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
base=http://127.0.0.1:$port
user_line=""
[[ $(id -u) -ne 0 ]] || user_line="user $(id -un);"
mkdir -p "$work/nginx-tmp"
cat >"$work/nginx.conf" <<EOF
$user_line
worker_processes 4;
error_log $work/nginx-error.log;
pid $work/nginx.pid;
events { worker_connections 256; }
http {
    access_log off;
    sendfile on;
    tcp_nopush on;
    client_body_temp_path $work/nginx-tmp;
    proxy_temp_path $work/nginx-tmp;
    fastcgi_temp_path $work/nginx-tmp;
    uwsgi_temp_path $work/nginx-tmp;
    scgi_temp_path $work/nginx-tmp;
    server { listen 127.0.0.1:$port; root $www; }
}
EOF
"$nginx" -c "$work/nginx.conf" -p "$work" 2>>"$work/nginx-error.log"
for _ in $(seq 100); do
    curl -s -o /dev/null "$base/probe" && break
    sleep 0.1
done
nginx_version=$("$nginx" -v 2>&1 | sed 's/.*\///')

# ---- the host's scripts: tap the High buttons of N movies, then wait ----
taps() { # taps N: slots 1-6 on each page, turning the page after six
    local n=$1 k
    for ((k = 1; k <= n; ++k)); do
        echo "tap h$(((k - 1) % 6 + 1))"
        if ((k % 6 == 0 && k < n)); then printf 'swipe up\nframes 2\n'; fi
    done
}
for n in 1 6 14; do
    { printf 'frames 370\necho --tap\n'; taps "$n"; echo wait; } >"$work/script$n.txt"
done

# Prints the seconds from the tap to the Nth "* write" line, each line timed as it arrives; any
# other end of a download fails. A run whose reader saw its first request and its last write arrive
# together (it was not scheduled meanwhile) says "again".
cat >"$work/tap-to-write.py" <<'EOF'
import os, sys, time
want = int(sys.argv[1])
start = first_get = last = None
writes = 0
pending = b""
while True:
    chunk = os.read(0, 65536)
    if not chunk:
        break
    now = time.monotonic()
    *lines, pending = (pending + chunk).split(b"\n")
    for line in lines:
        if line.startswith(b"--tap"):
            start = now
        elif line.startswith((b"* http failed", b"* refused", b"* write failed")):
            sys.exit("download did not end in its file: " + line.decode())
        elif start is not None and line.startswith(b"* http GET") and first_get is None:
            first_get = now
        elif start is not None and line.startswith(b"* write "):
            writes += 1
            last = now
if writes != want:
    sys.exit("%d of %d movies written" % (writes, want))
print("again" if last == first_get else "%.6f" % (last - start))
EOF

results=$work/results
: >"$results"
record() { echo "$*" >>"$results"; }

clean() {
    rm -rf "$work/device" "$work/peer" "$work/rx"
    mkdir -p "$work/device" "$work/peer" "$work/rx"
    sync
}

ours_e2e() { # ours_e2e NAME N BASE MANIFEST
    local name=$1 n=$2 seconds=again rss turn attempt
    for attempt in 1 2 3; do
        [[ $seconds == again ]] || break
        clean
        seconds=$(/usr/bin/time -f %M -o "$work/time.txt" stdbuf -oL "$build/host/tulvaro" \
            --script "$work/script$n.txt" --trace --device "$work/device" --content-base "$base/$3" \
            --probe "$base/probe" --digests "$4" --loop-stats 2>"$work/host.err" |
            python3 "$work/tap-to-write.py" "$n")
    done
    if [[ $seconds == again ]]; then
        echo "$name: the reader never saw the download under way" >&2
        exit 1
    fi
    rss=$(tail -n 1 "$work/time.txt")
    turn=$(sed -n 's/.*longest loop turn with a request under way \([0-9.]*\) ms.*/\1/p' "$work/host.err")
    record "$name ours $seconds"
    record "$name ours_rss $rss"
    record "$name ours_turn $turn"
}

peer_e2e() { # peer_e2e NAME N BASE: curl (-Z for several), then openssl dgst, then sync
    local name=$1 n=$2 args=() files=() i file start end
    clean
    for ((i = 1; i <= n; ++i)); do
        printf -v file '%s/peer/Aqsaa_%03d.swf' "$work" "$i"
        files+=("$file")
        args+=(-o "$file" "$(printf '%s/%s/Tulvaro/High/Aqsa/Aqsaa_%03d.swf' "$base" "$3" "$i")")
    done
    ((n == 1)) || args=(-Z --parallel-max "$n" "${args[@]}")
    start=$EPOCHREALTIME
    /usr/bin/time -f %M -o "$work/time.txt" curl -s --no-progress-meter "${args[@]}"
    openssl dgst -sha256 "${files[@]}" >/dev/null
    sync "${files[@]}"
    end=$EPOCHREALTIME
    record "$name peer $(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.6f", e - s }')"
    record "$name peer_rss $(tail -n 1 "$work/time.txt")"
}

ours_receive() {
    clean
    local out
    out=$("$build/bench/FetchTool" "$base/receive.bin" "$work/rx" "$receive_digest")
    record "receive ours $(awk '{ print $4 }' <<<"$out")"
}

peer_receive() {
    clean
    record "receive peer $(curl -s -o "$work/rx/receive.bin" -w '%{time_total}' "$base/receive.bin")"
}

ours_sha() { record "sha ours $("$build/bench/Sha256Tool" | awk '{ print $2 }')"; }
peer_sha() {
    record "sha peer $(openssl speed -seconds 1 -bytes 16384 -evp sha256 2>/dev/null |
        awk '$1 == "sha256" { sub("k", "", $NF); printf "%.0f", $NF * 1000 }')"
}

for ((round = 1; round <= rounds; ++round)); do
    echo "round $round of $rounds" >&2
    pairs=(
        "ours_e2e e2e-100 1 m $work/m.sha256|peer_e2e e2e-100 1 m"
        "ours_e2e e2e-1g 1 g $work/g.sha256|peer_e2e e2e-1g 1 g"
        "ours_e2e e2e-6 6 m $work/m.sha256|peer_e2e e2e-6 6 m"
        "ours_e2e e2e-14 14 m $work/m.sha256|peer_e2e e2e-14 14 m"
        "ours_receive|peer_receive"
        "ours_sha|peer_sha"
    )
    for pair in "${pairs[@]}"; do
        first=${pair%%|*}
        second=${pair#*|}
        if ((round % 2 == 0)); then
            tmp=$first first=$second second=$tmp
        fi
        $first
        $second
    done
done

"$build/bench/PageBench" --benchmark_filter=listEntrySixSlots --benchmark_repetitions="$rounds" \
    --benchmark_format=json 2>/dev/null >"$work/page.json"

python3 - "$results" "$work/page.json" "$build_type" "$nginx_version" "$port" "$rounds" <<'EOF'
import json, statistics, sys
results, page_json, build_type, nginx_version, port, rounds = sys.argv[1:]
values = {}
for line in open(results):
    name, kind, value = line.split()
    values.setdefault((name, kind), []).append(float(value))

def mm(xs, scale=1.0, digits=3):
    return "%.*f/%.*f" % (digits, min(xs) * scale, digits, statistics.median(xs) * scale)

def ratios(name, better_if_larger):
    ours, peer = values[(name, "ours")], values[(name, "peer")]
    return [o / p if better_if_larger else p / o for o, p in zip(ours, peer)]

print("build/ as ./tulvaro.sh run builds it (%s); nginx %s on 127.0.0.1:%s, sendfile on; %s rounds, min/median"
      % (build_type, nginx_version, port, rounds))
row = "%-44s %-19s %-19s %-13s %s"
print(row % ("figure", "ours", "peer", "ratio", "goal"))
verdict = lambda ok: "met" if ok else "NOT MET"
cases = [("e2e-100", "100 MiB, tap to * write (s)", 1.2),
         ("e2e-1g", "1 GiB, tap to * write (s)", 1.2),
         ("e2e-6", "6 x 100 MiB at once, tap to last write (s)", 1.0),
         ("e2e-14", "14 x 100 MiB at once, tap to last write (s)", 1.0)]
e2e = []
for name, label, goal in cases:
    r = ratios(name, False)
    e2e.append(statistics.median(r))
    print(row % (label, mm(values[(name, "ours")]), mm(values[(name, "peer")]), mm(r, digits=2),
                 ">= %.1fx  %s" % (goal, verdict(statistics.median(r) >= goal))))
print("  peer: curl -o FILE (curl -Z for several), then openssl dgst -sha256 and sync of the files")

mib = 256
recv = ratios("receive", False)  # times: peer / ours is our throughput over curl's
print(row % ("receive 256 MiB into a file (MiB/s)", mm([mib / t for t in values[("receive", "ours")]], digits=0),
             mm([mib / t for t in values[("receive", "peer")]], digits=0), mm(recv, digits=2),
             ">= 0.95x  %s" % verdict(statistics.median(recv) >= 0.95)))
print("  peer: curl -o FILE into the same folder; ours: FetchTool until the last byte is in")

rss_goals = {"e2e-100": None, "e2e-1g": 32, "e2e-6": None, "e2e-14": 64}
largest_rss = 0.0
for name, label, _ in cases:
    ours = [k / 1024 for k in values[(name, "ours_rss")]]
    peer = [k / 1024 for k in values[(name, "peer_rss")]]
    largest_rss = max(largest_rss, max(ours))
    goal = rss_goals[name]
    print(row % ("peak RSS, " + label.split(",")[0] + " (MiB)", mm(ours, digits=1), mm(peer, digits=1), "-",
                 ("<= %d MiB  %s" % (goal, verdict(max(ours) <= goal))) if goal else "-"))
print("  peer: curl's own peak RSS for the same download")

longest_turn = 0.0
for name, label, _ in cases:
    turns = values[(name, "ours_turn")]
    longest_turn = max(longest_turn, max(turns))
    print(row % ("longest loop turn, " + label.split(",")[0] + " (ms)", mm(turns), "-", "-",
                 "<= 5 ms  %s" % verdict(max(turns) <= 5)))

sha = ratios("sha", True)
print(row % ("SHA-256 (MB/s)", mm([b / 1e6 for b in values[("sha", "ours")]], digits=0),
             mm([b / 1e6 for b in values[("sha", "peer")]], digits=0), mm(sha, digits=2), "like for like"))
print("  peer: openssl speed -evp sha256 -bytes 16384; ours: the runtime's hasher, 16 KiB pieces")

entries = {}
for b in json.load(open(page_json))["benchmarks"]:
    if b.get("run_type") == "iteration":
        entries.setdefault(b["run_name"], []).append(b["real_time"] / 1000.0)
for name in sorted(entries):
    print(row % ("list entry, " + name.split("/")[-1] + " (us)", mm(entries[name], digits=1), "-", "-",
                 "<= 50 us  %s" % verdict(statistics.median(entries[name]) <= 50)))

print("ratios: e2e=%.2f receive=%.2f rss_mib=%.1f turn_ms=%.2f sha=%.2f"
      % (min(e2e), statistics.median(recv), largest_rss, longest_turn, statistics.median(sha)))
EOF
