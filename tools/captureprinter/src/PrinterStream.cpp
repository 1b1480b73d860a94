/*
 * Splits a printer byte stream into items as it arrives: runs of printable bytes become text, ESC
 * or GS with a command byte and its argument bytes become commands, and other control bytes become
 * single-byte items. Feed appends to pending_ and parses as far as whole items allow; an
 * unfinished command or trailing text waits in pending_ for the next call. Finish parses with
 * final set, so the leftover becomes text or a CutOff item and pending_ ends empty. textScanned_
 * records how much of the waiting text has been scanned already, so a long text is not rescanned
 * from its start on each Feed.
 */
#include "captureprinter/PrinterStream.h"

#include <utility>

#include "gbk/Gbk.h"

namespace kx {
namespace {

// The number of argument bytes after ESC or GS and the command byte; nothing when unknown.
std::optional<size_t> ArgumentCount(uint8_t prefix, uint8_t command) {
    // ESC commands with one argument byte; '@' and '2' take none, 'p' takes three, and any other
    // command is unknown.
    static constexpr std::string_view kEscOne = "daGE!-3JMtR";
    static constexpr std::string_view kGsOne = "!VBhwHf";
    if (prefix == kEsc) {
        if (command == '@' || command == '2') {
            return 0;
        }
        if (command == 'p') {
            return 3;
        }
        return kEscOne.find(static_cast<char>(command)) != std::string_view::npos
                   ? std::optional<size_t>(1)
                   : std::nullopt;
    }
    // Any prefix other than ESC is taken as GS; GS V may get a second argument in Parse.
    return kGsOne.find(static_cast<char>(command)) != std::string_view::npos
               ? std::optional<size_t>(1)
               : std::nullopt;
}

bool IsControl(uint8_t byte) {
    // Bytes 0x80 and above count as text, so GBK's two-byte characters stay inside one text run.
    return byte < 0x20 || byte == 0x7F;
}

}  // namespace

std::vector<PrinterItem> PrinterStreamParser::Feed(std::string_view bytes) {
    pending_.append(bytes);
    return Parse(false);
}

std::vector<PrinterItem> PrinterStreamParser::Finish() {
    return Parse(true);
}

std::vector<PrinterItem> PrinterStreamParser::Parse(bool final) {
    std::vector<PrinterItem> items;
    const auto* data = reinterpret_cast<const uint8_t*>(pending_.data());
    const std::string_view bytes(pending_);
    const size_t size = pending_.size();
    size_t at = 0;
    // Reset here so it applies only to the text at the front of pending_, which is where the
    // previous call left its unfinished text.
    const size_t scannedText = std::exchange(textScanned_, 0);
    while (at < size) {
        const uint8_t byte = data[at];
        PrinterItem item;
        if (!IsControl(byte)) {
            // Resumes the scan where the previous call stopped; only valid at position 0.
            size_t end = at == 0 ? scannedText : at;
            while (end < size && !IsControl(data[end])) {
                ++end;
            }
            if (end == size && !final) {
                // The text may go on in the next bytes; a long one is given in pieces meanwhile.
                while (size - at >= kTextPiece) {
                    size_t undecoded = 0;
                    GbkPieceToUtf8(bytes.substr(at, kTextPiece), undecoded);
                    PrinterItem piece;
                    piece.text = pending_.substr(at, kTextPiece - undecoded);
                    items.push_back(std::move(piece));
                    at += kTextPiece - undecoded;
                }
                // The remaining text moves to the front of pending_ after the erase below, so its
                // length is what has been scanned.
                textScanned_ = size - at;
                break;
            }
            item.text = pending_.substr(at, end - at);
            at = end;
        } else if (byte == kEsc || byte == kGs) {
            item.prefix = byte;
            // A prefix with no command byte yet waits for more bytes; at the end it becomes CutOff
            // without a command.
            if (at + 1 >= size) {
                if (final) {
                    item.kind = PrinterItem::Kind::CutOff;
                    items.push_back(std::move(item));
                    at = size;
                }
                break;
            }
            item.command = data[at + 1];
            const std::optional<size_t> count = ArgumentCount(byte, *item.command);
            item.known = count.has_value();
            item.argCount = count.value_or(0);
            // GS V with a function byte from 'A' takes one more byte: GS V 'A' 3 is four bytes. If
            // the function byte has not arrived, the count stays 1 and the check below waits
            // anyway.
            if (byte == kGs && item.command == 'V' && at + 2 < size && data[at + 2] >= 'A') {
                item.argCount = 2;  // GS V 65 n and GS V 66 n feed n before cutting
            }
            // Not all arguments have arrived: wait, or at the end report a CutOff whose arguments
            // are not read.
            if (at + 2 + item.argCount > size) {
                if (final) {
                    item.kind = PrinterItem::Kind::CutOff;
                    items.push_back(std::move(item));
                    at = size;
                }
                break;
            }
            item.kind = PrinterItem::Kind::Command;
            for (size_t i = 0; i < item.argCount; ++i) {
                item.args[i] = data[at + 2 + i];
            }
            at += 2 + item.argCount;
        } else {
            item.kind = PrinterItem::Kind::Byte;
            item.prefix = byte;
            ++at;
        }
        items.push_back(std::move(item));
    }
    // What stays is an incomplete command or text that may continue.
    pending_.erase(0, at);
    return items;
}

}  // namespace kx
