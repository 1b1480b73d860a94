// What checking a journal's chain and rows costs against the report that needs it: kxaudit report
// over a journal of 100,000 rows (a read, a payment and its outcome, over and over), checked as
// always and with --unverified, in the same run. Run by scripts/bench/report.sh.

#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Commands.h"
#include "JournalStore.h"
#include "journal/JournalFile.h"

namespace {

namespace fs = std::filesystem;

// Written once, in one transaction: the rows a terminal would have committed one by one.
const fs::path& Journal100k() {
    static const fs::path file = [] {
        const fs::path path = fs::temp_directory_path() / "kx-report-bench.db";
        for (const char* suffix : {"", "-wal", "-shm", ".head"}) {
            fs::remove(path.string() + suffix);
        }
        kx::sqlite::Connection db(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        kx::sqlite::Transaction rows(db);
        kx::journal::CreateJournalTables(db);
        kx::journal::Head head = kx::journal::ReadHead(db);
        uint32_t balance = 4000000000u;
        for (int64_t seq = 1; seq <= 100000; ++seq) {
            kx::JournalRow row;
            row.seq = seq;
            row.kind = static_cast<kx::RowKind>((seq - 1) % 3 + 1);
            row.utcMillis = 1714528800000 + seq * 1000;
            row.utcOffsetSeconds = 8 * 3600;
            row.shop = "0042";
            row.counter = "07";
            row.program = "KXNetPayTerminal";
            row.serial = "1A2B3C4D";
            if (row.kind == kx::RowKind::Observation) {
                row.check = "ccOk";
                row.balance = balance;
            } else if (row.kind == kx::RowKind::Intent) {
                row.balance = balance;
                row.amount = 100;
                row.direction = kx::MoneyDirection::Debit;
            } else {
                balance -= 100;
                row.balance = balance;
                row.intentSeq = seq - 1;
                row.outcome = kx::MoneyOutcome::Done;
            }
            row.hash = kx::ChainHash(head.hash, head.id, row);
            kx::journal::AppendRow(db, row);
            head.hash = row.hash;
        }
        rows.Commit();
        return path;
    }();
    return file;
}

void Report(benchmark::State& state, bool unverified) {
    kx::audit::AuditArguments args;
    args.journals = {Journal100k()};
    args.format = kx::audit::Format::Csv;
    args.unverified = unverified;
    // The report's lines go nowhere; the benchmark's own, after it, to stdout again.
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int nowhere = open("/dev/null", O_WRONLY);
    dup2(nowhere, STDOUT_FILENO);
    for (auto _ : state) {
        benchmark::DoNotOptimize(kx::audit::RunReport(args));
    }
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(nowhere);
    close(saved);
}

void BM_Report100kChecked(benchmark::State& state) {
    Report(state, false);
}
BENCHMARK(BM_Report100kChecked)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_Report100kUnverified(benchmark::State& state) {
    Report(state, true);
}
BENCHMARK(BM_Report100kUnverified)->Unit(benchmark::kMillisecond)->MinTime(3);

// verify's check alone: SQLite's integrity check, the chain and every row's values.
void BM_Verify100k(benchmark::State& state) {
    const kx::JournalFile journal(Journal100k());
    for (auto _ : state) {
        if (!journal.Verify().whole()) {
            state.SkipWithError("the bench journal is not whole");
            break;
        }
    }
}
BENCHMARK(BM_Verify100k)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

BENCHMARK_MAIN();
