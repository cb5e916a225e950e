#include "platform/devices.h"

#include "sim/pc/machine_ini.h"
#include "platform/profile_text.h"
#include "platform/text.h"

namespace plat {

// The present devices are the [Device.N] sections of machine.ini (see machine_ini.h). Disabled
// devices are listed too: on Windows a disabled device is still present.
DeviceSet DeviceSet::OpenPresent(const std::wstring& enumerator) {
    DeviceSet set;
    const std::wstring text = sim::MachineText();
    if (sim::FaultRequested(text, L"OpenDeviceSet_" + enumerator))
        return set;
    set.open_ = true;
    for (const auto& section : ProfileSectionNames(text)) {
        if (!sim::SectionOfKind(section, L"Device."))
            continue;
        const auto owner = ProfileLookup(text, section, L"Enumerator");
        if (!owner || !EqualsNoCase(*owner, enumerator))
            continue;
        DeviceInfo info;
        info.hardwareId = ProfileLookup(text, section, L"HardwareID").value_or(L"");
        info.instanceId = ProfileLookup(text, section, L"InstanceID").value_or(L"");
        set.devices_.push_back(std::move(info));
    }
    return set;
}

bool DeviceSet::Get(unsigned index, DeviceInfo& info) const {
    if (!open_ || index >= devices_.size())
        return false;
    info = devices_[index];
    return true;
}

} // namespace plat
