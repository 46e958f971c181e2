#!/usr/bin/env bash
# Makes the README's pictures again through the host's `screenshot` command:
#   host/readme-pictures.sh BUILD-DIR
# docs/menu.png is the menu as the app starts; docs/download.png a page with one movie in the
# quality choice and another one downloading. The sample movies are served from this machine,
# paced so that the download is part of the way through when the picture is taken.
set -euo pipefail

if [ $# -ne 1 ] || [ ! -x "$1/host/tulvaro" ]; then
    echo "usage: host/readme-pictures.sh BUILD-DIR" >&2
    exit 2
fi
build="$(cd "$1" && pwd)"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="$(mktemp -d)"
server=""
cleanup() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

"$build/host/tulvaro-content" generate "$work/content" >/dev/null
for port in $(seq 18600 18640); do
    "$build/host/tulvaro-content" serve "$work/content" --port "$port" --rate 192 >"$work/server.log" 2>&1 &
    server=$!
    for _ in $(seq 50); do
        grep -q '^serving ' "$work/server.log" && break
        kill -0 "$server" 2>/dev/null || break
        sleep 0.1
    done
    grep -q '^serving ' "$work/server.log" && break
    wait "$server" 2>/dev/null || true
    server=""
done
if [ -z "$server" ]; then
    echo "readme-pictures: no free port for the content server" >&2
    exit 1
fi

mkdir -p "$here/docs"
# The middle of each control the walk clicks, from the art itself.
printf 'frames 400\nbounds dl2\nbounds dl1\nbounds h1\n' >"$work/where.txt"
mapfile -t middles < <("$build/host/tulvaro" --script "$work/where.txt" --device "$work/device" |
    awk '{ print int($1 + $3 / 2), int($2 + $4 / 2) }')
# The terminal mode runs the clock in real time, so the download moves on while frames pass.
"$build/host/tulvaro" --terminal --device "$work/device" --content-base "http://127.0.0.1:$port" \
    --probe "http://127.0.0.1:$port/probe" >/dev/null <<COMMANDS
frames 400
screenshot $here/docs/menu.png
click ${middles[0]}
click ${middles[1]}
click ${middles[2]}
frames 400
screenshot $here/docs/download.png
quit
COMMANDS
echo "wrote $here/docs/menu.png and $here/docs/download.png"
