#include "guard/power_guard.h"

#include "guard/rtd3.h"
#include "log/debug_log.h"
#include "platform/power.h"
#include "platform/registry.h"
#include "tools/run_and_capture.h"

SavedPowerSettingsRecord SavedPowerSettings;
bool PowerSettingsChanged = false;
std::wstring ActiveSchemeGuid;

namespace {

const std::wstring kUsbSubgroup = L"{2a737441-1930-4402-8d77-b2bebba308a3}";
const std::wstring kUsbSelectiveSuspend = L"{48e6b7a6-50f5-4782-a5d4-53bb8f07e226}";
const std::wstring kBackupParent = L"SOFTWARE\\Brenmar\\TY-DOCK-FWUPDATE";
const std::wstring kBackupKey = kBackupParent + L"\\PWRUSB";
const std::wstring kPolicyValue = L"defaultExecutionPolicy";

bool WriteSuspend(bool ac, uint32_t value) {
    return plat::WritePowerValue(ActiveSchemeGuid, kUsbSubgroup, kUsbSelectiveSuspend, ac, value);
}

uint8_t SaveBackup(const SavedPowerSettingsRecord& fields) {
    plat::RegKey key = plat::RegKey::Create(plat::Hive::CurrentUser, kBackupKey);
    if (!key.IsOpen())
        return 1;
    if (!key.WriteDword(L"ACPowerIndex", fields.acIndex))
        return 2;
    if (!key.WriteDword(L"DCPowerIndex", fields.dcIndex))
        return 3;
    if (!key.WriteDword(L"defaultExecutionPolicyByPass", fields.policyWasBypass))
        return 4;
    if (!key.WriteDword(L"defaultRtd3Tbt3", static_cast<uint32_t>(fields.rtd3Default)))
        return 5;
    // Without it a later run falls back to resetting the policy, as it did before it was kept.
    key.WriteString(kPolicyValue, fields.previousPolicy);
    return 0;
}

uint8_t LoadBackup(const plat::RegKey& key, SavedPowerSettingsRecord& fields) {
    const auto dc = key.ReadDword(L"DCPowerIndex");
    if (!dc)
        return 6;
    fields.dcIndex = *dc;
    const auto ac = key.ReadDword(L"ACPowerIndex");
    if (!ac)
        return 7;
    fields.acIndex = *ac;
    const auto bypass = key.ReadDword(L"defaultExecutionPolicyByPass");
    if (!bypass)
        return 7;
    fields.policyWasBypass = *bypass;
    const auto rtd3 = key.ReadDword(L"defaultRtd3Tbt3");
    if (!rtd3)
        return 7;
    fields.rtd3Default = static_cast<int32_t>(*rtd3);
    fields.previousPolicy = KnownExecutionPolicy(key.ReadString(kPolicyValue, 64).value_or(L""));
    return 0;
}

} // namespace

uint8_t PowerSettingsBackup(uint8_t operation, SavedPowerSettingsRecord& fields) {
    const std::wstring& path = operation == kBackupSaveOrLoad ? kBackupKey : kBackupParent;
    const plat::RegKey key = plat::RegKey::Open(plat::Hive::CurrentUser, path);
    if (!key.IsOpen()) {
        DebugLog(L"\r\n open registry fail!");
        return operation == kBackupSaveOrLoad ? SaveBackup(fields) : 0;
    }
    DebugLog(L"\r\n open registry ok!");
    if (operation == kBackupSaveOrLoad)
        return LoadBackup(key, fields);
    return plat::DeleteRegKey(plat::Hive::CurrentUser, kBackupParent, L"PWRUSB") ? 0 : 6;
}

uint8_t ApplyPowerSettingsGuard() {
    if (PowerSettingsChanged)
        return 0;
    GetRTD3Tbt3();
    if (!plat::GetActivePowerScheme(ActiveSchemeGuid))
        return 1;
    if (!plat::ReadPowerValue(ActiveSchemeGuid, kUsbSubgroup, kUsbSelectiveSuspend, true,
                              SavedPowerSettings.acIndex))
        return 2;
    if (!plat::ReadPowerValue(ActiveSchemeGuid, kUsbSubgroup, kUsbSelectiveSuspend, false,
                              SavedPowerSettings.dcIndex))
        return 3;
    if (PowerSettingsBackup(kBackupSaveOrLoad, SavedPowerSettings) != 0)
        return 4;
    PowerSettingsChanged = true;
    if (!WriteSuspend(true, 0))
        return 5;
    if (!WriteSuspend(false, 0))
        return 6;
    DisRTD3Tbt3();
    return 0;
}

void RestorePowerSettings() {
    if (PowerSettingsChanged) {
        PowerSettingsChanged = false;
        // A failed write keeps the backup key, so that the next update puts the old values back.
        if (!WriteSuspend(true, SavedPowerSettings.acIndex))
            return;
        if (!WriteSuspend(false, SavedPowerSettings.dcIndex))
            return;
        if (SavedPowerSettings.rtd3Default == 1 && EnRTD3Tbt3() != 0)
            return;
        if (SavedPowerSettings.policyWasBypass == 0) {
            const std::wstring policy =
                SavedPowerSettings.previousPolicy.empty() ? L"Undefined" : SavedPowerSettings.previousPolicy;
            RunAndCapture(L"powershell Set-ExecutionPolicy -ExecutionPolicy " + policy +
                          L" -Scope CurrentUser");
        }
    }
    PowerSettingsBackup(kBackupDelete, SavedPowerSettings);
}
