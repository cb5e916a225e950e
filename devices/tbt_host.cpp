/*
 * Checks the nhi service's ImagePath for the DCH driver file, and looks up a power-managed
 * device's hardware ID by name, keeping it in TbtControllerHardwareId for later readers.
 */
#include "devices/tbt_host.h"

#include "log/debug_log.h"
#include "platform/console.h"
#include "platform/format.h"
#include "platform/power.h"
#include "platform/registry.h"

#include <vector>

std::wstring TbtControllerHardwareId;

bool CheckTbtDchDriver() {
    const plat::RegKey key =
        plat::RegKey::Open(plat::Hive::LocalMachine, L"SYSTEM\\CurrentControlSet\\Services\\nhi",
                           plat::KeyAccess::Read); // only read: a service key may refuse writing
    if (!key.IsOpen()) {
        DebugLog(L"Thunderbolt SDK is not found\n");
        return false;
    }
    const auto imagePath = key.ReadString(L"ImagePath", 256);
    if (!imagePath)
        return false;
    const std::wstring driver = L"TbtBusDrv.sys";
    const std::wstring& value = *imagePath;
    // Only the end of the path is compared, case-sensitively: a path ending in TbtBusDrv.sys
    // matches, one ending in tbtbusdrv.sys does not.
    const std::wstring tail =
        value.size() > driver.size() ? value.substr(value.size() - driver.size()) : value;
    return tail == driver;
}

std::wstring FindDevicePowerHardwareId(const std::wstring& name) {
    std::vector<plat::PowerDevice> devices;
    if (!plat::EnumPowerDevices(devices)) {
        plat::ConsoleWriteA("ERROR: The device database failed to initialize.\n");
        return L"";
    }
    // Every device whose name contains the text overwrites the global, so the last match wins;
    // with no match, the value from an earlier call is returned.
    for (size_t index = 0; index < devices.size(); ++index) {
        if (devices[index].name.find(name) == std::wstring::npos)
            continue;
        DebugLog(Fmt(L"%d Device name: %S\n", index, devices[index].name));
        TbtControllerHardwareId = devices[index].hardwareId;
        DebugLog(Fmt(L"%d HW ID: %S\n", index, TbtControllerHardwareId));
    }
    return TbtControllerHardwareId;
}
