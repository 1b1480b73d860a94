/*
 * Keeps a counter's journal: card readings, money intents, their outcomes and re-read
 * confirmations, and link rows, each appended as one hash-chained row in an SQLite file. Every
 * write goes through Write, which opens the Store on first use, stops if the journal's files were
 * replaced under it, and runs the work in one transaction; in a bound installation, the binding
 * row goes first into an empty journal. The `.head` file beside the journal is checked when the
 * store opens and in VerifyIntegrity, and moved forward on destruction and when the files are
 * lost. A failed integrity report is held in broken_, and BeginIntent refuses money while it
 * stands, checking again only when FilesStamp differs from the stamp taken at the last check. Any
 * failure drops the connection, so the next call opens the file again.
 */
#include "journal/CounterJournal.h"

#include <array>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "FileIdentity.h"
#include "JournalStore.h"
#include "Sqlite.h"
#include "journal/RememberedHead.h"

namespace kx {

namespace fs = std::filesystem;
using journal::Access;
using Reason = JournalError::Reason;

namespace {

// SQLite's write-ahead log is the journal's full path with "-wal" added: "KXJournal.db" gives
// "KXJournal.db-wal".
fs::path WalFile(const fs::path& file) {
    fs::path wal = file;
    wal += "-wal";
    return wal;
}

std::string Remembered(const JournalHead& head) {
    return "the installation remembers journal " + HexText(head.id) + " at row " +
           std::to_string(head.seq);
}

// The journal an installation remembers is not there as it was.
JournalError JournalGone(const fs::path& file, const JournalHead& remembered,
                         const std::string& what) {
    // Reported as a write failure with reason BrokenChain, even when found while opening, so
    // callers treat a vanished journal like one whose chain broke.
    return journal::Failure(Access::Write, file, Reason::BrokenChain,
                            what + " (" + Remembered(remembered) +
                                "); money actions wait until it is found again or sealed with "
                                "kxaudit journal seal");
}

}  // namespace

// The open file: a connection that writes with a full sync and waits a second for a lock.
class CounterJournal::Store {
  public:
    // A file without a journal gets one when `remembered` is empty; otherwise the installation's
    // journal went missing, and nothing is made in its place.
    Store(const fs::path& file, const std::optional<JournalHead>& remembered)
        : db(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX),
          file_(file) {
        // Set before any other statement, so the setup steps below also wait up to kLockWait for
        // another program's lock.
        db.WaitForLocks(journal::kLockWait);
        journal::BoundWork(db, file);
        // With FULL sync, each commit is on disk before Commit returns, so a row that was
        // journaled survives a power cut.
        db.Execute("PRAGMA synchronous=FULL");
        UseWriteAheadLog();
        // A file that SQLite_OPEN_CREATE has just made, or an emptied one, holds nothing. With a
        // remembered head, that means the installation's journal is gone, and making a fresh one
        // in its place would hide that.
        if (journal::WhatIsIn(db) == journal::Contents::Nothing) {
            if (remembered) {
                throw JournalGone(file, *remembered, "it is empty");
            }
            // Two programs may create the file at once: the second finds the tables made.
            sqlite::Transaction creation(db);
            // Checked again inside the transaction: another program may have made the tables
            // between the first check and this one.
            const bool make = journal::WhatIsIn(db) == journal::Contents::Nothing;
            if (make) {
                journal::CreateJournalTables(db);
            }
            creation.Commit();
            if (make) {
                // The tables in the file itself, not only in the -wal file; and remembered.
                db.Execute("PRAGMA wal_checkpoint(PASSIVE)");
                // The new journal's head (seq 0, its id) goes to the `.head` file. A later start
                // that finds this file missing or empty then reports it gone instead of quietly
                // making another.
                RememberHead(file, journal::ReadHead(db));
            }
        }
        // Run for old and new files alike: a database holding other tables fails here as not a
        // journal.
        if (const auto why = journal::SchemaProblem(db)) {
            throw journal::NotAJournal(*why);
        }
        // The -wal file may not exist yet. Its identity is then nothing, and FilesReplaced adopts
        // the first one it sees.
        identities_ = {journal::IdentityOf(file), journal::IdentityOf(WalFile(file))};
    }

    // Why the journal's files are no longer the ones this connection writes: the file or its -wal
    // file deleted or replaced under the running program. Nothing when they are.
    std::optional<std::string> FilesReplaced() {
        const std::array<std::optional<journal::FileIdentity>, 2> now = {
            journal::IdentityOf(file_), journal::IdentityOf(WalFile(file_))};
        // Any change of the main file's identity counts, including the file going missing (nothing
        // now, something before).
        if (now[0] != identities_[0]) {
            return "the file was deleted or replaced while the program ran";
        }
        if (identities_[1] && now[1] != identities_[1]) {
            return "its -wal file was deleted or replaced while the program ran, and the rows "
                   "written since the last checkpoint with it";
        }
        identities_[1] = now[1];  // made at the first write
        return std::nullopt;
    }

    // Adds the row after the head, with its seq and hash; returns the seq. In a journal without
    // rows, firstRow goes before it.
    int64_t Append(JournalRow row) {
        journal::Head head = journal::ReadHead(db);
        // Only in an empty journal. A bound installation's first call writes the binding as seq 1,
        // then re-reads the head so the given row chains on the binding's hash and becomes seq 2.
        if (head.seq == 0 && firstRow) {
            firstRow->seq = 1;
            firstRow->hash = ChainHash(head.hash, head.id, *firstRow);
            journal::AppendRow(db, *firstRow);
            head = journal::ReadHead(db);
        }
        // The seq is set before hashing because it is part of the canonical bytes. With a head at
        // seq 7, the row becomes seq 8 with ChainHash(hash of row 7, id, row).
        row.seq = head.seq + 1;
        row.hash = ChainHash(head.hash, head.id, row);
        journal::AppendRow(db, row);
        return row.seq;
    }

    sqlite::Connection db;
    // Read after each successful commit in Write. LoseTheFiles remembers it when the files vanish.
    JournalHead committed;               // the head after this program's last write
    // Set afresh by Write before every piece of work; Append uses it only when the journal has no
    // rows.
    std::optional<JournalRow> firstRow;  // the binding of a bound installation

  private:
    // Two programs opening a new file at once: the switch meets the other's and SQLite answers
    // "locked" at once, without its lock wait. Waited for here, within the same limit.
    void UseWriteAheadLog() {
        const auto giveUp = std::chrono::steady_clock::now() + journal::kLockWait;
        // The mode is read first, so a file the other program has already switched to WAL returns
        // without another switch.
        while (JournalMode() != "wal") {
            try {
                db.Execute("PRAGMA journal_mode=WAL");
                return;
            } catch (const sqlite::Error& error) {
                // Only SQLITE_BUSY is retried, every millisecond, until kLockWait has passed; any
                // other error, or the deadline, rethrows.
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

    fs::path file_;
    std::array<std::optional<journal::FileIdentity>, 2> identities_;  // the file, its -wal file
};

namespace {

// The error_code overload: a path that can't be checked reads as absent instead of throwing.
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

// An intent stays pending until a confirmation, or an outcome other than Unknown, is journaled
// about it. No rows, or only an Unknown outcome, leave it pending.
bool IsPending(const std::vector<JournalRow>& rowsAboutIntent) {
    for (const JournalRow& row : rowsAboutIntent) {
        if (row.kind == RowKind::Confirmation ||
            (row.kind == RowKind::Outcome && row.outcome != MoneyOutcome::Unknown)) {
            return false;
        }
    }
    return true;
}

// Whether the journal in `db` is the one remembered, and not behind its remembered head.
std::optional<std::string> NotAsRemembered(sqlite::Connection& db, const JournalHead& remembered) {
    // Checked in order: same id, not behind, then the remembered row unchanged. For example,
    // remembered row 40 with the head at 42 and row 40's hash matching passes; rows cut back to 39
    // give "it ends at row 39".
    const journal::Head head = journal::ReadHead(db);
    if (head.id != remembered.id) {
        return "it is another journal, " + HexText(head.id);
    }
    if (head.seq < remembered.seq) {
        return "it ends at row " + std::to_string(head.seq) + ", behind its remembered head";
    }
    const auto row = remembered.seq == 0 ? std::nullopt : journal::RowAt(db, remembered.seq);
    // The same length but a rewritten row at the remembered seq is caught by its hash. A
    // remembered seq of 0 checks only the id.
    if (remembered.seq != 0 && (!row || row->hash != remembered.hash)) {
        return "its row " + std::to_string(remembered.seq) + " is not the one remembered";
    }
    return std::nullopt;
}

JournalRow IntentAt(sqlite::Connection& db, int64_t intent) {
    const auto row = journal::RowAt(db, intent);
    // This is std::invalid_argument, not a runtime_error. Inside Write it reaches the final catch,
    // which drops the connection and rethrows it unchanged.
    if (!row || row->kind != RowKind::Intent) {
        throw std::invalid_argument("journal row " + std::to_string(intent) + " is not an intent");
    }
    return *row;
}

JournalRow WithReading(JournalRow row, const CardObservation& observation) {
    row.check = CardCheckName(observation.check);
    row.balance = observation.balance;
    row.points = observation.points;
    row.purseCounter = observation.purseCounter;
    return row;
}

// What the journal last knew of the card: its last observation, with the balance of a known
// change journaled after it (a payment elsewhere leaves the observation behind the card).
std::optional<JournalRow> LastKnownReading(sqlite::Connection& db, const std::string& serial) {
    // An observation at seq 10 with balance 500, then a done outcome at seq 12 with balance 300,
    // gives balance 300 and the outcome's purse counter. The check and points stay the
    // observation's.
    std::optional<JournalRow> known = journal::LastObservationOf(db, serial);
    const std::optional<JournalRow> change = journal::LastKnownChangeOf(db, serial);
    if (known && change && change->seq > known->seq) {
        known->balance = change->balance;
        known->purseCounter = change->purseCounter;
    }
    return known;
}

// Whether another payment or recharge of the intent's card was journaled after it: then a balance
// read now may match the intent's by coincidence.
bool AnotherChangeSince(sqlite::Connection& db, const JournalRow& intent) {
    for (const JournalRow& row : journal::MoneyRowsOfCardAfter(db, intent.serial, intent.seq)) {
        // Rows about this intent itself, such as its own Unknown outcome, don't count; any other
        // money row of the card after it does.
        if (row.intentSeq != intent.seq) {
            return true;
        }
    }
    return false;
}

bool SameReading(const JournalRow& row, const CardObservation& observation) {
    // All four must match; two empty optionals compare equal, so a reading without balance matches
    // a row without one.
    return row.check == CardCheckName(observation.check) && row.balance == observation.balance &&
           row.points == observation.points && row.purseCounter == observation.purseCounter;
}

void CheckOutcomeArguments(MoneyOutcome outcome, const std::optional<uint32_t>& newBalance,
                           Refusal refusal) {
    // Called before Write, so bad arguments never open or touch the file.
    if (outcome == MoneyOutcome::Done && !newBalance) {
        throw std::invalid_argument("a done outcome needs the new balance");
    }
    // Refused exactly when a refusal kind is given: Refused with None, or Done with a refusal
    // kind, both throw.
    if ((outcome == MoneyOutcome::Refused) != (refusal != Refusal::None)) {
        throw std::invalid_argument("a refusal kind goes with a refused outcome, and only there");
    }
}

}  // namespace

CardObservation ObservationOfRead(TCardCheck check, const TMemberRecord& record) {
    CardObservation observation{record.MemberCode, check, std::nullopt, std::nullopt};
    // Balance and points stay empty unless the read reached the value fields.
    if (ReachedValueFields(check)) {
        observation.balance = record.StoreMoney;
        observation.points = record.MemberPoints;
    }
    return observation;
}

CounterJournal::CounterJournal(fs::path file, JournalIdentity identity, JournalClock clock)
    : file_(std::move(file)), identity_(std::move(identity)), clock_(std::move(clock)) {}

CounterJournal::CounterJournal(CounterJournal&&) noexcept = default;

CounterJournal::~CounterJournal() {
    // No store means nothing was opened. A broken journal's head is not remembered, so a cut or
    // replaced journal is not accepted as the new reference.
    if (!store_ || broken_) {
        return;
    }
    try {
        const journal::Head head = journal::ReadHead(store_->db);
        const auto remembered = ReadRememberedHead(file_);
        // The remembered head only moves forward on the same journal. A head of another journal,
        // or one further ahead, is kept so the next start still reports it.
        if (!remembered || (remembered->id == head.id && remembered->seq <= head.seq)) {
            RememberHead(file_, head);
        }
    } catch (const std::exception&) {
        // the next start finds what is wrong
    }
}

CounterJournal::Store& CounterJournal::OpenStore(bool newJournal) {
    if (!store_) {
        // A new journal (StartAfter) skips the remembered head: it is made where the remembered,
        // sealed one stood.
        const auto remembered = newJournal ? std::nullopt : ReadRememberedHead(file_);
        // Checked before Store opens the file, since opening with SQLITE_OPEN_CREATE would make an
        // empty one.
        if (remembered && !Exists(file_)) {
            throw JournalGone(file_, *remembered, "it is missing");
        }
        store_ = std::make_unique<Store>(file_, remembered);
    }
    return *store_;
}

void CounterJournal::CloseStore() {
    store_.reset();
}

std::optional<RowHash> CounterJournal::HashOf(int64_t seq) {
    CheckNamed(file_, Access::Read);
    try {
        // Reads through the writing connection. With no file and no remembered head, opening makes
        // a new empty journal.
        const auto row = journal::RowAt(OpenStore().db, seq);
        return row ? std::optional(row->hash) : std::nullopt;
    } catch (const sqlite::Error& error) {
        store_.reset();
        throw journal::Failure(Access::Read, file_, error);
    }
}

void CounterJournal::Checkpoint() {
    try {
        if (store_) {
            // A PASSIVE checkpoint copies what it can from the -wal file without waiting on other
            // connections.
            store_->db.Execute("PRAGMA wal_checkpoint(PASSIVE)");
        }
    } catch (const sqlite::Error&) {
        store_.reset();  // the next call opens the file again and says what is wrong
    }
}

// One write transaction around `work`. A failure rolls it back and closes the connection; the next
// call opens the file again.
template <typename Work>
auto CounterJournal::Write(Work&& work, bool newJournal) {
    CheckNamed(file_, Access::Write);
    // Both checks come before opening, so a path that is unnamed or can't be written fails without
    // a connection.
    journal::CheckWritable(file_);
    try {
        Store& store = OpenStore(newJournal);
        if (const auto replaced = store.FilesReplaced()) {
            // LoseTheFiles always throws, so the work never runs on replaced files.
            LoseTheFiles(*replaced);
        }
        sqlite::Transaction write(store.db);
        journal::AddAppendOnlyTrigger(store.db);
        // Cleared every call, so a binding from an earlier call doesn't linger.
        store.firstRow.reset();
        if (binding_) {
            const JournalRow named = BindingRow(*binding_);
            // The binding row carries this program's time, shop, counter and program from NewRow;
            // its serial and check come from BindingRow.
            store.firstRow = NewRow(RowKind::Binding, named.serial);
            store.firstRow->check = named.check;
        }
        auto result = work(store);
        write.Commit();
        store.committed = journal::ReadHead(store.db);
        return result;
    } catch (const JournalError&) {
        store_.reset();
        throw;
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

// The files went from under the connection: what this program wrote last is remembered, so that
// the journal reads as behind it from now on, here and after a restart.
void CounterJournal::LoseTheFiles(const std::string& what) {
    // Copied before reset destroys the Store that holds it.
    const JournalHead last = store_->committed;
    store_.reset();
    try {
        const auto remembered = ReadRememberedHead(file_);
        // Only when this program wrote rows, and only forward on the same journal, so a remembered
        // head further ahead or of another journal is kept.
        if (last.seq > 0 &&
            (!remembered || (remembered->id == last.id && remembered->seq < last.seq))) {
            RememberHead(file_, last);
        }
    } catch (const JournalError&) {
        // the message below says what matters
    }
    IntegrityReport lost;
    lost.problem = what;
    broken_ = lost;
    brokenStamp_ = {};  // the next money action checks what the files hold now
    throw journal::Failure(Access::Write, file_, Reason::BrokenChain,
                           what +
                               "; money actions wait until it is whole again or sealed with "
                               "kxaudit journal seal");
}

JournalRow CounterJournal::NewRow(RowKind kind, const std::string& serial) const {
    // One clock read serves both the time and its offset.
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
    // A blocked card is journaled as a refused card with kBlockedCheck as its check.
    return RecordRefusedCard(serial, kBlockedCheck);
}

int64_t CounterJournal::RecordRefusedCard(const std::string& serial, const std::string& check,
                                          std::optional<uint32_t> purseCounter) {
    // A refused read carries no balance or points, only the check and, when given, the purse
    // counter.
    JournalRow row = NewRow(RowKind::Observation, serial);
    row.check = check;
    row.purseCounter = purseCounter;
    return Write([&](Store& store) { return store.Append(row); });
}

std::optional<uint32_t> CounterJournal::HighestPurseCounterOf(const std::string& serial) {
    CheckNamed(file_, Access::Read);
    // With no file, nothing is returned; opening a store would make one.
    if (!Exists(file_)) {
        return std::nullopt;
    }
    try {
        return journal::HighestPurseCounterOf(OpenStore().db, serial);
    } catch (const sqlite::Error& error) {
        store_.reset();
        throw journal::Failure(Access::Read, file_, error);
    }
}

std::optional<int64_t> CounterJournal::RecordObservationIfChanged(
    const CardObservation& observation) {
    const JournalRow row =
        WithReading(NewRow(RowKind::Observation, observation.serial), observation);
    // The comparison and the append run in the one transaction Write opens. Reading the card again
    // with the same check, balance 500, points and counter writes nothing and returns nothing.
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
    const int64_t seq = Write(
        [&](Store& store) {
            // Checked inside the write transaction. After the link, the remembered head becomes
            // the new journal's, so it is the one expected from now on.
            if (journal::ReadHead(store.db).seq != 0) {
                throw std::invalid_argument(
                    "the journal already holds rows: a link is the first row");
            }
            return store.Append(row);
        },
        true);
    RememberHead(file_, store_->committed);
    return seq;
}

std::string CreditCheck(int64_t creditId) {
    // Credit 17 is journaled with the check "credit 17".
    return "credit " + std::to_string(creditId);
}

int64_t CounterJournal::BeginIntent(const std::string& serial, uint32_t balanceRead, uint32_t cents,
                                    MoneyDirection direction, std::optional<uint32_t> purseCounter,
                                    std::optional<int64_t> creditId) {
    // The chain is walked again only when the journal, -wal or `.head` file changed since the last
    // check, not on every money action.
    if (broken_ && FilesStamp() != brokenStamp_) {
        VerifyIntegrity();  // something changed since: perhaps it was mended, or sealed
    }
    // Only new intents are blocked. Outcomes and confirmations of intents already begun are still
    // recorded.
    if (broken_) {
        throw journal::Failure(Access::Write, file_, Reason::BrokenChain,
                               "it failed its integrity check (" + broken_->problem +
                                   "); money actions wait until kxaudit verify finds it whole, "
                                   "or it is sealed with kxaudit journal seal");
    }
    JournalRow row = NewRow(RowKind::Intent, serial);
    row.balance = balanceRead;
    row.amount = cents;
    row.direction = direction;
    row.purseCounter = purseCounter;
    if (creditId) {
        row.check = CreditCheck(*creditId);
    }
    return Write([&](Store& store) { return store.Append(row); });
}

int64_t CounterJournal::RecordOutcome(int64_t intent, MoneyOutcome outcome,
                                      std::optional<uint32_t> newBalance, Refusal refusal,
                                      std::optional<uint32_t> purseCounter) {
    CheckOutcomeArguments(outcome, newBalance, refusal);
    return Write([&](Store& store) {
        // The intent must exist and be of kind Intent, and it gets at most one outcome.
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
        row.purseCounter = purseCounter;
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
                // An intent without balance or direction reads as balance 0 and a debit.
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
        // If another change of the card came after the intent, a matching balance could be chance,
        // so nothing is settled or written.
        if (AnotherChangeSince(store.db, intentRow)) {
            return Settlement::Unsettled;
        }
        const int64_t before = intentRow.balance.value_or(0);
        // Computed in int64_t: a debit of 200 from 100 gives -100, which no re-read uint32 equals,
        // instead of wrapping.
        const int64_t after = intentRow.direction == MoneyDirection::Credit
                                  ? before + intentRow.amount
                                  : before - intentRow.amount;
        // A debit of 200 from 500: a re-read of 300 is Applied, 500 is NotApplied, and 420 is
        // Unsettled, which writes no row.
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
    // Stamped before checking, so a change made during the check still triggers the next one.
    brokenStamp_ = FilesStamp();
    IntegrityReport report;
    try {
        const auto remembered = ReadRememberedHead(file_);
        // With neither file nor remembered head, the report stays whole: an installation that has
        // not journaled yet.
        if (Exists(file_) || remembered) {
            sqlite::Connection& db = OpenStore().db;
            const auto notAsRemembered =
                remembered ? NotAsRemembered(db, *remembered) : std::nullopt;
            // When the journal is not the remembered one, the chain is not walked, and the report
            // names no rows.
            report = notAsRemembered
                         ? IntegrityReport{0,
                                           {},
                                           0,
                                           *notAsRemembered + " (" + Remembered(*remembered) + ")"}
                         : journal::VerifyJournal(db, file_);
        }
    } catch (const JournalError& error) {  // missing or empty, or the remembered head unreadable
        store_.reset();
        report.problem = error.what();
    } catch (const sqlite::Error& error) {  // the file did not open
        store_.reset();
        report = journal::DamagedFileReport(file_, error);
    }
    // A whole report clears broken_, which lets BeginIntent write again after a mend or a seal.
    broken_ = report.whole() ? std::nullopt : std::optional(report);
    return report;
}

CounterJournal::Stamp CounterJournal::FilesStamp() const {
    Stamp stamp;
    const fs::path files[] = {file_, WalFile(file_), RememberedHeadFile(file_)};
    for (size_t i = 0; i < stamp.size(); ++i) {
        std::error_code error;
        const auto size = fs::file_size(files[i], error);
        const auto time = fs::last_write_time(files[i], error);
        // A file missing at stamp time counts as size 0 and time 0.
        stamp[i] = {error ? 0 : size, error ? 0 : time.time_since_epoch().count()};
    }
    return stamp;
}

}  // namespace kx
