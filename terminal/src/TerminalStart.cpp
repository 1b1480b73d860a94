#include "terminal/TerminalStart.h"

#include <QWidget>
#include <iostream>

#include "terminal/CounterCardLayer.h"
#include "widgets/ErrorBox.h"
#include "widgets/ExitWhenShown.h"
#include "widgets/Fonts.h"
#include "widgets/ProgramFolder.h"

namespace kx {

int RunTerminal(TerminalApplication& app, const TerminalProgram& program) {
    QApplication::setApplicationDisplayName(program.title);
    InstallSongFont();
    const auto report = [&app](const std::string& problem) {
        std::cerr << QApplication::applicationName().toStdString() << ": " << problem << std::endl;
        ShowErrorBox(app.messageBoxes(), nullptr, QString::fromStdString(problem));
    };
    CounterCardLayer card;
    try {
        card = BindCounterCardLayer(ProgramFolder(), program.ops);
    } catch (const SdkBindError& error) {
        report(error.what());
        return 1;
    }
    if (!card.notice.empty()) {
        report(card.notice);
    }
    const std::unique_ptr<QWidget> window = program.createWindow(app.messageBoxes(), *card.access);
    ExitWhenShownIfAsked(*window);
    window->show();
    return QApplication::exec();
}

}  // namespace kx
