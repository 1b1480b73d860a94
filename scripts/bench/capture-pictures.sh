#!/usr/bin/env bash
# Peak memory of kxcaptureprinter --png for a short job and for a very long one, measured in one
# run, and their ratio: the pictures are drawn in strips, so a long job should cost no more memory
# than a short one (goal: a ratio of 1.1 or less).
# Usage: scripts/bench/capture-pictures.sh [long-job-lines]   (default: 20000)
set -euo pipefail
cd "$(dirname "$0")/../.."
lines=${1:-20000}
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target kxcaptureprinter
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Peak resident memory in KiB of one capture of a job of $1 lines.
peak_kib() {
    local run="$work/$1"
    mkdir -p "$run"
    /usr/bin/time -f '%M' -o "$run/peak" build/dist/kxcaptureprinter --connections 1 \
        --png "$run/pictures" 0 "$run/bytes.bin" >"$run/log" 2>/dev/null &
    local port=""
    for _ in $(seq 100); do
        port=$(sed -n 's/^listening on 127.0.0.1:\([0-9]*\),.*/\1/p' "$run/log")
        [ -n "$port" ] && break
        sleep 0.1
    done
    python3 - "$port" "$1" <<'PY'
import socket, sys
port, lines = int(sys.argv[1]), int(sys.argv[2])
job = b"\x1b@" + b"".join(b"line %d\n" % i for i in range(lines)) + b"\x1dV0"
with socket.create_connection(("127.0.0.1", port)) as printer:
    printer.sendall(job)
PY
    wait
    cat "$run/peak"
}

short=$(peak_kib 100)
long=$(peak_kib "$lines")
echo "peak memory: 100 lines ${short} KiB, $lines lines ${long} KiB"
awk -v s="$short" -v l="$long" 'BEGIN {
    ratio = l / s
    printf "long / short = %.2f%s\n", ratio, (ratio <= 1.1 ? "" : "  (above 1.1)")
    exit ratio <= 1.1 ? 0 : 1
}'
