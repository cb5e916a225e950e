/*
 * Keeps one DWORD per dock device, named Lan or Xhci, in a DEVICES key under the program's key in
 * HKEY_CURRENT_USER. The value is 1 while the device is recorded off, and 0 or absent when not.
 * The DEVICES key is deleted once neither device stays recorded.
 */
#include "devices/switched_off_devices.h"

#include "platform/registry.h"

namespace {

const std::wstring kDevicesKey = std::wstring(kUpdaterRegistryKey) + L"\\DEVICES";

const wchar_t* ValueName(DockDevice device) {
    return device == DockDevice::Lan ? L"Lan" : L"Xhci";
}

DockDevice OtherDevice(DockDevice device) {
    return device == DockDevice::Lan ? DockDevice::Xhci : DockDevice::Lan;
}

} // namespace

void DeleteUpdaterKeyIfEmpty() {
    const std::wstring key = kUpdaterRegistryKey;
    // Split at the last backslash: A\B\C gives parent A\B and leaf C.
    const size_t slash = key.rfind(L'\\');
    plat::DeleteRegKeyIfEmpty(plat::Hive::CurrentUser, key.substr(0, slash), key.substr(slash + 1));
}

bool IsRecordedSwitchedOff(DockDevice device) {
    const plat::RegKey key = plat::RegKey::Open(plat::Hive::CurrentUser, kDevicesKey);
    return key.IsOpen() && key.ReadDword(ValueName(device)).value_or(0) != 0;
}

bool RecordSwitchedOff(DockDevice device) {
    // An existing record is kept as it is, without a write.
    if (IsRecordedSwitchedOff(device))
        return true;
    {
        plat::RegKey key = plat::RegKey::Create(plat::Hive::CurrentUser, kDevicesKey);
        if (!key.IsOpen())
            return false;
        if (key.WriteDword(ValueName(device), 1))
            return true;
    }
    // A key made for a record that could not be written holds nothing worth keeping.
    if (!IsRecordedSwitchedOff(OtherDevice(device)))
        plat::DeleteRegKey(plat::Hive::CurrentUser, kUpdaterRegistryKey, L"DEVICES");
    return false;
}

void ForgetSwitchedOff(DockDevice device) {
    const DockDevice other = OtherDevice(device);
    {
        plat::RegKey key = plat::RegKey::Open(plat::Hive::CurrentUser, kDevicesKey);
        if (!key.IsOpen() || key.ReadDword(ValueName(device)).value_or(0) == 0)
            return;
        // The other device is still recorded, so the key stays and only this device's value drops
        // to 0.
        if (key.ReadDword(ValueName(other)).value_or(0) != 0) {
            key.WriteDword(ValueName(device), 0);
            return;
        }
    }
    // Nothing else is off: the key goes, so a PC that was put back holds no trace of the run.
    plat::DeleteRegKey(plat::Hive::CurrentUser, kUpdaterRegistryKey, L"DEVICES");
}
