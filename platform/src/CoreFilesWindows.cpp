#include "platform/SecretMemory.h"

namespace kx {

void KeepSecretsOutOfCoreFiles() {}

}  // namespace kx
