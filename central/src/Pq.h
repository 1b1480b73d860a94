#pragma once
// A thin RAII layer over libpq: connections and results are freed on every path, and a failed
// call becomes an exception that says whether the connection itself is gone.

#include <libpq-fe.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kx::pq {

class Error : public std::runtime_error {
  public:
    Error(const std::string& message, std::string sqlState, bool connectionGone)
        : std::runtime_error(message),
          sqlState_(std::move(sqlState)),
          connectionGone_(connectionGone) {}

    const std::string& sqlState() const { return sqlState_; }  // empty when the server sent none
    // The connection could not be made, or broke: the server is down, unreachable, or ended it.
    bool connectionGone() const { return connectionGone_; }

  private:
    std::string sqlState_;
    bool connectionGone_;
};

using Parameters = std::vector<std::pair<std::string, std::string>>;
using Value = std::optional<std::string>;  // nothing is SQL NULL

class Result {
  public:
    explicit Result(PGresult* result) : result_(result, &PQclear) {}

    ExecStatusType status() const { return PQresultStatus(result_.get()); }
    int rows() const { return PQntuples(result_.get()); }
    bool IsNull(int row, int column) const { return PQgetisnull(result_.get(), row, column) != 0; }
    std::string Text(int row, int column) const { return PQgetvalue(result_.get(), row, column); }
    Value Optional(int row, int column) const;
    std::vector<std::string> ColumnNames() const;

  private:
    std::unique_ptr<PGresult, void (*)(PGresult*)> result_;
};

class CallWatchdog;

class Connection {
  public:
    // Connects with the keyword/value pairs as given (no conninfo string is parsed from them).
    explicit Connection(const Parameters& parameters);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    // Runs SQL (several statements when there are no parameters). Throws Error.
    Result Exec(const std::string& sql);
    Result Exec(const std::string& sql, const std::vector<Value>& parameters);
    // Runs `copySql` (COPY ... FROM STDIN) and sends `data` as its input.
    void CopyIn(const std::string& copySql, const std::string& data);

    bool Encrypted() const { return PQsslInUse(connection_) != 0; }
    // The SCRAM verifier of `password` for `role`, made here: the password never goes to the
    // server. Throws Error.
    std::string ScramVerifier(const std::string& password, const std::string& role);

    // From now on a call that waits longer than `limit` for the server breaks the connection.
    void LimitCalls(std::chrono::milliseconds limit);

  private:
    Result Checked(PGresult* result);
    Error Failure(const PGresult* result) const;

    PGconn* connection_ = nullptr;
    std::unique_ptr<CallWatchdog> watchdog_;
};

}  // namespace kx::pq
