#pragma once
// What the central database tells the counters about cards: the cards blocked, with the reason,
// as of one version of its list, and the credits waiting for their card's next recharge counter.
// Pulled into a file beside the journal (outside its chain), whose text form carries the version
// and a SHA-256 of everything before it:
//
//   KXCardList 2
//   database <the central database's id, 32 hex digits; empty for a list made by hand>
//   version <n>
//   blocked <serial, 8 hex digits> <reason, UTF-8 to the end of the line>
//   ...
//   credit <id> <serial> <cents> <reason, UTF-8 to the end of the line>
//   ...
//   sha256 <64 hex digits: SHA-256 of every byte before this line>
//
// Lines end with "\n"; blocked lines come in serial order, credit lines after them in id order.
// Format 1, of an older kxaudit, is the same without credit lines.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

// Money paid in at the head office (kxaudit card credit, card replace) for a card, not yet
// claimed by a counter.
struct PendingCredit {
    int64_t id = 0;      // the credit's number in the central database
    std::string serial;  // the card's member number
    uint32_t cents = 0;
    std::string reason;

    bool operator==(const PendingCredit&) const = default;
};

struct CardList {
    std::string database;                        // the central database's id the list came from
    int64_t version = 0;                         // 0: nothing pulled yet
    std::map<std::string, std::string> blocked;  // serial (upper-case hex) -> reason
    std::vector<PendingCredit> credits;          // every pending credit, in id order

    // The reason the card is blocked for, or nothing when it is not.
    std::optional<std::string> BlockReason(std::string_view serial) const;
    // The card's pending credits, in id order.
    std::vector<PendingCredit> CreditsOf(std::string_view serial) const;

    bool operator==(const CardList&) const = default;
};

// The text form above.
std::string CardListText(const CardList& list);

struct CardListReading {
    std::optional<CardList> list;  // nothing when the text fails its check
    std::string problem;           // why it failed: "its hash does not match", ...
};
// A list from its text form: exactly the form above with a hash that matches, or a problem.
CardListReading ParseCardListText(std::string_view text);

// A member number as the windows show it: 8 hex digits, upper case. Nothing for anything else.
std::optional<std::string> CardSerialText(std::string_view text);

}  // namespace kx
