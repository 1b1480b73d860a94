/*
 * Starts a terminal program. StartTerminal sets up the font config, real message boxes and the
 * application, then hands over to RunTerminal. RunTerminal binds the card layer from the program
 * folder. If that bind fails, the error goes to stderr and an error box, and the start returns 1
 * before any window exists. A bind notice is reported the same way, but the start goes on. The
 * window is then created with the boxes, the card access and the folder, shown, and run until the
 * event loop ends.
 */
#include "terminal/TerminalStart.h"

#include <iostream>

#include "platform/ProgramFolder.h"
#include "terminal/CounterCardLayer.h"
#include "widgets/ErrorBox.h"
#include "widgets/ExitWhenShown.h"
#include "widgets/Fonts.h"
#include "widgets/ProgramFontConfig.h"

namespace kx {

int StartTerminal(int argc, char** argv, const TerminalProgram& program) {
    // Runs before the application object exists.
    UseProgramFontConfig();
    QtMessageBoxes boxes;
    TerminalApplication app(argc, argv, boxes);
    return RunTerminal(app, program);
}

int RunTerminal(TerminalApplication& app, const TerminalProgram& program) {
    QApplication::setApplicationDisplayName(program.title);
    InstallSongFont();
    // Sends each problem to both stderr and a box with no parent, since no window exists yet.
    const auto report = [&app](const std::string& problem) {
        std::cerr << QApplication::applicationName().toStdString() << ": " << problem << std::endl;
        ShowErrorBox(app.messageBoxes(), nullptr, QString::fromStdString(problem));
    };
    // The folder as a wide path on Windows: folder names outside the ANSI code page bind too.
    const std::filesystem::path programFolder = ProgramFolder();
    CounterCardLayer card;
    try {
        card = BindCounterCardLayer(programFolder, program.ops);
    } catch (const SdkBindError& error) {
        report(error.what());
        return 1;
    }
    if (!card.notice.empty()) {
        report(card.notice);
    }
    // The window stays alive in this unique_ptr until exec returns.
    const std::unique_ptr<QWidget> window =
        program.createWindow(app.messageBoxes(), *card.access, programFolder);
    ExitWhenShownIfAsked(*window);
    window->show();
    return QApplication::exec();
}

}  // namespace kx
