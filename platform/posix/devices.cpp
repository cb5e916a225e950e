#include "platform/devices.h"

#include "sim/pc/pc_devices.h"

#include <vector>

namespace plat {

// The devices as machine.ini listed them when the set was opened.
struct DeviceSet::Handle {
    std::vector<DeviceInfo> devices;
};

DeviceSet::DeviceSet() = default;
DeviceSet::~DeviceSet() = default;
DeviceSet::DeviceSet(DeviceSet&& other) noexcept = default;
DeviceSet& DeviceSet::operator=(DeviceSet&& other) noexcept = default;

// The present devices of the simulated PC (sim/pc/pc_devices.h). Disabled devices are listed too:
// on Windows a disabled device is still present.
DeviceSet DeviceSet::OpenPresent(const std::wstring& enumerator) {
    DeviceSet set;
    std::vector<sim::PcDevice> devices;
    if (!sim::ListDevices(enumerator, devices))
        return set;
    set.handle_ = std::make_unique<Handle>();
    for (auto& d : devices)
        set.handle_->devices.push_back(DeviceInfo{std::move(d.hardwareId), std::move(d.instanceId)});
    return set;
}

bool DeviceSet::Get(unsigned index, DeviceInfo& info) const {
    if (!handle_ || index >= handle_->devices.size())
        return false;
    info = handle_->devices[index];
    return true;
}

size_t DeviceSet::Count() const {
    return handle_ ? handle_->devices.size() : 0;
}

} // namespace plat
