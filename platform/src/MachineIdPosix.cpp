#include <fstream>

#include "platform/MachineId.h"

namespace kx {

std::string MachineId() {
    // systemd's file, or D-Bus's where an older system has only that one.
    for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::ifstream in(file);
        std::string id;
        if (std::getline(in, id) && !id.empty()) {
            return id;
        }
    }
    return {};
}

}  // namespace kx
