#!/usr/bin/env bash
# The central database benchmarks, run by hand (not by CI), on a throw-away PostgreSQL server:
#   1. one counter's stream: `kxaudit ship` of one journal of 200,000 rows, rows per second
#      (goal: 37,000 or more, with the continuity, range and hash checks on the server), each line
#      with the load average, since the machine may be shared. Measured in the same run beside it:
#      the same rows COPYed by psql straight into kx_rows (no check, no journal read: what the
#      server's insert alone allows), and, with KX_BENCH_REFERENCE set to another kxaudit (an
#      older build), that one shipping the same journal into a database of its own;
#   2. 100 counters at once: 100 `kxaudit ship` processes, each its own journal of 10,000 rows,
#      into one server: every exit code 0, every row there once, every chain whole;
#   3. `kxaudit cards --central` over ROWS rows (default 10 million: 1,000 counters, 200,000
#      cards, FRAUDS planted frauds of each kind): its time (goal: under 60 s), the peak memory of
#      the server's processes meanwhile (goal: under 1 GB), whether it found every planted fraud
#      and nothing else, and the plan of its main query (auto_explain, from the server's log).
# The journals are written through the journal library by kx_bench_journals, in /dev/shm so that
# their commits cost no disk syncs (set KX_BENCH_DIR for another place); the 10 million rows take
# about 1.5 GB there, the server about 4 GB under /tmp (KX_PG_ROOT), and the whole run half an
# hour or more on two cores.
# KX_BENCH_STREAM_ROWS and KX_BENCH_COUNTER_ROWS change the sizes of 1 and 2; KX_BENCH_ONLY_STREAM=1
# runs 1 alone.
# Usage: scripts/bench/central.sh [ROWS] [FRAUDS]   (default: 10000000 300)
set -euo pipefail
cd "$(dirname "$0")/../.."
targets="kxaudit kx_bench_journals"
server_options="-c shared_buffers=2GB -c max_connections=250 -c max_wal_size=8GB \
-c checkpoint_timeout=30min -c synchronous_commit=on -c shared_preload_libraries=auto_explain \
-c auto_explain.log_min_duration=10s"
. scripts/bench/beside-server.sh
rows=${1:-10000000}
frauds=${2:-300}
stream=${KX_BENCH_STREAM_ROWS:-200000}
per_counter=${KX_BENCH_COUNTER_ROWS:-10000}
kxaudit=$PWD/build/dist/kxaudit
generate=$PWD/build/central/bench/kx_bench_journals
work=${KX_BENCH_DIR:-/dev/shm}/kx-bench-central
to="host=127.0.0.1 port=$KX_TEST_PG_PORT dbname=kx_central user=kx"
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
now() { date +%s.%N; }
rate() { awk -v n="$1" -v s="$2" -v e="$3" 'BEGIN { printf "%.0f", n / (e - s) }'; }
sql() { psql -X -q -At -h "$KX_TEST_PG_FOLDER" -p "$KX_TEST_PG_PORT" -U kx kx_central -c "$1"; }
"$kxaudit" central init --db "$to"

echo "== 1. one counter's stream"
"$generate" "$work/one" "$stream" 1 5000 0 9 >/dev/null
reference=${KX_BENCH_REFERENCE:-}
if [ -n "$reference" ]; then
    psql -X -q -h "$KX_TEST_PG_FOLDER" -p "$KX_TEST_PG_PORT" -U kx -d kx_central \
        -c "CREATE DATABASE kx_reference ENCODING 'UTF8' TEMPLATE template0"
    # --to: the database's name in older builds too.
    "$reference" central init --to "${to/kx_central/kx_reference}" >/dev/null
fi
# Seconds for one ship of the whole stream by kxaudit $1 into database $2, in batches of $3.
ship_time() {
    # The card ledger too where there is one: cards it remembers would make every row arrive out
    # of their order.
    psql -X -q -At -h "$KX_TEST_PG_FOLDER" -p "$KX_TEST_PG_PORT" -U kx "$2" \
        -c "TRUNCATE kx_rows, kx_journals RESTART IDENTITY" -c "DO \$\$ BEGIN
                IF to_regclass('kx_card_ledger') IS NOT NULL THEN
                    TRUNCATE kx_card_ledger, kx_ledger_findings, kx_card_blocks;
                END IF; END \$\$"
    local start end
    start=$(now)
    local option=--db  # an older build knows only --to
    [ "$1" = "$kxaudit" ] || option=--to
    "$1" ship --journal "$work"/one/*.db "$option" "${to/kx_central/$2}" --batch "$3" >/dev/null
    end=$(now)
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }'
}
load() { cut -d' ' -f1 /proc/loadavg; }
# Seconds for a bare COPY of the rows shipped last, from a file, straight into kx_rows.
bare_time() {
    sql "COPY kx_rows TO '$work/rows.copy'"
    sql "TRUNCATE kx_rows"
    local start end
    start=$(now)
    sql "COPY kx_rows FROM '$work/rows.copy'"
    end=$(now)
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }'
}
chmod 777 "$work"
for batch in 1000 5000 20000; do
    for round in 1 2; do
        seconds=$(ship_time "$kxaudit" kx_central "$batch")
        bare=$(bare_time)
        line="batch $batch (load $(load)): $stream rows in $seconds s, $(awk -v n="$stream" -v t="$seconds" 'BEGIN { printf "%.0f", n / t }') rows/s; bare COPY $(awk -v n="$stream" -v t="$bare" 'BEGIN { printf "%.0f", n / t }') rows/s, ratio $(awk -v a="$seconds" -v b="$bare" 'BEGIN { printf "%.2f", b / a }')"
        if [ -n "$reference" ]; then
            before=$(ship_time "$reference" kx_reference "$batch")
            line="$line; reference $(awk -v n="$stream" -v t="$before" 'BEGIN { printf "%.0f", n / t }') rows/s, ratio $(awk -v a="$seconds" -v b="$before" 'BEGIN { printf "%.2f", b / a }')"
        fi
        echo "$line"
    done
done
sql "TRUNCATE kx_rows, kx_journals"
[ "${KX_BENCH_ONLY_STREAM:-0}" = 1 ] && exit 0

echo "== 2. 100 counters at once"
total=$("$generate" "$work/hundred" $((per_counter * 100)) 100 20000 0 8 | awk '{ print $1 }')
start=$(now)
for journal in "$work"/hundred/*.db; do
    ("$kxaudit" ship --journal "$journal" --db "$to" >/dev/null 2>"$journal.err"; echo $? >"$journal.exit") &
done
wait
end=$(now)
failed=$(cat "$work"/hundred/*.exit | grep -vcx 0 || true)
held=$(sql "SELECT count(*) FROM kx_rows")
gapless=$(sql "SELECT count(*) FROM kx_journals j WHERE shipped_seq = (SELECT count(*) FROM kx_rows r WHERE r.journal_no = j.journal_no)")
verify=$("$kxaudit" verify --central --db "$to" | grep -c ': whole,' || true)
echo "100 ships: $failed failed; $total rows written, $held held (each once: the key is journal and seq); $gapless of 100 journals without a gap; $verify chains whole; $(rate "$held" "$start" "$end") rows/s in all, $(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f", e - s }') s"
grep -h . "$work"/hundred/*.err | head -5 || true
sql "TRUNCATE kx_rows, kx_journals"

echo "== 3. kxaudit cards --central over $rows rows"
# The plan with its counts from here on only: measuring the nodes of every statement would slow
# the ships of 1 and 2.
sql "ALTER DATABASE kx_central SET auto_explain.log_analyze = on"
sql "ALTER DATABASE kx_central SET auto_explain.log_buffers = on"
start=$(now)
half=$((rows / 2))
"$generate" "$work/chain0" "$half" 500 100000 $((frauds / 2)) 0 >/dev/null &
"$generate" "$work/chain1" "$half" 500 100000 $((frauds - frauds / 2)) 1 >/dev/null &
wait
end=$(now)
echo "journals written in $(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.0f", e - s }') s"
start=$(now)
ls "$work"/chain*/*.db | xargs -P 4 -I{} "$kxaudit" ship --journal {} --db "$to" --batch 20000 >/dev/null
end=$(now)
held=$(sql "SELECT count(*) FROM kx_rows")
echo "shipped $held rows from $(ls "$work"/chain*/*.db | wc -l) journals in $(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.0f", e - s }') s ($(rate "$held" "$start" "$end") rows/s, 4 at once)"
sql "VACUUM ANALYZE"
sql "SELECT pg_size_pretty(pg_total_relation_size('kx_rows'))" | sed 's/^/kx_rows with its indexes: /'
# The private memory of the server's processes in kB, shared buffers aside (pages of the shared
# mapping that one process alone touched count as its private ones).
server_memory() {
    local postmaster total=0 process kb
    postmaster=$(head -1 "$KX_TEST_PG_FOLDER/data/postmaster.pid")
    for process in $postmaster $(pgrep -P "$postmaster"); do
        kb=$(awk '/^[0-9a-f]+-[0-9a-f]+ / { shared = ($0 ~ /zero \(deleted\)|SYSV|memfd/) }
                  /^Private_(Clean|Dirty)/ { if (!shared) sum += $2 } END { print sum + 0 }' \
            "/proc/$process/smaps" 2>/dev/null || echo 0)
        total=$((total + kb))
    done
    echo "$total"
}
start=$(now)
set +e
# The full check (--rebuild): the card ledger the ships kept answers at once.
"$kxaudit" cards --central --rebuild --db "$to" --format csv >"$work/found.csv" &
cards=$!
peak=0
while kill -0 "$cards" 2>/dev/null; do
    memory=$(server_memory)
    [ "$memory" -gt "$peak" ] && peak=$memory
    sleep 0.3
done
wait "$cards"
status=$?
set -e
end=$(now)
echo "cards --central --rebuild (load $(load)): exit $status in $(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f", e - s }') s, the server's processes at most $((peak / 1024)) MB"
python3 scripts/bench/planted.py "$work/found.csv" "$work"/chain*/planted.csv
echo "plan of the main query (auto_explain):"
awk '/duration: .*plan:/ { plan = "" } { plan = plan $0 "\n" } END { printf "%s", plan }' \
    "$KX_TEST_PG_FOLDER/server.log" | grep -v '^\s*$' | head -120
