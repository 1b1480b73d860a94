// KXNetInfoTerminal: reads a member card and shows the member.

#include "FmKxNetInfoTerminalMain.h"
#include "terminal/TerminalStart.h"

int main(int argc, char** argv) {
    return kx::StartTerminal(argc, argv,
                             {kx::kInfoTerminalTitle, kx::kInfoTerminalOps,
                              kx::NewWindow<kx::TKxNetInfoTerminalMainForm>});
}
