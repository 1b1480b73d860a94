/*
 * Reads and writes a GBK-encoded settings file while the program works in UTF-8. IniFile holds
 * only a path. Read loads the bytes once, capped at kMaxIniFileBytes, into an IniValues snapshot
 * that answers lookups through IniText, and it records a message when the file exists but can't be
 * used. A write reads the current file again, changes one key with IniText and replaces the whole
 * file through ReplaceFileAtomically, throwing IniWriteError on any failure.
 */
#include "settings/IniFile.h"

#include "gbk/Gbk.h"
#include "platform/Utf8Path.h"
#include "settings/AtomicFile.h"
#include "settings/BoundedFile.h"
#include "settings/IniText.h"

#include <optional>

namespace kx {
namespace {

namespace fs = std::filesystem;

// Every outcome except Read yields no bytes, so every lookup returns its default; only Missing
// comes without a message.
IniValues ReadValues(const fs::path& file) {
    BoundedFile read = ReadBoundedFile(file, kMaxIniFileBytes);
    using Result = BoundedFile::Result;
    switch (read.result) {
        case Result::Read:
            return IniValues(std::move(read.bytes));
        case Result::Missing:
            return IniValues(std::nullopt);
        case Result::NotAFile:
            return IniValues(std::nullopt, "The settings file " + FullPathToUtf8(file) +
                                               " is not a regular file: the defaults are used.");
        case Result::TooLarge:
            return IniValues(std::nullopt, "The settings file " + FullPathToUtf8(file) +
                                               " is larger than 1 MB, which no settings file is: "
                                               "the defaults are used.");
        case Result::Failed:
            break;
    }
    // Failed, and any value the switch doesn't list, ends here.
    return IniValues(std::nullopt, "The settings file " + FullPathToUtf8(file) +
                                       " can't be read: the defaults are used.");
}

}  // namespace

IniWriteError IniWriteError::ForFile(const fs::path& file) {
    return IniWriteError("Unable to write to " + FullPathToUtf8(file) + ".");
}

IniFile::IniFile(fs::path path) : path_(std::move(path)) {}

IniValues::IniValues(std::optional<std::string> bytes, std::string problem)
    : bytes_(std::move(bytes)), problem_(std::move(problem)) {}

// Section and key are converted to GBK before the search because the bytes stay in the file's own
// encoding. A name GBK can't hold, or a snapshot without bytes, gives the default. A key that is
// present with an empty value returns "" rather than the default.
std::string IniValues::ReadString(std::string_view section, std::string_view key,
                                  std::string_view defaultValue) const {
    const auto gbkSection = Utf8ToGbk(section);
    const auto gbkKey = Utf8ToGbk(key);
    if (!bytes_ || !gbkSection || !gbkKey) {
        return std::string(defaultValue);
    }
    const auto value = IniText(*bytes_).Find(*gbkSection, *gbkKey);
    return value ? GbkToUtf8(*value) : std::string(defaultValue);
}

int32_t IniValues::ReadInteger(std::string_view section, std::string_view key,
                               int32_t defaultValue) const {
    // Reading with an empty default lets an absent key and an empty or unparsable value all reach
    // the same defaultValue through value_or.
    return ParseProfileInteger(ReadString(section, key, "")).value_or(defaultValue);
}

IniValues IniFile::Read() const {
    return ReadValues(path_);
}

// Each call reads the file again; to look up several keys, call Read once and query the returned
// IniValues.
std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
    return Read().ReadString(section, key, defaultValue);
}

int32_t IniFile::ReadInteger(std::string_view section, std::string_view key,
                             int32_t defaultValue) const {
    return Read().ReadInteger(section, key, defaultValue);
}

// All three texts are converted before the file is touched, so a text GBK can't hold fails without
// any write. A missing file counts as readable, so the write creates it. A file that is too large,
// not regular or unreadable is refused rather than overwritten.
void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    const auto gbkSection = Utf8ToGbk(section);
    const auto gbkKey = Utf8ToGbk(key);
    const auto gbkValue = Utf8ToGbk(value);
    const BoundedFile file = ReadBoundedFile(path_, kMaxIniFileBytes);
    const bool readable =
        file.result == BoundedFile::Result::Read || file.result == BoundedFile::Result::Missing;
    if (!gbkSection || !gbkKey || !gbkValue || !readable) {
        throw IniWriteError::ForFile(path_);
    }
    IniText text(file.bytes);
    // Set can refuse a key or value that IniText can't store, such as a key holding a line break.
    if (!text.Set(*gbkSection, *gbkKey, *gbkValue)) {
        throw IniWriteError::ForFile(path_);
    }
    // The file is replaced only after the new text is complete, so a throw at any earlier step
    // leaves it as it was.
    ReplaceFileAtomically(path_, text.bytes());
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
    WriteString(section, key, std::to_string(value));
}

}  // namespace kx
