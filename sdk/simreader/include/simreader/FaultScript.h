#pragma once
// Faults scripted for tests in "LibaryDir/SimReader/faults", one per line:
//   fail FUNCTION STATUS   the next call of FUNCTION does nothing and returns STATUS (not 0)
//   lose FUNCTION STATUS   the next call of FUNCTION runs on the card as usual, then returns
//                          STATUS (not 0), as if the reader's answer was lost
//   leave FUNCTION         the card leaves the reader right after the next call of FUNCTION
//   place DUMP after FUNCTION
//                          right after the next call of FUNCTION the card on the reader becomes
//                          DUMP (a path; relative to the reader folder), as a new placing
// Blank lines and lines starting with # are ignored. A fault is removed from the file once it
// fires; lines that do not parse stay and never fire.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kx::sim {

struct Fault {
    enum class Kind { Fail, Lose, Leave, Place };
    Kind kind;
    std::string function;
    int16_t status = 0;  // Fail and Lose
    std::string dump;    // Place
};

std::optional<Fault> ParseFault(std::string_view line);

class FaultScript {
  public:
    explicit FaultScript(std::filesystem::path file) : file_(std::move(file)) {}

    // The status a scripted failure of this call returns, consuming that fault.
    std::optional<int16_t> TakeFailure(std::string_view function) const;
    // The status that replaces this call's own answer after it ran, consuming that fault.
    std::optional<int16_t> TakeLoss(std::string_view function) const;
    // Whether the card is scripted to leave after this call, consuming that fault.
    bool TakeLeave(std::string_view function) const;
    // The dump scripted to be placed after this call, consuming that fault.
    std::optional<std::filesystem::path> TakePlacement(std::string_view function) const;

  private:
    std::optional<Fault> Take(Fault::Kind kind, std::string_view function) const;

    std::filesystem::path file_;
};

}  // namespace kx::sim
