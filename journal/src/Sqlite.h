#pragma once
// A thin RAII layer over SQLite's C API: handles are closed on every path, and a failed call
// becomes an exception that carries SQLite's result code and message.

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace kx::sqlite {

class Error : public std::runtime_error {
  public:
    Error(int code, const std::string& message) : std::runtime_error(message), code_(code) {}

    int primaryCode() const { return code_ & 0xFF; }  // SQLITE_BUSY, SQLITE_FULL, ...

  private:
    int code_;  // extended result code
};

class Connection {
  public:
    // flags as for sqlite3_open_v2; extended result codes on. Opened defensively, as a file from
    // anyone may be: no direct writes to the schema, no SQL functions run from the schema (views,
    // triggers, indexes), no extensions.
    Connection(const std::filesystem::path& file, int flags);
    // An SQLite URI ("file:...?immutable=1").
    Connection(const std::string& uri, int flags);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    sqlite3* handle() const { return db_; }

    // Waits up to `limit` for another connection's lock, trying again every 100 µs. SQLite's
    // own timeout sleeps up to 100 ms between tries, and a program that writes row after row
    // would keep its lock through nearly all of them.
    void WaitForLocks(std::chrono::milliseconds limit);

    // Stops any statement that runs more than `instructions` of SQLite's virtual machine (counted
    // in thousands) with SQLITE_INTERRUPT: a crafted file can't make a query endless.
    void LimitWork(uint64_t instructions);
    // A statement starts: its count of work starts from nothing.
    void StartWork() { workDone_ = 0; }

    // Runs statements that return no rows.
    void Execute(const char* sql);
    // The error of a failed call that returned `code`, with the connection's message.
    Error Failure(int code) const;

  private:
    static int RetryUntilLimit(void* connection, int attempts);
    static int StopAtLimit(void* connection);

    sqlite3* db_ = nullptr;
    std::chrono::milliseconds lockLimit_{0};
    std::chrono::steady_clock::time_point waitingSince_;
    uint64_t workLimit_ = 0;  // in thousands of instructions
    uint64_t workDone_ = 0;
};

class Statement {
  public:
    Statement(Connection& connection, std::string_view sql);
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    // Parameters count from 1.
    Statement& Bind(int index, int64_t value);
    Statement& Bind(int index, std::optional<int64_t> value);
    Statement& Bind(int index, std::string_view text);
    Statement& Bind(int index, std::span<const uint8_t> blob);

    // True with a row to read, false when done.
    bool Step();
    // Runs a statement that returns no rows.
    void Run();

    // Columns count from 0.
    bool IsNull(int column) const;
    // SQLITE_INTEGER, SQLITE_TEXT, ...: what the column holds in this row.
    int Type(int column) const;
    int64_t Integer(int column) const;
    std::optional<int64_t> OptionalInteger(int column) const;
    std::string Text(int column) const;
    // Valid until the next Step or the next read of this column.
    std::span<const uint8_t> Blob(int column) const;

    // The one row the statement returns, its columns read as T... (int64_t, std::string, or
    // std::optional of them where NULL may stand). Throws Error (SQLITE_MISMATCH) when it returns
    // no row or more than one, other columns, or a value not of its type: SQLite would read a text
    // as the number 0 without a word.
    template <typename... T>
    std::tuple<T...> One();
    // The one value of the one row.
    template <typename T>
    T OneValue() {
        return std::get<0>(One<T>());
    }

  private:
    template <typename T>
    T Column(int column) const;
    // Throws unless the statement returns `columns` columns.
    void ExpectColumns(int columns) const;
    Error Mismatch(const std::string& what) const;

    Connection& connection_;
    sqlite3_stmt* statement_ = nullptr;
};

template <>
int64_t Statement::Column<int64_t>(int column) const;
template <>
std::optional<int64_t> Statement::Column<std::optional<int64_t>>(int column) const;
template <>
std::string Statement::Column<std::string>(int column) const;
template <>
std::optional<std::string> Statement::Column<std::optional<std::string>>(int column) const;

template <typename... T>
std::tuple<T...> Statement::One() {
    if (!Step()) {
        throw Mismatch("no row");
    }
    ExpectColumns(static_cast<int>(sizeof...(T)));
    std::tuple<T...> row = [this]<size_t... column>(std::index_sequence<column...>) {
        return std::tuple<T...>{Column<T>(static_cast<int>(column))...};
    }
    (std::index_sequence_for<T...>{});
    if (Step()) {
        throw Mismatch("more than one row");
    }
    return row;
}

// A write transaction (BEGIN IMMEDIATE, so two writers never deadlock upgrading a read lock). It
// rolls back when it ends without Commit(): an exception on the way leaves the file as it was.
class Transaction {
  public:
    explicit Transaction(Connection& connection);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    void Commit();

  private:
    Connection& connection_;
    bool committed_ = false;
};

}  // namespace kx::sqlite
