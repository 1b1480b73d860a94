#!/usr/bin/env bash
# Runs COMMAND [ARG ...] beside a throw-away PostgreSQL 15 server that listens on 127.0.0.1 only
# (and a Unix socket in its folder), for the Windows test under Wine and the central benchmarks.
# The command gets KX_TEST_PG_PORT (the port), KX_TEST_PG_FOLDER (data/, server.log and the
# socket), PGPASSWORD (the password of the server's user kx) and an empty UTF-8 database
# kx_central. KX_PG_OPTIONS adds server settings ("-c work_mem=256MB ..."); KX_PG_ROOT puts the
# folder elsewhere than /tmp. As root the server runs as the system user postgres (it refuses
# root). Without a server the command runs all the same, without KX_TEST_PG_PORT, and says why.
# The server is stopped when the command ends.
# Usage: scripts/with-postgres.sh COMMAND [ARG ...]
set -u
bin=/usr/lib/postgresql/15/bin
folder=$(mktemp -d "${KX_PG_ROOT:-/tmp}/kx-postgres-XXXXXX")
as_server() {
    if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
stop() {
    as_server "$bin/pg_ctl" -D "$folder/data" -m immediate -w stop >/dev/null 2>&1
    rm -rf "$folder"
}
trap stop EXIT

start() {
    [ -x "$bin/initdb" ] || { echo "no $bin/initdb (Debian's postgresql package)"; return 1; }
    chmod 755 "$folder"
    if [ "$(id -u)" = 0 ]; then
        id postgres >/dev/null 2>&1 || { echo "no system user postgres"; return 1; }
        chown postgres: "$folder"
    fi
    local password=kx-test-password port
    echo "$password" >"$folder/password"
    chmod 644 "$folder/password"
    as_server "$bin/initdb" -D "$folder/data" -U kx --pwfile="$folder/password" \
        --auth-local=trust --auth-host=scram-sha-256 -E UTF8 --locale=C -N \
        >"$folder/initdb.log" 2>&1 || { cat "$folder/initdb.log"; return 1; }
    # A random port; another one when it is taken.
    for attempt in 1 2 3 4 5; do
        port=$((20000 + RANDOM % 40000))
        as_server "$bin/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w -t 60 \
            -o "-p $port -k $folder -c listen_addresses=127.0.0.1 ${KX_PG_OPTIONS:-}" start \
            >/dev/null && break
        [ "$attempt" = 5 ] && { cat "$folder/server.log"; return 1; }
    done
    as_server "$bin/createdb" -h "$folder" -p "$port" -U kx -E UTF8 -T template0 kx_central ||
        return 1
    export KX_TEST_PG_PORT=$port KX_TEST_PG_FOLDER=$folder PGPASSWORD=$password
}

start || echo "with-postgres.sh: no PostgreSQL server"
"$@"
