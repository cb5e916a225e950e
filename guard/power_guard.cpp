#include "guard/power_guard.h"

#include "devices/switched_off_devices.h"
#include "devices/tbt_host.h"
#include "guard/rtd3.h"
#include "guard/sleep_guard.h"
#include "log/debug_log.h"
#include "platform/format.h"
#include "platform/power.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "tools/temp_files.h"

SavedPowerSettingsRecord SavedPowerSettings;
bool PowerSettingsChanged = false;
std::wstring ActiveSchemeGuid;

namespace {

const std::wstring kUsbSubgroup = L"{2a737441-1930-4402-8d77-b2bebba308a3}";
const std::wstring kUsbSelectiveSuspend = L"{48e6b7a6-50f5-4782-a5d4-53bb8f07e226}";
const std::wstring kBackupKey = std::wstring(kUpdaterRegistryKey) + L"\\PWRUSB";
// Beside the four numbers: what restoring needs and the numbers cannot say.
const std::wstring kPolicyValue = L"defaultExecutionPolicy";
const std::wstring kSchemeValue = L"activePowerScheme";
const std::wstring kControllerValue = L"tbtControllerHardwareId";

bool WriteSuspend(bool ac, uint32_t value) {
    return plat::WritePowerValue(ActiveSchemeGuid, kUsbSubgroup, kUsbSelectiveSuspend, ac, value);
}

// Written values of the active scheme take effect only when the scheme is applied; an apply that
// fails counts as a failed write. A scheme that is no longer the active one (the user chose another
// since an unfinished run) keeps the values for when it is: applying it would switch the user's
// scheme.
bool ApplySuspend() {
    std::wstring active;
    if (plat::GetActivePowerScheme(active) && !plat::EqualsNoCase(active, ActiveSchemeGuid))
        return true;
    return plat::ApplyPowerScheme(ActiveSchemeGuid);
}

// Whatever way the restore ends, the hold on sleep ends with it.
struct SleepHoldEnd {
    SleepHoldEnd() = default;
    SleepHoldEnd(const SleepHoldEnd&) = delete;
    SleepHoldEnd& operator=(const SleepHoldEnd&) = delete;
    ~SleepHoldEnd() { ReleaseSleepHold(); }
};

uint8_t SaveBackup(const SavedPowerSettingsRecord& fields) {
    plat::RegKey key = plat::RegKey::Create(plat::Hive::CurrentUser, kBackupKey);
    if (!key.IsOpen())
        return 1;
    // The names go in before the numbers: a key whose numbers are all there then always tells
    // the policy to put back, and one cut short by an ended run holds no change yet.
    if (!key.WriteString(kPolicyValue, fields.previousPolicy) ||
        !key.WriteString(kSchemeValue, ActiveSchemeGuid))
        return 1;
    if (!key.WriteDword(L"ACPowerIndex", fields.acIndex))
        return 2;
    if (!key.WriteDword(L"DCPowerIndex", fields.dcIndex))
        return 3;
    if (!key.WriteDword(L"defaultExecutionPolicyByPass", fields.policyWasBypass))
        return 4;
    if (!key.WriteDword(L"defaultRtd3Tbt3", static_cast<uint32_t>(fields.rtd3Default)))
        return 5;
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
    // A key without the policy's name was written by a run that set Bypass whatever it found; the
    // policy that run knew how to put back was Undefined.
    const auto policy = key.ReadString(kPolicyValue, 64);
    fields.previousPolicy = policy ? KnownExecutionPolicy(*policy) : (*bypass == 0 ? L"Undefined" : L"");
    const auto scheme = key.ReadString(kSchemeValue, 64);
    if (scheme && !scheme->empty())
        ActiveSchemeGuid = *scheme;
    const auto controller = key.ReadString(kControllerValue, 512);
    if (controller && !controller->empty())
        TbtControllerHardwareId = *controller;
    return 0;
}

// Keeps the RTD3 state and the controller it belongs to in the key before RTD3 is switched.
bool RecordRtd3(const SavedPowerSettingsRecord& fields) {
    plat::RegKey key = plat::RegKey::Open(plat::Hive::CurrentUser, kBackupKey);
    return key.IsOpen() && key.WriteString(kControllerValue, TbtControllerHardwareId) &&
           key.WriteDword(L"defaultRtd3Tbt3", static_cast<uint32_t>(fields.rtd3Default));
}

// Neither PowerShell's exit code nor its silence says whether a script or cmdlet changed anything
// (a blocked or missing powershell.exe, a WMI error, a policy that will not change), so each
// setting put back through it is read again. The reads fill a record of their own: the saved one
// keeps what was found before the update.
bool Rtd3ReadsOn() {
    SavedPowerSettingsRecord now;
    return GetRTD3Tbt3(now) == 0 && now.rtd3Default == 1;
}

// A scope set to Default has no policy of its own, which the query reads as Undefined.
std::wstring PolicyAsRead(const std::wstring& policy) {
    const std::wstring known = KnownExecutionPolicy(policy);
    return known == L"Default" ? L"Undefined" : known;
}

bool PolicyReads(const std::wstring& policy) {
    SavedPowerSettingsRecord now;
    return ReadExecutionPolicy(now) == 0 && now.previousPolicy == PolicyAsRead(policy);
}

bool NotPutBack(const wchar_t* setting) {
    DebugLog(Fmt(L"%s not put back, backup key kept", setting));
    return false;
}

// Writes back every setting the record says was changed; false at the first that cannot be put
// back, so that the key stays for a later run, which writes them all again. The policy comes
// last: RTD3's scripts need it at Bypass until RTD3 is back.
bool PutBack(const SavedPowerSettingsRecord& saved) {
    if (!WriteSuspend(true, saved.acIndex) || !WriteSuspend(false, saved.dcIndex) || !ApplySuspend())
        return NotPutBack(L"USB selective suspend");
    if (saved.rtd3Default == 1 && (EnRTD3Tbt3() != 0 || !Rtd3ReadsOn()))
        return NotPutBack(L"RTD3 of the Thunderbolt controller");
    if (saved.policyWasBypass == 0 && !saved.previousPolicy.empty() &&
        (!SetExecutionPolicy(saved.previousPolicy) || !PolicyReads(saved.previousPolicy)))
        return NotPutBack(L"Execution policy");
    return true;
}

} // namespace

uint8_t PowerSettingsBackup(uint8_t operation, SavedPowerSettingsRecord& fields) {
    const std::wstring path = operation == kBackupSaveOrLoad ? kBackupKey : std::wstring(kUpdaterRegistryKey);
    const plat::RegKey key = plat::RegKey::Open(plat::Hive::CurrentUser, path);
    if (!key.IsOpen()) {
        DebugLog(L"\r\n open registry fail!");
        return operation == kBackupSaveOrLoad ? SaveBackup(fields) : 0;
    }
    DebugLog(L"\r\n open registry ok!");
    if (operation == kBackupSaveOrLoad)
        return LoadBackup(key, fields);
    return plat::DeleteRegKey(plat::Hive::CurrentUser, kUpdaterRegistryKey, L"PWRUSB") ? 0 : 6;
}

// Every old value is in the backup key before its setting is changed. A failure before the key is
// written changes nothing at all; the execution policy and RTD3 are read and recorded before they
// are switched, and a setting that could not be read is left as it is.
uint8_t ApplyPowerSettingsGuard() {
    if (PowerSettingsChanged)
        return 0;
    SavedPowerSettingsRecord found;
    const bool policyRead = ReadExecutionPolicy(found) == 0;
    if (!plat::GetActivePowerScheme(ActiveSchemeGuid))
        return 1;
    if (!plat::ReadPowerValue(ActiveSchemeGuid, kUsbSubgroup, kUsbSelectiveSuspend, true, found.acIndex))
        return 2;
    if (!plat::ReadPowerValue(ActiveSchemeGuid, kUsbSubgroup, kUsbSelectiveSuspend, false, found.dcIndex))
        return 3;
    // A key left by an unfinished run holds the values from before that run; they win.
    SavedPowerSettings = found;
    if (PowerSettingsBackup(kBackupSaveOrLoad, SavedPowerSettings) != 0)
        return 4;
    PowerSettingsChanged = true;
    if (policyRead && !SavedPowerSettings.previousPolicy.empty()) {
        SwitchPolicyToBypass();
        // Only a state nobody recorded yet is read: one in the key may already be our own change.
        if (SavedPowerSettings.rtd3Default == -1 && GetRTD3Tbt3(SavedPowerSettings) == 0 &&
            !RecordRtd3(SavedPowerSettings))
            SavedPowerSettings.rtd3Default = -1;
    }
    if (!WriteSuspend(true, 0))
        return 5;
    if (!WriteSuspend(false, 0) || !ApplySuspend())
        return 6;
    // Switched off only when it was read as on, so that the restore switches back exactly what
    // this run switched.
    if (SavedPowerSettings.rtd3Default == 1)
        DisRTD3Tbt3();
    return 0;
}

void RestorePowerSettings() {
    const SleepHoldEnd sleepHoldEnd;
    if (PowerSettingsChanged) {
        PowerSettingsChanged = false;
        // A setting that is not back keeps the backup key, so that the next run puts the old
        // values back.
        if (!PutBack(SavedPowerSettings))
            return;
        PowerSettingsBackup(kBackupDelete, SavedPowerSettings);
        return;
    }
    RestoreLeftoverPowerSettings();
}

void RestoreLeftoverPowerSettings() {
    SavedPowerSettingsRecord saved;
    {
        const plat::RegKey key = plat::RegKey::Open(plat::Hive::CurrentUser, kBackupKey);
        if (!key.IsOpen())
            return;
        DebugLog(L"Settings of an unfinished run found");
        ActiveSchemeGuid.clear();
        if (LoadBackup(key, saved) != 0) {
            // The numbers are written before any setting is changed: a run that ended before
            // they were all in had changed nothing, and its key only has to go.
            DebugLog(L"Backup key incomplete, nothing to put back");
            PowerSettingsBackup(kBackupDelete, saved);
            return;
        }
    }
    if (ActiveSchemeGuid.empty() && !plat::GetActivePowerScheme(ActiveSchemeGuid))
        return;
    if (TempFiles.tempFolder.empty())
        MakeTempFile();
    if (!PutBack(saved)) {
        DebugLog(L"Settings of an unfinished run not put back, backup key kept");
        return;
    }
    PowerSettingsBackup(kBackupDelete, saved);
}
