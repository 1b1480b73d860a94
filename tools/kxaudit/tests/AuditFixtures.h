#pragma once
// Journals of several counters made by driving the journal library, on one clock so that the
// order of the calls is the order in time.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "journal/CounterJournal.h"

namespace kx::test {

// 2024-05-01 10:00:00 at UTC+8.
inline constexpr int64_t kMay1At10 = 1714528800000;
inline constexpr int64_t kDayMillis = 86400000;

class Counters {
  public:
    explicit Counters(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // The journal file `name`.db of the counter, made at the first call.
    CounterJournal& At(const std::string& name, const std::string& counter = "07",
                       const std::string& program = "KXNetPayTerminal") {
        auto found = journals_.find(name);
        if (found == journals_.end()) {
            JournalClock clock = [now = now_] {
                const JournalTime time{*now, 8 * 3600};
                *now += 1000;
                return time;
            };
            found = journals_
                        .emplace(name, CounterJournal(File(name), {"0042", counter, program},
                                                      std::move(clock)))
                        .first;
        }
        return found->second;
    }
    std::filesystem::path File(const std::string& name) const { return folder_ / (name + ".db"); }
    std::string Path(const std::string& name) const { return File(name).string(); }
    // Later rows are written from `utcMillis` on.
    void SkipTo(int64_t utcMillis) { *now_ = utcMillis; }

  private:
    std::filesystem::path folder_;
    std::shared_ptr<int64_t> now_ = std::make_shared<int64_t>(kMay1At10);
    std::map<std::string, CounterJournal> journals_;
};

inline void Read(CounterJournal& journal, const std::string& serial, uint32_t balance) {
    journal.RecordObservation({serial, TCardCheck::ccOk, balance, 0});
}

// A payment or recharge that was made; returns the intent.
inline int64_t Made(CounterJournal& journal, const std::string& serial, uint32_t before,
                    uint32_t cents, MoneyDirection direction) {
    const int64_t intent = journal.BeginIntent(serial, before, cents, direction);
    journal.RecordOutcome(intent, MoneyOutcome::Done,
                          direction == MoneyDirection::Debit ? before - cents : before + cents);
    return intent;
}

}  // namespace kx::test
