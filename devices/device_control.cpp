#include "devices/device_control.h"

#include "devices/dock_detection.h"
#include "devices/switched_off_devices.h"
#include "log/debug_log.h"
#include "platform/devices.h"
#include "platform/format.h"
#include "tools/waits.h"

std::wstring DeviceIdBuffer;

namespace {

// Every Configuration Manager answer goes into the log: a device that refused to switch must leave a
// trace, whoever called.
uint8_t SwitchDevice(const std::wstring& instanceId, DeviceOperation operation) {
    plat::DevNode node;
    const uint32_t located = plat::LocateDevNode(instanceId, node);
    if (located != plat::kCrSuccess) {
        DebugLog(Fmt(L"Locate device %s: CONFIGRET=%u", instanceId, located));
        return 1;
    }
    const bool disable = operation == DeviceOperation::Disable;
    const uint32_t result = disable ? plat::DisableDevNode(node) : plat::EnableDevNode(node);
    DebugLog(Fmt(L"%s device %s: CONFIGRET=%u", disable ? L"Disable" : L"Enable", instanceId, result));
    return result == plat::kCrSuccess ? 0 : 2;
}

// Calls visit with the instance ID of every present device of the enumerator whose ID contains
// text (with the filter on). 1 when the device set cannot be opened, else 0.
template <typename Visit>
uint8_t ForEachMatchingDevice(const std::wstring& enumerator, bool filter, const std::wstring& text,
                              Visit&& visit) {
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
        visit(DeviceIdBuffer);
    }
    return 0;
}

struct DockDeviceTarget {
    DockDevice device;
    const wchar_t* enumerator;
    const wchar_t* idText;
    const wchar_t* enablingLine;
    const wchar_t* disablingLine;
    int waitSeconds;
};

const DockDeviceTarget kLan = {DockDevice::Lan,     L"USB", L"USB\\VID_2F7A&PID_3082", L"Enabling LAN...",
                               L"disabling LAN...", 3};
const DockDeviceTarget kXhci = {DockDevice::Xhci,     L"PCI", L"PCI\\VEN_8086&DEV_15F0", L"Enabling XHCI...",
                                L"disabling XHCI...", 5};

// A device is switched off only once the record of it is safe, and the record is dropped only
// when every matching device came back on: a run that ends in between leaves the record for the
// next run, and a device that is away (the dock unplugged) is switched on when it returns.
void SwitchDockDevice(const DockDeviceTarget& target, bool enable) {
    DebugLog(enable ? target.enablingLine : target.disablingLine);
    if (enable) {
        unsigned matched = 0;
        unsigned failed = 0;
        ForEachMatchingDevice(target.enumerator, true, target.idText, [&](const std::wstring& id) {
            ++matched;
            if (SwitchDevice(id, DeviceOperation::Enable) != 0)
                ++failed;
        });
        if (matched > 0 && failed == 0)
            ForgetSwitchedOff(target.device);
    } else {
        bool recorded = false;
        bool refused = false;
        ForEachMatchingDevice(target.enumerator, true, target.idText, [&](const std::wstring& id) {
            if (!recorded && !refused) {
                recorded = RecordSwitchedOff(target.device);
                refused = !recorded;
                if (refused)
                    DebugLog(Fmt(L"Switch-off not recorded, device left on: %s", id));
            }
            if (recorded)
                SwitchDevice(id, DeviceOperation::Disable);
        });
    }
    WaitSeconds(target.waitSeconds, false);
}

} // namespace

uint8_t ControlDevicesById(const std::wstring& enumerator, DeviceOperation operation, bool filter,
                           const std::wstring& text) {
    return ForEachMatchingDevice(enumerator, filter, text,
                                 [operation](const std::wstring& id) { SwitchDevice(id, operation); });
}

void LanEnable(bool enable) {
    SwitchDockDevice(kLan, enable);
}

void XhciEnable(bool enable) {
    SwitchDockDevice(kXhci, enable);
}

void RestoreSwitchedOffDevices() {
    for (const DockDeviceTarget* target : {&kLan, &kXhci})
        if (IsRecordedSwitchedOff(target->device))
            SwitchDockDevice(*target, true);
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
