#pragma once
// The journal as a terminal window uses it: switched on or off by the settings, every failure
// turned into one line for the operator, and a debit or credit recorded from what the card
// transaction and the read after it told.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "card/CardTransactions.h"
#include "card/MemberCard.h"
#include "card/ValueSettlement.h"
#include "journal/CounterJournal.h"

namespace kx {

class TerminalJournal {
  public:
    // Switched off: every call does nothing and says nothing.
    TerminalJournal() = default;
    // [KXJournal] of the installation's settings: off without a settings file or with
    // Enabled=0, else the File beside the program under ShopID and FrontID. Nothing is opened or
    // created before the first record. With Central=1 each payment or recharge recorded starts a
    // background ship of the journal (terminal/BackgroundShip.h). With Bind=1 the journal is bound
    // to `machine` (platform/MachineId.h), the program folder, ShopID and FrontID.
    static TerminalJournal ForProgram(const std::filesystem::path& programFolder,
                                      const std::string& programName,
                                      const std::string& machine = ThisMachine());
    explicit TerminalJournal(CounterJournal journal)
        : journal_(std::make_unique<CounterJournal>(std::move(journal))) {}

    bool enabled() const { return journal_ != nullptr; }

    // The check a program makes at start: what is wrong (UTF-8), or empty. A bound journal found
    // kept elsewhere (another machine, folder, shop or counter, or bound to none) is sealed and a
    // new one goes on after it, which the line says. Then the integrity check: while the journal
    // is broken, every intent is refused.
    std::string ProblemAtStart();

    // A good read: its observation (onlyIfChanged: the auto-read's). It settles nothing: an
    // unknown outcome is settled only by the window that holds it (ConfirmHeld). Empty, or why
    // the journal was not written.
    // purseCounter: a secured card's (CardAccess::LastPurseCounter).
    std::string RecordRead(TCardCheck check, const TMemberRecord& record, bool onlyIfChanged,
                           std::optional<uint32_t> purseCounter = std::nullopt);

    // A card refused because the central card list blocks it. Empty, or why the journal was not
    // written.
    std::string RecordBlockedCard(const std::string& serial);
    // A card whose purse the card layer refused (refusal.check). Empty, or why not written.
    std::string RecordRefusedCard(const std::string& serial, const CardRefusal& refusal);
    // The highest purse counter journaled for the card (MemberCode); nothing when none, when the
    // journal is off, or when it can't be read (the money action is then refused by the intent).
    std::optional<uint32_t> HighestPurseCounterOf(const std::string& serial);

    struct HeldConfirmation {
        // The journal's word: nothing when it is off, has no intent or was not written.
        std::optional<Settlement> settlement;
        std::string problem;  // why the journal was not written; empty when it was
    };
    // The window's own intent left unknown, settled by the window's next read of its card
    // (CounterJournal::Confirm: Unsettled when another change of the card was journaled since).
    HeldConfirmation ConfirmHeld(std::optional<int64_t> intent, uint32_t balance);

    // Committed before the card is touched. Nothing when the journal is off; throws JournalError
    // when the intent cannot be written: the action is then refused. creditId: the pending credit
    // the intent applies.
    std::optional<int64_t> BeginIntent(const std::string& serial, uint32_t balanceRead,
                                       uint32_t cents, MoneyDirection direction,
                                       std::optional<uint32_t> purseCounter = std::nullopt,
                                       std::optional<int64_t> creditId = std::nullopt);

    // What became of the intent, then a background ship when shipping is on. Empty, or why it
    // could not be written (the card is already as the settlement says).
    std::string RecordChange(std::optional<int64_t> intent, const ValueChange& change,
                             const SettledChange& settled);

    // The first 8 hex digits of the row's hash, for its receipt; empty without the row.
    std::string HashDigitsOf(std::optional<int64_t> row);

  private:
    std::unique_ptr<CounterJournal> journal_;
    std::filesystem::path programFolder_;  // whose settings say whether to ship; empty: never
};

}  // namespace kx
