#!/usr/bin/env bash
# Fuzzes the journal reader (what kxaudit and the terminals' start-up check open) and kxaudit's
# output of what it reads, with libFuzzer for a bounded time (scripts/fuzz/libfuzzer.sh). The target
# writes a small whole journal as its first seed.
# Usage: scripts/fuzz/journal.sh [seconds]   (default 60)
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/setup.sh
source scripts/fuzz/libfuzzer.sh
fuzz fuzz-journal "${1:-60}" 65536 "" -- \
    -Ijournal/include -Ijournal/src -Icard/include -Icrypto/include -Iplatform/include \
    -Isettings/include -Itools/kxaudit \
    journal/src/JournalFile.cpp journal/src/JournalRow.cpp journal/src/JournalStore.cpp \
    journal/src/RowColumns.cpp journal/src/RowRules.cpp journal/src/Sqlite.cpp \
    crypto/src/SystemCryptoOpenSsl.cpp platform/src/Utf8Path.cpp \
    settings/src/WritePermission.cpp tools/kxaudit/AuditText.cpp tools/kxaudit/OutputTable.cpp \
    journal/fuzz/JournalFileFuzz.cpp -lsqlite3 -lcrypto
