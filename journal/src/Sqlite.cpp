#include "Sqlite.h"

#include <thread>

#include "platform/Utf8Path.h"

namespace kx::sqlite {

Connection::Connection(const std::filesystem::path& file, int flags)
    : Connection(PathToUtf8(file), flags & ~SQLITE_OPEN_URI) {}

Connection::Connection(const std::string& uri, int flags) {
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
    lockLimit_ = limit;
    sqlite3_busy_handler(db_, &Connection::RetryUntilLimit, this);
}

int Connection::RetryUntilLimit(void* connection, int attempts) {
    auto& self = *static_cast<Connection*>(connection);
    const auto now = std::chrono::steady_clock::now();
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
    workLimit_ = instructions / 1000 + 1;
    sqlite3_progress_handler(db_, 1000, &Connection::StopAtLimit, this);
}

int Connection::StopAtLimit(void* connection) {
    auto& self = *static_cast<Connection*>(connection);
    return ++self.workDone_ > self.workLimit_ ? 1 : 0;
}

void Connection::Execute(const char* sql) {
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
    return text == nullptr
               ? std::string()
               : std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement_, column)));
}

std::span<const uint8_t> Statement::Blob(int column) const {
    const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(statement_, column));
    return bytes == nullptr
               ? std::span<const uint8_t>()
               : std::span(bytes, static_cast<size_t>(sqlite3_column_bytes(statement_, column)));
}

}  // namespace kx::sqlite
