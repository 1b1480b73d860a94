#pragma once
// A fresh, empty folder of its own for each test, removed afterwards even when the test took its
// write bits away. A random part keeps two runs of one test (two builds' suites at once) apart.

#include <filesystem>
#include <random>
#include <string>

namespace kx::testing {

class TempFolder {
  public:
    TempFolder() {
        namespace fs = std::filesystem;
        std::random_device random;
        do {
            path_ = fs::temp_directory_path() / ("kx-test-" + std::to_string(random()));
        } while (!fs::create_directory(path_));
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        namespace fs = std::filesystem;
        std::error_code ignored;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
        for (const auto& entry : fs::recursive_directory_iterator(path_, ignored)) {
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
        fs::remove_all(path_, ignored);
    }

    const std::filesystem::path& path() const { return path_; }

    // Names of everything in the folder, for spotting a temporary file left behind.
    std::string Listing(const std::filesystem::path& sub = {}) const {
        std::string names;
        for (const auto& entry : std::filesystem::directory_iterator(path_ / sub)) {
            names += entry.path().filename().string() + " ";
        }
        return names;
    }

  private:
    std::filesystem::path path_;
};

}  // namespace kx::testing
