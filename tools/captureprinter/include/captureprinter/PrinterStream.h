#pragma once
// The bytes a receipt printer receives, cut into what they mean to it: runs of text, ESC/POS
// commands with their argument bytes, and single control bytes. Bytes may arrive split anywhere.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

inline constexpr uint8_t kEsc = 0x1B;
inline constexpr uint8_t kGs = 0x1D;
inline constexpr uint8_t kLineFeed = 0x0A;

struct PrinterItem {
    enum class Kind {
        Text,     // `text`: printable bytes as received (GBK)
        Command,  // ESC or GS `prefix`, `command` and `args`
        Byte,     // a control byte outside any command, in `prefix`
        CutOff,   // the stream ended inside a command: `prefix` and, when it came, `command`
    };
    Kind kind = Kind::Text;
    std::string text;
    uint8_t prefix = 0;
    std::optional<uint8_t> command;
    std::array<uint8_t, 3> args{};
    size_t argCount = 0;
    bool known = false;  // Command: one whose argument count is known
};

class PrinterStreamParser {
  public:
    // The items that the bytes so far complete; a command or text cut off at the end waits for
    // the next bytes.
    std::vector<PrinterItem> Feed(std::string_view bytes);
    // The items of whatever is still waiting; an unfinished command is a CutOff.
    std::vector<PrinterItem> Finish();

    // Text that runs on without a control byte is given in pieces, each cut between two GBK
    // characters, so that fewer bytes than this are ever held back between calls.
    static constexpr size_t kTextPiece = 64 * 1024;
    // The bytes held back for the next call.
    size_t HeldBytes() const { return pending_.size(); }

  private:
    std::vector<PrinterItem> Parse(bool final);

    std::string pending_;
    // How much of the text that pending_ starts with was scanned already: each byte is looked at
    // once, however the bytes arrive.
    size_t textScanned_ = 0;
};

}  // namespace kx
