// The id the system gave this computer at its installation, as a journal's binding records it.

#include "platform/MachineId.h"

#include <gtest/gtest.h>

#include <regex>

namespace kx {
namespace {

TEST(MachineId, IsTheSystemsIdOfThisComputerTheSameAtEveryRead) {
    const std::string id = MachineId();
#ifdef _WIN32
    // The MachineGuid every Windows installation (and every Wine prefix) is given.
    const std::regex shape(
        "[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}");
#else
    if (id.empty()) {
        GTEST_SKIP() << "this system has neither /etc/machine-id nor /var/lib/dbus/machine-id";
    }
    const std::regex shape("[0-9a-f]{32}");
#endif
    EXPECT_TRUE(std::regex_match(id, shape)) << "\"" << id << "\"";
    EXPECT_EQ(MachineId(), id);
}

}  // namespace
}  // namespace kx
