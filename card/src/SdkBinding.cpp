/*
 * Loads each reader model's vendor library from the program folder and fills a ModelSdk with the
 * functions it exports. Each model has a table naming its exported functions, the operation that
 * needs each one, and a Store instance that casts the raw address into the matching ModelSdk slot.
 * Only functions whose operation bit is among the requested ops are looked up. Every model is
 * bound into a local array first, and InstallReaderSdk is called only once all of them have
 * loaded.
 */
#include "card/SdkBinding.h"

#include <array>
#include <span>
#include <string>
#include <type_traits>

#include "card/ReaderSdk.h"
#include "platform/DynamicLibrary.h"
#include "platform/Utf8Path.h"

namespace kx {

namespace {

#ifdef _WIN32
constexpr const char* kLibrarySuffix = ".dll";
#else
constexpr const char* kLibrarySuffix = ".so";
#endif

// One SDK function, the operation that needs it, and the slot it fills.
struct SdkFunction {
    ReaderOp op;
    const char* name;
    // Set per entry to a Store instance, so the cast's target type follows the slot's declared
    // type.
    void (*store)(ModelSdk& sdk, RawFunction function);
};

template <auto Slot>
void Store(ModelSdk& sdk, RawFunction function) {
    // Casts the untyped address to the exact function-pointer type of the member Slot names; the
    // exported function must have that signature.
    sdk.*Slot = reinterpret_cast<std::remove_reference_t<decltype(sdk.*Slot)>>(function);
}

// KXD100 and KXD104: rf_ libraries that can only beep and close.
constexpr SdkFunction kRfBeepExitFunctions[] = {
    {opBeep, "rf_beep", Store<&ModelSdk::beep>},
    {opExit, "rf_exit", Store<&ModelSdk::exit>},
};

// KXD101: card selection takes three calls (request, anticollision, select), all tagged opCard.
constexpr SdkFunction kRfCardFunctions[] = {
    {opInit, "rf_init", Store<&ModelSdk::rf_init>},
    {opBeep, "rf_beep", Store<&ModelSdk::beep>},
    {opCard, "rf_request", Store<&ModelSdk::rf_request>},
    {opCard, "rf_anticoll", Store<&ModelSdk::rf_anticoll>},
    {opCard, "rf_select", Store<&ModelSdk::rf_select>},
    {opLoadKey, "rf_load_key", Store<&ModelSdk::load_key>},
    {opAuthentication, "rf_authentication", Store<&ModelSdk::authentication>},
    {opRead, "rf_read", Store<&ModelSdk::read>},
    {opWrite, "rf_write", Store<&ModelSdk::write>},
    {opReadVal, "rf_readval", Store<&ModelSdk::readval>},
    {opDecrement, "rf_decrement", Store<&ModelSdk::decrement>},
    {opIncrement, "rf_increment", Store<&ModelSdk::increment>},
    {opHalt, "rf_halt", Store<&ModelSdk::halt>},
    {opExit, "rf_exit", Store<&ModelSdk::exit>},
};

constexpr SdkFunction kQzBeepExitFunctions[] = {
    {opBeep, "qz_beep", Store<&ModelSdk::beep>},
    {opExit, "qz_exit", Store<&ModelSdk::exit>},
};

// KXD103: a single dc_card call selects the card.
constexpr SdkFunction kDcCardFunctions[] = {
    {opInit, "dc_init", Store<&ModelSdk::dc_init>},
    {opBeep, "dc_beep", Store<&ModelSdk::beep>},
    {opCard, "dc_card", Store<&ModelSdk::dc_card>},
    {opLoadKey, "dc_load_key", Store<&ModelSdk::load_key>},
    {opAuthentication, "dc_authentication", Store<&ModelSdk::authentication>},
    {opRead, "dc_read", Store<&ModelSdk::read>},
    {opWrite, "dc_write", Store<&ModelSdk::write>},
    {opReadVal, "dc_readval", Store<&ModelSdk::readval>},
    {opDecrement, "dc_decrement", Store<&ModelSdk::decrement>},
    {opIncrement, "dc_increment", Store<&ModelSdk::increment>},
    {opHalt, "dc_halt", Store<&ModelSdk::halt>},
    {opExit, "dc_exit", Store<&ModelSdk::exit>},
};

// KXD100, KXD104 and any value outside the listed cases get the rf_ beep-and-exit table.
std::span<const SdkFunction> FunctionsOf(ReaderModel model) {
    switch (model) {
        case ReaderModel::KXD101:
            return kRfCardFunctions;
        case ReaderModel::KXD102:
            return kQzBeepExitFunctions;
        case ReaderModel::KXD103:
            return kDcCardFunctions;
        case ReaderModel::KXD100:
        case ReaderModel::KXD104:
            break;
    }
    return kRfBeepExitFunctions;
}

ModelSdk BindModel(const std::filesystem::path& libraryFolder, ReaderModel model, ReaderOps ops) {
    const auto name = kReaderModelNames[static_cast<std::size_t>(model)];
    // The model's name string is the library file stem: a name X loads X.dll on Windows and X.so
    // elsewhere.
    const std::filesystem::path path = libraryFolder / (std::string(name) + kLibrarySuffix);
    std::string reason;
    void* library = LoadLibraryForever(path, reason);
    if (library == nullptr) {
        throw SdkBindError("Cannot load the reader library \"" + PathToUtf8(path) +
                           "\": " + reason);
    }
    ModelSdk sdk;
    for (const SdkFunction& function : FunctionsOf(model)) {
        // A function whose operation was not requested is neither looked up nor required, and its
        // slot stays as a default ModelSdk holds it.
        if ((ops & function.op) == 0) {
            continue;
        }
        const RawFunction found = FindLibraryFunction(library, function.name);
        // One missing requested function fails the whole model, and the error names that function.
        if (found == nullptr) {
            throw SdkBindError("The reader library \"" + PathToUtf8(path) + "\" has no function " +
                               function.name);
        }
        function.store(sdk, found);
    }
    return sdk;
}

}  // namespace

void BindReaderSdk(const std::filesystem::path& programFolder, ReaderOps ops) {
    const std::filesystem::path libraryFolder = programFolder / "LibaryDir";
    // All five bind before any is installed, so a failure leaves the table as it was.
    std::array<ModelSdk, kReaderModelNames.size()> bound;
    // An SdkBindError from any model leaves this function before the install loop runs.
    for (std::size_t i = 0; i < bound.size(); ++i) {
        bound[i] = BindModel(libraryFolder, static_cast<ReaderModel>(i), ops);
    }
    for (std::size_t i = 0; i < bound.size(); ++i) {
        InstallReaderSdk(static_cast<ReaderModel>(i), bound[i]);
    }
}

}  // namespace kx
