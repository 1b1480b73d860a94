/*
 * Splits a subcommand's argument list into positional words and "--option VALUE" pairs, and
 * rejects bad input with a UsageError whose text ends in the command's usage line.
 * InstallationFolder then reads --dist from a parsed CommandOptions. UsageFailure turns a message
 * into one stderr line and exit code 2.
 */
#include "CommandOptions.h"

#include <algorithm>
#include <system_error>

#include "Utf8Arguments.h"
#include "simreader/Platform.h"

namespace kx {

CommandOptions::CommandOptions(std::span<const std::string> args,
                               std::initializer_list<std::string_view> known,
                               std::size_t positionalCount, std::string_view usage,
                               Positionals rule) {
    // Every error reads "problem; usage", e.g. "missing argument; " followed by the usage text.
    const auto fail = [usage](const std::string& problem) {
        return UsageError(problem + "; " + std::string(usage));
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A word without two leading dashes is positional, including "-x". An option's value is
        // consumed below, so it never lands here, even when it begins with "--".
        if (!arg.starts_with("--")) {
            positionals_.push_back(arg);
            continue;
        }
        if (std::find(known.begin(), known.end(), arg) == known.end()) {
            throw fail("unknown option '" + arg + "'");
        }
        // An option given as the last word has no value to take.
        if (i + 1 == args.size()) {
            throw fail(arg + " needs a value");
        }
        // emplace leaves the map unchanged when the key is already present, so a second occurrence
        // is refused rather than overriding the first.
        if (!values_.emplace(arg, args[i + 1]).second) {
            throw fail(arg + " given twice");
        }
        ++i;
    }
    // With Exactly and a count of 1, the words "a b" fail and name "b", the first surplus word.
    // AtLeast keeps surplus words for AllPositionals.
    if (rule == Positionals::Exactly && positionals_.size() > positionalCount) {
        throw fail("unexpected argument '" + positionals_[positionalCount] + "'");
    }
    // Both rules refuse too few words.
    if (positionals_.size() < positionalCount) {
        throw fail("missing argument");
    }
}

std::optional<std::string> CommandOptions::Value(std::string_view option) const {
    const auto found = values_.find(option);
    return found == values_.end() ? std::nullopt : std::optional<std::string>(found->second);
}

std::filesystem::path InstallationFolder(const CommandOptions& options) {
    const auto given = options.Value("--dist");
    const std::filesystem::path folder = given ? tool::PathFromUtf8(*given) : sim::ProgramFolder();
    std::error_code error;
    // The error_code overload does not throw, so a folder that cannot be inspected counts as
    // having no LibaryDir.
    if (!std::filesystem::is_directory(folder / "LibaryDir", error)) {
        // The path's UTF-8 bytes are copied into a std::string so the message can be built from
        // them.
        const std::u8string text = folder.u8string();
        throw UsageError("'" + std::string(text.begin(), text.end()) +
                         "' is not an installation: it has no LibaryDir folder");
    }
    return folder;
}

int UsageFailure(std::string_view command, const std::string& message) {
    std::fprintf(stderr, "kxcard %.*s: %s\n", static_cast<int>(command.size()), command.data(),
                 message.c_str());
    return 2;
}

}  // namespace kx
