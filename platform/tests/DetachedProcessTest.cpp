#include "platform/DetachedProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/Utf8Path.h"
#include "testing/TempFolder.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

// The lines of a detached reporting child's report, once it has written it.
std::vector<std::string> AwaitReport(const fs::path& report) {
    // Generous: a loaded machine (or Wine) may take seconds to start a program. Windows may also
    // refuse to open the file for a moment right after the child renamed it into place, so the
    // wait is for lines read, not for the name to appear.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::vector<std::string> lines;
    while (lines.empty() && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ifstream in(report, std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
    }
    return lines;
}

TEST(StartDetached, RunsAProgramInAChineseFolderWithEachArgumentWhole) {
    const testing::TempFolder folder;
    const fs::path shop = folder.path() / PathFromUtf8("门店 一");
    fs::create_directories(shop);
    const fs::path child = shop / fs::path(KX_REPORTING_CHILD).filename();
    fs::copy_file(KX_REPORTING_CHILD, child);
    const fs::path report = shop / PathFromUtf8("报告.txt");

    const std::vector<std::string> words = {
        "ship", "张三 李四", "", R"(say "hi")", R"(C:\end\)", R"(a\\"b)", "--to=2026-12-13"};
    std::vector<std::string> arguments = {PathToUtf8(report)};
    arguments.insert(arguments.end(), words.begin(), words.end());
    ASSERT_TRUE(StartDetached(child, arguments));

    const std::vector<std::string> lines = AwaitReport(report);
    ASSERT_FALSE(lines.empty()) << "the program did not run";
    EXPECT_TRUE(fs::equivalent(PathFromUtf8(lines[0]), shop)) << lines[0];
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), words);
}

TEST(StartDetached, AMissingProgramIsNotStarted) {
    const testing::TempFolder folder;
    EXPECT_FALSE(StartDetached(folder.path() / "kxaudit", {"ship"}));
}

}  // namespace
}  // namespace kx
