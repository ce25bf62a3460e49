#!/usr/bin/env bash
# Start-up time of a game packed in one archive of many entries: from process
# start to exit after two headless frames, against the same game as loose files.
#   bench/app/archive_startup.sh [BUILD_DIR] [-- velnora options...]
# ENTRIES (default 100000) sets the archive's size, RUNS (default 20) the
# number of timed runs of each case; the median and the fastest are printed.
#   e.g. ENTRIES=100000 VERSION=8 bench/app/archive_startup.sh build
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
shift || true
[[ "${1:-}" == "--" ]] && shift
entries=${ENTRIES:-100000}
runs=${RUNS:-20}
version=${VERSION:-8}
velnora=$build/velnora
pack=$build/tools/pack/velnora-pack

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The game's own files, then as many one-byte pictures as asked for.
mkdir -p "$work/source" "$work/packed" "$work/loose"
printf '[WINDOWS]\nWIDTH=800\nHEIGHT=600\nCHARSET=UTF-8\n' > "$work/source/system.ini"
printf '[lyc id=0 width=800 height=600 color=203048]\n[flip]\nReady.@\n' > "$work/source/main.iet"
cp "$work/source/system.ini" "$work/source/main.iet" "$work/loose/"
python3 - "$work/source" "$entries" <<'PY'
import os, sys
root, count = sys.argv[1], int(sys.argv[2])
for chapter in range(40):
    os.makedirs(os.path.join(root, "image", "chapter%02d" % chapter), exist_ok=True)
for i in range(count):
    with open(os.path.join(root, "image", "chapter%02d" % (i % 40), "picture_%06d.png" % i), "wb") as f:
        f.write(b"x")
PY
"$pack" create --version="$version" "$work/packed/root.pfs" "$work/source" >/dev/null

# Microseconds of each run, one per line: from the fork to the exit, timed
# in one process (two `date` processes around each run would add their own
# start-up to every figure).
timeRuns() {
    local game=$1
    shift
    python3 - "$runs" "$velnora" --headless --frames=2 --game="$game" "$@" <<'PY'
import subprocess, sys, time
runs, command = int(sys.argv[1]), sys.argv[2:]
subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)  # warm the page cache
for _ in range(runs):
    start = time.perf_counter_ns()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    print((time.perf_counter_ns() - start) // 1000)
PY
}

report() {
    sort -n | awk -v label="$1" '{ t[NR] = $1 } END {
        printf "%-40s median %6.1f ms   fastest %6.1f ms   (%d runs)\n", label, t[int((NR + 1) / 2)] / 1000, t[1] / 1000, NR
    }'
}

size=$(du -k "$work/packed/root.pfs" | cut -f1)
echo "velnora --headless --frames=2 $*"
timeRuns "$work/packed" "$@" | report "archive of $entries entries (v$version, ${size} kB)"
timeRuns "$work/loose" "$@" | report "loose game (two files)"
