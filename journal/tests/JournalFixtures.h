#pragma once
// What the journal tests share: a clock that ticks one second a call, and a raw connection for
// changing a journal behind its back.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "Sqlite.h"
#include "journal/CounterJournal.h"

namespace kx::testing {

// 2024-05-01 10:00:00 at UTC+8, one second later at every call.
inline JournalClock TickingClock(int64_t startUtcMillis = 1714528800000) {
    return [next = startUtcMillis]() mutable {
        const JournalTime now{next, 8 * 3600};
        next += 1000;
        return now;
    };
}

inline JournalIdentity PayCounter() {
    return {"0042", "07", "KXNetPayTerminal"};
}

inline CardObservation GoodRead(const std::string& serial, uint32_t balance, uint32_t points = 0) {
    return {serial, TCardCheck::ccOk, balance, points};
}

// The error BeginIntent throws, or nothing when it wrote its row.
inline std::optional<JournalError> IntentFailure(CounterJournal& journal) {
    try {
        journal.BeginIntent("1A2B3C4D", 1000, 100, MoneyDirection::Debit);
    } catch (const JournalError& error) {
        return error;
    }
    return std::nullopt;
}

// Runs SQL on the journal as any SQLite client could, triggers dropped first.
inline void TamperWith(const std::filesystem::path& journal, const std::string& sql) {
    sqlite::Connection db(journal, SQLITE_OPEN_READWRITE);
    db.Execute(("DROP TRIGGER IF EXISTS journal_rows_never_change;"
                "DROP TRIGGER IF EXISTS journal_rows_never_deleted;" +
                sql)
                   .c_str());
}

}  // namespace kx::testing
