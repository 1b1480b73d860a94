// Writes the journals of a chain of shops through the journal library, for the central benchmarks:
// COUNTERS journals of about ROWS / COUNTERS rows each, CARDS cards that go from counter to counter
// in one shared time line (reads, payments, recharges, some refused, failed, or with a lost answer
// settled later), and FRAUDS planted cards of each kind the central check finds:
//   raised    the balance raised by hand between two visits
//   lowered   the balance lowered (spent on a counter whose journal is not there)
//   conflict  a copy of the card spent at another shop after the original was spent
// OUT/planted.csv lists "serial,kind" of each planted card; nothing else should be found.
//
// PART (0, 1, ...) keeps the shops and cards of chains written by several runs at once apart.
//
// Usage: kx_bench_journals OUT ROWS COUNTERS CARDS FRAUDS [PART]

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "journal/CounterJournal.h"

namespace {

namespace fs = std::filesystem;
using kx::CounterJournal;
using kx::MoneyDirection;
using kx::MoneyOutcome;

constexpr int kCountersPerShop = 10;

struct Card {
    std::string serial;
    uint32_t balance = 0;
    // An intent whose answer was lost: where, and whether it was made.
    CounterJournal* pendingAt = nullptr;
    int64_t pendingIntent = 0;
    std::set<uint32_t> leftBehind;  // balances a recorded change took it from (planted cards only)
    std::string plant;              // "raised", "lowered", "conflict" or ""
    bool seen = false;              // read on some counter before
    bool retired = false;
};

class Chain {
  public:
    Chain(const fs::path& out, int counters, int cards, unsigned part) : random_(part + 1) {
        for (int c = 0; c < counters; ++c) {
            char name[32];
            std::snprintf(name, sizeof name, "c%u-%04d.db", part, c + 1);
            char shop[16];
            std::snprintf(shop, sizeof shop, "%04u", part * 1000 + c / kCountersPerShop + 1);
            const bool pays = c % 2 == 0;
            journals_.emplace_back(
                out / name,
                kx::JournalIdentity{shop, std::to_string(c % kCountersPerShop + 1),
                                    pays ? "KXNetPayTerminal" : "KXNetIncTerminal"},
                [this] { return Now(); });
        }
        for (int k = 0; k < cards; ++k) {
            char serial[16];
            std::snprintf(serial, sizeof serial, "%08X",
                          0x10000000u + part * 0x01000000u + static_cast<unsigned>(k));
            cards_.push_back({serial, Pick(0, 50000), nullptr, 0, {}, "", false, false});
        }
    }

    void Plant(int frauds) {
        int k = 0;
        for (const char* kind : {"raised", "lowered", "conflict"}) {
            for (int f = 0; f < frauds; ++f) {
                cards_[static_cast<size_t>(k++) * 97 % cards_.size()].plant = kind;
            }
        }
    }

    // One visit of a random card at a random counter; returns the rows written.
    int Visit() {
        Card& card = cards_[Pick(0, static_cast<uint32_t>(cards_.size() - 1))];
        if (card.retired) {
            return 0;
        }
        const size_t at = Pick(0, static_cast<uint32_t>(journals_.size() - 1));
        CounterJournal& journal = journals_[at];
        int rows = 0;
        // A fraud shows against what the journals knew of the card, so only after a first visit.
        if (!card.plant.empty() && card.seen && card.balance > 1 && Pick(0, 2) == 0 &&
            card.pendingAt == nullptr) {
            return Fraud(card, at);
        }
        rows += Read(journal, card);
        const uint32_t roll = Pick(0, 99);
        if (roll < 8) {
            return rows;  // a read only
        }
        const bool recharge = roll >= 75;
        const uint32_t cents = recharge ? Pick(1, 200) * 500 : Pick(50, 8000);
        const int64_t intent =
            journal.BeginIntent(card.serial, card.balance, cents,
                                recharge ? MoneyDirection::Credit : MoneyDirection::Debit);
        rows += 2;
        if (!recharge && cents > card.balance) {
            journal.RecordOutcome(intent, MoneyOutcome::Refused, std::nullopt,
                                  kx::Refusal::BalanceTooLow);
            return rows;
        }
        const uint32_t after = recharge ? card.balance + cents : card.balance - cents;
        if (roll % 50 == 1) {
            journal.RecordOutcome(intent, MoneyOutcome::Failed);
        } else if (roll % 50 == 2) {
            journal.RecordOutcome(intent, MoneyOutcome::Unknown);
            card.pendingAt = &journal;
            card.pendingIntent = intent;
            if (Pick(0, 1) == 0) {
                Changed(card, after);
            }
        } else {
            journal.RecordOutcome(intent, MoneyOutcome::Done, after);
            Changed(card, after);
        }
        return rows;
    }

    void WritePlanted(const fs::path& file) const {
        std::ofstream out(file);
        for (const Card& card : cards_) {
            if (card.retired) {
                out << card.serial << "," << card.plant << "\n";
            }
        }
    }

  private:
    kx::JournalTime Now() {
        now_ += Pick(1, 500);
        return {now_, 8 * 3600};
    }

    uint32_t Pick(uint32_t low, uint32_t high) {
        return std::uniform_int_distribution<uint32_t>(low, high)(random_);
    }

    void Changed(Card& card, uint32_t after) {
        if (!card.plant.empty()) {
            card.leftBehind.insert(card.balance);
        }
        card.balance = after;
    }

    // A read of the card, which settles a lost answer when it is on that counter's journal.
    int Read(CounterJournal& journal, Card& card) {
        journal.RecordObservation({card.serial, kx::TCardCheck::ccOk, card.balance, 0});
        card.seen = true;
        int rows = 1;
        if (card.pendingAt == &journal) {
            // Another counter may have changed the card since: then nothing settles here.
            if (journal.Confirm(card.pendingIntent, card.balance) != kx::Settlement::Unsettled) {
                ++rows;
            }
        }
        if (card.pendingAt != nullptr && (card.pendingAt == &journal || Pick(0, 1) == 0)) {
            card.pendingAt = nullptr;
        }
        return rows;
    }

    // A balance none of the card's recorded changes left behind, so the finding is not a
    // conflict.
    uint32_t Unused(const Card& card, int64_t delta) {
        int64_t balance = static_cast<int64_t>(card.balance) + delta;
        while (balance < 0 || balance == card.balance ||
               card.leftBehind.contains(static_cast<uint32_t>(balance))) {
            const uint32_t step = delta > 0 ? Pick(1, 999) : Pick(1, card.balance);
            balance = static_cast<int64_t>(card.balance) + (delta > 0 ? step : -int64_t{step});
        }
        return static_cast<uint32_t>(balance);
    }

    int Fraud(Card& card, size_t at) {
        int rows = 0;
        if (card.plant == "raised") {
            card.balance = Unused(card, Pick(1000, 100000));
            rows += Read(journals_[at], card);
        } else if (card.plant == "lowered") {
            card.balance = Unused(card, -static_cast<int64_t>(Pick(1, card.balance)));
            rows += Read(journals_[at], card);
        } else {
            // The original spent here, then a copy of it, as it was before, at another shop.
            if (card.balance == 0) {
                return 0;
            }
            CounterJournal& here = journals_[at];
            rows += Read(here, card);
            const uint32_t before = card.balance;
            const uint32_t cents = Pick(1, before);
            here.RecordOutcome(here.BeginIntent(card.serial, before, cents, MoneyDirection::Debit),
                               MoneyOutcome::Done, before - cents);
            const size_t other = (at + kCountersPerShop) % journals_.size();
            CounterJournal& there = journals_[other];
            there.RecordObservation({card.serial, kx::TCardCheck::ccOk, before, 0});
            there.RecordOutcome(there.BeginIntent(card.serial, before, 1, MoneyDirection::Debit),
                                MoneyOutcome::Done, before - 1);
            rows += 6;
        }
        card.retired = true;  // one finding each: the card is not seen again
        return rows;
    }

    std::mt19937 random_;
    int64_t now_ = 1714528800000;  // 2024-05-01 10:00 at UTC+8
    std::vector<CounterJournal> journals_;
    std::vector<Card> cards_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fputs("usage: kx_bench_journals OUT ROWS COUNTERS CARDS FRAUDS [PART]\n", stderr);
        return 2;
    }
    const fs::path out = argv[1];
    const long long rows = std::atoll(argv[2]);
    fs::create_directories(out);
    Chain chain(out, std::atoi(argv[3]), std::atoi(argv[4]),
                argc > 6 ? static_cast<unsigned>(std::atoi(argv[6])) : 1u);
    chain.Plant(std::atoi(argv[5]));
    long long written = 0;
    while (written < rows) {
        written += chain.Visit();
    }
    chain.WritePlanted(out / "planted.csv");
    std::printf("%lld rows\n", written);
    return 0;
}
