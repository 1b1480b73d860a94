// kxcaptureprinter: a stand-in network receipt printer on the loopback interface. Appends every
// byte received to a file, shows what it got as readable commands and text, and with --png draws
// each job as the printer would print it.

#include <QGuiApplication>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CapturePrinterCommandLine.h"
#include "captureprinter/CaptureServer.h"
#include "captureprinter/PictureFolder.h"
#include "captureprinter/PrinterStreamDecoder.h"
#include "captureprinter/ReceiptRenderer.h"
#include "platform/ProgramFolder.h"
#include "platform/Utf8Arguments.h"
#include "platform/Utf8Path.h"
#include "widgets/Fonts.h"
#include "widgets/ProgramFontConfig.h"

namespace {

// Set only while the server is serving, so a signal can stop it.
kx::CaptureServer* runningServer = nullptr;

// Stopping the server makes Serve return, so Capture ends through its normal path and checks the
// file.
extern "C" void StopOnSignal(int) {
    if (runningServer != nullptr) {
        runningServer->Stop();
    }
}

// The pictures of the jobs, drawn as the bytes come and written as each job is cut.
class Pictures {
  public:
    // folder_ is declared before renderer_, so it is built first and still exists whenever the
    // renderer calls back into Save; the captured this means a Pictures must stay where it was
    // built.
    Pictures(const std::filesystem::path& folder, kx::Paper paper)
        : folder_(folder),
          renderer_(paper, [this](const kx::ReceiptStrip& strip) { Save(strip); }) {}

    void Feed(const std::vector<kx::PrinterItem>& items) { renderer_.Feed(items); }
    void Finish() { renderer_.Finish(); }

  private:
    void Save(const kx::ReceiptStrip& strip) {
        const std::filesystem::path file = folder_.Save(strip);
        // A picture that cannot be written is reported and skipped; drawing carries on.
        if (file.empty()) {
            std::cerr << "kxcaptureprinter: cannot write the picture of job " << strip.job
                      << std::endl;
            return;
        }
        std::cout << "  picture " << file.string() << " (" << strip.image.width() << " x "
                  << strip.image.height() << " dots)" << std::endl;
    }

    kx::PictureFolder folder_;
    kx::ReceiptRenderer renderer_;
};

// Writes every byte received to the capture file, prints each parsed item and passes the items on
// to the pictures. The one parser serves all connections in turn; its Finish at each close empties
// it, so the next connection starts clean, and the renderer's Finish closes that connection's open
// job.
class ConsoleCapture : public kx::CaptureHandler {
  public:
    ConsoleCapture(std::ofstream& file, Pictures* pictures) : file_(file), pictures_(pictures) {}

    void Connected() override {
        // Connections are numbered from 1; the byte count is per connection.
        ++connection_;
        bytes_ = 0;
        std::cout << "connection " << connection_ << " opened" << std::endl;
    }

    void Received(std::string_view bytes) override {
        file_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Flushed after each chunk so the file holds what was received even if the program stops
        // abruptly.
        file_.flush();
        bytes_ += bytes.size();
        Show(parser_.Feed(bytes));
    }

    void Closed() override {
        // Runs before the closing message so cut-off items and the last picture are printed ahead
        // of it.
        Show(parser_.Finish());
        if (pictures_ != nullptr) {
            pictures_->Finish();
        }
        std::cout << "connection " << connection_ << " closed, " << bytes_ << " bytes" << std::endl;
    }

    // Checked once, after serving, for any write failure.
    bool FileOk() const { return file_.good(); }

  private:
    void Show(const std::vector<kx::PrinterItem>& items) {
        for (const kx::PrinterItem& item : items) {
            std::cout << "  " << kx::DescribePrinterItem(item) << '\n';
        }
        std::cout.flush();
        if (pictures_ != nullptr) {
            pictures_->Feed(items);
        }
    }

    std::ofstream& file_;
    Pictures* pictures_;
    kx::PrinterStreamParser parser_;
    size_t connection_ = 0;
    size_t bytes_ = 0;
};

// A whole decimal number within [0, max].
long NumberOption(const std::string& name, const std::string& text, long max) {
    // At most nine digits keeps strtol within long, so the bound check is exact: "70000" fails for
    // PORT, "x" fails the digit check.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
        text.size() > 9 || std::strtol(text.c_str(), nullptr, 10) > max) {
        throw kx::tool::UsageError(name + ": '" + text + "' is not a number from 0 to " +
                                   std::to_string(max));
    }
    return std::strtol(text.c_str(), nullptr, 10);
}

struct Arguments {
    long connections = 0;
    std::optional<std::filesystem::path> pngFolder;
    kx::Paper paper = kx::Paper::Mm58;
    long port = -1;
    std::string file;
};

// Throws UsageError for a value the table lets through but that does not fit.
Arguments Read(const kx::tool::ParsedCommand& parsed) {
    Arguments read;
    // Port 0 is accepted; the port actually listened on is printed at start.
    read.port = NumberOption("PORT", parsed.arguments[0], 65535);
    read.file = parsed.arguments[1];
    if (const auto connections = parsed.Value("--connections")) {
        read.connections = NumberOption("--connections", *connections, 1000000);
    }
    if (const auto folder = parsed.Value("--png")) {
        if (folder->empty()) {
            throw kx::tool::UsageError("--png needs a folder");
        }
        read.pngFolder = kx::PathFromUtf8(*folder);
    }
    if (const auto paper = parsed.Value("--paper")) {
        if (!read.pngFolder) {
            throw kx::tool::UsageError("--paper goes with --png");
        }
        // Any value other than 80 reaching here gives 58 mm paper.
        read.paper = *paper == "80" ? kx::Paper::Mm80 : kx::Paper::Mm58;
    }
    return read;
}

// The pictures' Song font, set up as the terminals set theirs up, on no display.
std::unique_ptr<QGuiApplication> StartDrawing(int& argc, char** argv) {
    // Offscreen unless a platform is set, so pictures can be drawn without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    kx::UseProgramFontConfig();
    auto app = std::make_unique<QGuiApplication>(argc, argv);
    kx::UseSongSubsetIn(kx::ProgramFolder());
    return app;
}

int Capture(const Arguments& args, int& argc, char** argv) {
    namespace exits = kx::captureprinter;
    // Opened in append mode, so earlier captures in the same file are kept.
    std::ofstream file(args.file, std::ios::binary | std::ios::app);
    if (!file) {
        std::cerr << "kxcaptureprinter: cannot open " << args.file << " for writing\n";
        return exits::kFailureExit;
    }
    try {
        // app is declared before pictures, so the pictures and their renderer are destroyed while
        // Qt is still running.
        std::unique_ptr<QGuiApplication> app;
        std::unique_ptr<Pictures> pictures;
        // Qt and the renderer are set up only when pictures were asked for.
        if (args.pngFolder) {
            app = StartDrawing(argc, argv);
            pictures = std::make_unique<Pictures>(*args.pngFolder, args.paper);
        }
        kx::CaptureServer server(static_cast<uint16_t>(args.port));
        runningServer = &server;
        std::signal(SIGINT, StopOnSignal);
        std::signal(SIGTERM, StopOnSignal);
        // This first line names the listening port, which the tests read to connect.
        std::cout << "listening on 127.0.0.1:" << server.Port() << ", capturing to " << args.file
                  << std::endl;
        ConsoleCapture capture(file, pictures.get());
        server.Serve(capture, static_cast<size_t>(args.connections));
        runningServer = nullptr;
        if (!capture.FileOk()) {
            std::cerr << "kxcaptureprinter: writing " << args.file << " failed\n";
            return exits::kFailureExit;
        }
    } catch (const std::exception& error) {
        std::cerr << "kxcaptureprinter: " << error.what() << '\n';
        return exits::kFailureExit;
    }
    return exits::kDoneExit;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args = kx::Utf8Arguments(argc, argv);
    return kx::tool::RunCommandLine(
        kx::captureprinter::CommandLineTable(), args,
        [&](const kx::tool::ParsedCommand& parsed) { return Capture(Read(parsed), argc, argv); });
}
