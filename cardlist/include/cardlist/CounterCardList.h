#pragma once
// The card list as a terminal uses it: on only where the installation ships to a central database
// (Central=1); the file read again whenever it changed; a copy that fails its check is not used,
// the last good one stays in use, and the terminal is told so at every check.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cardlist/CardList.h"

namespace kx {

class CounterCardList {
  public:
    // Off: no card is blocked, nothing is said.
    CounterCardList() = default;
    explicit CounterCardList(std::filesystem::path file) : file_(std::move(file)) {}
    // CardListFilePath of the installation when its settings say Central=1; off otherwise.
    static CounterCardList ForProgram(const std::filesystem::path& programFolder);

    struct Verdict {
        std::optional<std::string> blockedReason;  // the card is blocked, for this reason
        std::string problem;  // why the file on disk is not used (UTF-8); empty when it is

        // "此卡已停用：<reason>"; empty when the card is not blocked.
        std::string RefusalText() const;
        // What the terminal's message line says: the refusal, the problem, both (one after the
        // other) or nothing.
        std::string MessageLine() const;
    };
    // What the list in use says of the card (its member number, as the windows show it).
    Verdict Check(const std::string& serial);
    // The card's pending credits on the list in use; none when off.
    std::vector<PendingCredit> CreditsOf(const std::string& serial);

  private:
    void Refresh();

    std::optional<std::filesystem::path> file_;
    CardList inUse_;
    bool haveGood_ = false;
    std::string problem_;
    // The file as last looked at: read again only when it changed.
    bool looked_ = false;
    std::optional<std::filesystem::file_time_type> seenTime_;
    std::uintmax_t seenSize_ = 0;
};

}  // namespace kx
