/*
 * Gives each test case its own scratch folder and runs a built tool in it through the shell.
 * stdout and stderr are captured into two files there and read back into an Outcome. The
 * constructor clears and creates the folder, each run overwrites the two capture files, and the
 * destructor deletes the folder.
 */
#include "ProgramTest.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kx::test {

namespace {

std::string Quote(const std::string& text) {
    return "'" + text + "'";
}

}  // namespace

std::string Contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

ProgramTest::ProgramTest(std::filesystem::path program, const std::string& name)
    : program_(std::move(program)) {
    // This is the gtest case that is running while the fixture is being built. Its suite and test
    // names keep parallel cases in separate folders.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps builds whose tests run at the same time out of each other's folders.
    folder_ = std::filesystem::path(::testing::TempDir()) /
              (name + "_" + std::to_string(::getpid()) + "_" + test->test_suite_name() + "_" +
               test->name());
    // Removes anything left over from an earlier run that used the same folder name.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
}

ProgramTest::~ProgramTest() {
    std::error_code ignored;
    // This overload reports failure through `ignored` instead of throwing, so a folder that cannot
    // be removed does not throw from the destructor.
    std::filesystem::remove_all(folder_, ignored);
}

Outcome ProgramTest::Run(const std::vector<std::string>& args) const {
    return RunAt(program_, args);
}

Outcome ProgramTest::RunAt(const std::filesystem::path& program,
                           const std::vector<std::string>& args) const {
    // Each word is wrapped in single quotes, so the shell passes spaces inside an argument through
    // as part of that single argument.
    std::string command = Quote(program.string());
    for (const std::string& arg : args) {
        command += " " + Quote(arg);
    }
    const auto out = folder_ / "stdout";
    const auto err = folder_ / "stderr";
    command += " >" + Quote(out.string()) + " 2>" + Quote(err.string());
    const int status = std::system(command.c_str());
    // WIFEXITED/WEXITSTATUS decode the wait status that std::system returns. Only a normal exit
    // produces a code; otherwise -1 is stored.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Contents(out), Contents(err)};
}

}  // namespace kx::test
