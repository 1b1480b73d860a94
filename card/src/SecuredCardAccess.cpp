/*
 * Wraps card access with an optional CardSecurity. With it, reads and value changes go through the
 * secured transactions, and the last read's purse check is kept. Without it, reads fall back to
 * CardAccess::Read, and debits and credits return a default ValueChange without touching the card.
 */
#include "card/SecuredCardAccess.h"

namespace kx {

SecuredCardAccess::SecuredCardAccess(CardSecurity security) : security_(std::move(security)) {}

// Builds an access with no security that carries the problem text.
SecuredCardAccess SecuredCardAccess::Unusable(std::string problem) {
    SecuredCardAccess access;
    access.problem_ = std::move(problem);
    return access;
}

bool SecuredCardAccess::CanCredit() const {
    return security_ && security_->keys.CanRecharge();
}

std::optional<CardRefusal> SecuredCardAccess::LastReadRefusal() const {
    const char* message = PurseCheckMessage(lastRead_.check);
    // Refuses only for checks that have a message: not signed, written back and not accepted.
    if (!security_ || message == nullptr) {
        return std::nullopt;
    }
    return CardRefusal{message, PurseCheckName(lastRead_.check), LastPurseCounter()};
}

std::optional<uint32_t> SecuredCardAccess::LastPurseCounter() const {
    return lastRead_.purse ? std::optional(lastRead_.purse->counter) : std::nullopt;
}

int SecuredCardAccess::Read(int portIndex, std::string_view model, TMemberCardImage& image) {
    // Cleared first, so that a read which fails does not leave the previous card's check and
    // counter behind.
    lastRead_ = {};
    if (!security_) {
        return CardAccess::Read(portIndex, model, image);
    }
    const LastSeenCounter lastSeen = [this](uint32_t serial) {
        // With no counter callback set, no counter is known, and the read cannot report a
        // written-back purse.
        return lastCounter_ ? lastCounter_(serial) : std::nullopt;
    };
    return ReadSecuredMemberCard(portIndex, model, *security_, lastSeen, image, lastRead_);
}

ValueChange SecuredCardAccess::Debit(int portIndex, std::string_view model, uint32_t cents,
                                     uint32_t readSerial) {
    ValueChange change;
    if (security_) {
        DecSecuredMemberCard(portIndex, model, *security_, cents, readSerial, &change);
    }
    return change;
}

ValueChange SecuredCardAccess::Credit(int portIndex, std::string_view model, uint32_t cents,
                                      uint32_t readSerial) {
    ValueChange change;
    if (security_) {
        IncSecuredMemberCard(portIndex, model, *security_, cents, readSerial, &change);
    }
    return change;
}

}  // namespace kx
