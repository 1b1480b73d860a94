// Opening, closing, the send path's failure rules and the network test print, on the core with
// fake transports and recorded pauses.

#include <arpa/inet.h>

#include "PrinterCoreFixture.h"

namespace kx::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const uint8_t kInit[] = {0x1B, 0x40};

// A fresh connection has mode 0 and no USB handle or socket (both -1); Send and Close then return
// 0 and reach neither transport nor the pauser.
TEST_F(PrinterCoreTest, StartsWithNoPrinter) {
    EXPECT_EQ(printer.CurrentMode(), 0);
    EXPECT_EQ(printer.UsbHandle(), -1);
    EXPECT_EQ(printer.NetSocket(), -1);
    EXPECT_EQ(printer.Send(kInit, 2), 0);
    EXPECT_EQ(printer.Close(), 0);
    EXPECT_THAT(log, IsEmpty());
}

// Open treats each listed mode as unknown: it keeps the mode, pauses 100 once and opens no
// transport, so the following Send and Close return 0 without any call.
TEST_F(PrinterCoreTest, UnknownModeIsKeptAndOpensNothing) {
    for (int32_t mode : {0, -2, 1, -4}) {
        // Cleared on each pass so the expected log holds only the calls of this mode's open.
        log.clear();
        EXPECT_EQ(printer.Open(ModeParam(mode)), 0) << mode;
        EXPECT_EQ(printer.CurrentMode(), mode);
        EXPECT_EQ(printer.Send(kInit, 2), 0);
        EXPECT_EQ(printer.Close(), 0);
        EXPECT_THAT(log, ElementsAre("pause 100")) << mode;
    }
}

// Open pauses 100 before the transport, each USB write follows a pause of 1, and Close pauses 500
// only after closing. The fake hands out handle 7; after Close the mode stays USB but the handle
// is back at -1.
TEST_F(PrinterCoreTest, UsbOpenWriteClose) {
    EXPECT_EQ(printer.Open(ModeParam(PRINTER_MODE_USB)), 1);
    EXPECT_EQ(printer.Send(kInit, 2), 2);
    EXPECT_EQ(printer.Close(), 1);
    EXPECT_EQ(printer.Close(), 0);  // a second close: at once, no pause
    EXPECT_THAT(log, ElementsAre("pause 100", "usb.open", "pause 1", "usb.write 7: 1B 40",
                                 "usb.close 7", "pause 500"));
    EXPECT_EQ(printer.CurrentMode(), PRINTER_MODE_USB);
    EXPECT_EQ(printer.UsbHandle(), -1);
}

// A USB open that answers -1 makes Open return 0 and still sets USB mode. With no handle, Send and
// Close return 0 and call nothing.
TEST_F(PrinterCoreTest, UsbMissingLeavesUsbModeWithoutHandle) {
    usb.openResult = -1;
    EXPECT_EQ(printer.Open(ModeParam(PRINTER_MODE_USB)), 0);
    EXPECT_EQ(printer.CurrentMode(), PRINTER_MODE_USB);
    log.clear();
    EXPECT_EQ(printer.Send(kInit, 2), 0);
    EXPECT_EQ(printer.Close(), 0);
    EXPECT_THAT(log, IsEmpty());
}

// A write that answers 0 keeps handle 7, so the next Send writes again. With reportedCount set,
// Send returns that count (1), not the 2 bytes it was asked to send.
TEST_F(PrinterCoreTest, UsbWriteFailureKeepsTheHandleAndTheNextCommandTriesAgain) {
    OpenUsb();
    usb.writeResult = 0;
    EXPECT_EQ(printer.Send(kInit, 2), 0);
    usb.writeResult = 1;
    usb.reportedCount = 1;  // the printer library reports a short write
    EXPECT_EQ(printer.Send(kInit, 2), 1);
    EXPECT_THAT(log, ElementsAre("pause 1", "usb.write 7: 1B 40", "pause 1", "usb.write 7: 1B 40"));
    EXPECT_EQ(printer.UsbHandle(), 7);
}

// The port carries bits above 16, yet the address gets htons(9100): only the low 16 bits are used,
// in network byte order. Connect is given a 1 s, 0 µs wait, and the fake's socket 42 is kept.
TEST_F(PrinterCoreTest, NetOpenFillsTheAddressFromTheLowPortBits) {
    EXPECT_EQ(printer.Open(NetParam("10.1.2.3", 0x7FFF0000 | 9100)), 1);
    EXPECT_THAT(log, ElementsAre("pause 100", "net.startup", "net.connect"));
    EXPECT_EQ(printer.NetSocket(), 42);
    EXPECT_EQ(net.lastAddress.family, 2);
    EXPECT_EQ(net.lastAddress.port, htons(9100));
    EXPECT_EQ(net.lastAddress.address, inet_addr("10.1.2.3"));
    EXPECT_EQ(net.lastWait.seconds, 1);
    EXPECT_EQ(net.lastWait.microseconds, 0);
}

// NetParam copies all 16 characters with no terminator, so the address is parsed from those 16
// bytes alone.
TEST_F(PrinterCoreTest, AddressFillingAll16BytesIsReadNoFurther) {
    // Octal 010 is 8; the port's bytes after the text would make it no address at all.
    EXPECT_EQ(printer.Open(NetParam("0000000010.1.2.3")), 1);
    EXPECT_EQ(net.lastAddress.address, inet_addr("8.1.2.3"));
}

// inet_addr answers INADDR_NONE both for text that is no address and for the broadcast address,
// and neither is a printer: the open and the test print fail without a connect.
TEST_F(PrinterCoreTest, TextThatIsNoPrinterAddressIsNeverConnectedTo) {
    const uint8_t text[] = {'T'};
    for (const char* address : {"printer", "300.1.1.1", "", "255.255.255.255", "1.2.3.4.5"}) {
        log.clear();
        EXPECT_EQ(printer.Open(NetParam(address)), 0) << address;
        EXPECT_EQ(printer.NetSocket(), -1) << address;
        // SocketTest of such text starts the network layer, closes the -1 socket and releases,
        // while the failed Open left both the close and the release undone.
        EXPECT_EQ(printer.SocketTest(NetParam(address), text, 1), 0) << address;
        EXPECT_THAT(log, ElementsAre("pause 100", "net.startup", "net.startup", "net.close -1",
                                     "net.release"))
            << address;
    }
}

// From the cases, an open counts only when startup is not 0 and connect answers exactly 1 with a
// socket other than -1; startup 0 stops before connect.
TEST_F(PrinterCoreTest, NetOpenFailures) {
    struct Case {
        const char* what;
        int32_t startup, connect, socket;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"no network layer", 0, 1, 42, {"pause 100", "net.startup"}},
        {"connect failed", 1, 0, -1, {"pause 100", "net.startup", "net.connect"}},
        {"connect not 1 with a socket", 1, 2, 42, {"pause 100", "net.startup", "net.connect"}},
        {"connect 1 without a socket", 1, 1, -1, {"pause 100", "net.startup", "net.connect"}},
    };
    // Each case builds its own log, fake and pauser, so no case's results reach the next one; the
    // fixture's USB fake is shared but never called here.
    for (const Case& c : cases) {
        CallLog calls;
        FakeNet failing(calls);
        RecordingPauser pauses(calls);
        PrinterConnection connection(usb, failing, pauses);
        failing.startupResult = c.startup;
        failing.connectResult = c.connect;
        failing.connectedSocket = c.socket;
        EXPECT_EQ(connection.Open(NetParam()), 0) << c.what;
        EXPECT_EQ(connection.CurrentMode(), PRINTER_MODE_NET) << c.what;
        EXPECT_EQ(connection.NetSocket(), -1) << c.what;
        EXPECT_EQ(calls, c.calls) << c.what;
        calls.clear();
        // After any failed network open, Send returns 0 with no transport call, and Open itself
        // made no close or release.
        EXPECT_EQ(connection.Send(kInit, 2), 0) << c.what;
        EXPECT_THAT(calls, IsEmpty()) << c.what;
    }
}

// failSendNumber 2 fails the second send: Send returns 0 and closes socket 42 at once. Later sends
// return 0 without a call. Unlike USB writes, network sends follow no pause.
TEST_F(PrinterCoreTest, NetSendFailureClosesTheConnectionForGood) {
    OpenNet();
    net.failSendNumber = 2;
    const uint8_t lineFeed = 0x0A;
    EXPECT_EQ(printer.Send(kInit, 2), 2);
    EXPECT_EQ(printer.Send(kInit, 2), 0);
    EXPECT_EQ(printer.Send(&lineFeed, 1), 0);  // no call into the transport any more
    EXPECT_THAT(log, ElementsAre("net.send 42: 1B 40", "net.send 42: 1B 40", "net.close 42"));
    EXPECT_EQ(printer.NetSocket(), -1);
}

// A network Close returns 0 even though it closed. The pause of 500 comes before the close here,
// then the release; the mode stays network and Send afterwards is silent.
TEST_F(PrinterCoreTest, NetCloseReturnsZeroAfterClosing) {
    OpenNet();
    EXPECT_EQ(printer.Close(), 0);
    EXPECT_THAT(log, ElementsAre("pause 500", "net.close 42", "net.release"));
    EXPECT_EQ(printer.NetSocket(), -1);
    EXPECT_EQ(printer.CurrentMode(), PRINTER_MODE_NET);
    log.clear();
    EXPECT_EQ(printer.Send(kInit, 2), 0);
    EXPECT_THAT(log, IsEmpty());
}

// Opening again first pauses 100 and closes what is open. Going from network to USB closes socket
// 42 but makes no release.
TEST_F(PrinterCoreTest, OpeningAgainReleasesWhatIsStillOpen) {
    OpenUsb();
    EXPECT_EQ(printer.Open(NetParam()), 1);
    EXPECT_EQ(printer.Open(ModeParam(PRINTER_MODE_USB)), 1);
    EXPECT_THAT(log, ElementsAre("pause 100", "usb.close 7", "net.startup", "net.connect",
                                 "pause 100", "net.close 42", "usb.open"));
}

// SocketTest skips Open's 100 pause. It sends the text in one call and each of three 0x0A bytes in
// its own call, then pauses 1000 before close and release. It returns 1 and leaves mode 0 and no
// socket.
TEST_F(PrinterCoreTest, SocketTestPrintsTextAndThreeLineFeeds) {
    const uint8_t text[] = {'T', 'E', 'S', 'T'};
    EXPECT_EQ(printer.SocketTest(NetParam(), text, 4), 1);
    EXPECT_THAT(log, ElementsAre("net.startup", "net.connect", "pause 500",
                                 "net.send 42: 54 45 53 54", "net.send 42: 0A", "net.send 42: 0A",
                                 "net.send 42: 0A", "pause 1000", "net.close 42", "net.release"));
    EXPECT_EQ(printer.NetSocket(), -1);
    EXPECT_EQ(printer.CurrentMode(), 0);
}

// Startup 0 returns 0 with neither close nor release. A failed connect still closes -1 and
// releases. A null text or negative length returns 0 before the transport is touched.
TEST_F(PrinterCoreTest, SocketTestFailures) {
    const uint8_t text[] = {'T'};
    net.startupResult = 0;
    EXPECT_EQ(printer.SocketTest(NetParam(), text, 1), 0);
    EXPECT_THAT(log, ElementsAre("net.startup"));  // neither close nor release

    log.clear();
    net.startupResult = 1;
    net.connectResult = 0;
    net.connectedSocket = -1;
    EXPECT_EQ(printer.SocketTest(NetParam(), text, 1), 0);
    EXPECT_THAT(log, ElementsAre("net.startup", "net.connect", "net.close -1", "net.release"));

    log.clear();
    EXPECT_EQ(printer.SocketTest(NetParam(), nullptr, 1), 0);
    EXPECT_EQ(printer.SocketTest(NetParam(), text, -1), 0);
    EXPECT_THAT(log, IsEmpty());
}

// failSendNumber 1 fails the text send: the socket is closed at once and the line feeds are
// skipped. The pause, a close of the now -1 socket and the release still follow, and the result
// stays 1 because the connect succeeded.
TEST_F(PrinterCoreTest, SocketTestStopsSendingAfterAFailedSendButStillReportsTheConnect) {
    const uint8_t text[] = {'T'};
    net.failSendNumber = 1;
    EXPECT_EQ(printer.SocketTest(NetParam(), text, 1), 1);
    EXPECT_THAT(log, ElementsAre("net.startup", "net.connect", "pause 500", "net.send 42: 54",
                                 "net.close 42", "pause 1000", "net.close -1", "net.release"));
}

// An open network printer is closed (42) before startup; the test print uses its own socket 43 and
// leaves no socket behind.
TEST_F(PrinterCoreTest, SocketTestClosesANetworkPrinterStillOpen) {
    OpenNet();
    const uint8_t text[] = {'T'};
    net.connectedSocket = 43;
    EXPECT_EQ(printer.SocketTest(NetParam(), text, 1), 1);
    EXPECT_EQ(log.at(0), "net.close 42");
    EXPECT_EQ(log.at(1), "net.startup");
    EXPECT_EQ(printer.NetSocket(), -1);
}

// rfind(prefix, 0) matches only at the start, so any logged call beginning "usb." fails; handle 7
// and USB mode survive the test print.
TEST_F(PrinterCoreTest, SocketTestInUsbModeLeavesTheUsbPrinterAlone) {
    OpenUsb();
    const uint8_t text[] = {'T'};
    EXPECT_EQ(printer.SocketTest(NetParam(), text, 1), 1);
    EXPECT_EQ(printer.CurrentMode(), PRINTER_MODE_USB);
    EXPECT_EQ(printer.UsbHandle(), 7);
    for (const std::string& call : log) {
        EXPECT_EQ(call.rfind("usb.", 0), std::string::npos) << call;
    }
}

}  // namespace
}  // namespace kx::test
