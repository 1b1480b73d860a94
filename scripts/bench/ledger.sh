#!/usr/bin/env bash
# The card ledger's benchmarks, run by hand (not by CI), on a throw-away PostgreSQL server:
#   1. one counter's stream: `kxaudit ship` of one journal of 200,000 rows, rows per second with
#      the ledger kept (goal: 30,000 or more) and, in the same run, into a second database whose
#      kx_ledger_keep does nothing (shipping as before the ledger); the ratio of the two;
#   2. ROWS rows of a chain of shops (default 1,000,000: 100 counters, 20,000 cards, FRAUDS planted
#      frauds of each kind), shipped 4 journals at once with the ledger kept; then
#      `kxaudit cards --central` from the ledger (goal: under 1 s) and `cards --central --rebuild`
#      (the full check, which makes the ledger anew): their times, whether both give the same
#      answer, and whether it is every planted fraud and nothing else;
#   3. the peak memory of the server's backends during the ship of 2, during cards --central and
#      during the rebuild (scripts/bench/server-memory.py; goal: under 256 MB);
#   4. with KX_BENCH_COPIES=N, the rows of 2 copied N times in SQL under other card serials (each
#      copy's card numbers start with another digit, its frauds included: writing 10 million rows
#      through the journal library takes hours here), the ledger made anew over them all by
#      `cards --central --rebuild`, then `cards --central` from the ledger and one counter's stream
#      shipped into the full database, each with its time and the server's memory.
# The journals are written in /dev/shm (KX_BENCH_DIR for another place); KX_BENCH_SKIP_STREAM=1
# leaves out 1.
# Usage: scripts/bench/ledger.sh [ROWS] [FRAUDS]   (default: 1000000 30)
#   10 million rows: KX_BENCH_SKIP_STREAM=1 KX_BENCH_COPIES=4 scripts/bench/ledger.sh 2000000 60
set -euo pipefail
cd "$(dirname "$0")/../.."
targets="kxaudit kx_bench_journals"
server_options="-c shared_buffers=1GB -c max_wal_size=8GB -c checkpoint_timeout=30min"
. scripts/bench/beside-server.sh
rows=${1:-1000000}
frauds=${2:-30}
stream=200000
kxaudit=$PWD/build/dist/kxaudit
generate=$PWD/build/central/bench/kx_bench_journals
sampler=$PWD/scripts/bench/server-memory.py
work=${KX_BENCH_DIR:-/dev/shm}/kx-bench-ledger
to="host=127.0.0.1 port=$KX_TEST_PG_PORT dbname=kx_central user=kx"
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
now() { date +%s.%N; }
seconds() { awk -v s="$1" -v e="$2" 'BEGIN { printf "%.2f", e - s }'; }
sql() { psql -X -q -At -h "$KX_TEST_PG_FOLDER" -p "$KX_TEST_PG_PORT" -U kx "${2:-kx_central}" -c "$1"; }
# Runs "$@" while the sampler watches the server; prints the sampler's line after it.
with_memory() {
    python3 "$sampler" "$KX_TEST_PG_FOLDER/data" >"$work/memory" &
    local sampler_pid=$!
    sleep 0.5  # its handler of SIGTERM in place
    "$@"
    kill -TERM "$sampler_pid"
    wait "$sampler_pid"
}
"$kxaudit" central init --db "$to" >/dev/null

if [ "${KX_BENCH_SKIP_STREAM:-0}" != 1 ]; then
echo "== 1. one counter's stream, with the ledger and without"
"$generate" "$work/one" "$stream" 1 5000 0 9 >/dev/null
sql "CREATE DATABASE kx_without ENCODING 'UTF8' TEMPLATE template0"
"$kxaudit" central init --db "${to/kx_central/kx_without}" >/dev/null
sql "CREATE OR REPLACE FUNCTION kx_ledger_keep(number integer, first_seq bigint,
     last_seq bigint) RETURNS void LANGUAGE sql AS 'SELECT'" kx_without
ship_time() {
    sql "TRUNCATE kx_rows, kx_journals, kx_card_ledger, kx_ledger_findings RESTART IDENTITY" "$1"
    local start end
    start=$(now)
    "$kxaudit" ship --journal "$work"/one/*.db --db "${to/kx_central/$1}" --batch "$2" >/dev/null
    end=$(now)
    seconds "$start" "$end"
}
for batch in 1000 5000 20000; do
    for round in 1 2; do
        with=$(ship_time kx_central "$batch")
        without=$(ship_time kx_without "$batch")
        awk -v n="$stream" -v a="$with" -v b="$without" -v batch="$batch" 'BEGIN {
            printf "batch %d: with the ledger %.0f rows/s, without %.0f rows/s, ratio %.2f\n",
                batch, n / a, n / b, b / a }'
    done
done
sql "TRUNCATE kx_rows, kx_journals, kx_card_ledger, kx_ledger_findings RESTART IDENTITY"
fi

echo "== 2. a chain of $rows rows"
half=$((rows / 2))
counters=$((rows / 20000))
cards=$((rows / 100))
"$generate" "$work/chain0" "$half" "$counters" "$cards" $((frauds / 2)) 0 >/dev/null &
"$generate" "$work/chain1" "$half" "$counters" "$cards" $((frauds - frauds / 2)) 1 >/dev/null &
wait
ship_all() {
    ls "$work"/chain*/*.db | xargs -P 4 -I{} "$kxaudit" ship --journal {} --db "$to" \
        --batch 20000 >/dev/null
}
start=$(now)
with_memory ship_all
end=$(now)
held=$(sql "SELECT count(*) FROM kx_rows")
echo "shipped $held rows from $(ls "$work"/chain*/*.db | wc -l) journals, 4 at once, with the" \
    "ledger kept: $(seconds "$start" "$end") s, $(awk -v n="$held" -v s="$start" -v e="$end" \
    'BEGIN { printf "%.0f", n / (e - s) }') rows/s"
echo "  server memory during the ship: $(cat "$work/memory")"
sql "VACUUM ANALYZE" >/dev/null
# cards --central into found-NAME.csv, with the further options given.
cards() {
    local name=$1
    shift
    "$kxaudit" cards --central --db "$to" --format csv "$@" >"$work/found-$name.csv" || true
}
# cards --central from the ledger, three times, with the server's memory.
from_ledger() {
    local round
    for round in 1 2 3; do
        start=$(now)
        with_memory cards ledger
        end=$(now)
        echo "cards --central from the ledger: $(seconds "$start" "$end") s"
    done
    echo "  server memory: $(cat "$work/memory")"
}
# cards --central --rebuild, with the server's memory.
rebuild() {
    start=$(now)
    with_memory cards rebuild --rebuild
    end=$(now)
    echo "cards --central --rebuild: $(seconds "$start" "$end") s"
    echo "  server memory: $(cat "$work/memory")"
}
# Whether the ledger's answer is the full check's, and every fraud planted in the given files.
compare() {
    if cmp -s "$work/found-ledger.csv" "$work/found-rebuild.csv"; then
        echo "the ledger's answer and the full check's are the same ($(($(wc -l <"$work/found-ledger.csv") - 1)) findings)"
    else
        echo "the ledger's answer and the full check's DIFFER:"
        diff "$work/found-ledger.csv" "$work/found-rebuild.csv" | head -20
    fi
    python3 scripts/bench/planted.py "$work/found-ledger.csv" "$@"
}
from_ledger
rebuild
compare "$work"/chain*/planted.csv
# While a journal's rows are missing, the rows of the cards it changed look raised elsewhere: the
# ledger blocks those cards and lifts its blocks when the journal arrives.
echo "cards the ledger blocks now: $(sql "SELECT count(*) FROM kx_card_blocks WHERE source = \
'ledger' AND blocked"); blocked by it for a while and lifted again: $(sql "SELECT count(*) FROM \
kx_card_blocks WHERE source = 'ledger' AND NOT blocked")"

copies=${KX_BENCH_COPIES:-0}
[ "$copies" -gt 0 ] || exit 0
echo "== 4. the rows of 2 copied $copies times"
originals=$(sql "SELECT max(journal_no) FROM kx_journals")
start=$(now)
for copy in $(seq 1 "$copies"); do
    digit=$((copy + 1))
    # A copy's journal id: made from the original's and the copy's number.
    id="substr(sha256(j.journal_id || '\\x0$digit'::bytea), 1, 16)"
    sql "CREATE TEMP TABLE m AS WITH added AS (
             INSERT INTO kx_journals (journal_id, shipped_seq, shipped_hash, shop, counter)
             SELECT $id, shipped_seq, shipped_hash, shop, counter FROM kx_journals j
             WHERE journal_no <= $originals RETURNING journal_no, journal_id)
         SELECT j.journal_no AS original, a.journal_no AS copy FROM added a
         JOIN kx_journals j ON j.journal_no <= $originals AND $id = a.journal_id;
         INSERT INTO kx_rows SELECT m.copy, r.seq, r.kind, r.utc_ms, r.utc_offset_s, r.shop,
             r.counter, r.program, CASE WHEN r.serial ~ '^1' THEN '$digit' || substr(r.serial, 2)
             ELSE r.serial END, r.card_check, r.balance, r.points, r.amount, r.direction,
             r.intent_seq, r.outcome, r.refusal, r.settlement, r.purse_counter, r.hash
         FROM kx_rows r JOIN m ON r.journal_no = m.original"
    for planted in "$work"/chain*/planted.csv; do
        sed "s/^1/$digit/" "$planted" >"$planted.copy$digit"
    done
done
sql "VACUUM ANALYZE" >/dev/null
end=$(now)
echo "copied in $(seconds "$start" "$end") s: $(sql "SELECT count(*) FROM kx_rows") rows," \
    "$(sql "SELECT count(DISTINCT serial) FROM kx_rows") cards"
echo "the ledger made anew over every row:"
rebuild
from_ledger
compare "$work"/chain*/planted.csv*
[ -e "$work/one" ] || "$generate" "$work/one" "$stream" 1 5000 0 9 >/dev/null
start=$(now)
with_memory "$kxaudit" ship --journal "$work"/one/*.db --db "$to" >/dev/null
end=$(now)
echo "one counter's stream of $stream rows shipped into the full database with the ledger kept:" \
    "$(awk -v n="$stream" -v s="$start" -v e="$end" 'BEGIN { printf "%.0f", n / (e - s) }') rows/s"
echo "  server memory during the ship: $(cat "$work/memory")"
