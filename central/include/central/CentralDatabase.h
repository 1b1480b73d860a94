#pragma once
// The central PostgreSQL database that the journals of all counters are shipped to: where it is,
// a connection to it, and the one error every central operation throws.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "settings/CentralOptions.h"

namespace kx {

namespace pq {
class Connection;
}

// what() is one line for the operator, never with a password in it.
class CentralError : public std::runtime_error {
  public:
    enum class Reason {
        Unreachable,  // no connection could be made (server down, wrong password, no database)
        Lost,         // the connection broke mid-way; what was not committed did not happen
        NotReady,     // no central schema (kxaudit central init), or one of a newer kxaudit
        Refused,      // bad connection settings, or the server refused a statement
        ChainsPart,   // a journal that does not continue the chain the database holds of its id
    };

    CentralError(Reason reason, const std::string& message)
        : std::runtime_error(message), reason_(reason) {}

    Reason reason() const { return reason_; }

  private:
    Reason reason_;
};

// libpq connection parameters, keyword and value. Never shown: Describe() is what may be.
struct CentralTarget {
    std::vector<std::pair<std::string, std::string>> parameters;
    // The longest wait for the server to connect; after LimitEachWait, for each answer too.
    int timeoutSeconds = 30;

    // "host 10.0.0.5 port 5432 database KXQJDB user sa": no password, ever.
    std::string Describe() const;
};

// The database the settings name: SIPOrName, Port, DBName, DBUserName, DBUserPWD, SSLMode, Timeout.
CentralTarget TargetFromOptions(const CentralOptions& options);
// A libpq connection string or URI given by hand (`option`: --to, --db). A password in it is
// refused (it would show in the process list): it comes from PGPASSWORD or the password file
// instead. Throws CentralError (Refused), its message beginning with `option`, for a string libpq
// can't parse.
CentralTarget TargetFromConnInfo(const std::string& connInfo, const std::string& option = "--to");

// Rows of a query, as text (nothing for NULL).
struct QueryRows {
    std::vector<std::string> columns;
    std::vector<std::vector<std::optional<std::string>>> rows;
};

class CentralDatabase {
  public:
    // Connects; `application` is the application_name the server shows. Throws CentralError
    // (Unreachable, Refused).
    CentralDatabase(const CentralTarget& target, const std::string& application);
    CentralDatabase(CentralDatabase&&) noexcept;
    ~CentralDatabase();

    const CentralTarget& target() const { return target_; }
    // From now on no call waits longer than the target's timeout: not for a frozen or silent
    // server (the connection is cut: Lost), nor for a statement on the server (a lock held by
    // another session: Refused). For work of bounded size, such as a ship's batches.
    void LimitEachWait() const;
    bool Encrypted() const;
    // What CREATE ROLE ... PASSWORD takes for `password` of `role`: its SCRAM verifier, so the
    // password itself never reaches the server or its logs.
    std::string EncryptPassword(const std::string& password, const std::string& role) const;

    // Runs SQL with $1, $2 ... parameters. Throws CentralError (Lost, Refused).
    QueryRows Query(const std::string& sql,
                    const std::vector<std::optional<std::string>>& params = {}) const;
    // Runs statements that return nothing.
    void Execute(const std::string& sql) const;
    // COPY ... FROM STDIN with `data` as its input.
    void CopyIn(const std::string& copySql, const std::string& data) const;

  private:
    CentralTarget target_;
    std::unique_ptr<pq::Connection> connection_;
};

}  // namespace kx
