#include "pcscreader/ReaderNames.h"

#include <algorithm>

namespace kx::pcsc {

std::vector<std::string> ParseReaderNames(std::span<const char> list) {
    std::vector<std::string> names;
    auto at = list.begin();
    while (at != list.end() && *at != '\0') {
        const auto end = std::find(at, list.end(), '\0');
        if (end == list.end()) {
            break;  // cut off: the reader of that name may not exist
        }
        names.emplace_back(at, end);
        at = end + 1;
    }
    return names;
}

}  // namespace kx::pcsc
