#pragma once
// The card layer a counter's settings ask for, with the reader SDK bound for it: the plain layer,
// or with [KXSecurity] Enabled=1 the secured one and the reader's write functions too.

#include <filesystem>
#include <memory>
#include <string>

#include "card/CardTransactions.h"
#include "card/SdkBinding.h"

namespace kx {

struct CounterCardLayer {
    std::unique_ptr<CardAccess> access;
    // Why security stays off although switched on (a reader library without the write
    // functions, named); empty otherwise.
    std::string notice;
};

// Binds ops and returns the layer. Throws SdkBindError when ops themselves cannot be bound. A key
// file or setting that cannot be used gives a secured layer that refuses money and says why.
CounterCardLayer BindCounterCardLayer(const std::filesystem::path& programFolder, ReaderOps ops);

}  // namespace kx
