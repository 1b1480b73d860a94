#pragma once
// The start of the two money programs: the terminal start with their window and the program's
// folder for the settings.

#include <memory>

#include "card/CardTransactions.h"
#include "card/SdkBinding.h"
#include "terminal/TerminalStart.h"
#include "widgets/ProgramFolder.h"
#include "widgets/ProgramFontConfig.h"

namespace kx {

template <class Window>
int RunMoneyTerminal(int argc, char** argv, const QString& title, ReaderOps ops) {
    UseProgramFontConfig();
    QtMessageBoxes boxes;
    TerminalApplication app(argc, argv, boxes);
    // The folder as a wide path on Windows: folder names outside the ANSI code page bind too.
    return RunTerminal(app, {title, ops, [](MessageBoxes& shown, CardAccess& card) {
                                 return std::make_unique<Window>(card, shown, ProgramFolder());
                             }});
}

}  // namespace kx
