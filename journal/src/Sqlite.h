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

  private:
    Connection& connection_;
    sqlite3_stmt* statement_ = nullptr;
};

}  // namespace kx::sqlite
