#!/usr/bin/env bash
# Builds one Google Benchmark program (default preset) and prints its results as CSV, three
# repetitions of each benchmark reduced to their aggregates (the *_median rows are the figures).
# Usage: scripts/bench/run-bench.sh build-dir target program-path-in-build-dir
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$1
bash scripts/setup.sh
cmake --preset default -B "$build" >/dev/null
cmake --build "$build" --target "$2" >&2
"$build/$3" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
    --benchmark_format=csv 2>/dev/null
