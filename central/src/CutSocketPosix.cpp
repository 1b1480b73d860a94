/*
 * Shuts both directions of the socket without closing its descriptor.
 */
#include <sys/socket.h>

#include "CallWatchdog.h"

namespace kx::pq {

void CutSocket(int socket) {
    shutdown(socket, SHUT_RDWR);
}

}  // namespace kx::pq
