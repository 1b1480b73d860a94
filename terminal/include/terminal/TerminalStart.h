#pragma once
// The one program start of the three terminals: font, title, SDK binding and card layer
// (terminal/CounterCardLayer.h), window, event loop. What differs between the programs is the
// TerminalProgram each main() passes.

#include <QString>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>

#include "card/CardTransactions.h"
#include "card/SdkBinding.h"
#include "terminal/TerminalApplication.h"

namespace kx {

struct TerminalProgram {
    QString title;  // the program's title: task-bar text and caption of its message boxes
    ReaderOps ops;  // the reader operations the program uses; only their functions are bound
    // The program's window over the card layer; programFolder holds LibaryDir/ and DataBase/.
    std::function<std::unique_ptr<QWidget>(MessageBoxes&, CardAccess&,
                                           const std::filesystem::path& programFolder)>
        createWindow;
};

// createWindow of a window made as every terminal window is: Window(card, boxes, programFolder).
template <class Window>
std::unique_ptr<QWidget> NewWindow(MessageBoxes& boxes, CardAccess& card,
                                   const std::filesystem::path& programFolder) {
    return std::make_unique<Window>(card, boxes, programFolder);
}

// The whole of a terminal's main(): the program's font set-up, the application object with the
// real message boxes, then RunTerminal.
int StartTerminal(int argc, char** argv, const TerminalProgram& program);

// Sets the title and the font, binds the reader SDK beside the program for the card layer its
// settings ask for, then creates, shows and runs the window. A library or function that cannot be
// bound is reported in the error box and on stderr, and the program ends with 1 without showing
// its window; security that stays off for want of the write functions is reported the same way,
// and the program goes on with plain cards.
int RunTerminal(TerminalApplication& app, const TerminalProgram& program);

}  // namespace kx
