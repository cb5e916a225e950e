// The device tree through SetupDi and the Configuration Manager. Wine lists no USB device and
// fails the Configuration Manager calls, so these wrappers stay as plain as the calls they make;
// they are proven on a Windows PC (docs/windows.md).
#include "platform/devices.h"

#include "platform/win32/system_library.h"

#include <windows.h>
// After windows.h, which they need.
#include <cfgmgr32.h>
#include <setupapi.h>

namespace plat {
namespace {

// The Configuration Manager's calls, from cfgmgr32.dll of the system folder (see system_library.h).
// A missing one answers CR_FAILURE.
using GetDeviceIdFn = CONFIGRET(WINAPI*)(DEVINST, PWSTR, ULONG, ULONG);
using LocateDevNodeFn = CONFIGRET(WINAPI*)(PDEVINST, DEVINSTID_W, ULONG);
using DevNodeFn = CONFIGRET(WINAPI*)(DEVINST, ULONG);

template <typename Fn> Fn Cfgmgr(const char* name) {
    return win::SystemFunction<Fn>(L"cfgmgr32.dll", name);
}

CONFIGRET GetDeviceId(DEVINST instance, PWSTR buffer, ULONG length) {
    static const auto call = Cfgmgr<GetDeviceIdFn>("CM_Get_Device_IDW");
    return call ? call(instance, buffer, length, 0) : CR_FAILURE;
}

CONFIGRET LocateDevNodeCall(DEVINST& instance, DEVINSTID_W id) {
    static const auto call = Cfgmgr<LocateDevNodeFn>("CM_Locate_DevNodeW");
    return call ? call(&instance, id, CM_LOCATE_DEVNODE_NORMAL) : CR_FAILURE;
}

// A disable that a driver or a user would veto must not wait on a dialog that nobody answers: the
// update may run in a service, without a desktop.
CONFIGRET DisableCall(DEVINST instance) {
    static const auto call = Cfgmgr<DevNodeFn>("CM_Disable_DevNode");
    return call ? call(instance, CM_DISABLE_UI_NOT_OK) : CR_FAILURE;
}

CONFIGRET EnableCall(DEVINST instance) {
    static const auto call = Cfgmgr<DevNodeFn>("CM_Enable_DevNode");
    return call ? call(instance, 0) : CR_FAILURE;
}

CONFIGRET ReenumerateCall(DEVINST instance) {
    static const auto call = Cfgmgr<DevNodeFn>("CM_Reenumerate_DevNode");
    return call ? call(instance, 0) : CR_FAILURE;
}

} // namespace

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
    if (GetDeviceId(device.DevInst, instance, MAX_DEVICE_ID_LEN) == CR_SUCCESS)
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
    return LocateDevNodeCall(instance, id.empty() ? nullptr : id.data());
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
    return located != CR_SUCCESS ? located : DisableCall(instance);
}

uint32_t EnableDevNode(const DevNode& node) {
    DEVINST instance = 0;
    const CONFIGRET located = Locate(node, instance);
    return located != CR_SUCCESS ? located : EnableCall(instance);
}

uint32_t ReenumerateDevNode(const DevNode& node) {
    DEVINST instance = 0;
    const CONFIGRET located = Locate(node, instance);
    return located != CR_SUCCESS ? located : ReenumerateCall(instance);
}

} // namespace plat
