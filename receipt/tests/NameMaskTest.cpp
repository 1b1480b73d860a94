#include "receipt/NameMask.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

TEST(MaskName, KeepsTheFirstCharacterAndMasksEachFurtherOne) {
    struct Case {
        const char* name;
        const char* masked;
    };
    const Case cases[] = {
        {"", ""},
        {"张", "张"},
        {"张三", "张*"},
        {"欧阳娜娜", "欧***"},
        {"John Smith", "J*********"},
        {"𠮷野家", "𠮷**"},                  // four bytes in UTF-8
        {"é张", "é*"},                       // two bytes
        {"\xFF\xFE张", "\xFF**"},            // bytes that start no character count one each
        {"张\xE4\xB8", "张**"},              // a character cut off
        {"\xE4\xB8\xE4\xB8\x89", "\xE4**"},  // a lead byte followed by another lead byte
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MaskName(c.name), c.masked) << c.name;
    }
}

}  // namespace
}  // namespace kx
