#include "platform/DurableFile.h"

#include <random>
#include <string>

#include "DurableSteps.h"

namespace kx {

namespace fs = std::filesystem;

namespace {

// Where the bytes go: the file itself, or the file a symbolic link points to.
fs::path WriteTarget(const fs::path& file, std::error_code& error) {
    const fs::file_status link = fs::symlink_status(file, error);
    if (link.type() == fs::file_type::not_found) {
        error.clear();
        return file;
    }
    return error ? fs::path() : fs::canonical(file, error);
}

// Removes the new file unless it was renamed into place, also when beforeRename throws.
class Unrenamed {
  public:
    explicit Unrenamed(fs::path file) : file_(std::move(file)) {}
    ~Unrenamed() {
        if (!file_.empty()) {
            std::error_code ignored;
            fs::remove(file_, ignored);
        }
    }
    Unrenamed(const Unrenamed&) = delete;
    Unrenamed& operator=(const Unrenamed&) = delete;
    void Renamed() { file_.clear(); }

  private:
    fs::path file_;
};

}  // namespace

std::error_code ReplaceFileDurably(const fs::path& file, std::string_view bytes,
                                   const DurableReplace& how) {
    std::error_code error;
    const fs::path target = WriteTarget(file, error);
    if (error) {
        return error;
    }
    // A name of its own for every writer: two programs replacing the same file at once would
    // otherwise write into one new file and rename a mix of the two into place.
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path name(".");  // built as a path: the file name may have no narrow spelling
        name += target.filename();
        name += "." + std::to_string(random()) + ".tmp";
        const fs::path temporary = target.parent_path() / name;
        error = durable::WriteNewFile(temporary, bytes, how.permissions);
        if (error == std::errc::file_exists) {
            continue;
        }
        if (error) {
            return error;
        }
        Unrenamed unrenamed(temporary);
        if (how.beforeRename) {
            how.beforeRename(temporary);
        }
        if ((error = durable::RenameOver(temporary, target))) {
            return error;
        }
        unrenamed.Renamed();
        durable::FlushFolder(target.parent_path().empty() ? fs::path(".") : target.parent_path());
        return {};
    }
    return std::make_error_code(std::errc::file_exists);
}

}  // namespace kx
