#!/usr/bin/env bash
# A throw-away PostgreSQL 15 server for the tests and benchmarks, on 127.0.0.1 only and a Unix
# socket in its folder: the C++ tests' PostgresServer drives it step by step, the scripts run a
# command beside one. As root the server runs as the system user postgres (it refuses root).
# Usage:
#   testing/postgres-server.sh init FOLDER PASSWORD
#       A cluster in FOLDER/data whose user kx has PASSWORD (trusted on the socket, the password
#       over TCP), and FOLDER/server.crt and server.key for TLS when openssl can make them.
#   testing/postgres-server.sh start FOLDER PORT [SERVER-OPTION ...]   ("-c fsync=off" ...)
#   testing/postgres-server.sh stop FOLDER fast|immediate
#       fast waits for the sessions to end, immediate does not.
#   testing/postgres-server.sh run COMMAND [ARG ...]
#       Runs COMMAND beside a new server in a folder under /tmp (KX_PG_ROOT puts it elsewhere),
#       stopped and removed when the command ends. The command gets KX_TEST_PG_PORT (the port),
#       KX_TEST_PG_FOLDER (data/, server.log and the socket), PGPASSWORD (the password of kx) and
#       an empty UTF-8 database kx_central. KX_PG_OPTIONS adds server settings. Without a server
#       the command runs all the same, without KX_TEST_PG_PORT, and a line says why.
# A step that fails prints why on its last line and exits non-zero.
set -u
bin=/usr/lib/postgresql/15/bin

as_server() {
    if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

init() {
    local folder=$1 password=$2
    [ -x "$bin/initdb" ] || { echo "$bin/initdb is missing (install Debian's postgresql package)"; return 1; }
    chmod 755 "$folder"
    if [ "$(id -u)" = 0 ]; then
        id postgres >/dev/null 2>&1 ||
            { echo "running as root and there is no system user postgres to run the server"; return 1; }
        chown postgres: "$folder"
    fi
    echo "$password" >"$folder/password"
    chmod 644 "$folder/password"
    # No fsync during initdb (-N): the tests don't pull the power.
    as_server "$bin/initdb" -D "$folder/data" -U kx --pwfile="$folder/password" \
        --auth-local=trust --auth-host=scram-sha-256 -E UTF8 --locale=C -N \
        >"$folder/initdb.log" 2>&1 || { echo "initdb failed; see $folder/initdb.log"; return 1; }
    as_server openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
        -subj /CN=127.0.0.1 -keyout "$folder/server.key" -out "$folder/server.crt" \
        >/dev/null 2>&1 || rm -f "$folder/server.key" "$folder/server.crt"
    return 0
}

start() {
    local folder=$1 port=$2
    shift 2
    as_server "$bin/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w -t 60 \
        -o "-p $port -k $folder -c listen_addresses=127.0.0.1 $*" start >/dev/null 2>&1 ||
        { echo "the server did not start; see $folder/server.log"; return 1; }
}

stop() {
    as_server "$bin/pg_ctl" -D "$1/data" -m "$2" -w stop >/dev/null 2>&1
}

run() {
    local password=kx-test-password folder port attempt
    folder=$(mktemp -d "${KX_PG_ROOT:-/tmp}/kx-postgres-XXXXXX")
    # shellcheck disable=SC2064  # the folder is known now
    trap "stop '$folder' immediate; rm -rf '$folder'" EXIT
    if init "$folder" "$password"; then
        # A random port; another one when it is taken.
        for attempt in 1 2 3 4 5; do
            port=$((20000 + RANDOM % 40000))
            # shellcheck disable=SC2086  # KX_PG_OPTIONS are words
            start "$folder" "$port" ${KX_PG_OPTIONS:-} >/dev/null && break
            [ "$attempt" = 5 ] && { cat "$folder/server.log"; port=; }
        done
        if [ -n "$port" ] &&
            as_server "$bin/createdb" -h "$folder" -p "$port" -U kx -E UTF8 -T template0 kx_central; then
            export KX_TEST_PG_PORT=$port KX_TEST_PG_FOLDER=$folder PGPASSWORD=$password
        fi
    fi
    [ -n "${KX_TEST_PG_PORT:-}" ] || echo "postgres-server.sh: no PostgreSQL server"
    "$@"
}

command=${1:-}
shift || true
case "$command" in
init | start | stop | run) "$command" "$@" ;;
*) echo "usage: $0 init|start|stop|run ..." >&2; exit 2 ;;
esac
