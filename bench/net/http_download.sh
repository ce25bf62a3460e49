#!/usr/bin/env bash
# The HTTP client's throughput: a body of SIZE bytes (100 MB by default) from a
# loopback server to a file through httpget in a headless run, next to
# `curl -o` of the same URL.
#   bench/net/http_download.sh [BUILD_DIR] [SIZE]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
size=${2:-100000000}
work=$(mktemp -d)
trap 'kill $server 2>/dev/null || true; rm -rf "$work"' EXIT

python3 "$root/tests/net/http_server.py" > "$work/port" &
server=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
port=$(head -1 "$work/port")
url="http://127.0.0.1:$port/big?n=$size"

mkdir -p "$work/game"
printf '[WINDOWS]\nCHARSET=UTF-8\n' > "$work/game/system.ini"
printf '[httpget url="%s" filename="out.bin" varname_code=code]\n[exit]\n' "$url" > "$work/game/main.iet"

seconds() { local start end; start=$(date +%s.%N); "$@" > /dev/null 2>&1; end=$(date +%s.%N); echo "$end - $start" | bc; }
engine=$(seconds "$build/velnora" --headless --game="$work/game" --frames=100000 --net-timeout=60000)
got=$(stat -c %s "$work/game/out.bin")
curl_time=$(seconds curl -s -o "$work/curl.bin" "$url")
echo "httpget: $got bytes in ${engine} s ($(echo "$got / $engine / 1000000" | bc) MB/s, program start included)"
echo "curl -o: $(stat -c %s "$work/curl.bin") bytes in ${curl_time} s ($(echo "$size / $curl_time / 1000000" | bc) MB/s)"
