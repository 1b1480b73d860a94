// kxcaptureprinter as a process: picks a port, appends what it receives to its file, shows it
// decoded, and stops after the connections asked for.

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QImageReader>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

// Reads until the program closes its output, that is, until it exits.
std::string ReadAll(FILE* stream) {
    std::string text;
    char buffer[512];
    size_t count;
    while ((count = fread(buffer, 1, sizeof(buffer), stream)) > 0) {
        text.append(buffer, count);
    }
    return text;
}

// Returns the line without its newline, or what was read before end of file.
std::string ReadLine(FILE* stream) {
    std::string line;
    for (int c = fgetc(stream); c != EOF && c != '\n'; c = fgetc(stream)) {
        line += static_cast<char>(c);
    }
    return line;
}

// Closing the socket ends the connection, which with --connections 1 lets the program finish. A
// failed ASSERT here only leaves this helper.
void SendTo(uint16_t port, const std::string& bytes) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(send(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    close(fd);
}

// Starts the program and reads the port it listens on from its first line; nullptr when it
// does not say.
FILE* StartCapturePrinter(const std::string& arguments, uint16_t& port) {
    // KX_CAPTURE_PRINTER names the program under test.
    const std::string command = std::string(KX_CAPTURE_PRINTER) + " " + arguments;
    FILE* output = popen(command.c_str(), "r");
    const std::string first = output != nullptr ? ReadLine(output) : "";
    const std::string prefix = "listening on 127.0.0.1:";
    // rfind from position 0 tests whether the line starts with the prefix.
    if (first.rfind(prefix, 0) != 0) {
        ADD_FAILURE() << command << ": " << first;
        if (output != nullptr) {
            pclose(output);
        }
        return nullptr;
    }
    // Port 0 was passed, so the port is taken from the program's first line.
    port = static_cast<uint16_t>(std::stoi(first.substr(prefix.size())));
    return output;
}

TEST(CapturePrinterProgramTest, CapturesOneConnection) {
    const fs::path file = fs::temp_directory_path() / ("capture-" + std::to_string(getpid()));
    // Pre-filled so the test can check that the capture is appended rather than overwriting.
    std::ofstream(file) << "earlier|";
    uint16_t port = 0;
    FILE* output = StartCapturePrinter("--connections 1 0 " + file.string(), port);
    ASSERT_NE(output, nullptr);

    // Two bytes of ESC @, four text bytes and LF make the 7 bytes the closing line reports.
    const std::string bytes = std::string("\x1B@", 2) + "\xBA\xCF\xBC\xC6\n";
    SendTo(port, bytes);
    const std::string shown = ReadAll(output);
    const int status = pclose(output);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(shown,
              "connection 1 opened\n  ESC @ (initialise)\n  TEXT \"合计\"\n  LF\n"
              "connection 1 closed, 7 bytes\n");
    std::ifstream captured(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(captured), {}), "earlier|" + bytes);
    fs::remove(file);
}

// Draws each job beside the byte file, numbered on after the pictures already in the folder.
TEST(CapturePrinterProgramTest, DrawsEachJobAsAPicture) {
    const fs::path folder = fs::temp_directory_path() / ("capture-png-" + std::to_string(getpid()));
    fs::create_directories(folder);
    // Only the name matters: it makes this run's jobs start at 8.
    std::ofstream(folder / "job-0007.png") << "an earlier run's";
    const fs::path file = folder / "bytes.bin";
    uint16_t port = 0;
    // Options after the arguments, and --opt=value, as any other command line takes them.
    FILE* output = StartCapturePrinter(
        "--connections 1 0 " + file.string() + " --png " + folder.string() + " --paper=80", port);
    ASSERT_NE(output, nullptr);

    // The first job (ESC @, A, LF, GS V '0') is cut: a 30-row line plus the 12-row cut band gives
    // 42 rows. The second has no cut, so it is handed over when the connection closes with its
    // single 30-row line; --paper=80 makes both 576 dots wide.
    SendTo(port, std::string("\x1B@A\n\x1DV0", 7) + "\x1B@B\n");
    const std::string shown = ReadAll(output);
    const int status = pclose(output);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (const char* line : {"  picture {}/job-0008.png (576 x 42 dots)\n",
                             "  picture {}/job-0009.png (576 x 30 dots)\n"}) {
        std::string expected = line;
        expected.replace(expected.find("{}"), 2, folder.string());
        EXPECT_NE(shown.find(expected), std::string::npos) << shown;
    }
    // Reads only the PNG's size, confirming the file is a real picture of the reported size.
    EXPECT_EQ(QImageReader(QString::fromStdString((folder / "job-0008.png").string())).size(),
              QSize(576, 42));
    fs::remove_all(folder);
}

TEST(CapturePrinterProgramTest, BadArgumentsShowTheUsage) {
    // Covers no arguments, a port above 65535, a missing file, a count that is not a number, an
    // unaccepted paper width, --paper without --png and an unknown option; each must print the
    // program's prefix and usage and exit with 2.
    for (const char* arguments : {"", " 70000 out.bin", " 0", " --connections x 0 out.bin",
                                  " --png pics --paper 57 0 out.bin", " --paper 80 0 out.bin",
                                  " --png 0 out.bin", " --colour red 0 out.bin"}) {
        // stderr is merged into the output so the error message can be checked.
        const std::string command = std::string(KX_CAPTURE_PRINTER) + arguments + " 2>&1";
        FILE* output = popen(command.c_str(), "r");
        ASSERT_NE(output, nullptr);
        const std::string shown = ReadAll(output);
        const int status = pclose(output);
        EXPECT_EQ(WEXITSTATUS(status), 2) << arguments;
        EXPECT_EQ(shown.rfind("kxcaptureprinter: ", 0), 0u) << shown;
        EXPECT_NE(shown.find("; usage: kxcaptureprinter PORT FILE"), std::string::npos) << shown;
    }
}

}  // namespace
