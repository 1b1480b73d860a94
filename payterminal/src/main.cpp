// KXNetPayTerminal: the payment terminal.

#include "payterminal/PayTerminalMainForm.h"
#include "terminal/TerminalStart.h"

// Hands the shared startup this terminal's title, operation flags and main-form factory; its
// result is the exit code.
int main(int argc, char** argv) {
    return kx::StartTerminal(argc, argv,
                             {QStringLiteral("澜禾会员消费终端"), kx::kPayTerminalOps,
                              kx::NewWindow<kx::TKxNetPayTerminalMainForm>});
}
