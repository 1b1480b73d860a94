#include "platform/Utf8Path.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testing/TempFolder.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

// Member names and shop folders as counters name them (no character Windows refuses in a name).
const char* const kNames[] = {"张三.kxkeys", "会员 卡/李四%#.mfd", "plain.txt", "Ünïcödé"};

TEST(Utf8Path, ChineseNamesRoundTripThroughTheFileSystem) {
    const testing::TempFolder folder;
    for (const std::string name : kNames) {
        const fs::path file = folder.path() / PathFromUtf8(name);
        EXPECT_EQ(PathToUtf8(PathFromUtf8(name)), name);
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "x";
        ASSERT_TRUE(fs::exists(file)) << name;

        // What the system lists reads back as the same UTF-8 text.
        const fs::path listed = *fs::directory_iterator(file.parent_path());
        EXPECT_EQ(PathToUtf8(listed.filename()), PathToUtf8(PathFromUtf8(name).filename()));
        // The system lists with its own separator (\ on Windows), the name was given with /.
        EXPECT_EQ(PathToUtf8(listed), PathToUtf8(fs::path(file).make_preferred()));
        fs::remove_all(folder.path() / *PathFromUtf8(name).begin());
    }
}

TEST(Utf8Path, FullPathIsAbsoluteAndKeepsTheName) {
    const std::string full = FullPathToUtf8(PathFromUtf8("会员/张三.txt"));
    EXPECT_TRUE(PathFromUtf8(full).is_absolute()) << full;
    EXPECT_TRUE(full.ends_with("张三.txt")) << full;
    EXPECT_EQ(PathFromUtf8(full), fs::absolute(PathFromUtf8("会员/张三.txt")));
}

}  // namespace
}  // namespace kx
