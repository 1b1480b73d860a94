/*
 * Runs secured member-card reads, debits and credits, each over one CardSession that authenticates
 * each sector with the right key version and remembers it. A read takes sectors 0, 2 and 4 and the
 * value blocks. For a scheme-keyed card it then checks the two signed purse slots against balance
 * and points, and against the last counter seen for that serial. A change reads balance and
 * points, checks the purse, writes the next signed record into the other slot, changes the value
 * block, and on a credit may re-key the card to the newest version. Every failure path calls
 * FailTransaction; success halts the card and finishes.
 */
#include "card/SecuredTransactions.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <vector>

#include "TransactionSteps.h"
#include "card/MemberCardLayout.h"
#include "card/ReaderDriver.h"
#include "card/SecuredSectors.h"

namespace kx {

namespace {

namespace layout = card_layout;
using namespace transaction_steps;

// Stands for the transport key in openedWith_ and in candidate lists; KeyOf maps it to
// kTransportKey as key A and gives no key B.
constexpr int kTransportVersion = 0;
constexpr std::size_t kBlockSize = layout::kBlockSize;

// The driver adds one for rf_ readers, so the SDK sees key A as 0 or 1 depending on the model.
int KeyModeOf(KeyType keyType) {
    return keyType == KeyType::A ? 0 : 1;
}

// One authenticated session with one card. Each sector is opened with the key version that
// opened it before, else the scheme's versions newest first and then the transport key, selecting
// the card again after each failure (a card that fails an authentication falls back to idle): a
// card being re-keyed has sectors of both. The card's version is the one of its value sector,
// which re-keying changes last.
class CardSession {
  public:
    CardSession(std::string_view model, int32_t handle, uint32_t serial,
                const CardSecurity& security)
        : model_(model), handle_(handle), serial_(serial), security_(security) {}

    std::string_view Model() const { return model_; }
    int32_t Handle() const { return handle_; }
    uint32_t Serial() const { return serial_; }
    std::optional<int> Version() const { return VersionOf(layout::kValueSector); }
    std::optional<int> VersionOf(int sector) const {
        const auto found = openedWith_.find(sector);
        return found == openedWith_.end() ? std::nullopt : std::optional<int>(found->second);
    }

    bool Open(int sector, KeyType keyType) {
        // A sector already open under the same key type is reused without authenticating again.
        // Any other request forgets the open sector first, so a failed attempt leaves no sector
        // counted as open.
        if (sector == openSector_ && keyType == openKeyType_) {
            return true;
        }
        openSector_.reset();
        // Unsecured sectors use the transport key for either key type and are not recorded in
        // openedWith_.
        if (!IsSecured(sector)) {
            return Authenticate(sector, keyType, layout::kTransportKey);
        }
        std::vector<int> candidates;
        // A sector opened before is tried only with its recorded version, with no fallback.
        // Otherwise, with versions 1 and 2 stored in that order, the candidates are 2, 1 and then
        // 0.
        if (const auto known = VersionOf(sector)) {
            candidates.push_back(*known);
        } else {
            for (auto it = security_.keys.versions.rbegin(); it != security_.keys.versions.rend();
                 ++it) {
                candidates.push_back(it->version);
            }
            candidates.push_back(kTransportVersion);
        }
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const auto key = KeyOf(candidates[i], sector, keyType);
            if (key && Authenticate(sector, keyType, *key)) {
                openedWith_[sector] = candidates[i];
                return true;
            }
            // The card is selected again between attempts but not after the last one; a reselect
            // that fails or finds another serial ends the search.
            if (i + 1 < candidates.size() && !SelectAgain()) {
                return false;
            }
        }
        return false;
    }

    // Gives the secured sector the newest version's keys and access conditions, opening it with
    // the key that may write its trailer: the transport key A, or key B of its older version. A
    // sector already on the newest version is left as it is.
    bool Rekey(int sector) {
        const SchemeKeyVersion& newest = security_.keys.Newest();
        if (!Open(sector, KeyType::A)) {
            return false;
        }
        // Open records the version of a secured sector it opens, which is what this dereference
        // relies on.
        const int version = *VersionOf(sector);
        if (version == newest.version) {
            return true;
        }
        // Reopening with key B re-authenticates, because the open-sector cache also compares the
        // key type.
        if (version != kTransportVersion && !Open(sector, KeyType::B)) {
            return false;
        }
        const TrailerBytes trailer = SecuredTrailer(security_.keys, newest, serial_, sector);
        // The trailer write changes the sector's keys, so the open state is dropped and the next
        // Open authenticates again.
        openSector_.reset();
        // Block 3 of the sector is its trailer; with four blocks a sector, sector 5's trailer is
        // block 23.
        if (ReaderWrite(model_, handle_, sector * layout::kBlocksPerSector + 3, trailer.data()) !=
            0) {
            return false;
        }
        openedWith_[sector] = newest.version;
        return true;
    }

    // Reads count blocks from first into out; the sector must be open.
    bool ReadBlocks(int first, int count, uint8_t* out) const {
        // out must hold count times kBlockSize bytes; the first failing read stops the loop, with
        // earlier blocks already copied.
        for (int i = 0; i < count; ++i) {
            if (ReaderRead(model_, handle_, first + i, out + i * kBlockSize) != 0) {
                return false;
            }
        }
        return true;
    }

    // Same as ReadBlocks in the other direction; a failure can leave earlier blocks already
    // written.
    bool WriteBlocks(int first, const uint8_t* bytes, int count) const {
        for (int i = 0; i < count; ++i) {
            if (ReaderWrite(model_, handle_, first + i, bytes + i * kBlockSize) != 0) {
                return false;
            }
        }
        return true;
    }

  private:
    static bool IsSecured(int sector) {
        return std::find(layout::kSecuredSectors.begin(), layout::kSecuredSectors.end(), sector) !=
               layout::kSecuredSectors.end();
    }

    // A version the set does not hold, or key B of a version without one, gives nothing, so Open
    // moves on to the next candidate.
    std::optional<CardKey> KeyOf(int version, int sector, KeyType keyType) const {
        if (version == kTransportVersion) {
            return keyType == KeyType::A ? std::optional<CardKey>(layout::kTransportKey)
                                         : std::nullopt;
        }
        for (const SchemeKeyVersion& candidate : security_.keys.versions) {
            if (candidate.version == version) {
                return CardSectorKey(security_.keys, candidate, serial_, sector, keyType);
            }
        }
        return std::nullopt;
    }

    bool Authenticate(int sector, KeyType keyType, const CardKey& key) {
        const int mode = KeyModeOf(keyType);
        if (ReaderLoadKey(model_, handle_, mode, sector, key.data()) != 0 ||
            ReaderAuthentication(model_, handle_, mode, sector) != 0) {
            return false;
        }
        openSector_ = sector;
        openKeyType_ = keyType;
        return true;
    }

    // Succeeds only when the same card answers; a different card in the field counts as failure.
    bool SelectAgain() const {
        uint32_t serial = 0;
        return ReaderCard(model_, handle_, serial) == 0 && serial == serial_;
    }

    std::string_view model_;
    int32_t handle_;
    uint32_t serial_;
    const CardSecurity& security_;
    std::map<int, int> openedWith_;  // sector to the version that opened it; 0: transport
    // The sector authenticated last, with openKeyType_ as its key type; empty when no sector is
    // known to be open.
    std::optional<int> openSector_;
    KeyType openKeyType_ = KeyType::A;
};

// Slot 0 and slot 1 each live in their own purse sector, starting at that sector's first block.
int SlotFirstBlock(int slot) {
    return layout::kPurseSectors[static_cast<std::size_t>(slot)] * layout::kBlocksPerSector;
}

// Both purse slots as the card holds them; nothing when a read failed.
std::optional<std::array<std::optional<PurseRecord>, 2>> ReadPurse(CardSession& session,
                                                                   const CardSecurity& security,
                                                                   uint32_t serial) {
    // A slot whose tag fails stays empty without failing the read; only reader errors give
    // nothing.
    std::array<std::optional<PurseRecord>, 2> slots;
    for (int slot = 0; slot < 2; ++slot) {
        PurseSlotBytes bytes{};
        if (!session.Open(layout::kPurseSectors[static_cast<std::size_t>(slot)], KeyType::A) ||
            !session.ReadBlocks(SlotFirstBlock(slot), layout::kPurseSlotBlocks, bytes.data())) {
            return std::nullopt;
        }
        slots[static_cast<std::size_t>(slot)] = OpenPurseSlot(bytes, security.keys, serial, slot);
    }
    return slots;
}

// N must be a whole number of blocks; a 48-byte target reads three blocks.
template <std::size_t N>
bool ReadSector(CardSession& session, int sector, int firstBlock, std::array<uint8_t, N>& target) {
    return session.Open(sector, KeyType::A) &&
           session.ReadBlocks(firstBlock, static_cast<int>(N / kBlockSize), target.data());
}

bool ReadValues(CardSession& session, std::array<uint32_t, 3>& values) {
    if (!session.Open(layout::kValueSector, KeyType::A)) {
        return false;
    }
    // Reads three value blocks starting at kStoreMoneyBlock; callers take values[0] and values[1]
    // as balance and points.
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (ReaderReadVal(session.Model(), session.Handle(),
                          layout::kStoreMoneyBlock + static_cast<int>(i), values[i]) != 0) {
            return false;
        }
    }
    return true;
}

// Holds what differs between a debit and a credit: the SDK value call, the rule that may refuse
// the amount, the direction and the key.
struct ValueStep {
    ValueOperation operation;
    BalanceRule rule;
    bool adds;        // a credit
    KeyType keyType;  // the key the value block takes the change with
};

CardOutcome RunSecuredChange(int portIndex, std::string_view model, const CardSecurity& security,
                             uint32_t cents, uint32_t readSerial, const ValueStep& step,
                             uint32_t& balance, PurseCheck& check,
                             std::optional<uint32_t>& written) {
    const int32_t handle = ReaderInit(portIndex, model);
    // Any outcome other than Done ends the change before a session is made.
    if (const CardOutcome selected = SelectReadCard(model, handle, readSerial);
        selected != CardOutcome::Done) {
        return selected;
    }
    const uint32_t serial = readSerial;
    CardSession session(model, handle, serial, security);
    uint32_t points = 0;
    // Balance and points are read under key A first, so the purse check sees the values the change
    // starts from.
    if (!session.Open(layout::kValueSector, KeyType::A) ||
        ReaderReadVal(model, handle, layout::kStoreMoneyBlock, balance) != 0 ||
        ReaderReadVal(model, handle, layout::kMemberPointsBlock, points) != 0) {
        FailTransaction(model, handle);
        return CardOutcome::Failed;
    }
    const bool transport = session.Version() == kTransportVersion;
    std::optional<std::array<std::optional<PurseRecord>, 2>> slots;
    std::optional<int> current;
    if (transport) {
        // A transport-key card has no signed purse to check; it passes only when the security
        // accepts transport keys.
        check = security.transportKeyAccepted ? PurseCheck::TransportKey : PurseCheck::NotAccepted;
    } else {
        slots = ReadPurse(session, security, serial);
        if (!slots) {
            FailTransaction(model, handle);
            return CardOutcome::Failed;
        }
        current = CurrentPurseSlot(*slots, balance, points);
        check = current ? PurseCheck::Signed : PurseCheck::NotSigned;
    }
    if (check == PurseCheck::NotSigned || check == PurseCheck::NotAccepted) {
        FailTransaction(model, handle);
        return CardOutcome::Failed;
    }
    // The rule may refuse with an outcome of its own, which is passed back unchanged after the
    // transaction fails.
    if (const CardOutcome refusal = step.rule(balance, cents); refusal != CardOutcome::Done) {
        FailTransaction(model, handle);
        return refusal;
    }
    // A credit moves the card to the newest key version; a transport-key card only with Migrate.
    const int newest = security.keys.Newest().version;
    // Only credits re-key; a debit, or a card already on the newest version, keeps its keys.
    const bool rekey = step.adds && *session.Version() != newest &&
                       (!transport || security.migrateTransportKeyCards);
    if (!transport || rekey) {
        // The next record first: torn before the value changes, the card still agrees with the
        // current slot (or is still a transport-key card) and reads as unchanged.
        const uint32_t after = step.adds ? balance + cents : balance - cents;
        // A transport-key card starts its purse at counter 1, in slot 0.
        const uint32_t counter =
            current ? (*slots)[static_cast<std::size_t>(*current)]->counter : 0;
        const PurseRecord next{counter + 1, after, points,
                               static_cast<uint16_t>(rekey ? newest : *session.Version())};
        // The record goes into the slot that is not current, so the current one stays intact. With
        // current slot 1 at counter 7, balance 500 and a credit of 200, counter 8 and balance 700
        // go into slot 0.
        const int slot = current ? 1 - *current : 0;
        const PurseSlotBytes sealed = SealPurseRecord(next, security.keys, serial, slot);
        if (!session.Open(layout::kPurseSectors[static_cast<std::size_t>(slot)], KeyType::A) ||
            !session.WriteBlocks(SlotFirstBlock(slot), sealed.data(), layout::kPurseSlotBlocks)) {
            FailTransaction(model, handle);
            return CardOutcome::Failed;
        }
        // Set before the value changes; ChangeSecured clears it again if the change does not
        // finish.
        written = next.counter;
    }
    // Debits open the value sector with key A and credits with key B; a transport-key card has
    // only key A.
    const KeyType valueKey = transport ? KeyType::A : step.keyType;
    if (!session.Open(layout::kValueSector, valueKey)) {
        FailTransaction(model, handle);
        return CardOutcome::Failed;
    }
    if (step.operation(model, handle, layout::kStoreMoneyBlock, cents) != 0) {
        FailTransaction(model, handle);
        // Unknown rather than Failed: the value block may already have changed.
        return CardOutcome::Unknown;
    }
    if (rekey) {
        // The value sector last: until it has the new keys the card reads as it was keyed,
        // and each sector opens under its old or its new keys at every moment.
        for (const int sector : {layout::kPurseSectors[0], layout::kPurseSectors[1],
                                 layout::kSector2, layout::kSector4, layout::kValueSector}) {
            if (!session.Rekey(sector)) {
                break;  // the value changed all the same; the next recharge goes on
            }
        }
    }
    ReaderHalt(model, handle);
    FinishTransaction(model, handle);
    return CardOutcome::Done;
}

int ChangeSecured(int portIndex, std::string_view model, const CardSecurity& security,
                  uint32_t cents, uint32_t readSerial, const ValueStep& step, ValueChange* report,
                  PurseCheck* purse) {
    // check starts at NotSigned, so a change that stops before the purse check reports the card as
    // not signed.
    ValueChange change;
    PurseCheck check = PurseCheck::NotSigned;
    change.outcome = RunSecuredChange(portIndex, model, security, cents, readSerial, step,
                                      change.balanceBefore, check, change.purseCounter);
    if (change.outcome != CardOutcome::Done) {
        change.purseCounter.reset();  // the card holds the record before it, or either
    }
    if (report != nullptr) {
        *report = change;
    }
    if (purse != nullptr) {
        *purse = check;
    }
    // report and purse are both optional; the return value is 0 only for Done.
    return change.outcome == CardOutcome::Done ? 0 : -1;
}

}  // namespace

namespace {

struct PurseCheckText {
    const char* name;
    const char* message;  // nullptr for an accepted card
};

// In the order of PurseCheck.
constexpr PurseCheckText kPurseCheckTexts[] = {
    {"signed", nullptr},
    {"transportKey", nullptr},
    {"notSigned", "卡内余额校验失败，请联系发卡方！"},
    {"writtenBack", "卡内交易计数倒退，疑为旧卡数据复写，请联系发卡方！"},
    {"notAccepted", "此卡尚未升级密钥，请到充值柜台办理！"},
};
// A new PurseCheck needs its row here, at its enum position, or this fails to compile.
static_assert(std::size(kPurseCheckTexts) == static_cast<std::size_t>(PurseCheck::NotAccepted) + 1);

}  // namespace

// Indexes the table by enum value; only checks that refuse the card have a message.
const char* PurseCheckMessage(PurseCheck check) {
    return kPurseCheckTexts[static_cast<std::size_t>(check)].message;
}

const char* PurseCheckName(PurseCheck check) {
    return kPurseCheckTexts[static_cast<std::size_t>(check)].name;
}

int ReadSecuredMemberCard(int portIndex, std::string_view model, const CardSecurity& security,
                          std::optional<uint32_t> lastCounter, TMemberCardImage& image,
                          SecuredCardRead& read) {
    // Wraps a single counter into a callback that gives it for any serial.
    return ReadSecuredMemberCard(
        portIndex, model, security, [lastCounter](uint32_t) { return lastCounter; }, image, read);
}

int ReadSecuredMemberCard(int portIndex, std::string_view model, const CardSecurity& security,
                          const LastSeenCounter& lastSeen, TMemberCardImage& image,
                          SecuredCardRead& read) {
    const int32_t handle = ReaderInit(portIndex, model);
    uint32_t serial = 0;
    // The serial comes from this selection, not from the caller.
    if (ReaderCard(model, handle, serial) != 0) {
        return FailTransaction(model, handle);
    }
    CardSession session(model, handle, serial, security);
    TMemberCardImage card;
    card.Serial = serial;
    // Reads run in order and stop at the first failure; the value sector is read last.
    if (!ReadSector(session, layout::kSector0, layout::kSector0FirstBlock, card.Sector0) ||
        !ReadSector(session, layout::kSector2, layout::kSector2FirstBlock, card.Sector2) ||
        !ReadSector(session, layout::kSector4, layout::kSector4FirstBlock, card.Sector4) ||
        !ReadValues(session, card.Values)) {
        return FailTransaction(model, handle);
    }
    SecuredCardRead result;
    // ReadValues opened the value sector, so its version is recorded.
    result.keyVersion = *session.Version();
    if (result.keyVersion == kTransportVersion) {
        result.check =
            security.transportKeyAccepted ? PurseCheck::TransportKey : PurseCheck::NotAccepted;
    } else {
        const auto slots = ReadPurse(session, security, serial);
        if (!slots) {
            return FailTransaction(model, handle);
        }
        const auto current = CurrentPurseSlot(*slots, card.Values[0], card.Values[1]);
        if (current) {
            result.purse = (*slots)[static_cast<std::size_t>(*current)];
        }
        // The last-seen counter is asked for only when a slot matched.
        const std::optional<uint32_t> lastCounter = current ? lastSeen(serial) : std::nullopt;
        // Equal counters still read as signed: with 12 last seen, a card at 12 reads as signed and
        // a card at 11 as written back.
        result.check = !current ? PurseCheck::NotSigned
                       : lastCounter && result.purse->counter < *lastCounter
                           ? PurseCheck::WrittenBack
                           : PurseCheck::Signed;
    }
    // image and read change only on success; a failed read leaves them as they were.
    image = card;
    read = result;
    return FinishTransaction(model, handle);
}

int DecSecuredMemberCard(int portIndex, std::string_view model, const CardSecurity& security,
                         uint32_t cents, uint32_t readSerial, ValueChange* change,
                         PurseCheck* purse) {
    // Debit: the value is decremented under key A, DebitRule may refuse it, and the card is never
    // re-keyed.
    return ChangeSecured(portIndex, model, security, cents, readSerial,
                         {ReaderDecrement, DebitRule, false, KeyType::A}, change, purse);
}

int IncSecuredMemberCard(int portIndex, std::string_view model, const CardSecurity& security,
                         uint32_t cents, uint32_t readSerial, ValueChange* change,
                         PurseCheck* purse) {
    // Checked before the reader is opened; *purse is left as it was on this path.
    if (!security.keys.CanRecharge()) {
        // A payment counter's keys cannot add value; the card is not touched.
        if (change != nullptr) {
            *change = ValueChange{};
        }
        return -1;
    }
    // Credit: the value is incremented under key B (key A on a transport-key card), and the card
    // may be re-keyed.
    return ChangeSecured(portIndex, model, security, cents, readSerial,
                         {ReaderIncrement, CreditRule, true, KeyType::B}, change, purse);
}

}  // namespace kx
