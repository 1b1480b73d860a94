/*
 * Wraps one PC/SC reader, picked by its index in the reader list, and turns PC/SC result codes
 * into DcStatus values. Open sets up a user-scope context and keeps the chosen reader's name; the
 * object then owns that context and, while connected_ is set, the card handle, and the destructor
 * releases both. ConnectCard checks presence before it connects, Transmit sends APDUs over that
 * connection, and ResetCard drops it. SendReaderCommand reuses the card connection when there is
 * one, and otherwise opens a connection just for the one command and closes it again.
 */
#include "PcscReader.h"

#include <algorithm>
#include <array>
#include <vector>

#include "pcscreader/ReaderNames.h"

#ifndef _WIN32
#include <reader.h>  // SCARD_CTL_CODE
#endif

namespace kx::pcsc {

namespace {

// The escape control code through which ACS readers take their pseudo-APDUs without a card.
constexpr DWORD kEscapeControlCode = SCARD_CTL_CODE(3500);
// Offering both protocols lets the driver pick whichever one the card supports.
constexpr DWORD kBothProtocols = SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1;
// Short APDU answer: 256 data bytes and the status word.
constexpr std::size_t kMaxAnswer = 258;

// Removal, reset, power and transaction warnings all count as a lost card, and service or reader
// failures count as no reader. Every other code, including any not listed here, becomes
// kTransportError.
DcStatus StatusOf(LONG result) {
    switch (result) {
        case SCARD_S_SUCCESS:
            return kOk;
        case SCARD_E_NO_SMARTCARD:
            return kNoCard;
        case SCARD_W_REMOVED_CARD:
        case SCARD_W_RESET_CARD:
        case SCARD_W_UNPOWERED_CARD:
        case SCARD_W_UNRESPONSIVE_CARD:
        case SCARD_E_NOT_TRANSACTED:
            return kCardLost;
        case SCARD_E_NO_SERVICE:
        case SCARD_E_SERVICE_STOPPED:
        case SCARD_E_NO_READERS_AVAILABLE:
        case SCARD_E_READER_UNAVAILABLE:
        case SCARD_E_UNKNOWN_READER:
            return kNoReader;
        default:
            return kTransportError;
    }
}

// The reader names of a context, in the order PC/SC lists them.
LONG ListReaders(SCARDCONTEXT context, std::vector<std::string>& names) {
    DWORD length = 0;
    // With a null buffer the call only reports the length it needs.
    LONG result = SCardListReaders(context, nullptr, nullptr, &length);
    std::vector<char> buffer;
    // A reader plugged in between the two calls makes the first length too short: ask again.
    for (int attempt = 0; attempt < 3 && result == SCARD_S_SUCCESS; ++attempt) {
        // The buffer is sized to the latest reported length and zero-filled.
        buffer.assign(length, '\0');
        result = SCardListReaders(context, nullptr, buffer.data(), &length);
        // Only SCARD_E_INSUFFICIENT_BUFFER leads to another attempt. Success or any other failure
        // ends the loop.
        if (result != SCARD_E_INSUFFICIENT_BUFFER) {
            break;
        }
        // The length is asked for again for the next attempt; if this call fails, the loop
        // condition stops the loop.
        result = SCardListReaders(context, nullptr, nullptr, &length);
    }
    // Raw PC/SC codes are returned; the caller maps them with StatusOf.
    if (result != SCARD_S_SUCCESS) {
        return result;
    }
    // The list may have shrunk between the two calls: only the returned length holds it.
    names =
        ParseReaderNames(std::span(buffer.data(), std::min<std::size_t>(length, buffer.size())));
    return SCARD_S_SUCCESS;
}

// Any protocol other than T1, including 0, is sent with the T0 header.
const SCARD_IO_REQUEST* PciOf(DWORD protocol) {
    return protocol == SCARD_PROTOCOL_T1 ? SCARD_PCI_T1 : SCARD_PCI_T0;
}

// On input, length holds the capacity of the 258-byte buffer, and on output the count received. A
// response that ParseResponse rejects gives kBadAnswer.
DcStatus TransmitOn(SCARDHANDLE card, DWORD protocol, std::span<const uint8_t> command,
                    Answer& answer) {
    std::array<uint8_t, kMaxAnswer> response{};
    auto length = static_cast<DWORD>(response.size());
    const LONG result =
        SCardTransmit(card, PciOf(protocol), command.data(), static_cast<DWORD>(command.size()),
                      nullptr, response.data(), &length);
    if (result != SCARD_S_SUCCESS) {
        return StatusOf(result);
    }
    return ParseResponse(std::span(response.data(), length), answer) ? kOk : kBadAnswer;
}

// A transport failure passes through unchanged. Otherwise only SW1 0x90 counts as success: 0x9000
// gives kOk and 0x6300 gives kCardRefused.
DcStatus ReaderStatusOf(DcStatus transport, const Answer& answer) {
    if (transport != kOk) {
        return transport;
    }
    return answer.statusWord >> 8 == 0x90 ? kOk : kCardRefused;
}

// The reader's reply to the escape command is parsed like an APDU response, so its status word
// decides the result just as it does for a card.
DcStatus EscapeOn(SCARDHANDLE reader, std::span<const uint8_t> command) {
    std::array<uint8_t, kMaxAnswer> response{};
    DWORD length = 0;
    const LONG result =
        SCardControl(reader, kEscapeControlCode, command.data(), static_cast<DWORD>(command.size()),
                     response.data(), static_cast<DWORD>(response.size()), &length);
    if (result != SCARD_S_SUCCESS) {
        return StatusOf(result);
    }
    Answer answer;
    return ReaderStatusOf(
        ParseResponse(std::span(response.data(), length), answer) ? kOk : kBadAnswer, answer);
}

}  // namespace

// The context is released on every failure path. An index past the list gives kNoReader: with two
// readers, index 2 fails. On success the new reader takes ownership of the context.
std::unique_ptr<PcscReader> PcscReader::Open(std::size_t index, DcStatus& status) {
    SCARDCONTEXT context = 0;
    LONG result = SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &context);
    if (result != SCARD_S_SUCCESS) {
        status = StatusOf(result);
        return nullptr;
    }
    std::vector<std::string> names;
    result = ListReaders(context, names);
    if (result != SCARD_S_SUCCESS || index >= names.size()) {
        SCardReleaseContext(context);
        status = result == SCARD_S_SUCCESS ? kNoReader : StatusOf(result);
        return nullptr;
    }
    status = kOk;
    return std::unique_ptr<PcscReader>(new PcscReader(context, std::move(names[index])));
}

// SCARD_LEAVE_CARD keeps the card powered. The context goes last because the card handle was
// opened through it.
PcscReader::~PcscReader() {
    if (connected_) {
        SCardDisconnect(card_, SCARD_LEAVE_CARD);
    }
    SCardReleaseContext(context_);
}

// SCARD_STATE_UNAWARE makes the call report the current state at once. A card that is present but
// mute counts as no card.
DcStatus PcscReader::CardPresence() const {
    SCARD_READERSTATE state{};
    state.szReader = name_.c_str();
    state.dwCurrentState = SCARD_STATE_UNAWARE;
    // Timeout 0: the state as it is now, never a wait for a change.
    const LONG result = SCardGetStatusChange(context_, 0, &state, 1);
    if (result != SCARD_S_SUCCESS && result != SCARD_E_TIMEOUT) {
        return StatusOf(result);
    }
    if (state.dwEventState & (SCARD_STATE_UNKNOWN | SCARD_STATE_UNAVAILABLE)) {
        return kNoReader;
    }
    const bool usable =
        (state.dwEventState & SCARD_STATE_PRESENT) && !(state.dwEventState & SCARD_STATE_MUTE);
    return usable ? kOk : kNoCard;
}

// Any earlier connection is dropped first, so every selection starts from a fresh connection.
DcStatus PcscReader::ConnectCard() {
    if (connected_) {
        SCardDisconnect(card_, SCARD_LEAVE_CARD);
        connected_ = false;
    }
    if (const DcStatus presence = CardPresence(); presence != kOk) {
        return presence;
    }
    // Writes card_ and protocol_, which Transmit then uses.
    const LONG result = SCardConnect(context_, name_.c_str(), SCARD_SHARE_SHARED, kBothProtocols,
                                     &card_, &protocol_);
    if (result != SCARD_S_SUCCESS) {
        const DcStatus status = StatusOf(result);
        // Gone between the look and the connection: there is no card.
        return status == kCardLost ? kNoCard : status;
    }
    connected_ = true;
    return kOk;
}

// connected_ is cleared before the disconnect, so the reader counts as unconnected even if the
// reset fails. The next card command needs ConnectCard.
DcStatus PcscReader::ResetCard() {
    if (!connected_) {
        return kNoCard;
    }
    connected_ = false;
    return StatusOf(SCardDisconnect(card_, SCARD_RESET_CARD));
}

DcStatus PcscReader::Transmit(std::span<const uint8_t> command, Answer& answer) {
    if (!connected_) {
        return kNoCard;
    }
    return TransmitOn(card_, protocol_, command, answer);
}

// Through an open card connection, the command goes to the card as an APDU.
DcStatus PcscReader::SendReaderCommand(std::span<const uint8_t> command) {
    Answer answer;
    if (connected_) {
        return ReaderStatusOf(TransmitOn(card_, protocol_, command, answer), answer);
    }
    const bool cardPresent = CardPresence() == kOk;
    SCARDHANDLE handle = 0;
    DWORD protocol = 0;
    // Direct sharing with no protocol reaches the reader even when no card is on it, and the
    // command then travels as an escape control.
    const LONG result = cardPresent ? SCardConnect(context_, name_.c_str(), SCARD_SHARE_SHARED,
                                                   kBothProtocols, &handle, &protocol)
                                    : SCardConnect(context_, name_.c_str(), SCARD_SHARE_DIRECT, 0,
                                                   &handle, &protocol);
    if (result != SCARD_S_SUCCESS) {
        return StatusOf(result);
    }
    const DcStatus status =
        cardPresent ? ReaderStatusOf(TransmitOn(handle, protocol, command, answer), answer)
                    : EscapeOn(handle, command);
    // The temporary handle is closed on every path that opened it.
    SCardDisconnect(handle, SCARD_LEAVE_CARD);
    return status;
}

}  // namespace kx::pcsc
