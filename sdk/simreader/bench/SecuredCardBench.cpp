// A read and a one-cent debit through the simulated KXD103 library, of a plain card and of a
// secured one (its keys derived, the purse sectors read, the next record written), in one run.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "card/CardDump.h"
#include "card/CardTransactions.h"
#include "card/SdkBinding.h"
#include "card/SecuredTransactions.h"
#include "simreader/DumpFile.h"
#include "simreader/ReaderFolder.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

constexpr const char* kModel = "KXD103";
constexpr uint32_t kBalance = 100000000;  // more cents than any run debits

// One installation with the simulated libraries and a card of each kind.
struct Bench {
    Bench() {
        fs::remove_all(folder);
        fs::create_directories(folder / "LibaryDir");
        for (const auto& [model, path] :
             {std::pair{"KXD100", KX_SIM_KXD101}, std::pair{"KXD101", KX_SIM_KXD101},
              std::pair{"KXD102", KX_SIM_KXD102}, std::pair{"KXD103", KX_SIM_KXD103},
              std::pair{"KXD104", KX_SIM_KXD101}}) {
            fs::copy_file(path, folder / "LibaryDir" / (std::string(model) + ".so"));
        }
        BindReaderSdk(folder, kPayTerminalOps | opWrite);
        SetTransactionPause([](int) {});
        security.keys = SchemeKeySet{100, {NewSchemeKeyVersion(1, true)}};
        TMemberRecord record;
        record.MemberCode = "1A2B3C4D";
        record.StoreMoney = kBalance;
        const TMemberCardImage image = EncodeMemberCard(record);
        sim::WriteDump(folder / "plain.mfd", MemberCardDump(image));
        sim::WriteDump(folder / "secured.mfd", SecuredMemberCardDump(image, security.keys));
    }
    void Place(const char* dump) const {
        sim::ReaderFolder::OfInstallation(folder).PlaceCard(folder / dump);
    }

    fs::path folder = fs::path(KX_BENCH_FOLDER);
    CardSecurity security;
};

Bench& TheBench() {
    static Bench bench;
    return bench;
}

void BM_PlainReadAndDebit(benchmark::State& state) {
    Bench& bench = TheBench();
    bench.Place("plain.mfd");
    for (auto _ : state) {
        TMemberCardImage image;
        if (ReadMemberCard(0, kModel, image) != 0 ||
            DecMemberCard(0, kModel, 1, image.Serial) != 0) {
            state.SkipWithError("plain read or debit failed");
            break;
        }
    }
}
BENCHMARK(BM_PlainReadAndDebit)->Unit(benchmark::kMillisecond);

void BM_SecuredReadAndDebit(benchmark::State& state) {
    Bench& bench = TheBench();
    bench.Place("secured.mfd");
    for (auto _ : state) {
        TMemberCardImage image;
        SecuredCardRead read;
        if (ReadSecuredMemberCard(0, kModel, bench.security, std::nullopt, image, read) != 0 ||
            read.check != PurseCheck::Signed ||
            DecSecuredMemberCard(0, kModel, bench.security, 1, image.Serial) != 0) {
            state.SkipWithError("secured read or debit failed");
            break;
        }
    }
}
BENCHMARK(BM_SecuredReadAndDebit)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kx

BENCHMARK_MAIN();
