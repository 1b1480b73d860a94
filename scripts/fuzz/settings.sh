#!/usr/bin/env bash
# Fuzzes the settings file reader with libFuzzer for a bounded time (scripts/fuzz/libfuzzer.sh).
# Usage: scripts/fuzz/settings.sh [seconds]   (default 60)
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/setup.sh
source scripts/fuzz/libfuzzer.sh
fuzz fuzz-settings "${1:-60}" 4096 settings/fuzz/corpus -- \
    -Isettings/include -Igbk/include \
    settings/src/IniText.cpp gbk/src/Gbk.cpp settings/fuzz/IniTextFuzz.cpp
