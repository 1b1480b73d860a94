#pragma once
// The tables of a journal file and the rows in them, shared by the writer and the reader.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Sqlite.h"
#include "journal/JournalFile.h"
#include "journal/JournalRow.h"

namespace kx::journal {

enum class Access { Read, Write };

// Longest wait for another program's write lock.
inline constexpr std::chrono::milliseconds kLockWait{1000};

// The last row written: where the next one chains on.
using Head = JournalHead;

enum class Contents { Nothing, Journal, SomethingElse };
// What an SQLite file holds: nothing yet (a new or empty file), a journal, or anything else.
Contents WhatIsIn(sqlite::Connection& db);
// Why the file's schema is not exactly a journal's (its tables, columns, indexes and triggers,
// nothing more), or nothing. Checked before any other query: a view or trigger of a crafted file
// never runs.
std::optional<std::string> SchemaProblem(sqlite::Connection& db);
// The failure for a file that is not a journal, saying why.
sqlite::Error NotAJournal(const std::string& why);
// A journal made before inserts were held to the head gets that trigger; in a write transaction.
void AddAppendOnlyTrigger(sqlite::Connection& db);
// Bounds the work of each statement by the size of the file and its -wal file.
void BoundWork(sqlite::Connection& db, const std::filesystem::path& file);
// On a new file, inside the caller's write transaction: the tables, a new journal id and a head
// at the chain's start.
void CreateJournalTables(sqlite::Connection& db);

Head ReadHead(sqlite::Connection& db);
// Adds the row (its seq and hash already set) and moves the head to it.
void AppendRow(sqlite::Connection& db, const JournalRow& row);

std::optional<JournalRow> RowAt(sqlite::Connection& db, int64_t seq);
std::optional<JournalRow> LastObservationOf(sqlite::Connection& db, const std::string& serial);
// The card's last change whose balance is known: a done outcome or a confirmation.
std::optional<JournalRow> LastKnownChangeOf(sqlite::Connection& db, const std::string& serial);
// The highest purse counter journaled for the card (journal_rows_by_card finds its rows), or
// nothing: none journaled, or a journal without the column.
std::optional<uint32_t> HighestPurseCounterOf(sqlite::Connection& db, const std::string& serial);
// The card's intents, outcomes and confirmations after seq, oldest first.
std::vector<JournalRow> MoneyRowsOfCardAfter(sqlite::Connection& db, const std::string& serial,
                                             int64_t seq);
// Outcomes and confirmations that point at the intent.
std::vector<JournalRow> RowsAbout(sqlite::Connection& db, int64_t intent);
std::vector<JournalRow> IntentsOf(sqlite::Connection& db, const std::string& serial);
std::vector<JournalRow> AllRows(sqlite::Connection& db);
std::vector<JournalRow> RowsAfter(sqlite::Connection& db, int64_t seq, int64_t limit);

// The shipped marks: per central database, the last seq it confirmed. A table of its own beside
// the rows, made at the first mark; the chain does not cover it.
int64_t ShippedSeq(sqlite::Connection& db, const std::string& central);
// Inside the caller's write transaction.
void SetShippedSeq(sqlite::Connection& db, const std::string& central, int64_t seq,
                   int64_t utcMillis);

// A damaged file is a report of what is wrong; a file that can't be read at all throws
// JournalError. The rows checked whole go to `keep` when given.
IntegrityReport VerifyJournal(sqlite::Connection& db, const std::filesystem::path& file,
                              std::vector<JournalRow>* keep = nullptr,
                              SqliteCheck sqliteCheck = SqliteCheck::Full);
// The report of a file that failed to open because it is damaged; throws JournalError for any
// other failure.
IntegrityReport DamagedFileReport(const std::filesystem::path& file, const sqlite::Error& failure);

// Throws the JournalError of a write when `file` can't be written or created by its permission
// bits (root too).
void CheckWritable(const std::filesystem::path& file);

// The JournalError for a failure of SQLite on `file`.
JournalError Failure(Access access, const std::filesystem::path& file, const sqlite::Error& error);
JournalError Failure(Access access, const std::filesystem::path& file, JournalError::Reason reason,
                     const std::string& why);

}  // namespace kx::journal
