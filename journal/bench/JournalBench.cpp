// What a journal write costs on this disk (synchronous=FULL: each commit waits for the disk),
// beside a bare 4 KB write and fdatasync of the same disk as the reference. Goal: a journal
// write under 5 ms. Run by scripts/bench/journal.sh.

#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "journal/CounterJournal.h"

namespace {

namespace fs = std::filesystem;

// On the build tree's disk, not a memory file system.
fs::path BenchFolder() {
    const fs::path folder = KX_BENCH_FOLDER;
    fs::create_directories(folder);
    return folder;
}

fs::path FreshFile(const std::string& name) {
    const fs::path file = BenchFolder() / name;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        fs::remove(file.string() + suffix);
    }
    return file;
}

kx::CounterJournal Journal(const fs::path& file) {
    return kx::CounterJournal(file, {"0042", "07", "journal_bench"});
}

void BM_BareWriteAndFdatasync(benchmark::State& state) {
    const fs::path file = FreshFile("reference.bin");
    const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    constexpr int64_t kFileSize = 1 << 22;
    // Written once beforehand: the loop then syncs data only, as a reused WAL file does.
    const std::string zeros(kFileSize, '\0');
    if (write(fd, zeros.data(), zeros.size()) != kFileSize || fsync(fd) != 0) {
        state.SkipWithError("could not prepare the reference file");
    }
    const std::string page(4096, 'x');
    int64_t offset = 0;
    for (auto _ : state) {
        if (pwrite(fd, page.data(), page.size(), offset) != 4096 || fdatasync(fd) != 0) {
            state.SkipWithError("write or fdatasync failed");
            break;
        }
        offset = (offset + 4096) % kFileSize;
    }
    close(fd);
}
BENCHMARK(BM_BareWriteAndFdatasync)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

void BM_IntentAndOutcome(benchmark::State& state) {
    kx::CounterJournal journal = Journal(FreshFile("pairs.db"));
    uint32_t balance = 1000000;
    for (auto _ : state) {
        const int64_t intent =
            journal.BeginIntent("1A2B3C4D", balance, 100, kx::MoneyDirection::Debit);
        balance -= 100;
        journal.RecordOutcome(intent, kx::MoneyOutcome::Done, balance);
    }
    state.SetItemsProcessed(state.iterations() * 2);  // rows
}
BENCHMARK(BM_IntentAndOutcome)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

// 100,000 card reads, each committed before the next; the file is kept for the check below.
void BM_Observations100k(benchmark::State& state) {
    kx::CounterJournal journal = Journal(FreshFile("observations.db"));
    uint32_t read = 0;
    for (auto _ : state) {
        journal.RecordObservation({"1A2B3C4D", kx::TCardCheck::ccOk, read++, 0});
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Observations100k)->Unit(benchmark::kMillisecond)->Iterations(100000)->UseRealTime();

// The auto-read of a card that lies on the reader: a lookup, no commit.
void BM_UnchangedAutoRead(benchmark::State& state) {
    kx::CounterJournal journal = Journal(BenchFolder() / "observations.db");
    const kx::CardObservation last{"1A2B3C4D", kx::TCardCheck::ccOk, 99999, 0};
    journal.RecordObservationIfChanged(last);
    for (auto _ : state) {
        benchmark::DoNotOptimize(journal.RecordObservationIfChanged(last));
    }
}
BENCHMARK(BM_UnchangedAutoRead)->Unit(benchmark::kMicrosecond);

// What a terminal's start-up check costs once a journal holds 100,000 rows.
void BM_VerifyIntegrity100k(benchmark::State& state) {
    kx::CounterJournal journal = Journal(BenchFolder() / "observations.db");
    for (auto _ : state) {
        const kx::IntegrityReport report = journal.VerifyIntegrity();
        if (!report.whole() || report.rows < 100000) {
            state.SkipWithError("run BM_Observations100k first: no whole journal of 100,000 rows");
            break;
        }
    }
}
BENCHMARK(BM_VerifyIntegrity100k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
