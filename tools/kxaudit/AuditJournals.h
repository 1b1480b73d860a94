#pragma once
// The journals kxaudit reads, their rows, and what became of each payment and recharge.
//
// A journal whose first row links to a sealed one (kxaudit journal seal) is read with it as one
// history: the sealed file is found beside it by its name and id, and its rows count up to the
// row the link names. Each journal id is read once, however often it is given.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "journal/JournalFile.h"

namespace kx::audit {

// A journal file to read, and where a later journal goes on after it.
struct JournalSource {
    std::filesystem::path path;
    JournalFile file;
    std::optional<JournalLink> sealedAt;  // the link that names it
    std::filesystem::path goesOnIn;       // the journal of that link
};

// What was left out of a history: a journal given twice, or a sealed journal not found (a gap).
struct HistoryNote {
    std::string text;  // one line
    bool gap = false;
};

// The journals given, then the sealed ones their links name, each id once, and notes of what was
// left out. Throws JournalError when a journal can't be read.
std::vector<JournalSource> OpenHistory(const std::vector<std::filesystem::path>& paths,
                                       std::vector<HistoryNote>& notes);

// What is wrong with a sealed journal's part of its history (the rows up to the link's row,
// whole and ending on its hash), given its own report; nothing when it is right.
std::optional<std::string> SealedPartProblem(const JournalSource& source,
                                             const IntegrityReport& report,
                                             const std::vector<JournalRow>& rows);

struct LoadedJournal {
    std::string name;  // "J1", "J2" ... in the order given, sealed journals after
    std::filesystem::path path;
    JournalId id{};
    std::vector<JournalRow> rows;  // in seq order; of a sealed journal, its part of the history
};

// Every journal's rows, each journal's chain and rows checked first unless `unverified`. Throws
// JournalError when a journal can't be read or fails its check (Reason::BrokenChain), naming the
// first bad row. Notes as OpenHistory's go to stderr.
std::vector<LoadedJournal> LoadJournals(const std::vector<std::filesystem::path>& paths,
                                        bool unverified = false);

// "J1#12": a row named by its journal and seq.
std::string RowName(const LoadedJournal& journal, int64_t seq);

// A payment or recharge: its intent, the rows about it, and its state after both: an Unknown
// (or missing) outcome settled by a confirmation counts as Done or Failed.
struct MoneyAction {
    const JournalRow* intent = nullptr;
    const JournalRow* outcome = nullptr;
    const JournalRow* confirmation = nullptr;
    MoneyOutcome state = MoneyOutcome::Unknown;
    std::optional<uint32_t> balanceAfter;  // Done: the card's new balance
};

// The money actions of one journal, in seq order.
std::vector<MoneyAction> MoneyActions(const LoadedJournal& journal);

}  // namespace kx::audit
