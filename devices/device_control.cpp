#include "devices/device_control.h"

#include "devices/dock_detection.h"
#include "log/debug_log.h"
#include "platform/devices.h"
#include "platform/format.h"
#include "tools/waits.h"

std::wstring DeviceIdBuffer;

namespace {

// 0 done, 1 node not located, 2 the switch failed.
uint8_t SwitchDevice(const std::wstring& instanceId, DeviceOperation operation) {
    plat::DevNode node;
    if (plat::LocateDevNode(instanceId, node) != plat::kCrSuccess)
        return 1;
    const uint32_t result =
        operation == DeviceOperation::Disable ? plat::DisableDevNode(node) : plat::EnableDevNode(node);
    return result == plat::kCrSuccess ? 0 : 2;
}

} // namespace

uint8_t ControlDevicesById(const std::wstring& enumerator, DeviceOperation operation, bool filter,
                           const std::wstring& text) {
    const plat::DeviceSet set = plat::DeviceSet::OpenPresent(enumerator);
    if (!set.IsOpen())
        return 1;
    plat::DeviceInfo device;
    for (unsigned index = 0; set.Get(index, device); ++index) {
        // An ID that does not fit the buffer is passed over, as its query would fail.
        if (device.instanceId.empty() || device.instanceId.size() >= kDeviceIdBufferChars)
            continue;
        DeviceIdBuffer = device.instanceId;
        if (filter && DeviceIdBuffer.find(text) == std::wstring::npos)
            continue;
        SwitchDevice(DeviceIdBuffer, operation);
    }
    return 0;
}

void LanEnable(bool enable) {
    DebugLog(enable ? L"Enabling LAN..." : L"disabling LAN...");
    ControlDevicesById(L"USB", enable ? DeviceOperation::Enable : DeviceOperation::Disable, true,
                       L"USB\\VID_2F7A&PID_3082");
    WaitSeconds(3, false);
}

void XhciEnable(bool enable) {
    DebugLog(enable ? L"Enabling XHCI..." : L"disabling XHCI...");
    ControlDevicesById(L"PCI", enable ? DeviceOperation::Enable : DeviceOperation::Disable, true,
                       L"PCI\\VEN_8086&DEV_15F0");
    WaitSeconds(5, false);
}

uint8_t ScanForHardwareChange() {
    if (CheckDockConnection() == 1)
        return 1;
    DebugLog(L"-----------Do ScanForHardwareChange---------");
    plat::DevNode root;
    uint32_t result = plat::LocateDevNode(L"", root);
    if (result != plat::kCrSuccess) {
        DebugLog(Fmt(L"CM_Locate_DevNode failed: %1!d!", result));
        return 0;
    }
    result = plat::ReenumerateDevNode(root);
    if (result != plat::kCrSuccess) {
        DebugLog(Fmt(L"CM_Reenumerate_DevNode failed: %1!d!", result));
        return 0;
    }
    DebugLog(L"CM_Reenumerate_DevNode sucess");
    WaitSeconds(20, true);
    return 1;
}
