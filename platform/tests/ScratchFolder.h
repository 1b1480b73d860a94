/*
 * Names a folder under gtest's TempDir after the running test plus a random number, creates it on
 * construction and deletes it with everything in it on destruction. Copying is deleted, so one
 * object alone owns and removes each folder.
 */
#pragma once
// An empty folder of the running test's own, removed afterwards.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

namespace kx {

class ScratchFolder {
  public:
    ScratchFolder() {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // The random suffix keeps repeated or parallel runs of one test from sharing a folder.
        path_ = std::filesystem::path(::testing::TempDir()) /
                (std::string("kxplatform_") + test->name() + "_" +
                 std::to_string(std::random_device()()));
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace kx
