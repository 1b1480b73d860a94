// The reader list as SCardListReaders returns it, well formed or not: names are taken from the
// returned length alone, and a name without its NUL there is not taken.

#include "pcscreader/ReaderNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kx::pcsc {
namespace {

TEST(ReaderNamesTest, NamesWithinTheReturnedLength) {
    struct Case {
        const char* what;
        std::string buffer;  // what the call wrote, and more of the buffer after it
        std::size_t length;  // what the call returned
        std::vector<std::string> names;
    };
    using namespace std::string_literals;
    const Case cases[] = {
        {"two readers",
         "ACS ACR122U 00 00\0Reader B 01 00\0\0"s,
         34,
         {"ACS ACR122U 00 00", "Reader B 01 00"}},
        {"no reader", "\0\0"s, 1, {}},
        {"empty list", ""s, 0, {}},
        {"empty list, old bytes after it", "Reader A\0\0"s, 0, {}},
        {"no final NUL", "Reader A\0Reader B\0"s, 18, {"Reader A", "Reader B"}},
        {"last name cut by the length", "Reader A\0Reader B\0\0"s, 13, {"Reader A"}},
        {"first name cut by the length", "Reader A\0\0"s, 4, {}},
        {"no NUL after the last name", "Reader A\0Reader B"s, 17, {"Reader A"}},
        {"an empty name ends the list", "Reader A\0\0Reader B\0\0"s, 20, {"Reader A"}},
    };
    for (const Case& c : cases) {
        ASSERT_LE(c.length, c.buffer.size()) << c.what;
        EXPECT_EQ(ParseReaderNames(std::span(c.buffer.data(), c.length)), c.names) << c.what;
    }
}

}  // namespace
}  // namespace kx::pcsc
