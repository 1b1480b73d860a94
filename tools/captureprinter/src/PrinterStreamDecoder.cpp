/*
 * Turns parsed printer items into one readable line each: text decoded from GBK in quotes, LF and
 * CR by name, other lone bytes in hex, and commands as ESC or GS with the command character,
 * decimal arguments and, for commands it knows, their meaning in brackets. DescribePrinterBytes
 * runs a fresh parser over a whole buffer, then Finish on the same parser, so a command cut short
 * at the end shows as cut off.
 */
#include "captureprinter/PrinterStreamDecoder.h"

#include <cstdio>

#include "gbk/Gbk.h"

namespace kx {
namespace {

std::string Hex(uint8_t byte) {
    char text[5];
    // Five bytes hold "0x", two hex digits and the terminator; a byte never needs more digits.
    std::snprintf(text, sizeof(text), "0x%02X", byte);
    return text;
}

// An empty result, as for ESC 2 or ESC t, leaves the line without a meaning in brackets.
std::string Meaning(uint8_t prefix, uint8_t command, const std::array<uint8_t, 3>& args) {
    const unsigned a = args[0];
    if (prefix == kEsc) {
        switch (command) {
            case '@':
                return "initialise";
            case 'd':
                return "print and feed " + std::to_string(a) + " lines";
            case 'a': {
                static constexpr std::array<const char*, 3> kAlign = {"left", "centre", "right"};
                // Both 0 to 2 and '0' to '2' are accepted: 49 gives 1, "centre"; 5 gives
                // "alignment 5?".
                const unsigned n = a >= '0' ? a - '0' : a;
                return n < kAlign.size() ? kAlign[n] : "alignment " + std::to_string(a) + "?";
            }
            case 'G':
                return (a & 1u) ? "double-strike on" : "double-strike off";
            case 'E':
                return (a & 1u) ? "emphasis on" : "emphasis off";
            case 'p':
                // The low bit picks the pin, and each time byte counts 2 ms: arguments 1 25 250
                // read "drawer pin 5, 50 ms on, 500 ms off".
                return std::string("drawer pin ") + ((a & 1u) ? "5" : "2") + ", " +
                       std::to_string(args[1] * 2u) + " ms on, " + std::to_string(args[2] * 2u) +
                       " ms off";
            default:
                return {};
        }
    }
    switch (command) {
        case '!':
            // High nibble is width, low nibble height, each plus one: 0x11 reads "width x2, height
            // x2".
            return "width x" + std::to_string((a >> 4) + 1) + ", height x" +
                   std::to_string((a & 15u) + 1);
        case 'V':
            // Functions 0, '0' and 'A' are full cuts; every other value reads as partial.
            return (a == 0 || a == '0' || a == 'A') ? "full cut" : "partial cut";
        default:
            return {};
    }
}

bool IsControl(uint8_t byte) {
    return byte < 0x20 || byte == 0x7F;
}

}  // namespace

std::string DescribePrinterItem(const PrinterItem& item) {
    switch (item.kind) {
        case PrinterItem::Kind::Text:
            return "TEXT \"" + GbkToUtf8(item.text) + "\"";
        case PrinterItem::Kind::Byte:
            return item.prefix == kLineFeed ? "LF"
                   : item.prefix == 0x0D    ? "CR"
                                            : "BYTE " + Hex(item.prefix);
        case PrinterItem::Kind::Command:
        case PrinterItem::Kind::CutOff:
            break;
    }
    // Only Command and CutOff items get here, and their prefix is ESC or GS.
    std::string line = item.prefix == kEsc ? "ESC" : "GS";
    if (item.command) {
        const uint8_t command = *item.command;
        // Printable ASCII commands show as the character, others in hex.
        line += " " + (IsControl(command) || command >= 0x80
                           ? Hex(command)
                           : std::string(1, static_cast<char>(command)));
    }
    // A cut-off command shows no arguments, since they were never read.
    if (item.kind == PrinterItem::Kind::CutOff) {
        return line + " (cut off)";
    }
    for (size_t i = 0; i < item.argCount; ++i) {
        line += " " + std::to_string(item.args[i]);
    }
    // Unknown commands carry no arguments, their argCount being 0.
    if (!item.known) {
        return line + " (unknown command)";
    }
    const std::string meaning = Meaning(item.prefix, *item.command, item.args);
    return meaning.empty() ? line : line + " (" + meaning + ")";
}

std::string DescribePrinterBytes(std::string_view bytes) {
    PrinterStreamParser parser;
    std::string text;
    // Finish must run after Feed on the same parser to flush what Feed held back.
    for (const auto& items : {parser.Feed(bytes), parser.Finish()}) {
        for (const PrinterItem& item : items) {
            text += DescribePrinterItem(item) + "\n";
        }
    }
    return text;
}

}  // namespace kx
