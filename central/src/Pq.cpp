/*
 * Frees libpq results and connections through RAII and turns failed calls into Error. Each Exec or
 * CopyIn arms the optional watchdog for its duration through Armed. Checked then throws on any
 * status but command or tuples OK, and Failure decides whether the connection itself is lost.
 * LimitCalls needs a connected socket, so it comes after the constructor.
 */
#include "Pq.h"

#include <algorithm>
#include <cstdlib>

#include "CallWatchdog.h"

namespace kx::pq {
namespace {

// libpq's messages end in a newline and may run over several lines; ours are one line.
std::string OneLine(std::string message) {
    // Trailing newlines and spaces go first, then inner ones become spaces: "ERROR:  x\nDETAIL:
    // y\n" gives "ERROR:  x DETAIL: y".
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
        message.pop_back();
    }
    for (char& c : message) {
        if (c == '\n' || c == '\t') {
            c = ' ';
        }
    }
    return message;
}

// The watchdog armed for the life of one call.
class Armed {
  public:
    // A null watchdog means LimitCalls was never called; the destructor disarms even when Checked
    // throws.
    explicit Armed(CallWatchdog* watchdog) : watchdog_(watchdog) {
        if (watchdog_) {
            watchdog_->Arm();
        }
    }
    Armed(const Armed&) = delete;
    Armed& operator=(const Armed&) = delete;
    ~Armed() {
        if (watchdog_) {
            watchdog_->Disarm();
        }
    }

  private:
    CallWatchdog* watchdog_;
};

}  // namespace

Value Result::Optional(int row, int column) const {
    return IsNull(row, column) ? std::nullopt : Value(Text(row, column));
}

std::vector<std::string> Result::ColumnNames() const {
    std::vector<std::string> names;
    for (int c = 0; c < PQnfields(result_.get()); ++c) {
        names.emplace_back(PQfname(result_.get(), c));
    }
    return names;
}

Connection::Connection(const Parameters& parameters) {
    std::vector<const char*> keywords;
    std::vector<const char*> values;
    // The pointers borrow the strings in parameters; both arrays end with nullptr, and
    // expand_dbname 0 keeps dbname from being read as a conninfo string.
    for (const auto& [keyword, value] : parameters) {
        keywords.push_back(keyword.c_str());
        values.push_back(value.c_str());
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    connection_ = PQconnectdbParams(keywords.data(), values.data(), 0);
    if (connection_ == nullptr) {
        throw Error("out of memory", "", true);
    }
    if (PQstatus(connection_) != CONNECTION_OK) {
        // The message is copied before PQfinish frees the connection that holds it.
        const Error error(OneLine(PQerrorMessage(connection_)), "", true);
        PQfinish(connection_);
        throw error;
    }
    // The server's notices ("relation already exists, skipping") are not for the operator.
    PQsetNoticeProcessor(
        connection_, [](void*, const char*) {}, nullptr);
}

std::string Connection::ScramVerifier(const std::string& password, const std::string& role) {
    char* verifier =
        PQencryptPasswordConn(connection_, password.c_str(), role.c_str(), "scram-sha-256");
    if (!verifier) {
        throw Error(OneLine(PQerrorMessage(connection_)), "", false);
    }
    std::string text(verifier);
    PQfreemem(verifier);
    return text;
}

void Connection::LimitCalls(std::chrono::milliseconds limit) {
    // Replaces any earlier watchdog and watches the socket as it is now.
    watchdog_ = std::make_unique<CallWatchdog>(PQsocket(connection_), limit);
}

Connection::~Connection() {
    PQfinish(connection_);
}

Error Connection::Failure(const PGresult* result) const {
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const std::string message = result && *PQresultErrorMessage(result)
                                    ? PQresultErrorMessage(result)
                                    : PQerrorMessage(connection_);
    // A fired watchdog cut the socket, so its timeout outranks the server's message; the limit
    // shows in whole seconds, 1500 ms as "1 s".
    if (watchdog_ && watchdog_->Fired()) {
        return Error("the server did not answer within " +
                         std::to_string(watchdog_->limit().count() / 1000) + " s",
                     "", true);
    }
    // 57P01..57P03: the server shut down or ended this session (pg_terminate_backend).
    const std::string sqlState = state ? state : "";
    // SQLSTATE class 08 covers connection exceptions.
    const bool gone = PQstatus(connection_) == CONNECTION_BAD || sqlState.starts_with("57P") ||
                      sqlState.starts_with("08");
    return Error(OneLine(message), sqlState, gone);
}

Result Connection::Checked(PGresult* raw) {
    // Result owns raw before any throw, so it is cleared on both paths; a null raw counts as a
    // fatal error.
    Result result(raw);
    const ExecStatusType status = raw ? PQresultStatus(raw) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        throw Failure(raw);
    }
    return result;
}

Result Connection::Exec(const std::string& sql) {
    const Armed armed(watchdog_.get());
    return Checked(PQexec(connection_, sql.c_str()));
}

Result Connection::Exec(const std::string& sql, const std::vector<Value>& parameters) {
    std::vector<const char*> values;
    for (const Value& value : parameters) {
        // An empty Value becomes a null pointer, which libpq sends as SQL NULL; all values go as
        // text for the server to type.
        values.push_back(value ? value->c_str() : nullptr);
    }
    const Armed armed(watchdog_.get());
    return Checked(PQexecParams(connection_, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                values.data(), nullptr, nullptr, 0));
}

void Connection::CopyIn(const std::string& copySql, const std::string& data) {
    const Armed armed(watchdog_.get());
    PGresult* start = PQexec(connection_, copySql.c_str());
    // Checked throws the server's error when there is one; otherwise the generic error below is
    // thrown.
    if (PQresultStatus(start) != PGRES_COPY_IN) {
        Checked(start);
        throw Error("the server did not start the copy", "", false);
    }
    PQclear(start);
    // libpq queues what it can't send at once; large pieces keep the round trips few.
    constexpr size_t kPiece = 1 << 20;
    // 2.5 MiB of data goes as 1 MiB, 1 MiB and 0.5 MiB; a piece never exceeds 1 << 20, so the int
    // cast holds.
    for (size_t at = 0; at < data.size(); at += kPiece) {
        const size_t size = std::min(kPiece, data.size() - at);
        if (PQputCopyData(connection_, data.data() + at, static_cast<int>(size)) != 1) {
            throw Failure(nullptr);
        }
    }
    // A null error message ends the copy as successful rather than aborting it.
    if (PQputCopyEnd(connection_, nullptr) != 1) {
        throw Failure(nullptr);
    }
    // The copy's own result, then nothing.
    Checked(PQgetResult(connection_));
    // Draining the remaining results leaves the connection ready for its next command.
    while (PGresult* more = PQgetResult(connection_)) {
        PQclear(more);
    }
}

}  // namespace kx::pq
