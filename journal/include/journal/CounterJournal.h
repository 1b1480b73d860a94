#pragma once
// The journal a terminal keeps of what it did to each card: what the windows call.
//
// One SQLite file per installation, shared by its programs (WAL, synchronous=FULL, BEGIN
// IMMEDIATE, a one-second wait for another program's lock). Every call below commits its row before
// it returns, or throws JournalError and writes nothing. Rows are only ever added; each carries the
// hash of the row before it (canonical bytes: journal/JournalRow.h). No member name, phone, address
// or document number is written: the card serial is the key.
//
// A payment or recharge, as the windows do it:
//
//     int64_t intent = journal.BeginIntent(serial, balanceRead, cents, MoneyDirection::Debit);
//         // JournalError: refuse the payment with e.what(); the card is not touched
//     ... refusal checks, then DecMemberCard ...
//     journal.RecordOutcome(intent, MoneyOutcome::Done, newBalance);
//
// and, when the read right after it or the window's next read of that card settles an Unknown
// outcome, Confirm(intent, balance).

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "card/MemberCard.h"
#include "journal/JournalFile.h"
#include "journal/JournalRow.h"

namespace kx {

// Who writes: ShopID and FrontID of the settings file, and the program's name.
struct JournalIdentity {
    std::string shop;
    std::string counter;
    std::string program;
};

struct CardObservation {
    std::string serial;  // MemberCode
    TCardCheck check = TCardCheck::ccOk;
    std::optional<uint32_t> balance;  // StoreMoney in cents, when the decode reached it
    std::optional<uint32_t> points;   // MemberPoints, when the decode reached it
    std::optional<uint32_t> purseCounter = std::nullopt;  // a secured card's, when read
};

// What a successful read tells the journal: the serial, the check, and the value fields when the
// decode reached them. Nothing else of the record is taken.
CardObservation ObservationOfRead(TCardCheck check, const TMemberRecord& record);

// The check of a blocked card's refusal (CounterJournal::RecordBlockedCard).
inline constexpr const char* kBlockedCheck = "blocked";
// The check of an intent that applies a pending credit of the central database: "credit <id>".
std::string CreditCheck(int64_t creditId);

struct JournalTime {
    int64_t utcMillis = 0;         // since 1970-01-01 00:00 UTC
    int32_t utcOffsetSeconds = 0;  // local time = UTC + offset
};
using JournalClock = std::function<JournalTime()>;
// The system clock and the local time zone's offset at that moment.
JournalTime SystemJournalTime();

// An intent whose outcome is Unknown (or was never written) and that no re-read has settled.
struct PendingIntent {
    int64_t intent = 0;
    uint32_t balanceRead = 0;
    uint32_t cents = 0;
    MoneyDirection direction = MoneyDirection::Debit;
};

// The machine's id for a binding (platform/MachineId.h): "unknown" when the system has none, and
// the binding then still names the folder, shop and counter.
std::string ThisMachine();

class CounterJournal {
  public:
    // Opens nothing yet: the file is opened (and created, with its folder's write permission) at
    // the first call, and again after a call failed, so a journal that was unavailable at start
    // is used as soon as it can be.
    CounterJournal(std::filesystem::path file, JournalIdentity identity,
                   JournalClock clock = SystemJournalTime);
    CounterJournal(CounterJournal&&) noexcept;
    ~CounterJournal();

    const std::filesystem::path& file() const { return file_; }

    // From now on a journal this object starts (its first write into a file without rows, or
    // StartAfter) begins with a binding row naming `binding` and this identity's shop and counter.
    void BindTo(InstallationBinding binding) { binding_ = std::move(binding); }

    // When the journal in the file is bound to another machine, folder, shop or counter than
    // BindTo's, or to none: it is sealed (journal/JournalSeal.h) at its head, and a new journal,
    // bound here, goes on after it. Nothing when this object is not bound, or the file is missing,
    // holds no rows or is this installation's own. Programs of one folder calling it at once take
    // turns by a lock "<file>.bind-lock" beside it: one sets the journal aside, and the others find
    // the new one their own. Throws JournalError when the file cannot be read or moved, the new
    // journal cannot be written, or another program held the lock for ten seconds (Locked).
    struct Rebound {
        std::string why;  // "another folder (C:\KX)", "another machine", "shop 0002" ...
        std::filesystem::path setAside;
    };
    std::optional<Rebound> RebindIfKeptElsewhere();

    // A card read. Returns the row's seq. Throws JournalError: the read itself goes on, and the
    // window's message line says that the journal could not be written.
    int64_t RecordObservation(const CardObservation& observation);
    // The auto-read's variant: writes only when serial, check, balance or points differ from what
    // this journal last knew of the card: its last observation (by any program), its balance
    // taken from a done outcome or confirmation journaled after it. The new row's seq, or nothing
    // when it was unchanged.
    std::optional<int64_t> RecordObservationIfChanged(const CardObservation& observation);
    // A card the counter refused because the central card list blocks it: an observation whose
    // check is kBlockedCheck, without balance or points. Returns the row's seq; throws
    // JournalError.
    int64_t RecordBlockedCard(const std::string& serial);
    // A card the counter refused for another reason (its purse did not check out): an
    // observation whose check names the reason, without balance or points; with the card's purse
    // counter when its purse was read.
    int64_t RecordRefusedCard(const std::string& serial, const std::string& check,
                              std::optional<uint32_t> purseCounter = std::nullopt);
    // The highest purse counter journaled for the card, or nothing. Throws JournalError.
    std::optional<uint32_t> HighestPurseCounterOf(const std::string& serial);

    // Committed before the value operation; its seq names the intent. Throws JournalError (the
    // window refuses the action with what()): the file or folder read-only, the disk full, the
    // journal locked for more than a second, a damaged file, or a chain that VerifyIntegrity
    // found broken (Reason::BrokenChain). creditId: the pending credit the intent applies.
    int64_t BeginIntent(const std::string& serial, uint32_t balanceRead, uint32_t cents,
                        MoneyDirection direction,
                        std::optional<uint32_t> purseCounter = std::nullopt,
                        std::optional<int64_t> creditId = std::nullopt);
    // One outcome per intent. Done needs the new balance; Refused needs a refusal other than
    // None. Throws std::invalid_argument for an intent that is not one, already has an outcome,
    // or a missing balance or refusal; JournalError when the row can't be written.
    // purseCounter: a secured card's, after a done change.
    int64_t RecordOutcome(int64_t intent, MoneyOutcome outcome,
                          std::optional<uint32_t> newBalance = std::nullopt,
                          Refusal refusal = Refusal::None,
                          std::optional<uint32_t> purseCounter = std::nullopt);

    // Intents of this card in this journal still waiting for a re-read, oldest first.
    std::vector<PendingIntent> PendingIntents(const std::string& serial);
    // Settles a pending intent by the balance re-read from its card, for the program that holds
    // the intent (no other program's read settles it): the balance after the operation means
    // Applied, the balance before it NotApplied (a zero amount counts as Applied); either writes a
    // confirmation row. Any other balance, or another payment or recharge of the card journaled
    // since the intent, is Unsettled and writes nothing: the intent stays for kxaudit pending.
    // Throws std::invalid_argument when the intent is not pending.
    Settlement Confirm(int64_t intent, uint32_t rereadBalance);

    // Starts the journal in a file that holds none yet, its first row the link to the sealed
    // journal it goes on after. Returns the row's seq (1). Throws JournalError when it can't be
    // written, std::invalid_argument when the file already holds rows.
    int64_t StartAfter(const JournalLink& link);

    // The journal as the installation remembers it (journal/RememberedHead.h): not missing,
    // empty, another journal or behind its remembered head; then SQLite's integrity check, the
    // hash chain and the rows. A broken journal makes BeginIntent throw Reason::BrokenChain until
    // a later check finds it whole: BeginIntent checks again whenever the files changed since.
    // Throws JournalError when the file can't be read at all; a missing file that the
    // installation does not remember is whole (there is nothing yet).
    IntegrityReport VerifyIntegrity();

    // The hash of row `seq`; nothing when there is no such row. Throws JournalError.
    std::optional<RowHash> HashOf(int64_t seq);

    // Copies the rows of the -wal file into the journal file, so that the file alone holds
    // them; for a window with nothing to do. Nothing when the journal is not open.
    void Checkpoint();

  private:
    class Store;
    // Sizes and times of the journal file, its -wal file and its remembered head.
    using Stamp = std::array<std::pair<uintmax_t, int64_t>, 3>;

    Store& OpenStore(bool newJournal = false);
    void CloseStore();
    template <typename Work>
    auto Write(Work&& work, bool newJournal = false);
    [[noreturn]] void LoseTheFiles(const std::string& what);
    JournalRow NewRow(RowKind kind, const std::string& serial) const;
    Stamp FilesStamp() const;

    std::filesystem::path file_;
    JournalIdentity identity_;
    JournalClock clock_;
    std::optional<InstallationBinding> binding_;
    std::unique_ptr<Store> store_;
    std::optional<IntegrityReport> broken_;
    Stamp brokenStamp_{};  // the files when broken_ was found
};

}  // namespace kx
