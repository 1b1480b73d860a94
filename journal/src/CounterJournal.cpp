#include "journal/CounterJournal.h"

#include <chrono>
#include <stdexcept>
#include <thread>

#include "JournalStore.h"
#include "Sqlite.h"

namespace kx {

namespace fs = std::filesystem;
using journal::Access;
using Reason = JournalError::Reason;

// The open file: a connection that writes with a full sync and waits a second for a lock.
class CounterJournal::Store {
  public:
    explicit Store(const fs::path& file)
        : db(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX) {
        db.WaitForLocks(journal::kLockWait);
        journal::BoundWork(db, file);
        db.Execute("PRAGMA synchronous=FULL");
        UseWriteAheadLog();
        if (journal::WhatIsIn(db) == journal::Contents::Nothing) {
            // Two programs may create the file at once: the second finds the tables made.
            db.Execute("BEGIN IMMEDIATE");
            if (journal::WhatIsIn(db) == journal::Contents::Nothing) {
                journal::CreateJournalTables(db);
            }
            db.Execute("COMMIT");
        }
        if (const auto why = journal::SchemaProblem(db)) {
            throw journal::NotAJournal(*why);
        }
    }

    // Adds the row after the head, with its seq and hash; returns the seq.
    int64_t Append(JournalRow row) {
        const journal::Head head = journal::ReadHead(db);
        row.seq = head.seq + 1;
        row.hash = ChainHash(head.hash, head.id, row);
        journal::AppendRow(db, row);
        return row.seq;
    }

    sqlite::Connection db;

  private:
    // Two programs opening a new file at once: the switch meets the other's and SQLite answers
    // "locked" at once, without its lock wait. Waited for here, within the same limit.
    void UseWriteAheadLog() {
        const auto giveUp = std::chrono::steady_clock::now() + journal::kLockWait;
        while (JournalMode() != "wal") {
            try {
                db.Execute("PRAGMA journal_mode=WAL");
                return;
            } catch (const sqlite::Error& error) {
                if (error.primaryCode() != SQLITE_BUSY ||
                    std::chrono::steady_clock::now() >= giveUp) {
                    throw;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::string JournalMode() {
        sqlite::Statement mode(db, "PRAGMA journal_mode");
        return mode.Step() ? mode.Text(0) : "";
    }
};

namespace {

bool Exists(const fs::path& file) {
    std::error_code error;
    return fs::exists(file, error);
}

void CheckNamed(const fs::path& file, Access access) {
    if (file.empty()) {
        throw journal::Failure(access, file, Reason::NoFile,
                               "no file is named (the File key of [KXJournal] is empty)");
    }
}

bool IsPending(const std::vector<JournalRow>& rowsAboutIntent) {
    for (const JournalRow& row : rowsAboutIntent) {
        if (row.kind == RowKind::Confirmation ||
            (row.kind == RowKind::Outcome && row.outcome != MoneyOutcome::Unknown)) {
            return false;
        }
    }
    return true;
}

JournalRow IntentAt(sqlite::Connection& db, int64_t intent) {
    const auto row = journal::RowAt(db, intent);
    if (!row || row->kind != RowKind::Intent) {
        throw std::invalid_argument("journal row " + std::to_string(intent) + " is not an intent");
    }
    return *row;
}

JournalRow WithReading(JournalRow row, const CardObservation& observation) {
    row.check = CardCheckName(observation.check);
    row.balance = observation.balance;
    row.points = observation.points;
    return row;
}

// What the journal last knew of the card: its last observation, with the balance of a known
// change journaled after it (a payment elsewhere leaves the observation behind the card).
std::optional<JournalRow> LastKnownReading(sqlite::Connection& db, const std::string& serial) {
    std::optional<JournalRow> known = journal::LastObservationOf(db, serial);
    const std::optional<JournalRow> change = journal::LastKnownChangeOf(db, serial);
    if (known && change && change->seq > known->seq) {
        known->balance = change->balance;
    }
    return known;
}

// Whether another payment or recharge of the intent's card was journaled after it: then a balance
// read now may match the intent's by coincidence.
bool AnotherChangeSince(sqlite::Connection& db, const JournalRow& intent) {
    for (const JournalRow& row : journal::MoneyRowsOfCardAfter(db, intent.serial, intent.seq)) {
        if (row.intentSeq != intent.seq) {
            return true;
        }
    }
    return false;
}

bool SameReading(const JournalRow& row, const CardObservation& observation) {
    return row.check == CardCheckName(observation.check) && row.balance == observation.balance &&
           row.points == observation.points;
}

void CheckOutcomeArguments(MoneyOutcome outcome, const std::optional<uint32_t>& newBalance,
                           Refusal refusal) {
    if (outcome == MoneyOutcome::Done && !newBalance) {
        throw std::invalid_argument("a done outcome needs the new balance");
    }
    if ((outcome == MoneyOutcome::Refused) != (refusal != Refusal::None)) {
        throw std::invalid_argument("a refusal kind goes with a refused outcome, and only there");
    }
}

}  // namespace

CardObservation ObservationOfRead(TCardCheck check, const TMemberRecord& record) {
    CardObservation observation{record.MemberCode, check, std::nullopt, std::nullopt};
    if (ReachedValueFields(check)) {
        observation.balance = record.StoreMoney;
        observation.points = record.MemberPoints;
    }
    return observation;
}

CounterJournal::CounterJournal(fs::path file, JournalIdentity identity, JournalClock clock)
    : file_(std::move(file)), identity_(std::move(identity)), clock_(std::move(clock)) {}

CounterJournal::CounterJournal(CounterJournal&&) noexcept = default;
CounterJournal::~CounterJournal() = default;

CounterJournal::Store& CounterJournal::OpenStore() {
    if (!store_) {
        store_ = std::make_unique<Store>(file_);
    }
    return *store_;
}

// One write transaction around `work`. Any failure closes the connection, which rolls the
// transaction back; the next call opens the file again.
template <typename Work>
auto CounterJournal::Write(Work&& work) {
    CheckNamed(file_, Access::Write);
    journal::CheckWritable(file_);
    try {
        Store& store = OpenStore();
        store.db.Execute("BEGIN IMMEDIATE");
        journal::AddAppendOnlyTrigger(store.db);
        auto result = work(store);
        store.db.Execute("COMMIT");
        return result;
    } catch (const sqlite::Error& error) {
        store_.reset();
        throw journal::Failure(Access::Write, file_, error);
    } catch (const std::runtime_error& error) {  // no SHA-256 or random bytes from the system
        store_.reset();
        throw journal::Failure(Access::Write, file_, Reason::Failed, error.what());
    } catch (...) {
        store_.reset();
        throw;
    }
}

JournalRow CounterJournal::NewRow(RowKind kind, const std::string& serial) const {
    const JournalTime now = clock_();
    JournalRow row;
    row.kind = kind;
    row.utcMillis = now.utcMillis;
    row.utcOffsetSeconds = now.utcOffsetSeconds;
    row.shop = identity_.shop;
    row.counter = identity_.counter;
    row.program = identity_.program;
    row.serial = serial;
    return row;
}

int64_t CounterJournal::RecordObservation(const CardObservation& observation) {
    const JournalRow row =
        WithReading(NewRow(RowKind::Observation, observation.serial), observation);
    return Write([&](Store& store) { return store.Append(row); });
}

int64_t CounterJournal::RecordBlockedCard(const std::string& serial) {
    JournalRow row = NewRow(RowKind::Observation, serial);
    row.check = kBlockedCheck;
    return Write([&](Store& store) { return store.Append(row); });
}

std::optional<int64_t> CounterJournal::RecordObservationIfChanged(
    const CardObservation& observation) {
    const JournalRow row =
        WithReading(NewRow(RowKind::Observation, observation.serial), observation);
    return Write([&](Store& store) -> std::optional<int64_t> {
        const auto last = LastKnownReading(store.db, observation.serial);
        if (last && SameReading(*last, observation)) {
            return std::nullopt;
        }
        return store.Append(row);
    });
}

int64_t CounterJournal::StartAfter(const JournalLink& link) {
    const JournalRow named = LinkRow(link);
    JournalRow row = NewRow(RowKind::Link, named.serial);
    row.check = named.check;
    return Write([&](Store& store) {
        if (journal::ReadHead(store.db).seq != 0) {
            throw std::invalid_argument("the journal already holds rows: a link is the first row");
        }
        return store.Append(row);
    });
}

int64_t CounterJournal::BeginIntent(const std::string& serial, uint32_t balanceRead, uint32_t cents,
                                    MoneyDirection direction) {
    if (broken_) {
        throw journal::Failure(Access::Write, file_, Reason::BrokenChain,
                               "it failed its integrity check (" + broken_->problem +
                                   "); money actions wait until kxaudit verify finds it whole");
    }
    JournalRow row = NewRow(RowKind::Intent, serial);
    row.balance = balanceRead;
    row.amount = cents;
    row.direction = direction;
    return Write([&](Store& store) { return store.Append(row); });
}

int64_t CounterJournal::RecordOutcome(int64_t intent, MoneyOutcome outcome,
                                      std::optional<uint32_t> newBalance, Refusal refusal) {
    CheckOutcomeArguments(outcome, newBalance, refusal);
    return Write([&](Store& store) {
        const JournalRow intentRow = IntentAt(store.db, intent);
        for (const JournalRow& about : journal::RowsAbout(store.db, intent)) {
            if (about.kind == RowKind::Outcome) {
                throw std::invalid_argument("intent " + std::to_string(intent) +
                                            " already has an outcome");
            }
        }
        JournalRow row = NewRow(RowKind::Outcome, intentRow.serial);
        row.balance = newBalance;
        row.intentSeq = intent;
        row.outcome = outcome;
        row.refusal = refusal;
        return store.Append(row);
    });
}

std::vector<PendingIntent> CounterJournal::PendingIntents(const std::string& serial) {
    CheckNamed(file_, Access::Read);
    std::vector<PendingIntent> pending;
    if (!Exists(file_)) {
        return pending;
    }
    try {
        sqlite::Connection& db = OpenStore().db;
        for (const JournalRow& intent : journal::IntentsOf(db, serial)) {
            if (IsPending(journal::RowsAbout(db, intent.seq))) {
                pending.push_back({intent.seq, intent.balance.value_or(0), intent.amount,
                                   intent.direction.value_or(MoneyDirection::Debit)});
            }
        }
    } catch (const sqlite::Error& error) {
        store_.reset();
        throw journal::Failure(Access::Read, file_, error);
    }
    return pending;
}

Settlement CounterJournal::Confirm(int64_t intent, uint32_t rereadBalance) {
    return Write([&](Store& store) {
        const JournalRow intentRow = IntentAt(store.db, intent);
        if (!IsPending(journal::RowsAbout(store.db, intent))) {
            throw std::invalid_argument("intent " + std::to_string(intent) +
                                        " is not waiting for a re-read");
        }
        if (AnotherChangeSince(store.db, intentRow)) {
            return Settlement::Unsettled;
        }
        const int64_t before = intentRow.balance.value_or(0);
        const int64_t after = intentRow.direction == MoneyDirection::Credit
                                  ? before + intentRow.amount
                                  : before - intentRow.amount;
        const Settlement settlement = rereadBalance == after    ? Settlement::Applied
                                      : rereadBalance == before ? Settlement::NotApplied
                                                                : Settlement::Unsettled;
        if (settlement != Settlement::Unsettled) {
            JournalRow row = NewRow(RowKind::Confirmation, intentRow.serial);
            row.balance = rereadBalance;
            row.intentSeq = intent;
            row.settlement = settlement;
            store.Append(row);
        }
        return settlement;
    });
}

IntegrityReport CounterJournal::VerifyIntegrity() {
    CheckNamed(file_, Access::Read);
    if (!Exists(file_)) {
        broken_.reset();
        return {};
    }
    IntegrityReport report;
    try {
        report = journal::VerifyJournal(OpenStore().db, file_);
    } catch (const sqlite::Error& error) {  // the file did not open
        store_.reset();
        report = journal::DamagedFileReport(file_, error);
    }
    broken_ = report.whole() ? std::nullopt : std::optional(report);
    return report;
}

}  // namespace kx
