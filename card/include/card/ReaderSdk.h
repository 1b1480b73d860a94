#pragma once
// The functions of the reader SDK libraries, and the process-wide table that binds them per model.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "readersdk/ReaderSdkInterface.h"

namespace kx {

enum class ReaderModel { KXD100, KXD101, KXD102, KXD103, KXD104 };
inline constexpr std::array<std::string_view, 5> kReaderModelNames{"KXD100", "KXD101", "KXD102",
                                                                   "KXD103", "KXD104"};

// Exact, case-sensitive match; anything else selects no model.
std::optional<ReaderModel> ModelFromName(std::string_view name);

// What one model's library offers, slot by operation. The rf_ and dc_ families fill the same
// slots (load_key is rf_load_key or dc_load_key); the dispatch knows which family a model is.
// A null slot is a function that was not bound.
struct ModelSdk {
    RfInitFn rf_init = nullptr;
    DcInitFn dc_init = nullptr;
    BeepFn beep = nullptr;
    RfRequestFn rf_request = nullptr;
    RfAnticollFn rf_anticoll = nullptr;
    RfSelectFn rf_select = nullptr;
    DcCardFn dc_card = nullptr;
    LoadKeyFn load_key = nullptr;
    AuthenticationFn authentication = nullptr;
    ReadFn read = nullptr;
    WriteFn write = nullptr;
    ReadValFn readval = nullptr;
    ValueFn decrement = nullptr;
    ValueFn increment = nullptr;
    HandleFn halt = nullptr;
    HandleFn exit = nullptr;
};

// The bound functions of every model. Tests install fakes here.
const ModelSdk& ReaderSdkOf(ReaderModel model);
void InstallReaderSdk(ReaderModel model, const ModelSdk& sdk);
void ClearReaderSdk();

}  // namespace kx
