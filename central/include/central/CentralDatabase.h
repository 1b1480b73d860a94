#pragma once
// The central PostgreSQL database that the journals of all counters are shipped to: where it is,
// a connection to it, and the one error every central operation throws.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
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

using QueryField = std::optional<std::string>;  // nothing for NULL

// Rows of a query, as text.
struct QueryRows {
    std::vector<std::string> columns;
    std::vector<std::vector<QueryField>> rows;
};

// A field read as T: std::string, int64_t, bool, or std::optional of them where NULL may stand.
// Throws CentralError (Refused) for NULL where no optional stands, or a text not of T ("12x" is no
// number).
template <typename T>
T FieldAs(const QueryField& field);
template <>
std::string FieldAs<std::string>(const QueryField& field);
template <>
int64_t FieldAs<int64_t>(const QueryField& field);
template <>
bool FieldAs<bool>(const QueryField& field);
template <typename T>
concept OptionalField = std::is_same_v<T, std::optional<typename T::value_type>>;
template <OptionalField T>
T FieldAs(const QueryField& field) {
    return field ? T(FieldAs<typename T::value_type>(field)) : std::nullopt;
}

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
    // The one row `sql` returns, its fields read as T... (FieldAs). Throws CentralError (Refused)
    // when it returns no row, more than one, or other columns.
    template <typename... T>
    std::tuple<T...> QueryOne(const std::string& sql,
                              const std::vector<std::optional<std::string>>& params = {}) const {
        const QueryRows rows = QueryOneRow(sql, params, sizeof...(T));
        return [&]<size_t... column>(std::index_sequence<column...>) {
            return std::tuple<T...>{FieldAs<T>(rows.rows[0][column])...};
        }
        (std::index_sequence_for<T...>{});
    }
    // The one field of the one row.
    template <typename T>
    T QueryValue(const std::string& sql,
                 const std::vector<std::optional<std::string>>& params = {}) const {
        return std::get<0>(QueryOne<T>(sql, params));
    }
    // Runs statements that return nothing.
    void Execute(const std::string& sql) const;
    // COPY ... FROM STDIN with `data` as its input.
    void CopyIn(const std::string& copySql, const std::string& data) const;

  private:
    // Query's rows, checked to be one of `columns` fields.
    QueryRows QueryOneRow(const std::string& sql,
                          const std::vector<std::optional<std::string>>& params,
                          size_t columns) const;

    CentralTarget target_;
    std::unique_ptr<pq::Connection> connection_;
};

// A transaction: BEGIN when made, ROLLBACK when it ends without Commit(), so an exception on the
// way leaves the database as it was.
class CentralTransaction {
  public:
    // `options` follow BEGIN: "ISOLATION LEVEL REPEATABLE READ READ ONLY".
    explicit CentralTransaction(const CentralDatabase& db, const std::string& options = "");
    CentralTransaction(const CentralTransaction&) = delete;
    CentralTransaction& operator=(const CentralTransaction&) = delete;
    ~CentralTransaction();

    void Commit();

  private:
    const CentralDatabase& db_;
    bool committed_ = false;
};

}  // namespace kx
