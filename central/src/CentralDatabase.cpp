/*
 * Connects to the central PostgreSQL database through pq::Connection and turns its results and
 * errors into this program's types. A CentralTarget is a list of libpq keyword/value pairs, built
 * from parsed options or from a conninfo string; the constructor adds timeout and keepalive
 * settings the target lacks before connecting. A failed connect becomes an Unreachable
 * CentralError, and each later pq::Error becomes Lost when the connection went away and Refused
 * otherwise. Rows come back as optional strings that FieldAs parses, and CentralTransaction pairs
 * BEGIN with either COMMIT or a ROLLBACK on destruction.
 */
#include "central/CentralDatabase.h"

#include <algorithm>
#include <charconv>

#include "Pq.h"

namespace kx {
namespace {

using Reason = CentralError::Reason;

// True when the target already carries the keyword, so a value the user gave wins over the
// constructor's defaults.
bool Given(const CentralTarget& target, const std::string& keyword) {
    for (const auto& [key, value] : target.parameters) {
        if (key == keyword) {
            return true;
        }
    }
    return false;
}

CentralError FromPq(const pq::Error& error, const CentralTarget& target) {
    // connectionGone decides the reason: Lost for a broken connection, Refused for anything the
    // server rejected.
    if (error.connectionGone()) {
        return CentralError(Reason::Lost, "the connection to the central database (" +
                                              target.Describe() + ") broke: " + error.what());
    }
    return CentralError(Reason::Refused, "the central database (" + target.Describe() +
                                             ") refused: " + error.what());
}

CentralError NotOfType(const QueryField& field, const char* type) {
    // Quotes at most 40 characters of the field, or says NULL when it is missing, so the message
    // stays short.
    return CentralError(Reason::Refused, "the central database sent " +
                                             (field ? "\"" + field->substr(0, 40) + "\"" : "NULL") +
                                             " where " + type + " belongs");
}

// The statement's first line, enough to tell which it was.
std::string Shown(const std::string& sql) {
    const size_t start = sql.find_first_not_of(" \n");
    const std::string first = start == std::string::npos ? "" : sql.substr(start);
    // Cut at the first newline or at 80 characters, whichever comes first: "\n  SELECT a\n FROM t"
    // gives "SELECT a", and a statement of only spaces and newlines gives an empty string.
    return first.substr(0, std::min(first.find('\n'), size_t{80}));
}

}  // namespace

template <>
std::string FieldAs<std::string>(const QueryField& field) {
    // Only NULL is refused; an empty string is valid text.
    if (!field) {
        throw NotOfType(field, "a text");
    }
    return *field;
}

template <>
int64_t FieldAs<int64_t>(const QueryField& field) {
    int64_t value = 0;
    const char* end = field ? field->data() + field->size() : nullptr;
    // from_chars must succeed and stop exactly at the field's end, so "12x", " 12", "+12", an
    // empty field and numbers beyond int64_t's range all throw.
    if (!field || field->empty() ||
        std::from_chars(field->data(), end, value) != std::from_chars_result{end, std::errc()}) {
        throw NotOfType(field, "a whole number");
    }
    return value;
}

template <>
bool FieldAs<bool>(const QueryField& field) {
    // PostgreSQL sends booleans as the text "t" or "f"; any other text, and NULL, throw.
    if (field != "t" && field != "f") {
        throw NotOfType(field, "true or false");
    }
    return field == "t";
}

// Keywords appear in the fixed list's order under their shown names, so hostaddr reads as host and
// password or sslmode never show: host db and port 5432 give "host db port 5432".
std::string CentralTarget::Describe() const {
    std::string text;
    for (const auto& [keyword, shown] :
         {std::pair{"host", "host"}, std::pair{"hostaddr", "host"}, std::pair{"port", "port"},
          std::pair{"dbname", "database"}, std::pair{"user", "user"}}) {
        for (const auto& [key, value] : parameters) {
            if (key == keyword) {
                text += (text.empty() ? "" : " ") + std::string(shown) + " " + value;
            }
        }
    }
    return text.empty() ? "libpq's defaults" : text;
}

CentralTarget TargetFromOptions(const CentralOptions& options) {
    CentralTarget target;
    target.parameters = {{"host", options.host},
                         {"port", std::to_string(options.port)},
                         {"dbname", options.database},
                         {"user", options.user},
                         {"sslmode", options.sslMode}};
    // An empty password leaves the keyword out, so libpq looks for one in its usual places
    // instead.
    if (!options.password.empty()) {
        target.parameters.emplace_back("password", options.password);
    }
    target.timeoutSeconds = options.timeoutSeconds;
    return target;
}

CentralTarget TargetFromConnInfo(const std::string& connInfo, const std::string& option) {
    char* why = nullptr;
    // On failure libpq sets why to its message, or leaves it null when out of memory; only the
    // message's first line is kept.
    PQconninfoOption* options = PQconninfoParse(connInfo.c_str(), &why);
    if (options == nullptr) {
        const std::string message = why ? why : "out of memory";
        PQfreemem(why);
        throw CentralError(Reason::Refused, option + ": " + message.substr(0, message.find('\n')));
    }
    CentralTarget target;
    bool password = false;
    // The array ends at a null keyword and lists every keyword libpq knows, so unset ones are
    // skipped; after the loop, option again names the command-line option.
    for (const PQconninfoOption* option = options; option->keyword; ++option) {
        if (option->val == nullptr) {
            continue;
        }
        if (std::string(option->keyword) == "password") {
            password = true;
        } else {
            target.parameters.emplace_back(option->keyword, option->val);
        }
    }
    PQconninfoFree(options);
    if (password) {
        throw CentralError(Reason::Refused,
                           option +
                               ": a password on the command line shows in the process list; give "
                               "it in PGPASSWORD or a password file (PGPASSFILE, ~/.pgpass)");
    }
    return target;
}

CentralDatabase::CentralDatabase(const CentralTarget& target, const std::string& application)
    : target_(target) {
    // A server that does not answer must not hold a ship, or the ships after it, for long. The
    // keepalives find a dead peer within the limit; the user timeout, data it never took.
    pq::Parameters parameters = target.parameters;
    // probe is a third of the timeout, at least one second: with 10 seconds, an idle time of 3 and
    // two probes 3 apart notice a dead peer after about 9 seconds, while tcp_user_timeout takes
    // milliseconds, 10000.
    const std::string seconds = std::to_string(target.timeoutSeconds);
    const std::string millis = std::to_string(target.timeoutSeconds * 1000);
    const std::string probe = std::to_string(std::max(1, target.timeoutSeconds / 3));
    for (const auto& [keyword, value] :
         {std::pair<std::string, std::string>{"connect_timeout", seconds},
          {"keepalives", "1"},
          {"keepalives_idle", probe},
          {"keepalives_interval", probe},
          {"keepalives_count", "2"},
          {"tcp_user_timeout", millis}}) {
        if (!Given(target, keyword)) {
            parameters.emplace_back(keyword, value);
        }
    }

    parameters.emplace_back("application_name", application);
    parameters.emplace_back("client_encoding", "UTF8");
    try {
        // A failed connect is reported as Unreachable; later calls report through FromPq instead.
        connection_ = std::make_unique<pq::Connection>(parameters);
    } catch (const pq::Error& error) {
        throw CentralError(Reason::Unreachable, "cannot connect to the central database (" +
                                                    target.Describe() + "): " + error.what());
    }
}

CentralDatabase::CentralDatabase(CentralDatabase&&) noexcept = default;
CentralDatabase::~CentralDatabase() = default;

// Bounds each statement twice with one limit: statement_timeout on the server and the same
// milliseconds given to the connection's LimitCalls. The plain SET holds for the session unless a
// transaction around it rolls back.
void CentralDatabase::LimitEachWait() const {
    const std::string millis = std::to_string(target_.timeoutSeconds * 1000);
    Execute("SET statement_timeout = " + millis);
    connection_->LimitCalls(std::chrono::milliseconds(target_.timeoutSeconds * 1000));
}

bool CentralDatabase::Encrypted() const {
    return connection_->Encrypted();
}

std::string CentralDatabase::EncryptPassword(const std::string& password,
                                             const std::string& role) const {
    try {
        return connection_->ScramVerifier(password, role);
    } catch (const pq::Error& error) {
        throw FromPq(error, target_);
    }
}

QueryRows CentralDatabase::Query(const std::string& sql,
                                 const std::vector<std::optional<std::string>>& params) const {
    try {
        // Each cell is copied as an optional string, NULL as an empty optional; the column count
        // comes from the result's names, so every row gets that many entries.
        const pq::Result result = connection_->Exec(sql, params);
        QueryRows rows{result.ColumnNames(), {}};
        rows.rows.reserve(static_cast<size_t>(result.rows()));
        for (int r = 0; r < result.rows(); ++r) {
            std::vector<std::optional<std::string>> row;
            for (size_t c = 0; c < rows.columns.size(); ++c) {
                row.push_back(result.Optional(r, static_cast<int>(c)));
            }
            rows.rows.push_back(std::move(row));
        }
        return rows;
    } catch (const pq::Error& error) {
        throw FromPq(error, target_);
    }
}

QueryRows CentralDatabase::QueryOneRow(const std::string& sql,
                                       const std::vector<std::optional<std::string>>& params,
                                       size_t columns) const {
    QueryRows rows = Query(sql, params);
    // Anything but exactly one row with the expected field count is Refused and names the
    // statement by its first line, as in "0 rows of 2 fields where one row of 2 belongs".
    if (rows.rows.size() != 1 || rows.columns.size() != columns) {
        throw CentralError(Reason::Refused,
                           "the central database answered " + std::to_string(rows.rows.size()) +
                               " rows of " + std::to_string(rows.columns.size()) +
                               " fields where one row of " + std::to_string(columns) +
                               " belongs: " + Shown(sql));
    }
    return rows;
}

void CentralDatabase::Execute(const std::string& sql) const {
    try {
        connection_->Exec(sql);
    } catch (const pq::Error& error) {
        throw FromPq(error, target_);
    }
}

void CentralDatabase::CopyIn(const std::string& copySql, const std::string& data) const {
    try {
        connection_->CopyIn(copySql, data);
    } catch (const pq::Error& error) {
        throw FromPq(error, target_);
    }
}

CentralTransaction::CentralTransaction(const CentralDatabase& db, const std::string& options)
    : db_(db) {
    // Options follow BEGIN verbatim, so "ISOLATION LEVEL SERIALIZABLE" gives "BEGIN ISOLATION
    // LEVEL SERIALIZABLE". The transaction keeps a reference, so the database must outlive it.
    db_.Execute(options.empty() ? "BEGIN" : "BEGIN " + options);
}

CentralTransaction::~CentralTransaction() {
    if (committed_) {
        return;
    }
    try {
        db_.Execute("ROLLBACK");
    } catch (const CentralError&) {  // the connection is gone: so is the transaction
    }
}

void CentralTransaction::Commit() {
    // committed_ is set only once COMMIT returns, so after a failed COMMIT the destructor still
    // sends ROLLBACK.
    db_.Execute("COMMIT");
    committed_ = true;
}

}  // namespace kx
