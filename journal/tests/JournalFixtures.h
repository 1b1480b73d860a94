#pragma once
// What the journal tests share: a clock that ticks one second a call, and a raw connection for
// changing a journal behind its back.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// Runs SQL on the journal as any SQLite client could: the triggers dropped first and put back
// after, as they were.
inline void TamperWith(const std::filesystem::path& journal, const std::string& sql) {
    sqlite::Connection db(journal, SQLITE_OPEN_READWRITE);
    std::vector<std::pair<std::string, std::string>> triggers;
    {
        sqlite::Statement s(db, "SELECT name, sql FROM sqlite_schema WHERE type = 'trigger'");
        while (s.Step()) {
            triggers.emplace_back(s.Text(0), s.Text(1));
        }
    }
    for (const auto& [name, create] : triggers) {
        db.Execute(("DROP TRIGGER " + name).c_str());
    }
    db.Execute(sql.c_str());
    for (const auto& [name, create] : triggers) {
        db.Execute(create.c_str());
    }
}

// TamperWith, then every hash and the head recomputed the way the journal makes them: what
// someone who read JournalRow.h can do.
inline void TamperAndRechain(const std::filesystem::path& journal, const std::string& sql) {
    TamperWith(journal, sql);
    const JournalFile file(journal);
    std::string rechain;
    RowHash previous = ChainStart(file.id());
    for (const JournalRow& row : file.Rows()) {
        previous = ChainHash(previous, file.id(), row);
        rechain += "UPDATE journal_rows SET hash = x'" + HexText(previous) +
                   "' WHERE seq = " + std::to_string(row.seq) + ";";
    }
    rechain += "UPDATE journal_meta SET head_hash = x'" + HexText(previous) +
               "', head_seq = (SELECT max(seq) FROM journal_rows);";
    TamperWith(journal, rechain);
}

}  // namespace kx::testing
