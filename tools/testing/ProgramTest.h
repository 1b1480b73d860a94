#pragma once
// Runs a built tool as a child process, in a fresh folder of the running test.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kx::test {

struct Outcome {
    int exitCode = -1;  // -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// The whole file, empty when it cannot be read.
std::string Contents(const std::filesystem::path& path);

class ProgramTest : public ::testing::Test {
  protected:
    // `program`: the built tool; `name`: its name in the test folder's name.
    ProgramTest(std::filesystem::path program, const std::string& name);
    ~ProgramTest() override;

    // Runs the tool with the arguments, each passed as one word.
    Outcome Run(const std::vector<std::string>& args) const;
    // Runs another copy of the tool, placed elsewhere.
    Outcome RunAt(const std::filesystem::path& program, const std::vector<std::string>& args) const;
    std::string Path(const std::string& name) const { return (folder_ / name).string(); }

    std::filesystem::path program_;
    std::filesystem::path folder_;
};

}  // namespace kx::test
