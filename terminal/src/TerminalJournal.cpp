/*
 * Gives the terminal windows a journal that reports failures as text instead of throwing. A
 * TerminalJournal holds a CounterJournal only when the program folder has a settings file with the
 * journal enabled; without one, every method does nothing and returns empty or nullopt. A payment
 * runs in order: BeginIntent returns the intent's row, RecordChange records its outcome under that
 * row, and ConfirmHeld settles an outcome left unknown once the card is read. Reads and outcomes
 * end with a checkpoint. An outcome recorded for a journal made by ForProgram also starts a
 * background ship.
 */
#include "terminal/TerminalJournal.h"

#include <stdexcept>

#include "platform/Utf8Path.h"
#include "settings/JournalOptions.h"
#include "settings/TerminalOptions.h"
#include "terminal/BackgroundShip.h"

namespace kx {

namespace {

// Runs a write of the journal: empty, or why it failed.
template <typename Work>
std::string ProblemOf(Work&& work) {
    // Only std::exception is caught; anything else still propagates to the caller.
    try {
        work();
        return {};
    } catch (const std::exception& error) {
        return error.what();
    }
}

}  // namespace

TerminalJournal TerminalJournal::ForProgram(const std::filesystem::path& programFolder,
                                            const std::string& programName,
                                            const std::string& machine) {
    // Without a settings file a terminal runs on its defaults and writes nothing (it never
    // creates that file either); the journal starts with the installation's settings.
    std::error_code error;
    // The error_code overload returns false on failure, so a folder that cannot be examined counts
    // as having no settings file.
    if (!std::filesystem::exists(SettingsFilePath(programFolder), error)) {
        return {};
    }
    const JournalOptions options = LoadJournalOptions(programFolder);
    if (!options.enabled) {
        return {};
    }
    // A journal_ that is set is what marks journaling as on for every method below.
    TerminalJournal journal(
        CounterJournal(options.file, {options.shop, options.counter, programName}));
    // Records this machine and folder, so ProblemAtStart can later tell when the folder was copied
    // or moved.
    if (options.bind) {
        journal.journal_->BindTo({machine, PathToUtf8(programFolder)});
    }
    // Only set here: a TerminalJournal built directly from a CounterJournal keeps this empty and
    // never starts a ship.
    journal.programFolder_ = programFolder;
    return journal;
}

std::string TerminalJournal::ProblemAtStart() {
    if (!journal_) {
        return {};
    }
    try {
        // Rebinding is checked first; when it happens, the message returns at once and the
        // integrity check is skipped.
        if (const auto rebound = journal_->RebindIfKeptElsewhere()) {
            return "The journal " + PathToUtf8(journal_->file()) +
                   " was kept by another installation (" + rebound->why + "): it is set aside as " +
                   PathToUtf8(rebound->setAside.filename()) +
                   " for kxaudit ship and kxaudit verify, and this counter goes on in a new "
                   "journal linked to it.";
        }
        const IntegrityReport report = journal_->VerifyIntegrity();
        if (report.whole()) {
            return {};
        }
        return "The journal " + PathToUtf8(journal_->file()) + " failed its integrity check (" +
               report.problem +
               "); payments and recharges wait until kxaudit verify finds it whole, or it is "
               "sealed with kxaudit journal seal.";
    } catch (const JournalError& error) {
        // Only JournalError becomes text; other exceptions propagate.
        return error.what();
    }
}

std::string TerminalJournal::RecordRead(TCardCheck check, const TMemberRecord& record,
                                        bool onlyIfChanged, std::optional<uint32_t> purseCounter) {
    if (!journal_) {
        return {};
    }
    return ProblemOf([&] {
        CardObservation observation = ObservationOfRead(check, record);
        observation.purseCounter = purseCounter;
        if (onlyIfChanged) {
            journal_->RecordObservationIfChanged(observation);
        } else {
            journal_->RecordObservation(observation);
        }
        // A checkpoint follows every read, whether or not a row was written.
        journal_->Checkpoint();  // the window waits for the operator now
    });
}

std::string TerminalJournal::RecordBlockedCard(const std::string& serial) {
    if (!journal_) {
        return {};
    }
    return ProblemOf([&] { journal_->RecordBlockedCard(serial); });
}

std::string TerminalJournal::RecordRefusedCard(const std::string& serial,
                                               const CardRefusal& refusal) {
    if (!journal_) {
        return {};
    }
    return ProblemOf(
        [&] { journal_->RecordRefusedCard(serial, refusal.check, refusal.purseCounter); });
}

std::optional<uint32_t> TerminalJournal::HighestPurseCounterOf(const std::string& serial) {
    if (!journal_) {
        return std::nullopt;
    }
    try {
        // A JournalError gives the same nullopt as having no journal, so callers cannot tell the
        // two apart.
        return journal_->HighestPurseCounterOf(serial);
    } catch (const JournalError&) {
        return std::nullopt;
    }
}

TerminalJournal::HeldConfirmation TerminalJournal::ConfirmHeld(std::optional<int64_t> intent,
                                                               uint32_t balance) {
    // With no intent, for instance one from BeginIntent without a journal, the result is empty
    // with no problem.
    if (!journal_ || !intent) {
        return {};
    }
    try {
        return {journal_->Confirm(*intent, balance), {}};
    } catch (const std::exception& error) {
        return {std::nullopt, error.what()};
    }
}

std::optional<int64_t> TerminalJournal::BeginIntent(const std::string& serial, uint32_t balanceRead,
                                                    uint32_t cents, MoneyDirection direction,
                                                    std::optional<uint32_t> purseCounter,
                                                    std::optional<int64_t> creditId) {
    if (!journal_) {
        return std::nullopt;
    }
    // This call is not wrapped: a failure here throws to the caller.
    return journal_->BeginIntent(serial, balanceRead, cents, direction, purseCounter, creditId);
}

std::string TerminalJournal::RecordChange(std::optional<int64_t> intent, const ValueChange& change,
                                          const SettledChange& settled) {
    if (!journal_ || !intent) {
        return {};
    }
    try {
        // Maps the card's outcome to the journal's outcome, plus the refusal reason when there is
        // one.
        const auto [outcome, refusal] = JournalOutcomeOf(change.outcome);
        // A balance is stored only for Done, for example "outcome of 1 done balance 9000".
        journal_->RecordOutcome(*intent, outcome,
                                outcome == MoneyOutcome::Done ? settled.balance : std::nullopt,
                                refusal, change.purseCounter);
        // Sent, answer lost: unknown until a read of the card settles it, perhaps now.
        if (outcome == MoneyOutcome::Unknown && settled.outcome != CardOutcome::Unknown &&
            settled.balance) {
            // Writes a confirmation row right after the unknown outcome. The row is written only
            // when the settling read gave a known outcome and a balance.
            journal_->Confirm(*intent, *settled.balance);
        }
    } catch (const std::exception& error) {
        // A failure returns before the checkpoint and the ship.
        return error.what();
    }
    // This checkpoint sits outside the try, so a failure here throws to the caller.
    journal_->Checkpoint();  // the window waits for the operator now
    if (!programFolder_.empty()) {
        StartBackgroundShip(programFolder_);  // its outcome is none of the counter's business
    }
    return {};
}

std::string TerminalJournal::HashDigitsOf(std::optional<int64_t> row) {
    if (!journal_ || !row) {
        return {};
    }
    try {
        const auto hash = journal_->HashOf(*row);
        // Shortens the hash to its first 8 hex digits, or gives empty when the row has no hash.
        return hash ? HexText(*hash).substr(0, 8) : "";
    } catch (const JournalError&) {
        return {};  // the receipt goes out with the row number alone
    }
}

}  // namespace kx
