#pragma once
// The card layer of a counter with [KXSecurity] Enabled=1: reads, debits and credits through the
// card's own keys and signed purse. A counter whose key file could not be loaded is built with
// the reason: it reads cards as the plain layer does and refuses every money action.

#include <cstdint>
#include <optional>
#include <string>

#include "card/CardTransactions.h"
#include "card/SecuredTransactions.h"

namespace kx {

class SecuredCardAccess : public CardAccess {
  public:
    explicit SecuredCardAccess(CardSecurity security);
    static SecuredCardAccess Unusable(std::string problem);

    void SetLastCounter(LastSeenCounter lastCounter) override {
        lastCounter_ = std::move(lastCounter);
    }

    std::string MoneyProblem() const override { return problem_; }
    bool CanCredit() const override;
    std::optional<CardRefusal> LastReadRefusal() const override;
    // The purse the last successful Read found, when it was signed.
    std::optional<PurseRecord> LastPurse() const { return lastRead_.purse; }
    std::optional<uint32_t> LastPurseCounter() const override;

    int Read(int portIndex, std::string_view model, TMemberCardImage& image) override;
    ValueChange Debit(int portIndex, std::string_view model, uint32_t cents,
                      uint32_t readSerial) override;
    ValueChange Credit(int portIndex, std::string_view model, uint32_t cents,
                       uint32_t readSerial) override;

  private:
    SecuredCardAccess() = default;

    std::optional<CardSecurity> security_;  // nothing when unusable
    std::string problem_;
    LastSeenCounter lastCounter_;
    SecuredCardRead lastRead_;
};

}  // namespace kx
