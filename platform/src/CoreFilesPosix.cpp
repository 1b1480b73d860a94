#include <sys/resource.h>

#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "platform/SecretMemory.h"

namespace kx {

void KeepSecretsOutOfCoreFiles() {
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
#ifdef __linux__
    // Also keeps a core handler piped from core_pattern, and other users' ptrace, away.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}

}  // namespace kx
