#include "platform/devices.h"

#include "platform/profile_text.h"
#include "platform/text.h"
#include "sim/pc/machine_ini.h"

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

// The present devices are the [Device.N] sections of machine.ini (see machine_ini.h). Disabled
// devices are listed too: on Windows a disabled device is still present.
DeviceSet DeviceSet::OpenPresent(const std::wstring& enumerator) {
    DeviceSet set;
    const std::wstring text = sim::MachineText();
    if (sim::FaultRequested(text, L"OpenDeviceSet_" + enumerator))
        return set;
    set.handle_ = std::make_unique<Handle>();
    for (const auto& section : ProfileSectionNames(text)) {
        if (!sim::SectionOfKind(section, L"Device."))
            continue;
        const auto owner = ProfileLookup(text, section, L"Enumerator");
        if (!owner || !EqualsNoCase(*owner, enumerator))
            continue;
        DeviceInfo info;
        info.hardwareId = ProfileLookup(text, section, L"HardwareID").value_or(L"");
        info.instanceId = ProfileLookup(text, section, L"InstanceID").value_or(L"");
        set.handle_->devices.push_back(std::move(info));
    }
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
