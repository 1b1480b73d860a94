// Writes its program folder and then each further argument, a line each, to the file its first
// argument names (in UTF-8), replacing it in one step so a reader never sees half of it.

#include <cstdio>
#include <string>

#include "platform/DurableFile.h"
#include "platform/ProgramFolder.h"
#include "platform/Utf8Arguments.h"
#include "platform/Utf8Path.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args = kx::Utf8Arguments(argc, argv);
    if (args.empty()) {
        std::fprintf(stderr, "usage: platform_reporting_child REPORT [WORD...]\n");
        return 2;
    }
    std::string report = kx::PathToUtf8(kx::ProgramFolder()) + "\n";
    for (size_t i = 1; i < args.size(); ++i) {
        report += args[i] + "\n";
    }
    return kx::ReplaceFileDurably(kx::PathFromUtf8(args[0]), report) ? 1 : 0;
}
