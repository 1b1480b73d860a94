#pragma once
// Which computer this is, as the system names it once at its installation: what a journal records
// so that a journal carried to another computer is noticed. Not a secret, but no one's business
// either: messages say "another machine", not the id.

#include <string>

namespace kx {

// /etc/machine-id on Linux; the MachineGuid of HKLM\SOFTWARE\Microsoft\Cryptography on Windows.
// Empty when the system cannot tell.
std::string MachineId();

}  // namespace kx
