#include "journal/JournalFile.h"

#include "JournalStore.h"
#include "Sqlite.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using journal::Access;

// "file:" URI of the path, for SQLite's immutable mode.
std::string FileUri(const fs::path& file) {
    std::error_code error;
    const std::u8string text = fs::absolute(file, error).generic_u8string();
    std::string uri = "file:";
#ifdef _WIN32
    uri += '/';
#endif
    for (const char8_t c : text) {
        if (c == '%' || c == '?' || c == '#') {
            static constexpr char kDigits[] = "0123456789ABCDEF";
            uri += '%';
            uri += kDigits[c >> 4];
            uri += kDigits[c & 0x0F];
        } else {
            uri += static_cast<char>(c);
        }
    }
    return uri + "?immutable=1";
}

// A JournalFile's connection is used by one thread at a time: SQLite's per-connection mutex
// (NOMUTEX) would only add a lock and unlock to every call.
constexpr int kReadOnly = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX;

// Read-only; a journal in WAL mode whose folder can't take the shared-memory file is read as the
// file stands (a copy brought from another counter, say), which SQLite calls immutable.
std::unique_ptr<sqlite::Connection> OpenForReading(const fs::path& file) {
    try {
        auto db = std::make_unique<sqlite::Connection>(file, kReadOnly);
        db->WaitForLocks(journal::kLockWait);  // before the first read, which may meet a lock
        journal::SchemaProblem(*db);
        return db;
    } catch (const sqlite::Error& error) {
        if (error.primaryCode() != SQLITE_CANTOPEN && error.primaryCode() != SQLITE_READONLY) {
            throw;
        }
    }
    // Rows still in the -wal file would be left out without a word.
    std::error_code error;
    fs::path wal = file;
    wal += "-wal";
    if (fs::file_size(wal, error) > 0 && !error) {
        throw sqlite::Error(SQLITE_CANTOPEN,
                            "its latest rows are in its -wal file, which can be read only where "
                            "the folder can be written: copy the journal with its -wal file "
                            "elsewhere");
    }
    return std::make_unique<sqlite::Connection>(FileUri(file), kReadOnly | SQLITE_OPEN_URI);
}

}  // namespace

JournalFile::JournalFile(const fs::path& file) : path_(file) {
    std::error_code error;
    if (!fs::is_regular_file(file, error)) {
        throw journal::Failure(
            Access::Read, file, JournalError::Reason::NoFile,
            fs::exists(file, error) ? "it is not a regular file" : "there is no such file");
    }
    try {
        db_ = OpenForReading(file);
        journal::BoundWork(*db_, file);
        if (const auto why = journal::SchemaProblem(*db_)) {
            throw journal::NotAJournal(*why);
        }
        id_ = journal::ReadHead(*db_).id;
    } catch (const sqlite::Error& failure) {
        throw journal::Failure(Access::Read, file, failure);
    }
}

JournalFile::JournalFile(JournalFile&&) noexcept = default;
JournalFile::~JournalFile() = default;

std::vector<JournalRow> JournalFile::Rows() const {
    try {
        return journal::AllRows(*db_);
    } catch (const sqlite::Error& failure) {
        throw journal::Failure(Access::Read, path_, failure);
    }
}

std::optional<JournalRow> JournalFile::RowAt(int64_t seq) const {
    try {
        return journal::RowAt(*db_, seq);
    } catch (const sqlite::Error& failure) {
        throw journal::Failure(Access::Read, path_, failure);
    }
}

int64_t JournalFile::HeadSeq() const {
    try {
        return journal::ReadHead(*db_).seq;
    } catch (const sqlite::Error& failure) {
        throw journal::Failure(Access::Read, path_, failure);
    }
}

std::vector<JournalRow> JournalFile::RowsAfter(int64_t seq, int64_t limit) const {
    try {
        return journal::RowsAfter(*db_, seq, limit);
    } catch (const sqlite::Error& failure) {
        throw journal::Failure(Access::Read, path_, failure);
    }
}

int64_t JournalFile::ShippedTo(const std::string& central) const {
    try {
        return journal::ShippedSeq(*db_, central);
    } catch (const sqlite::Error& failure) {
        throw journal::Failure(Access::Read, path_, failure);
    }
}

IntegrityReport JournalFile::Verify() const {
    return journal::VerifyJournal(*db_, path_);
}

IntegrityReport JournalFile::VerifyAndRead(std::vector<JournalRow>& rows,
                                           SqliteCheck sqliteCheck) const {
    rows.clear();
    return journal::VerifyJournal(*db_, path_, &rows, sqliteCheck);
}

}  // namespace kx
