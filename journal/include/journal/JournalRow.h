#pragma once
// One row of a counter journal, its canonical bytes and the hash chain over them: what any other
// program (kxaudit, a central database) needs to recompute a journal's hashes.
//
// Canonical bytes of a row, format 1: the u8 1, the 16 bytes of the journal id, then each column
// of RowColumns() in its order and encoding (journal/RowColumns.h).
//
// hash(row) = SHA-256(hash(previous row) || canonical bytes(row)), and the "previous row" of the
// first row is SHA-256("KXJournal chain start" || journal id), so no two journals share a chain.
// A row's global identity is (journal id, seq).
//
// A link is the first row of a journal that goes on after a sealed one (a broken journal set
// aside): its serial names the sealed journal and the last row of it that the history keeps, in
// the form of HeadText (seq 0 and the chain start when none is kept), and its check says why the
// journal was sealed.
//
// A binding is the first row of a journal kept by an installation that binds its journal (Bind=1
// of [KXJournal]): its serial is the machine's id, its check the installation's folder, and its
// shop and counter the installation's. A link then comes right after it.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "card/ActionOutcome.h"

namespace kx {

enum class RowKind : uint8_t {
    Observation = 1,   // a card read: serial, check, balance and points when reached
    Intent = 2,        // a debit or credit about to be sent to the card
    Outcome = 3,       // what became of an intent
    Confirmation = 4,  // a re-read that settled an unknown outcome
    Link = 5,          // first row, or second after a binding: goes on after a sealed journal
    Binding = 6,       // first row only: the machine, folder, shop and counter that keep it
};

using JournalId = std::array<uint8_t, 16>;
using RowHash = std::array<uint8_t, 32>;

struct JournalRow {
    int64_t seq = 0;
    RowKind kind = RowKind::Observation;
    int64_t utcMillis = 0;
    int32_t utcOffsetSeconds = 0;
    std::string shop;
    std::string counter;
    std::string program;
    std::string serial;
    std::string check;
    // Observation: StoreMoney; intent: the balance read in the transaction; outcome Done: the new
    // balance; confirmation: the balance re-read.
    std::optional<uint32_t> balance;
    std::optional<uint32_t> points;  // observations: MemberPoints
    uint32_t amount = 0;
    std::optional<MoneyDirection> direction;
    int64_t intentSeq = 0;
    std::optional<MoneyOutcome> outcome;
    Refusal refusal = Refusal::None;
    std::optional<Settlement> settlement;
    // Secured cards: the purse record's transaction counter the card held when read (observation,
    // intent) or holds after the change (done outcome, confirmation).
    std::optional<uint32_t> purseCounter;
    RowHash hash{};  // as stored

    bool operator==(const JournalRow&) const = default;
};

// A row of a journal named by its hash: a journal's head, or the row a link goes on from.
struct JournalHead {
    JournalId id{};
    int64_t seq = 0;  // 0 for none: the hash is then the chain start
    RowHash hash{};

    bool operator==(const JournalHead&) const = default;
};

// "<journal id, 32 hex digits> <seq> <hash, 64 hex digits>".
std::string HeadText(const JournalHead& head);
// HeadText's form, exactly; nothing for anything else.
std::optional<JournalHead> ParseHeadText(std::string_view text);

// What a link row names.
struct JournalLink {
    JournalHead sealed;  // the sealed journal and its last row that the history keeps
    std::string reason;  // why it was sealed

    bool operator==(const JournalLink&) const = default;
};

// A row of kind Link naming `link`; time, shop, counter and program are the caller's.
JournalRow LinkRow(const JournalLink& link);
// The link a row names; nothing for a row that is not a well-formed link.
std::optional<JournalLink> LinkOf(const JournalRow& row);

// Where a bound journal is kept: what its binding row names beside its shop and counter.
struct InstallationBinding {
    std::string machine;  // platform/MachineId.h
    std::string folder;   // the installation's program folder, UTF-8

    bool operator==(const InstallationBinding&) const = default;
};

// A row of kind Binding naming `binding`; time, shop, counter and program are the caller's.
JournalRow BindingRow(const InstallationBinding& binding);
// The binding a row names; nothing for a row that is not a well-formed binding.
std::optional<InstallationBinding> BindingOf(const JournalRow& row);

std::string CanonicalRowBytes(const JournalId& journal, const JournalRow& row);
RowHash ChainStart(const JournalId& journal);
RowHash ChainHash(const RowHash& previous, const JournalId& journal, const JournalRow& row);

// Lower-case hex, for messages and reports.
std::string HexText(std::span<const uint8_t> bytes);
// Exactly 2 * bytes.size() hex digits (either case) into `bytes`; false for anything else.
bool ParseHex(std::string_view text, std::span<uint8_t> bytes);

}  // namespace kx
