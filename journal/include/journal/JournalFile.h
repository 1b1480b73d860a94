#pragma once
// A journal file opened for reading (kxaudit, a program that ships the rows elsewhere), the check
// of its integrity, and the error every journal operation throws.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "journal/JournalRow.h"

namespace kx {

namespace sqlite {
class Connection;
}

// what() is one line for the operator: "Unable to write to the journal <full path>: <why>." or
// "Unable to read the journal <full path>: <why>.".
class JournalError : public std::runtime_error {
  public:
    enum class Reason {
        NoFile,    // no file named, no such file to read, or no folder to write it in
        ReadOnly,  // the file or its folder has no write permission bit, or is no file
        DiskFull,
        Locked,       // another program held the journal locked for more than a second
        Damaged,      // not an SQLite database, not a journal, or SQLite found it corrupt
        BrokenChain,  // the journal failed its integrity check; money actions wait for kxaudit
        Failed,       // any other failure, SQLite's message included
    };

    JournalError(Reason reason, const std::string& message)
        : std::runtime_error(message), reason_(reason) {}

    Reason reason() const { return reason_; }

  private:
    Reason reason_;
};

struct IntegrityReport {
    int64_t rows = 0;            // rows whose hash was checked: the whole part, from row 1
    RowHash lastHash{};          // the hash of the last of them (the chain start for none)
    int64_t firstBrokenSeq = 0;  // the first row found broken; 0 when no row can be named
    std::string problem;         // what is wrong; empty when the journal is whole

    bool whole() const { return problem.empty(); }
};

// SQLite's own check of the file before the chain. Full (PRAGMA integrity_check) checks every page
// and proves every index agrees with the rows, which the terminals' look-ups by card and by intent
// rely on. RowsOnly leaves the file to the walk over the rows, which is enough for a reader that
// takes all rows in seq order, never through an index: a damaged page it reads fails as damage, a
// lost page leaves a gap in seq, a changed value breaks the hash, and what it never reads it does
// not rely on. It saves the report a second walk over the whole file.
enum class SqliteCheck { Full, RowsOnly };

class JournalFile {
  public:
    // Opens for reading; a journal in a folder that can't be written is read as it is on disk.
    // Throws JournalError (NoFile, Damaged, Failed).
    explicit JournalFile(const std::filesystem::path& file);
    JournalFile(JournalFile&&) noexcept;
    ~JournalFile();

    const std::filesystem::path& path() const { return path_; }
    const JournalId& id() const { return id_; }

    // Every row, in seq order. Throws JournalError.
    std::vector<JournalRow> Rows() const;
    // The row `seq`, when there is one. Throws JournalError.
    std::optional<JournalRow> RowAt(int64_t seq) const;
    // The seq of the last row written; 0 when there is none. Throws JournalError.
    int64_t HeadSeq() const;
    // At most `limit` rows after `seq`, in seq order. Throws JournalError.
    std::vector<JournalRow> RowsAfter(int64_t seq, int64_t limit) const;
    // The last seq that the central database `central` (its id) confirmed it holds, as recorded by
    // RecordShipped; 0 when none was. Throws JournalError.
    int64_t ShippedTo(const std::string& central) const;
    // SQLite's integrity check, then from the first row to the journal's head: the hash chain
    // and what each row holds (journal/src/RowRules.h).
    IntegrityReport Verify() const;
    // Verify, keeping the rows found whole (all of them when the journal is whole) in `rows`: each
    // row read once, for the check and for the caller.
    IntegrityReport VerifyAndRead(std::vector<JournalRow>& rows,
                                  SqliteCheck sqliteCheck = SqliteCheck::Full) const;

  private:
    std::filesystem::path path_;
    JournalId id_{};
    std::unique_ptr<sqlite::Connection> db_;
};

}  // namespace kx
