// kx_tool_docs MAN1DIR COMPLETIONDIR: writes the man page and the bash completion of each
// command-line tool from its table, at build time.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "CapturePrinterCommandLine.h"
#include "KxauditCommandLine.h"
#include "KxcardCommandLine.h"
#include "ToolDocs.h"

namespace {

// The stream fails when the file cannot be opened or written, so a false flush covers both cases.
bool Write(const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: kx_tool_docs MAN1DIR COMPLETIONDIR\n", stderr);
        return 2;
    }
    const std::filesystem::path man = argv[1];
    const std::filesystem::path completions = argv[2];
    // The throwing form of create_directories is used, so a folder that cannot be made ends the
    // run with an exception, not with a return of 1.
    std::filesystem::create_directories(man);
    std::filesystem::create_directories(completions);
    // Pages are named from each table's name: kxcard gives MAN1DIR/kxcard.1 and
    // COMPLETIONDIR/kxcard. The first write that fails stops the run before the later tools.
    for (const kx::tool::ToolSpec* tool :
         {&kx::kxcard::CommandLineTable(), &kx::audit::CommandLineTable(),
          &kx::captureprinter::CommandLineTable()}) {
        const std::string name(tool->name);
        if (!Write(man / (name + ".1"), kx::tool::ManPage(*tool)) ||
            !Write(completions / name, kx::tool::BashCompletion(*tool))) {
            std::fprintf(stderr, "kx_tool_docs: cannot write the pages of %s\n", name.c_str());
            return 1;
        }
    }
    return 0;
}
