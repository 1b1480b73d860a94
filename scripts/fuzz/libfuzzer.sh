# Sourced by the fuzz scripts: builds one libFuzzer target with clang apart from the normal build
# and runs it for a bounded time. A crash, a sanitizer report, a hang or runaway memory fails the
# run and keeps the failing input.
#   fuzz NAME SECONDS MAX_LEN SEEDS -- CLANG_ARGUMENTS...
# New inputs go to a temporary corpus; the committed seeds in SEEDS are only read (a target may
# add seeds of its own to the temporary corpus: $KX_FUZZ_SEEDS names it while it starts).
fuzz() {
    local name=$1 seconds=$2 max_len=$3 seeds=$4
    shift 5
    local work
    work=$(mktemp -d "/tmp/$name.XXXXXX")
    clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
        "$@" -o "$work/$name"
    mkdir "$work/corpus"
    if KX_FUZZ_SEEDS="$work/corpus" "$work/$name" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -max_len="$max_len" -print_final_stats=1 -artifact_prefix="$work/" \
        "$work/corpus" $seeds; then
        rm -rf "$work"
    else
        echo "$name: failed; the failing input is kept in $work" >&2
        return 1
    fi
}
