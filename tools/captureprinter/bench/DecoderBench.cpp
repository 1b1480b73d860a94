// The capture printer's parser on printable text without a control byte, fed in the pieces the
// capture server receives, for 1, 10 and 50 MB: the time per byte stays the same when each byte
// is looked at a bounded number of times. scripts/bench/captureprinter.sh prints the figures.

#include <benchmark/benchmark.h>

#include <string>

#include "captureprinter/PrinterStream.h"

namespace {

constexpr size_t kReceived = 4096;

void EndlessText(benchmark::State& state) {
    const size_t total = static_cast<size_t>(state.range(0)) << 20;
    std::string received(kReceived, ' ');
    for (size_t i = 0; i < kReceived; ++i) {
        received[i] = static_cast<char>(' ' + i % 95);
    }
    for (auto _ : state) {
        kx::PrinterStreamParser decoder;
        for (size_t fed = 0; fed < total; fed += kReceived) {
            benchmark::DoNotOptimize(decoder.Feed(received));
        }
        benchmark::DoNotOptimize(decoder.Finish());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total));
}

}  // namespace

BENCHMARK(EndlessText)
    ->Name("PrinterStreamParser/MB")
    ->Arg(1)
    ->Arg(10)
    ->Arg(50)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
