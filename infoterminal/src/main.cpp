#include <memory>

#include "FmKxNetInfoTerminalMain.h"
#include "terminal/TerminalStart.h"
#include "widgets/ProgramFontConfig.h"

int main(int argc, char** argv) {
    kx::UseProgramFontConfig();
    kx::QtMessageBoxes boxes;
    kx::TerminalApplication app(argc, argv, boxes);
    return kx::RunTerminal(app, {kx::kInfoTerminalTitle, kx::kInfoTerminalOps,
                                 [](kx::MessageBoxes& windowBoxes, kx::CardAccess& cardAccess) {
                                     return std::make_unique<kx::TKxNetInfoTerminalMainForm>(
                                         cardAccess, windowBoxes);
                                 }});
}
