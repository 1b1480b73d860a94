#pragma once
// Read, debit and credit of secured cards: the card's own keys, tried version by version, and the
// signed purse record, written before the value block changes, within the one authenticated
// session of the transaction. A card still on the transport key is read and changed as a plain
// card while the key set still accepts it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "card/CardTransactions.h"
#include "card/MemberCard.h"
#include "card/PurseRecord.h"
#include "card/SchemeKeys.h"

namespace kx {

struct CardSecurity {
    SchemeKeySet keys;
    bool transportKeyAccepted = true;       // cards not yet moved to the scheme's keys
    bool migrateTransportKeyCards = false;  // a credit moves such a card to the scheme's keys
};

enum class PurseCheck {
    Signed,        // the value blocks agree with a purse slot whose MAC is good
    TransportKey,  // a card not yet secured, accepted as such
    NotSigned,     // no valid slot agrees with the value blocks: refused
    WrittenBack,   // the purse counter is lower than this installation last saw: refused
    NotAccepted,   // a transport-key card where those are no longer accepted: refused
};

struct SecuredCardRead {
    PurseCheck check = PurseCheck::NotSigned;
    std::optional<PurseRecord> purse;  // the current slot's record when Signed
    int keyVersion = 0;                // the scheme version that opened the card; 0: transport
};

// Message line text of a refused card (UTF-8), nullptr for an accepted one; and the check's name
// ("signed", "transportKey", "notSigned", "writtenBack", "notAccepted").
const char* PurseCheckMessage(PurseCheck check);
const char* PurseCheckName(PurseCheck check);

// 0 when the card was read, whatever check says; -1 when the read failed. lastCounter: the purse
// counter this installation last saw on the card, if any.
int ReadSecuredMemberCard(int portIndex, std::string_view model, const CardSecurity& security,
                          std::optional<uint32_t> lastCounter, TMemberCardImage& image,
                          SecuredCardRead& read);
// The same, asking lastSeen for the counter once the card's serial is known.
int ReadSecuredMemberCard(int portIndex, std::string_view model, const CardSecurity& security,
                          const LastSeenCounter& lastSeen, TMemberCardImage& image,
                          SecuredCardRead& read);

// As DecMemberCard and IncMemberCard, for a card read with ReadSecuredMemberCard: the next purse
// record (counter + 1, the new balance, signed) goes into the slot that is not current, then the
// value block changes. A credit then moves a card on an older key version (and, with
// migrateTransportKeyCards, a transport-key card) to the newest: sector by sector, the purse
// sectors first and the value sector last, each trailer one block write. A card whose purse does
// not check out is left unchanged (Failed; purse, when given, says why), and so is a credit with a
// key set without key B, before the card is touched (Failed, purse untouched).
int DecSecuredMemberCard(int portIndex, std::string_view model, const CardSecurity& security,
                         uint32_t cents, uint32_t readSerial, ValueChange* change = nullptr,
                         PurseCheck* purse = nullptr);
int IncSecuredMemberCard(int portIndex, std::string_view model, const CardSecurity& security,
                         uint32_t cents, uint32_t readSerial, ValueChange* change = nullptr,
                         PurseCheck* purse = nullptr);

}  // namespace kx
