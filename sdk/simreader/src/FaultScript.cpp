/*
 * Parses the fault script's lines and consumes faults from it. Each Take rereads the whole file,
 * so every call sees edits made since the last one. The first line that parses to the asked kind
 * and function is dropped, and the rest are written back.
 */
#include "simreader/FaultScript.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "platform/DurableFile.h"

namespace kx::sim {

namespace {

// "place DUMP after FUNCTION": the dump's path may hold blanks, the function may not.
std::optional<Fault> ParsePlacement(std::string_view line) {
    // "place " is 6 characters. rfind takes the last " after ", so a dump path that itself
    // contains " after " still parses; a value of 6 or less leaves no dump.
    constexpr std::string_view kAfter = " after ";
    const std::size_t after = line.rfind(kAfter);
    if (after == std::string_view::npos || after <= 6) {
        return std::nullopt;
    }
    // For "place a b.mfd after rf_read" the dump is "a b.mfd" and the function is "rf_read".
    const std::string_view dump = line.substr(6, after - 6);
    const std::string_view function = line.substr(after + kAfter.size());
    if (dump.find_first_not_of(' ') == std::string_view::npos || function.empty() ||
        function.find(' ') != std::string_view::npos) {
        return std::nullopt;
    }
    return Fault{Fault::Kind::Place, std::string(function), 0, std::string(dump)};
}

}  // namespace

std::optional<Fault> ParseFault(std::string_view line) {
    // A script written on Windows ends its lines with CR LF.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
        line.remove_suffix(1);
    }
    if (line.starts_with("place ")) {
        return ParsePlacement(line);
    }
    std::istringstream words{std::string(line)};
    std::string kind;
    std::string function;
    std::string status;
    std::string extra;
    // Missing words leave their strings empty, and a fourth word makes the line invalid.
    words >> kind >> function >> status >> extra;
    if (!extra.empty() || function.empty()) {
        return std::nullopt;
    }
    // A status after leave falls through to the checks below and ends as no fault.
    if (kind == "leave" && status.empty()) {
        return Fault{Fault::Kind::Leave, function, 0, {}};
    }
    int16_t value = 0;
    const auto [end, error] = std::from_chars(status.data(), status.data() + status.size(), value);
    // The whole token must be a nonzero number in int16 range. For example, "12x" fails the end
    // check, "40000" is out of range, and an empty status fails to convert.
    if (error != std::errc() || end != status.data() + status.size() || value == 0) {
        return std::nullopt;
    }
    if (kind == "fail") {
        return Fault{Fault::Kind::Fail, function, value, {}};
    }
    if (kind == "lose") {
        return Fault{Fault::Kind::Lose, function, value, {}};
    }
    return std::nullopt;
}

std::optional<Fault> FaultScript::Take(Fault::Kind kind, std::string_view function) const {
    std::error_code error;
    // With no script file there are no faults.
    if (!std::filesystem::exists(file_, error)) {
        return std::nullopt;
    }
    std::ifstream in(file_, std::ios::binary);
    std::vector<std::string> lines;
    std::optional<Fault> taken;
    for (std::string line; std::getline(in, line);) {
        // Only the first match is taken, so a duplicate line stays to fire on a later call.
        // Unparsable lines are kept as they are.
        if (!taken) {
            auto fault = ParseFault(line);
            if (fault && fault->kind == kind && fault->function == function) {
                taken = std::move(fault);
                continue;
            }
        }
        lines.push_back(line);
    }
    // Windows cannot replace a file that is still open.
    in.close();
    if (taken) {
        // getline keeps a CR, so CR LF lines are written back unchanged.
        std::string rest;
        for (const auto& line : lines) {
            rest += line + "\n";
        }
        if (ReplaceFileDurably(file_, rest)) {
            // A fault that cannot be consumed would fire forever; better not fire at all.
            return std::nullopt;
        }
    }
    return taken;
}

std::optional<int16_t> FaultScript::TakeFailure(std::string_view function) const {
    const auto fault = Take(Fault::Kind::Fail, function);
    return fault ? std::optional<int16_t>(fault->status) : std::nullopt;
}

std::optional<int16_t> FaultScript::TakeLoss(std::string_view function) const {
    const auto fault = Take(Fault::Kind::Lose, function);
    return fault ? std::optional<int16_t>(fault->status) : std::nullopt;
}

bool FaultScript::TakeLeave(std::string_view function) const {
    return Take(Fault::Kind::Leave, function).has_value();
}

std::optional<std::filesystem::path> FaultScript::TakePlacement(std::string_view function) const {
    const auto fault = Take(Fault::Kind::Place, function);
    return fault ? std::optional<std::filesystem::path>(fault->dump) : std::nullopt;
}

}  // namespace kx::sim
