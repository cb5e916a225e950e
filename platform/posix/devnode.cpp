// Configuration Manager operations on the device nodes of the simulated PC (sim/pc/pc_devices.h).
#include "platform/devices.h"

#include "sim/pc/pc_devices.h"

namespace plat {

// The plat result codes must equal the sim ones, because the sim calls' results are returned
// unchanged.
static_assert(kCrSuccess == sim::kCmSuccess && kCrFailure == sim::kCmFailure &&
              kCrNoSuchDevnode == sim::kCmNoSuchDevnode);

uint32_t LocateDevNode(const std::wstring& instanceId, DevNode& node) {
    // Cleared first, so that after a failed lookup the node holds no earlier instance id.
    node = DevNode{};
    return sim::LocateDevice(instanceId, node.instanceId);
}

uint32_t DisableDevNode(const DevNode& node) {
    return sim::SwitchDevice(node.instanceId, false);
}

uint32_t EnableDevNode(const DevNode& node) {
    return sim::SwitchDevice(node.instanceId, true);
}

uint32_t ReenumerateDevNode(const DevNode& node) {
    return sim::ReenumerateDevices(node.instanceId);
}

} // namespace plat
