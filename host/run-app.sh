#!/usr/bin/env bash
# Starts the app in interactive mode with its movies served from this machine:
#   host/run-app.sh BUILD-DIR [host options...]
# When the build fetches its movies from 127.0.0.1 (the default), the sample movies are generated
# into ${XDG_DATA_HOME:-~/.local/share}/tulvaro/content when they are not all there, served by
# tulvaro-content for as long as the app runs, and the server is stopped when the app ends. A
# build set to another content server starts the app alone.
set -euo pipefail

if [ $# -lt 1 ] || [ ! -d "$1" ]; then
    echo "usage: host/run-app.sh BUILD-DIR [host options...]" >&2
    exit 2
fi
build="$(cd "$1" && pwd)"
shift
app="$build/host/tulvaro"
tool="$build/host/tulvaro-content"
# Paced so that a download's percentage visibly counts up, as it would over a phone's network.
rate_kib=256

say() { echo "run-app: $*" >&2; }

setting() { # setting NAME: the value the build was configured with
    sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt" | head -n 1
}
if [ ! -f "$build/CMakeCache.txt" ]; then
    say "$build is not a configured build folder"
    exit 2
fi
# On a desktop the app opens its window; without a display, or with --terminal, it runs in the
# terminal.
mode=()
if [[ " $* " != *" --terminal "* && " $* " != *" --window "* && -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
    mode=(--window)
fi
base="$(setting TULVARO_CONTENT_BASE_ADDRESS)"
manifest="$(setting TULVARO_DIGEST_MANIFEST)"

if [[ ! "$base" =~ ^http://127\.0\.0\.1:([0-9]+)$ ]]; then
    say "the build fetches its movies from $base; no local content server needed"
    exec "$app" "${mode[@]}" "$@"
fi
port="${BASH_REMATCH[1]}"

data="${XDG_DATA_HOME:-$HOME/.local/share}/tulvaro"
content="$data/content"
# The movies are generated again when they are not the ones the build expects, or when one of
# them is missing or has another size than generated: its download would fail for good.
if ! cmp -s "$content/digests.sha256" "$manifest" || ! "$tool" check "$content" >/dev/null 2>&1; then
    say "generating the sample movies into $content"
    mkdir -p "$data"
    # Into a fresh folder first, so that an interrupted run leaves no half-written content behind.
    rm -rf "$content.new"
    "$tool" generate "$content.new" >/dev/null
    rm -rf "$content"
    mv "$content.new" "$content"
    if ! cmp -s "$content/digests.sha256" "$manifest"; then
        say "warning: the build's manifest $manifest does not list the sample movies;" \
            "they will fail the app's integrity check"
    fi
fi

log="$data/server.log"
"$tool" serve "$content" --port "$port" --rate "$rate_kib" >"$log" &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true' EXIT

# The server prints its "serving" line once it listens, and exits at once when it cannot.
for _ in $(seq 100); do
    if grep -q '^serving ' "$log"; then
        break
    fi
    if ! kill -0 "$server" 2>/dev/null; then
        status=0
        wait "$server" || status=$?
        say "the local content server could not start on port $port (exit status $status);" \
            "stop the program that uses port $port and try again"
        exit 1
    fi
    sleep 0.1
done
if ! grep -q '^serving ' "$log"; then
    say "the local content server did not come up on port $port; see $log"
    exit 1
fi
say "sample movies served at $base from $content (log: $log)"

"$app" "${mode[@]}" "$@"
