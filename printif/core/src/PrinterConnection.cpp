/*
 * Drives one receipt printer over either a USB handle or a TCP socket, through the usb_ and net_
 * transports, with pauser_ supplying the fixed waits. Open records the mode and opens the chosen
 * transport, Send and SendText route bytes by that mode, and Close tears it down. SocketTest
 * connects, prints and tears down on its own. usbHandle_ and netSocket_ hold -1 when nothing is
 * open, so commands before a successful Open, or after a network send has failed, return 0.
 */
#include "printif/PrinterConnection.h"

#include <cstring>

#include "printif/Platform.h"

namespace kx {
namespace {

constexpr uint32_t kPauseBeforeOpenMs = 100;
constexpr uint32_t kPauseBeforeUsbWriteMs = 1;
constexpr uint32_t kPauseAroundCloseMs = 500;
constexpr uint32_t kPauseAfterTestConnectMs = 500;
constexpr uint32_t kPauseAfterTestTextMs = 1000;
constexpr uint16_t kAddressFamilyInet = 2;
constexpr uint8_t kLineFeed = 0x0A;
constexpr int kTestLineFeeds = 3;

}  // namespace

int32_t PrinterConnection::Open(const PrinterParam& param) {
    // The pause comes first, even for a mode that opens nothing.
    pauser_.Pause(kPauseBeforeOpenMs);
    // A handle or socket still open would otherwise stay open, unreachable, until the process
    // ends, and may keep the printer busy for the new open.
    if (usbHandle_ != -1) {
        usb_.Close(usbHandle_);
        usbHandle_ = -1;
    }
    if (netSocket_ != -1) {
        NetCloseSocket();
    }
    // The mode is kept even when the open fails. Send then finds the handle or socket still at -1
    // and returns 0.
    currentMode_ = param.mode;
    switch (currentMode_) {
        case PRINTER_MODE_USB:
            usbHandle_ = usb_.Open();
            return usbHandle_ == -1 ? 0 : 1;
        case PRINTER_MODE_NET:
            if (NetStartup() == 0) {
                return 0;
            }
            return NetConnect(param);
        default:
            return 0;
    }
}

int32_t PrinterConnection::Close() {
    switch (currentMode_) {
        case PRINTER_MODE_USB:
            if (usbHandle_ == -1) {
                return 0;
            }
            usb_.Close(usbHandle_);
            pauser_.Pause(kPauseAroundCloseMs);
            usbHandle_ = -1;
            return 1;
        case PRINTER_MODE_NET:
            // Unlike USB, the pause comes before the close, and the result is 0 whatever happens.
            pauser_.Pause(kPauseAroundCloseMs);
            NetCloseSocket();
            // Undoes the Startup that the network Open made.
            net_.Release();
            return 0;
        default:
            return 0;
    }
}

int32_t PrinterConnection::SocketTest(const PrinterParam& param, const uint8_t* text,
                                      int32_t length) {
    if (text == nullptr || length < 0) {
        return 0;
    }
    if (NetStartup() == 0) {
        return 0;
    }
    // Uses the same netSocket_ slot as Open, which is why NetStartup closes any open network
    // printer first.
    const int32_t connected = NetConnect(param);
    if (connected == 1) {
        pauser_.Pause(kPauseAfterTestConnectMs);
        NetSend(text, length);
        for (int i = 0; i < kTestLineFeeds; ++i) {
            NetSend(&kLineFeed, 1);
        }
        pauser_.Pause(kPauseAfterTestTextMs);
    }
    NetCloseSocket();
    net_.Release();
    // The result reports only the connection; failed sends are not reflected.
    return connected;
}

int32_t PrinterConnection::Send(const uint8_t* bytes, int32_t length) {
    switch (currentMode_) {
        case PRINTER_MODE_USB:
            // USB returns the count the library wrote; network returns the whole length once the
            // send succeeds.
            return usbHandle_ == -1 ? 0 : UsbSend(bytes, length);
        case PRINTER_MODE_NET:
            return NetSend(bytes, length) ? length : 0;
        default:
            return 0;
    }
}

int32_t PrinterConnection::SendText(const uint8_t* bytes, int32_t length) {
    if (bytes == nullptr || length < 0) {
        return 0;
    }
    switch (currentMode_) {
        case PRINTER_MODE_USB:
            if (usbHandle_ == -1) {
                return 0;
            }
            // Pending output is discarded before the text goes out.
            usb_.Purge(usbHandle_);
            return UsbSend(bytes, length);
        case PRINTER_MODE_NET:
            // Network mode gives 1, not the length as Send does.
            return NetSend(bytes, length) ? 1 : 0;
        default:
            return 0;
    }
}

int32_t PrinterConnection::NetStartup() {
    // The test print takes over the one network slot: a connection still in it would otherwise
    // stay open, unreachable.
    if (netSocket_ != -1) {
        NetCloseSocket();
    }
    return net_.Startup() != 0 ? 1 : 0;
}

int32_t PrinterConnection::NetConnect(const PrinterParam& param) {
    // Cleared first, so every early return leaves no stale socket.
    netSocket_ = -1;
    // The caller's text need not be terminated within its 16 bytes.
    char address[sizeof(param.address) + 1] = {};
    std::memcpy(address, param.address, sizeof(param.address));
    netAddress_ = NetAddress{};
    netAddress_.family = kAddressFamilyInet;
    // Only the low 16 bits count: port 0x12345 (74565) becomes 0x2345 (9029) before the byte-order
    // swap.
    netAddress_.port = HostToNetwork16(static_cast<uint16_t>(param.port & 0xFFFF));
    netAddress_.address = Ipv4AddressFromText(address);
    // INADDR_NONE stands both for text that is no address and for the broadcast address, and
    // neither is a printer to connect to.
    if (netAddress_.address == kNoIpv4Address) {
        return 0;
    }
    // Rebuilt before every connect, so nothing from an earlier connect carries over. The interface
    // documents a 1 s connect timeout.
    connectWait_ = ConnectWait{1, 0};
    if (net_.Connect(&netSocket_, &netAddress_, &connectWait_) == 1) {
        // A reported success that left no socket still counts as a failure.
        return netSocket_ != -1 ? 1 : 0;
    }
    netSocket_ = -1;
    return 0;
}

int32_t PrinterConnection::UsbSend(const uint8_t* bytes, int32_t length) {
    pauser_.Pause(kPauseBeforeUsbWriteMs);
    uint32_t count = 0;
    // Write returning 0 is a failure; otherwise the count may be less than length and is returned
    // as it is.
    if (usb_.Write(usbHandle_, bytes, length, &count) == 0) {
        return 0;
    }
    return static_cast<int32_t>(count);
}

bool PrinterConnection::NetSend(const uint8_t* bytes, int32_t length) {
    if (netSocket_ == -1) {
        return false;
    }
    if (net_.Send(&netSocket_, bytes, length) == -1) {
        // Closing on failure makes later sends stop at the -1 check until the printer is opened
        // again.
        NetCloseSocket();
        return false;
    }
    return true;
}

void PrinterConnection::NetCloseSocket() {
    net_.Close(&netSocket_);
    // Reset here whatever Close stored, so -1 reliably means no socket.
    netSocket_ = -1;
}

}  // namespace kx
