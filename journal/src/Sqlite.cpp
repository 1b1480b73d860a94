/*
 * Wraps SQLite's C calls for connections, prepared statements and write transactions, turning
 * every failed result into an Error. A Connection owns the handle and holds the state of its two
 * callbacks, the lock wait and the work count. Execute and each new Statement reset that work
 * count through StartWork. Statements and Transactions use the Connection's handle and report
 * failures with its message, so the Connection must outlive them.
 */
#include "Sqlite.h"

#include <thread>

#include "platform/Utf8Path.h"

namespace kx::sqlite {

// Clears SQLITE_OPEN_URI for a path; the string constructor is the one meant for URIs.
Connection::Connection(const std::filesystem::path& file, int flags)
    : Connection(PathToUtf8(file), flags & ~SQLITE_OPEN_URI) {}

Connection::Connection(const std::string& uri, int flags) {
    // Extended result codes are always requested, so Error keeps the full code and primaryCode
    // masks it down.
    const int result = sqlite3_open_v2(uri.c_str(), &db_, flags | SQLITE_OPEN_EXRESCODE, nullptr);
    if (result != SQLITE_OK) {
        // Even a failed open may give a handle, which holds the message and must be closed.
        const Error error =
            db_ != nullptr ? Failure(result) : Error(result, sqlite3_errstr(result));
        sqlite3_close_v2(db_);
        throw error;
    }
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
}

Connection::~Connection() {
    sqlite3_close_v2(db_);
}

void Connection::WaitForLocks(std::chrono::milliseconds limit) {
    // Stored on the connection because the static callback reaches it only through the this
    // pointer it is given.
    lockLimit_ = limit;
    sqlite3_busy_handler(db_, &Connection::RetryUntilLimit, this);
}

int Connection::RetryUntilLimit(void* connection, int attempts) {
    auto& self = *static_cast<Connection*>(connection);
    const auto now = std::chrono::steady_clock::now();
    // SQLite passes 0 on the first call of each wait, which starts the clock. With a 50 ms limit
    // and a lock held for 60 ms, it retries every 100 µs, then returns 0 and the statement fails
    // with SQLITE_BUSY.
    if (attempts == 0) {
        self.waitingSince_ = now;
    }
    if (now - self.waitingSince_ >= self.lockLimit_) {
        return 0;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(100));
    return 1;
}

void Connection::LimitWork(uint64_t instructions) {
    // For 2,500,000 instructions the limit is 2501 calls, and the handler runs every 1000
    // instructions, so the 2502nd call stops the statement. The +1 keeps a limit under 1000 from
    // becoming zero.
    workLimit_ = instructions / 1000 + 1;
    sqlite3_progress_handler(db_, 1000, &Connection::StopAtLimit, this);
}

int Connection::StopAtLimit(void* connection) {
    auto& self = *static_cast<Connection*>(connection);
    // workDone_ grows over every Step of a statement until the next StartWork; a nonzero return
    // interrupts the running call.
    return ++self.workDone_ > self.workLimit_ ? 1 : 0;
}

void Connection::Execute(const char* sql) {
    // Resets the count so each Execute gets the whole limit.
    StartWork();
    const int result = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (result != SQLITE_OK) {
        throw Failure(result);
    }
}

Error Connection::Failure(int code) const {
    return Error(code, sqlite3_errmsg(db_));
}

Statement::Statement(Connection& connection, std::string_view sql) : connection_(connection) {
    // Preparation and every later Step of this statement share the one count started here.
    connection.StartWork();
    const int result = sqlite3_prepare_v2(connection.handle(), sql.data(),
                                          static_cast<int>(sql.size()), &statement_, nullptr);
    if (result != SQLITE_OK) {
        throw connection.Failure(result);
    }
}

Statement::~Statement() {
    sqlite3_finalize(statement_);
}

Statement& Statement::Bind(int index, int64_t value) {
    if (const int result = sqlite3_bind_int64(statement_, index, value); result != SQLITE_OK) {
        throw connection_.Failure(result);
    }
    return *this;
}

Statement& Statement::Bind(int index, std::optional<int64_t> value) {
    if (value) {
        return Bind(index, *value);
    }
    if (const int result = sqlite3_bind_null(statement_, index); result != SQLITE_OK) {
        throw connection_.Failure(result);
    }
    return *this;
}

Statement& Statement::Bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's text may go away right after
    // Bind.
    const int result = sqlite3_bind_text64(statement_, index, text.data(), text.size(),
                                           SQLITE_TRANSIENT, SQLITE_UTF8);
    if (result != SQLITE_OK) {
        throw connection_.Failure(result);
    }
    return *this;
}

Statement& Statement::Bind(int index, std::span<const uint8_t> blob) {
    const int result =
        sqlite3_bind_blob64(statement_, index, blob.data(), blob.size(), SQLITE_TRANSIENT);
    if (result != SQLITE_OK) {
        throw connection_.Failure(result);
    }
    return *this;
}

bool Statement::Step() {
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW) {
        return true;
    }
    if (result == SQLITE_DONE) {
        return false;
    }
    // Any other result throws, such as SQLITE_BUSY after the lock wait or SQLITE_INTERRUPT from
    // the work limit.
    throw connection_.Failure(result);
}

void Statement::Run() {
    while (Step()) {
    }
}

bool Statement::IsNull(int column) const {
    return Type(column) == SQLITE_NULL;
}

int Statement::Type(int column) const {
    return sqlite3_column_type(statement_, column);
}

int64_t Statement::Integer(int column) const {
    return sqlite3_column_int64(statement_, column);
}

std::optional<int64_t> Statement::OptionalInteger(int column) const {
    return IsNull(column) ? std::nullopt : std::optional(Integer(column));
}

std::string Statement::Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    // NULL reads as an empty string, like an empty text, so use IsNull to tell them apart; the
    // byte count is read after the text so that it measures the text form.
    return text == nullptr
               ? std::string()
               : std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement_, column)));
}

std::span<const uint8_t> Statement::Blob(int column) const {
    const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(statement_, column));
    // NULL and an empty blob both give an empty span.
    return bytes == nullptr
               ? std::span<const uint8_t>()
               : std::span(bytes, static_cast<size_t>(sqlite3_column_bytes(statement_, column)));
}

void Statement::ExpectColumns(int columns) const {
    if (sqlite3_column_count(statement_) != columns) {
        throw Mismatch(std::to_string(sqlite3_column_count(statement_)) + " columns, not " +
                       std::to_string(columns));
    }
}

Error Statement::Mismatch(const std::string& what) const {
    return Error(SQLITE_MISMATCH, what + " from \"" + sqlite3_sql(statement_) + "\"");
}

template <>
int64_t Statement::Column<int64_t>(int column) const {
    if (Type(column) != SQLITE_INTEGER) {
        // The message counts columns from 1, so index 0 is reported as column 1.
        throw Mismatch("column " + std::to_string(column + 1) + " not an integer");
    }
    return Integer(column);
}

template <>
std::optional<int64_t> Statement::Column<std::optional<int64_t>>(int column) const {
    // NULL passes here; any other value that is not an integer still throws.
    return IsNull(column) ? std::nullopt : std::optional(Column<int64_t>(column));
}

template <>
std::string Statement::Column<std::string>(int column) const {
    if (Type(column) != SQLITE_TEXT) {
        throw Mismatch("column " + std::to_string(column + 1) + " not a text");
    }
    return Text(column);
}

template <>
std::optional<std::string> Statement::Column<std::optional<std::string>>(int column) const {
    return IsNull(column) ? std::nullopt : std::optional(Column<std::string>(column));
}

Transaction::Transaction(Connection& connection) : connection_(connection) {
    connection_.Execute("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    // SQLite ends a transaction itself after some failures (a full disk, an I/O error).
    if (!committed_ && sqlite3_get_autocommit(connection_.handle()) == 0) {
        // Resets the work count so a spent limit can't interrupt the rollback itself; its result
        // is ignored because a destructor can't throw.
        connection_.StartWork();
        sqlite3_exec(connection_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void Transaction::Commit() {
    connection_.Execute("COMMIT");
    // Set only after COMMIT succeeds; if COMMIT throws, the destructor still rolls back whatever
    // transaction is left open.
    committed_ = true;
}

}  // namespace kx::sqlite
