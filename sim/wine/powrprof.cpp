// powrprof.dll for the updater on the Windows PC under Wine, whose own power manager has no device
// database and no scheme settings (only PowerGetActiveScheme, which answers "not implemented"). It
// answers the calls the updater makes from the simulated PC's power manager (sim/pc/power_manager.h),
// as the Linux platform layer does: the same devices, settings as written and in effect, faults and
// journal lines; each call is journalled too, with its result. As documented, a written setting takes effect
// only when PowerSetActiveScheme applies the scheme. Loaded only for the updater, through the prefix's
// DllOverrides.
#include "platform/format.h"
#include "platform/win32/guid_text.h"
#include "sim/pc/power_manager.h"
#include "sim/wine/linux_name.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>
#include <windows.h>

namespace {

// DEVICEPOWER_HARDWAREID: the query answers the device's hardware ID instead of its name.
constexpr ULONG kHardwareId = 0x80000000;

// Between DevicePowerOpen and DevicePowerClose the database is the list read at the open, as the
// system's is a cache loaded by the open.
std::mutex databaseLock;
bool databaseOpen = false;
std::vector<plat::sim::PowerDeviceEntry> database;

// The three GUIDs of a setting, in the form the simulated PC names them; the scheme, subgroup and
// setting must all be given (the updater never addresses the default scheme through a NULL).
bool SettingNames(const GUID* scheme, const GUID* subgroup, const GUID* setting, std::wstring& schemeText,
                  std::wstring& subgroupText, std::wstring& settingText) {
    if (scheme == nullptr || subgroup == nullptr || setting == nullptr)
        return false;
    schemeText = plat::win::GuidText(*scheme);
    subgroupText = plat::win::GuidText(*subgroup);
    settingText = plat::win::GuidText(*setting);
    return true;
}

// "Name({scheme}, {subgroup}, {setting}, <more>)" for the journal.
std::string CallText(const char* name, const std::wstring& s, const std::wstring& g, const std::wstring& k,
                     const std::string& more) {
    return FmtA("%s(%s, %s, %s, %s)", name, s, g, k, more);
}

template <typename Result> Result Journalled(const std::string& call, Result result) {
    zsim::wine::JournalCall("powrprof", call, static_cast<unsigned long>(result));
    return result;
}

DWORD ReadIndex(const char* name, HKEY root, const GUID* scheme, const GUID* subgroup, const GUID* setting,
                LPDWORD index, bool ac) {
    std::wstring s, g, k;
    if (root != nullptr || index == nullptr || !SettingNames(scheme, subgroup, setting, s, g, k))
        return Journalled(FmtA("%s(invalid)", name), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    uint32_t value = 0;
    if (!plat::sim::ReadSchemeValue(g, k, ac, value))
        return Journalled(CallText(name, s, g, k, "-"), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    *index = value;
    return Journalled(CallText(name, s, g, k, FmtA("-> %u", value)), static_cast<DWORD>(ERROR_SUCCESS));
}

DWORD WriteIndex(const char* name, HKEY root, const GUID* scheme, const GUID* subgroup, const GUID* setting,
                 DWORD index, bool ac) {
    std::wstring s, g, k;
    if (root != nullptr || !SettingNames(scheme, subgroup, setting, s, g, k))
        return Journalled(FmtA("%s(invalid)", name), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    zsim::wine::JournalUnderLinuxName(); // before the write journals what it did
    const DWORD result =
        plat::sim::WriteSchemeValue(s, g, k, ac, index) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
    return Journalled(CallText(name, s, g, k, FmtA("%u", index)), result);
}

} // namespace

extern "C" {

// The debug mask is for the system's own tracing.
BOOLEAN WINAPI DevicePowerOpen(ULONG DebugMask) {
    const std::string call = FmtA("DevicePowerOpen(0x%lX)", DebugMask);
    std::vector<plat::sim::PowerDeviceEntry> devices;
    if (!plat::sim::ListPowerDevices(devices))
        return Journalled(call, static_cast<BOOLEAN>(FALSE));
    const std::lock_guard<std::mutex> hold(databaseLock);
    database = std::move(devices);
    databaseOpen = true;
    return Journalled(call, static_cast<BOOLEAN>(TRUE));
}

BOOLEAN WINAPI DevicePowerClose() {
    const std::lock_guard<std::mutex> hold(databaseLock);
    const bool wasOpen = databaseOpen;
    databaseOpen = false;
    database.clear();
    return Journalled("DevicePowerClose()", static_cast<BOOLEAN>(wasOpen ? TRUE : FALSE));
}

// The simulated PC's devices are all present and support every state, so every query of the index
// finds it. Without a buffer the call tells the bytes the answer needs; a buffer too small fails the
// call, with the size needed left in *pBufferSize.
BOOLEAN WINAPI DevicePowerEnumDevices(ULONG QueryIndex, ULONG QueryInterpretationFlags, ULONG QueryFlags,
                                      PBYTE pReturnBuffer, PULONG pBufferSize) {
    const std::string call = FmtA("DevicePowerEnumDevices(%lu, 0x%lX, 0x%lX, %s, %s)", QueryIndex,
                                  QueryInterpretationFlags, QueryFlags, pReturnBuffer ? "buffer" : "NULL",
                                  pBufferSize ? FmtA("%lu bytes", *pBufferSize) : std::string("NULL"));
    if (pBufferSize == nullptr)
        return Journalled(call, static_cast<BOOLEAN>(FALSE));
    std::wstring answer;
    {
        const std::lock_guard<std::mutex> hold(databaseLock);
        if (!databaseOpen || QueryIndex >= database.size())
            return Journalled(call, static_cast<BOOLEAN>(FALSE));
        const auto& device = database[QueryIndex];
        answer = (QueryInterpretationFlags & kHardwareId) != 0 ? device.hardwareId : device.name;
    }
    const ULONG needed = static_cast<ULONG>((answer.size() + 1) * sizeof(wchar_t));
    const bool fits = pReturnBuffer != nullptr && *pBufferSize >= needed;
    if (fits)
        std::memcpy(pReturnBuffer, answer.c_str(), needed);
    *pBufferSize = needed;
    // Without a buffer the call only tells the size, and succeeds.
    const BOOLEAN result = pReturnBuffer == nullptr || fits ? TRUE : FALSE;
    return Journalled(call + FmtA(" -> %lu bytes", needed), result);
}

// The GUID is allocated with LocalAlloc: the caller frees it with LocalFree.
DWORD WINAPI PowerGetActiveScheme(HKEY UserRootPowerKey, GUID** ActivePolicyGuid) {
    if (UserRootPowerKey != nullptr || ActivePolicyGuid == nullptr)
        return Journalled("PowerGetActiveScheme(invalid)", static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    std::wstring text;
    GUID scheme{};
    if (!plat::sim::ReadActiveScheme(text))
        return Journalled("PowerGetActiveScheme()", static_cast<DWORD>(ERROR_ACCESS_DENIED));
    const std::string call = FmtA("PowerGetActiveScheme() -> %s", text);
    if (!plat::win::ParseGuid(text, scheme)) // machine.ini names no scheme the power manager knows
        return Journalled(call, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    auto* copy = static_cast<GUID*>(::LocalAlloc(LMEM_FIXED, sizeof(GUID)));
    if (copy == nullptr)
        return Journalled(call, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    *copy = scheme;
    *ActivePolicyGuid = copy;
    return Journalled(call, static_cast<DWORD>(ERROR_SUCCESS));
}

DWORD WINAPI PowerReadACValueIndex(HKEY RootPowerKey, const GUID* SchemeGuid,
                                   const GUID* SubGroupOfPowerSettingsGuid, const GUID* PowerSettingGuid,
                                   LPDWORD AcValueIndex) {
    return ReadIndex("PowerReadACValueIndex", RootPowerKey, SchemeGuid, SubGroupOfPowerSettingsGuid,
                     PowerSettingGuid, AcValueIndex, true);
}

DWORD WINAPI PowerReadDCValueIndex(HKEY RootPowerKey, const GUID* SchemeGuid,
                                   const GUID* SubGroupOfPowerSettingsGuid, const GUID* PowerSettingGuid,
                                   LPDWORD DcValueIndex) {
    return ReadIndex("PowerReadDCValueIndex", RootPowerKey, SchemeGuid, SubGroupOfPowerSettingsGuid,
                     PowerSettingGuid, DcValueIndex, false);
}

DWORD WINAPI PowerWriteACValueIndex(HKEY RootPowerKey, const GUID* SchemeGuid,
                                    const GUID* SubGroupOfPowerSettingsGuid, const GUID* PowerSettingGuid,
                                    DWORD AcValueIndex) {
    return WriteIndex("PowerWriteACValueIndex", RootPowerKey, SchemeGuid, SubGroupOfPowerSettingsGuid,
                      PowerSettingGuid, AcValueIndex, true);
}

DWORD WINAPI PowerWriteDCValueIndex(HKEY RootPowerKey, const GUID* SchemeGuid,
                                    const GUID* SubGroupOfPowerSettingsGuid, const GUID* PowerSettingGuid,
                                    DWORD DcValueIndex) {
    return WriteIndex("PowerWriteDCValueIndex", RootPowerKey, SchemeGuid, SubGroupOfPowerSettingsGuid,
                      PowerSettingGuid, DcValueIndex, false);
}

DWORD WINAPI PowerSetActiveScheme(HKEY UserRootPowerKey, const GUID* SchemeGuid) {
    if (UserRootPowerKey != nullptr || SchemeGuid == nullptr)
        return Journalled("PowerSetActiveScheme(invalid)", static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    zsim::wine::JournalUnderLinuxName(); // before the apply journals what it did
    const std::wstring scheme = plat::win::GuidText(*SchemeGuid);
    const DWORD result = plat::sim::ApplyScheme(scheme) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
    return Journalled(FmtA("PowerSetActiveScheme(%s)", scheme), result);
}

} // extern "C"
