#!/usr/bin/env bash
# Builds and runs the journal benchmarks (default preset) on the build tree's disk and prints what
# one journal write costs beside a bare 4 KB write + fdatasync of the same disk, measured in the
# same run; the goal is a journal write under 5 ms. The 100,000 observations take minutes.
# Usage: scripts/bench/journal.sh [build-dir]   (default: build/)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
bash scripts/setup.sh
cmake --preset default -B "$build" >/dev/null
cmake --build "$build" --target journal_bench
csv=$("$build/journal/bench/journal_bench" --benchmark_format=csv 2>/dev/null)
echo "$csv" | awk -F, '
    $1 ~ /^"?BM_/ {
        name = $1; gsub(/"/, "", name); sub(/\/.*/, "", name)
        ms = $3; if ($5 ~ /us/) ms /= 1000; if ($5 ~ /ns/) ms /= 1000000
        cpu = $4; if ($5 ~ /us/) cpu /= 1000; if ($5 ~ /ns/) cpu /= 1000000
        time[name] = ms; cpuTime[name] = cpu; rate[name] = $7
    }
    END {
        bare = time["BM_BareWriteAndFdatasync"]
        write = time["BM_IntentAndOutcome"] / 2
        observation = time["BM_Observations100k"]
        printf "bare 4 KB write + fdatasync      %8.2f ms\n", bare
        printf "intent + outcome (two commits)    %8.2f ms   one write %.2f ms = %.2f x the bare sync\n", 2 * write, write, write / bare
        printf "100,000 observations              %8.0f rows/s  (%.2f ms a row)\n", rate["BM_Observations100k"], observation
        printf "auto-read of an unchanged card    %8.3f ms (no commit)\n", time["BM_UnchangedAutoRead"]
        printf "integrity check of 100,000 rows   %8.0f ms (%.0f ms of CPU)\n", time["BM_VerifyIntegrity100k"], cpuTime["BM_VerifyIntegrity100k"]
        verdict = write < 5 ? "met" : "missed"
        printf "goal: a journal write under 5 ms: %s (%.2f ms)\n", verdict, write
    }'
