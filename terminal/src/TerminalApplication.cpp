/*
 * Delivers each event through RunReportingErrors, so an exception thrown by a handler shows an
 * error box over the active window instead of ending the program.
 */
#include "terminal/TerminalApplication.h"

#include "widgets/ErrorBox.h"

namespace kx {

TerminalApplication::TerminalApplication(int& argc, char** argv, MessageBoxes& boxes)
    : QApplication(argc, argv), boxes_(boxes) {}

bool TerminalApplication::notify(QObject* receiver, QEvent* event) {
    // Stays true when delivery threw, so a failed event counts as handled.
    bool handled = true;
    RunReportingErrors(boxes_, activeWindow(),
                       [&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

}  // namespace kx
