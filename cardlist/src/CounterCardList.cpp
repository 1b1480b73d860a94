/*
 * Gives a terminal its view of the card list. Check and CreditsOf each call Refresh, which reads
 * the file again only when its write time or size has changed since the last look. A good reading
 * replaces the list in use. A failed one keeps the previous list and records a problem, which
 * every Check returns until a good file appears.
 */
#include "cardlist/CounterCardList.h"

#include <system_error>

#include "cardlist/CardListFile.h"
#include "platform/Utf8Path.h"
#include "settings/CentralOptions.h"
#include "settings/TerminalOptions.h"

namespace kx {

namespace fs = std::filesystem;

CounterCardList CounterCardList::ForProgram(const fs::path& programFolder) {
    std::error_code error;
    // If the settings file cannot be found, or Central is off, the list stays off and every Check
    // says nothing.
    if (!fs::exists(SettingsFilePath(programFolder), error) ||
        !LoadCentralOptions(programFolder).enabled) {
        return {};
    }
    return CounterCardList(CardListFilePath(programFolder));
}

std::string CounterCardList::Verdict::RefusalText() const {
    return blockedReason ? "此卡已停用：" + *blockedReason : std::string();
}

std::string CounterCardList::Verdict::MessageLine() const {
    std::string line = RefusalText();
    if (!problem.empty()) {
        line += (line.empty() ? "" : " ") + problem;
    }
    return line;
}

CounterCardList::Verdict CounterCardList::Check(const std::string& serial) {
    if (!file_) {
        return {};
    }
    Refresh();
    return {inUse_.BlockReason(serial), problem_};
}

std::vector<PendingCredit> CounterCardList::CreditsOf(const std::string& serial) {
    if (!file_) {
        return {};
    }
    Refresh();
    return inUse_.CreditsOf(serial);
}

void CounterCardList::Refresh() {
    std::error_code error;
    const auto time = fs::last_write_time(*file_, error);
    // When the time cannot be read, size is 0 and seen is empty. A file that disappears then reads
    // once as an empty list of version 0, which replaces the list in use.
    const std::uintmax_t size = error ? 0 : fs::file_size(*file_, error);
    const std::optional<fs::file_time_type> seen =
        error ? std::nullopt : std::optional<fs::file_time_type>(time);
    // Comparing time and size spares reading and hashing the whole file for every card.
    if (looked_ && seen == seenTime_ && size == seenSize_) {
        return;
    }
    // The stamp is stored before the read, so a bad file is parsed once, and its problem text is
    // kept until the file changes.
    looked_ = true;
    seenTime_ = seen;
    seenSize_ = size;
    CardListReading reading = ReadCardListFile(*file_);
    if (reading.list) {
        inUse_ = std::move(*reading.list);
        haveGood_ = true;
        problem_.clear();
        return;
    }
    // The text reads, for example, "The card list <path> failed its check (its hash does not match
    // its contents): the list of version 42 read before stays in use."
    problem_ = "The card list " + PathToUtf8(*file_) + " failed its check (" + reading.problem +
               "): " +
               (haveGood_ ? "the list of version " + std::to_string(inUse_.version) +
                                " read before stays in use."
                          : "no card is refused until kxaudit pull brings a good one.");
}

}  // namespace kx
