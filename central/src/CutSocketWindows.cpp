/*
 * Shuts sending and receiving on the Winsock socket, leaving its handle open.
 */
#include <winsock2.h>

#include "CallWatchdog.h"

namespace kx::pq {

void CutSocket(int socket) {
    shutdown(static_cast<SOCKET>(socket), SD_BOTH);
}

}  // namespace kx::pq
