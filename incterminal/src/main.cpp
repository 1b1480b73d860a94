// KXNetIncTerminal: the recharge terminal.

#include "incterminal/IncTerminalMainForm.h"
#include "terminal/TerminalStart.h"

int main(int argc, char** argv) {
    // Hands the shared start-up the display name, the recharge operations and a factory for this
    // window.
    return kx::StartTerminal(argc, argv,
                             {QStringLiteral("澜禾会员充值终端"), kx::kIncTerminalOps,
                              kx::NewWindow<kx::TKxNetIncTerminalMainForm>});
}
