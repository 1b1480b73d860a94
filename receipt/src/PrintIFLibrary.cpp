/*
 * Loads the printer interface library from a given folder, binds its ten exports into one table of
 * function pointers, and exposes them through PrintIFLibrary. Each of its methods forwards to one
 * export and passes the export's int32_t result back unchanged. Load returns null with a message
 * when the file cannot be loaded or any export is missing.
 */
#include "receipt/PrintIFLibrary.h"

#include "platform/DynamicLibrary.h"
#include "platform/Utf8Path.h"

namespace kx {
namespace {

// Stores the export `name` in `slot`; false when the library lacks it.
template <typename Function>
bool Bind(void* library, const char* name, Function& slot) {
    // The looked-up address is cast to the slot's own pointer type; a null result leaves the slot
    // null and reports false.
    slot = reinterpret_cast<Function>(FindLibraryFunction(library, name));
    return slot != nullptr;
}

}  // namespace

#ifdef _WIN32
// The file name differs by platform; Load joins it to the given folder.
const char* const kPrintIFFileName = "KXPrintIF.dll";
#else
const char* const kPrintIFFileName = "libKXPrintIF.so";
#endif

std::unique_ptr<PrintIFLibrary> PrintIFLibrary::Load(const std::filesystem::path& folder,
                                                     std::string& error) {
    const std::filesystem::path file = folder / kPrintIFFileName;
    std::string reason;
    void* library = LoadLibraryForever(file, reason);
    if (library == nullptr) {
        error = "cannot load " + PathToUtf8(file) + ": " + reason;
        return nullptr;
    }
    Exports e{};
    // Every export is bound before any is checked, since the braced list runs each Bind in order;
    // the loop then reports the first missing one in this order.
    const std::pair<const char*, bool> bound[] = {
        {"KXOpenPrinter", Bind(library, "KXOpenPrinter", e.open)},
        {"KXClosePrinter", Bind(library, "KXClosePrinter", e.close)},
        {"KXPrinterInit", Bind(library, "KXPrinterInit", e.init)},
        {"KXPrinterLF", Bind(library, "KXPrinterLF", e.lineFeed)},
        {"KXPrinterNLine", Bind(library, "KXPrinterNLine", e.feedLines)},
        {"KXPrinterAlign", Bind(library, "KXPrinterAlign", e.align)},
        {"KXPrinterBold", Bind(library, "KXPrinterBold", e.bold)},
        {"KXPrinterFontSize", Bind(library, "KXPrinterFontSize", e.fontSize)},
        {"KXPrinterCutPaper", Bind(library, "KXPrinterCutPaper", e.cutPaper)},
        {"KXPrinterInfo", Bind(library, "KXPrinterInfo", e.info)},
    };
    for (const auto& [name, found] : bound) {
        if (!found) {
            error = PathToUtf8(file) + " has no function " + name;
            return nullptr;
        }
    }
    // Reached only with all ten slots bound, so the forwarding methods below call them without
    // checking for null.
    return std::unique_ptr<PrintIFLibrary>(new PrintIFLibrary(e));
}

int32_t PrintIFLibrary::OpenPrinter(const PrinterParam& param) {
    return exports_.open(param);
}

int32_t PrintIFLibrary::ClosePrinter() {
    return exports_.close();
}

int32_t PrintIFLibrary::Init() {
    return exports_.init();
}

int32_t PrintIFLibrary::LineFeed() {
    return exports_.lineFeed();
}

int32_t PrintIFLibrary::FeedLines(int32_t n) {
    return exports_.feedLines(n);
}

int32_t PrintIFLibrary::Align(int32_t n) {
    return exports_.align(n);
}

int32_t PrintIFLibrary::Bold(int32_t n) {
    return exports_.bold(n);
}

int32_t PrintIFLibrary::FontSize(int32_t w, int32_t h) {
    return exports_.fontSize(w, h);
}

int32_t PrintIFLibrary::CutPaper(int32_t cut) {
    return exports_.cutPaper(cut);
}

int32_t PrintIFLibrary::Info(std::string_view bytes) {
    // The byte count goes as a separate argument because a string_view's bytes need not end in a
    // zero byte.
    return exports_.info(bytes.data(), static_cast<int32_t>(bytes.size()));
}

}  // namespace kx
