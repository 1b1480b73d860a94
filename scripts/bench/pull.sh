#!/usr/bin/env bash
# The blocklist pull, run by hand (not by CI), on a throw-away PostgreSQL server: CARDS cards
# blocked (default 100,000), then COUNTERS `kxaudit pull` processes at once (default 100), each
# into a folder of its own: the time of the whole list to every counter, then, after 10 more cards
# are blocked, of the changes only (each pull says how many rows it fetched); the size of each
# counter's file, and the peak memory of the server's backends meanwhile
# (scripts/bench/server-memory.py).
# Usage: scripts/bench/pull.sh [CARDS] [COUNTERS]
set -euo pipefail
cd "$(dirname "$0")/../.."
targets="kxaudit"
server_options="-c max_connections=250"
. scripts/bench/beside-server.sh
cards=${1:-100000}
counters=${2:-100}
kxaudit=$PWD/build/dist/kxaudit
work=$(mktemp -d /tmp/kx-bench-pull-XXXXXX)
trap 'rm -rf "$work"' EXIT
db="host=127.0.0.1 port=$KX_TEST_PG_PORT dbname=kx_central user=kx"
psql() { command psql -X -q -t -A -h "$KX_TEST_PG_FOLDER" -p "$KX_TEST_PG_PORT" -U kx kx_central "$@"; }

"$kxaudit" central init --db "$db" >/dev/null
psql -c "INSERT INTO kx_card_blocks (serial, blocked, reason, source, version)
         SELECT upper(lpad(to_hex(i), 8, '0')), true, '挂失 ' || i, 'person', i
         FROM generate_series(1, $cards) i"

# All counters at once; the seconds from the first start to the last end, and the server's memory.
pull_all() {
    local start end failed=0 sampler
    python3 scripts/bench/server-memory.py "$KX_TEST_PG_FOLDER/data" >"$work/memory" &
    sampler=$!
    sleep 0.5  # its handler of SIGTERM in place
    start=$(date +%s.%N)
    for i in $(seq 1 "$counters"); do
        "$kxaudit" pull --journal "$work/c$i/KXJournal.db" --db "$db" >"$work/c$i/out" 2>&1 &
    done
    for job in $(jobs -p); do
        [ "$job" = "$sampler" ] || wait "$job" || failed=$((failed + 1))
    done
    end=$(date +%s.%N)
    kill -TERM "$sampler"
    wait "$sampler"
    echo "$failed failed; $(echo "$end - $start" | bc) s; server $(cat "$work/memory")"
}

for i in $(seq 1 "$counters"); do mkdir -p "$work/c$i"; done
echo "whole list of $cards cards to $counters counters at once: $(pull_all)"
echo "  each file: $(stat -c %s "$work/c1/KXCardList.txt") bytes; $(cat "$work/c1/out")"
for i in $(seq 1 10); do
    "$kxaudit" card block "$(printf 'FF%06X' "$i")" --reason "copy" --db "$db" >/dev/null
done
echo "10 changes to $counters counters at once: $(pull_all)"
echo "  $(cat "$work/c1/out")"
