#!/usr/bin/env bash
# Memory and idle CPU of a window run: an 800x600 game waiting for a click,
# measured from /proc over SECONDS (default 20) after a few seconds of start-up.
#   bench/app/idle_footprint.sh [VELNORA] [-- velnora options...]
# Without DISPLAY an Xvfb is started for the run. POWER_SAVING=1 in the
# environment writes POWER_SAVING=1 into the game's system.ini.
#   e.g. bench/app/idle_footprint.sh build/velnora -- --renderer=soft
set -euo pipefail
cd "$(dirname "$0")/../.."
velnora=${1:-build/velnora}
shift || true
[[ "${1:-}" == "--" ]] && shift
seconds=${SECONDS_TO_MEASURE:-20}
warmup=${WARMUP_SECONDS:-4}

game=$(mktemp -d)
xvfb_pid=
velnora_pid=
cleanup() {
    [[ -n "$velnora_pid" ]] && kill "$velnora_pid" 2>/dev/null || true
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$game"
}
trap cleanup EXIT

{
    printf '[WINDOWS]\nWIDTH=800\nHEIGHT=600\nCHARSET=UTF-8\n'
    [[ "${POWER_SAVING:-0}" == 1 ]] && printf 'POWER_SAVING=1\n'
} > "$game/system.ini"
cat > "$game/main.iet" <<'SCRIPT'
[lyc id=0 width=800 height=600 color=203048]
[lyc id=8 width=760 height=190 color=101828]
[lyprop id=8 left=20 top=396 alpha=208]
[flip]
[fontdefault face=IPAGothic size=26 left=44 top=406 width=712 height=172]
[fontinit]
The game waits for a click.@
@
SCRIPT

if [[ -z "${DISPLAY:-}" ]]; then
    exec {fd}<> <(:)
    Xvfb -displayfd "$fd" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    read -r -t 10 -u "$fd" number
    export DISPLAY=":$number"
fi

"$velnora" --game="$game" "$@" >/dev/null 2>&1 &
velnora_pid=$!
sleep "$warmup"
kill -0 "$velnora_pid" 2>/dev/null || { echo "velnora stopped during start-up" >&2; exit 1; }

ticks() { awk '{ print $14 + $15 }' "/proc/$velnora_pid/stat"; }
hz=$(getconf CLK_TCK)
start=$(ticks)
sleep "$seconds"
end=$(ticks)
rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$velnora_pid/status")
peak=$(awk '/^VmHWM:/ { print $2 }' "/proc/$velnora_pid/status")
gl=$(grep -cE 'libGL|libEGL|_dri\.so|libgallium|libLLVM' "/proc/$velnora_pid/maps" || true)

awk -v t=$((end - start)) -v hz="$hz" -v s="$seconds" -v rss="$rss" -v peak="$peak" -v gl="$gl" -v args="$*" 'BEGIN {
    printf "velnora %s\n", args
    printf "  RSS %.1f MB (peak %.1f MB), OpenGL driver mappings: %d\n", rss / 1024, peak / 1024, gl
    printf "  CPU %.2f%% of a core over %d s\n", 100 * t / hz / s, s
}'
