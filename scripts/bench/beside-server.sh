# Sourced first by the benchmarks that need a throw-away PostgreSQL server, with `targets` (what
# to build) and `server_options` (KX_PG_OPTIONS) set: outside such a server it builds the targets
# and runs the benchmark again beside a new one (testing/postgres-server.sh), with its arguments.
if [ -z "${KX_TEST_PG_PORT:-}" ]; then
    bash scripts/setup.sh
    cmake --preset default >/dev/null
    # shellcheck disable=SC2086  # one target a word
    cmake --build --preset default --target $targets
    export KX_PG_OPTIONS="$server_options"
    exec bash testing/postgres-server.sh run bash "$0" "$@"
fi
