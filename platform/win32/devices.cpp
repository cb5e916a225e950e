// The device tree through SetupDi and the Configuration Manager. Wine lists no USB device and
// fails the Configuration Manager calls, so these wrappers stay as plain as the calls they make;
// they are proven on a Windows PC (docs/windows.md).
#include "platform/devices.h"

#include <windows.h>
// After windows.h, which they need.
#include <cfgmgr32.h>
#include <setupapi.h>

namespace plat {

struct DeviceSet::Handle {
    HDEVINFO set = INVALID_HANDLE_VALUE;
    ~Handle() {
        if (set != INVALID_HANDLE_VALUE)
            ::SetupDiDestroyDeviceInfoList(set);
    }
};

DeviceSet::DeviceSet() = default;
DeviceSet::~DeviceSet() = default;
DeviceSet::DeviceSet(DeviceSet&& other) noexcept = default;
DeviceSet& DeviceSet::operator=(DeviceSet&& other) noexcept = default;

DeviceSet DeviceSet::OpenPresent(const std::wstring& enumerator) {
    DeviceSet result;
    auto handle = std::make_unique<Handle>();
    handle->set =
        ::SetupDiGetClassDevsW(nullptr, enumerator.c_str(), nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES);
    if (handle->set != INVALID_HANDLE_VALUE)
        result.handle_ = std::move(handle);
    return result;
}

bool DeviceSet::Get(unsigned index, DeviceInfo& info) const {
    if (!handle_)
        return false;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    if (!::SetupDiEnumDeviceInfo(handle_->set, index, &device))
        return false;
    info = DeviceInfo();
    // A multi-string; its first string is the most specific hardware ID. 2048 bytes, the last two
    // kept zero so that the first string always ends.
    wchar_t ids[1024] = {};
    DWORD type = 0;
    if (::SetupDiGetDeviceRegistryPropertyW(handle_->set, &device, SPDRP_HARDWAREID, &type,
                                            reinterpret_cast<BYTE*>(ids), sizeof ids - sizeof ids[0],
                                            nullptr))
        info.hardwareId = ids;
    wchar_t instance[MAX_DEVICE_ID_LEN + 1] = {};
    if (::CM_Get_Device_IDW(device.DevInst, instance, MAX_DEVICE_ID_LEN, 0) == CR_SUCCESS)
        info.instanceId = instance;
    return true;
}

size_t DeviceSet::Count() const {
    if (!handle_)
        return 0;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    size_t count = 0;
    while (::SetupDiEnumDeviceInfo(handle_->set, static_cast<DWORD>(count), &device))
        ++count;
    return count;
}

namespace {

// The node is located again for every operation: a DEVINST stays valid only while its device does.
uint32_t Locate(const DevNode& node, DEVINST& instance) {
    std::wstring id = node.instanceId;
    return ::CM_Locate_DevNodeW(&instance, id.empty() ? nullptr : id.data(), CM_LOCATE_DEVNODE_NORMAL);
}

} // namespace

uint32_t LocateDevNode(const std::wstring& instanceId, DevNode& node) {
    DEVINST instance = 0;
    node.instanceId = instanceId;
    return Locate(node, instance);
}

uint32_t DisableDevNode(const DevNode& node) {
    DEVINST instance = 0;
    const CONFIGRET located = Locate(node, instance);
    return located != CR_SUCCESS ? located : ::CM_Disable_DevNode(instance, 0);
}

uint32_t EnableDevNode(const DevNode& node) {
    DEVINST instance = 0;
    const CONFIGRET located = Locate(node, instance);
    return located != CR_SUCCESS ? located : ::CM_Enable_DevNode(instance, 0);
}

uint32_t ReenumerateDevNode(const DevNode& node) {
    DEVINST instance = 0;
    const CONFIGRET located = Locate(node, instance);
    return located != CR_SUCCESS ? located : ::CM_Reenumerate_DevNode(instance, 0);
}

} // namespace plat
